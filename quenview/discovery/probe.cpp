// ProbeDrive: one drive from open to close.
#include "quenview/discovery/probe.h"

#include "quenview/discovery/info_block.h"

namespace quenview {

std::uint8_t FindTwin(std::span<const DriveRecord> records, std::size_t slot) {
    const DriveRecord& record = records[slot];
    if (record.controllerCode != 0x740 || record.lunIndex == 0) {
        return kNone;
    }
    for (std::size_t j = 0; j < slot; ++j) {
        if (records[j].deviceTag == record.deviceTag) {
            return static_cast<std::uint8_t>(j);
        }
    }
    return kNone;
}

bool IdentifyDrive(DriveRecord& record, platform::Volume& volume) {
    return IdentifyController(record, volume) && ReadFlashParams(record, volume);
}

void ReadDriveSettings(DriveRecord& record, platform::Volume& volume) {
    if (GeometryUsable(record)) {
        ReadInformation(record, volume);
        RestoreFlashTiming(record, volume);
        ReloadCodeWindow(record, volume);
        WaitReady(record, volume);
    } else {
        // Geometry that the sector arithmetic cannot use: nothing is read or written, and the
        // drive is listed without settings.
        record.infoFound = false;
    }
}

bool ProbeDrive(std::span<DriveRecord> records, std::size_t slot, platform::DiskIdentity& disks,
                std::uint32_t* openError, std::string* openDetail) {
    DriveRecord& record = records[slot];
    platform::OpenResult opened = disks.OpenVolume(record.letter);
    if (!opened.volume) {
        if (openError != nullptr) {
            *openError = opened.lastError;
        }
        if (openDetail != nullptr) {
            *openDetail = opened.detail;
        }
        return false;
    }
    platform::Volume& volume = *opened.volume;
    if (!IdentifyDrive(record, volume)) {
        return false;  // the volume closes as `opened` goes
    }
    record.twinIndex = FindTwin(records, slot);
    if (record.twinIndex != kNone) {
        CopyStoredSettings(records[record.twinIndex], record);
    } else {
        ReadDriveSettings(record, volume);
    }
    return true;
}

}  // namespace quenview
