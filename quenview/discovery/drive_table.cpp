// The drive scan and each drive's USB identity.
#include "quenview/discovery/drive_table.h"

#include <algorithm>
#include <cctype>

#include "platform/system_error.h"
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

std::uint8_t DriveTable::RescanDrives() {
    records.fill(DriveRecord{});
    usbInstanceId.fill({});
    driverKey.fill({});
    driveCount = 0;
    unopened.clear();
    driveCount = ScanDrives();
    return driveCount;
}

std::uint8_t DriveTable::ScanDrives() {
    platform::DiskIdentity& disks = machine_.Disks();
    std::vector<std::string> candidates;
    if (disks.NamesVolumesByLetter()) {
        candidates.assign(kScanLetters.begin(), kScanLetters.end());
    } else {
        candidates = disks.DeviceNameVolumes();
    }
    std::uint8_t slot = 0;
    for (const std::string& name : candidates) {
        if (slot == kMaxDrives) {
            break;
        }
        DriveRecord& record = records[slot];
        record.letter = name;
        std::uint32_t openError = 0;
        std::string openDetail;
        if (!quenview::ProbeDrive(records, slot, disks, &openError, &openDetail)) {
            // A letter without a volume is the normal case; a USB disk's node that cannot be
            // opened (permissions, most often) hides a drive that may be ours, as does a bench
            // drive whose files cannot be opened.
            if (openError != 0 && !disks.NamesVolumesByLetter()) {
                unopened.push_back(UnopenedNote(disks.VolumeNode(name), name, openError));
            } else if (!openDetail.empty()) {
                unopened.push_back(openDetail + " (" + name + ")");
            }
            continue;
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
