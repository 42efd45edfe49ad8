// The drive scan and each drive's USB identity.
#include "quenview/discovery/drive_table.h"

#include <algorithm>
#include <cctype>

#include "platform/system_error.h"
#include "quenview/discovery/drive_scan.h"
#include "quenview/discovery/info_block.h"
#include "quenview/discovery/probe.h"

namespace quenview {

namespace {

constexpr std::uint32_t kMaxDiskInterfaces = 30;
constexpr int kMaxAncestors = 5;
constexpr std::string_view kUsbDeviceMark = "usb\\vid";

bool IsUsbDeviceId(std::string id) {
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return id.find(kUsbDeviceMark) != std::string::npos;
}

std::string UnopenedNote(const std::string& node, const std::string& name, std::uint32_t error) {
    std::string reason = platform::LookUpSystemError(error).text.value_or("error " + std::to_string(error));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return node + " (" + name + "): " + reason;
}

}  // namespace

std::uint8_t DriveTable::RescanDrives(std::size_t workers) {
    return ScanDrives(workers);
}

std::uint8_t DriveTable::ScanDrives(std::size_t workers) {
    const std::unique_ptr<DriveScan> scan = StartScan(workers);
    scan->Wait();
    return ApplyScan(*scan);
}

std::unique_ptr<DriveScan> DriveTable::StartScan(std::size_t workers) {
    platform::DiskIdentity& disks = machine_.Disks();
    std::vector<std::string> candidates;
    if (disks.NamesVolumesByLetter()) {
        candidates.assign(kScanLetters.begin(), kScanLetters.end());
    } else {
        candidates = disks.DeviceNameVolumes();
    }
    return std::make_unique<DriveScan>(disks, std::move(candidates), workers);
}

std::uint8_t DriveTable::ApplyScan(const DriveScan& scan) {
    records.fill(DriveRecord{});
    usbInstanceId.fill({});
    driverKey.fill({});
    unopened.clear();
    platform::DiskIdentity& disks = machine_.Disks();
    const auto results = scan.Results();
    bool earlierPending = false;
    std::uint8_t slot = 0;
    for (std::size_t i = 0; i < results.size() && slot < kMaxDrives; ++i) {
        const std::string& name = scan.Candidate(i);
        if (!results[i]) {
            earlierPending = true;
            continue;
        }
        const ProbeResult& result = *results[i];
        if (!result.probed) {
            // A letter without a volume is the normal case; a USB disk's node that cannot be
            // opened (permissions, most often) hides a drive that may be ours, as does a bench
            // drive whose files cannot be opened.
            if (result.openError != 0 && !disks.NamesVolumesByLetter()) {
                unopened.push_back(UnopenedNote(disks.VolumeNode(name), name, result.openError));
            } else if (!result.openDetail.empty()) {
                unopened.push_back(result.openDetail + " (" + name + ")");
            }
            continue;
        }
        DriveRecord& record = records[slot];
        record = result.record;
        if (result.twinPending) {
            record.twinIndex = FindTwin(records, slot);
            if (record.twinIndex != kNone) {
                CopyStoredSettings(records[record.twinIndex], record);
            } else if (earlierPending) {
                continue;  // its device's first unit is still being probed
            }
        }
        bool found = false;
        if (record.controllerCode == 0x740 && record.extraLun && record.twinIndex != kNone) {
            driverKey[slot] = driverKey[record.twinIndex];
            found = true;
        } else {
            found = FindUsbIdentity(slot);
        }
        if (found) {
            ++slot;
        }
    }
    // A slot filled by a drive that was then left out is not part of the list.
    if (slot < kMaxDrives) {
        records[slot] = DriveRecord{};
        usbInstanceId[slot].clear();
        driverKey[slot].clear();
    }
    driveCount = slot;
    return slot;
}

bool DriveTable::ProbeDrive(std::uint8_t slot) {
    return slot < kMaxDrives && quenview::ProbeDrive(records, slot, machine_.Disks());
}

bool DriveTable::FindUsbIdentity(std::uint8_t slot) {
    if (slot >= kMaxDrives) {
        return false;
    }
    platform::DiskIdentity& disks = machine_.Disks();
    const auto volumeNumber = disks.VolumeDeviceNumber(records[slot].letter);
    if (!volumeNumber) {
        return false;
    }
    const std::unique_ptr<platform::DiskInterfaceList> list = disks.ListDiskInterfaces();
    if (!list) {
        return false;
    }
    std::optional<platform::DevInst> disk;
    for (std::uint32_t k = 0; k < kMaxDiskInterfaces && !disk; ++k) {
        const auto candidate = list->At(k);
        if (!candidate) {
            continue;
        }
        const auto number = disks.InterfaceDeviceNumber(candidate->path);
        if (number && number->deviceNumber == volumeNumber->deviceNumber) {
            disk = candidate->device;
        }
    }
    if (!disk) {
        return false;
    }
    platform::DeviceTree& tree = machine_.Tree();
    std::optional<platform::DevInst> node = disk;
    for (int level = 0; level < kMaxAncestors; ++level) {
        node = tree.Parent(*node);
        if (!node) {
            break;
        }
        const auto id = tree.DeviceId(*node);
        if (id && IsUsbDeviceId(*id)) {
            usbInstanceId[slot] = *id;
            break;
        }
    }
    ReadDriverKey(slot);
    return true;
}

bool DriveTable::ReadDriverKey(std::uint8_t slot) {
    if (slot >= kMaxDrives) {
        return false;
    }
    driverKey[slot].clear();
    if (usbInstanceId[slot].empty()) {
        return false;  // no USB device was found; there is no key to open
    }
    const auto value = machine_.Tree().InstanceDriverValue(usbInstanceId[slot]);
    if (!value) {
        return false;
    }
    driverKey[slot] = *value;
    return true;
}

}  // namespace quenview
