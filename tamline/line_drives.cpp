#include "tamline/line_drives.h"

#include <algorithm>

#include "quenview/discovery/drive_table.h"
#include "quenview/discovery/list_entry.h"
#include "quenview/usbtree/port_assignment.h"

namespace tamline {

namespace {

// The USB serial number is the last part of the device's instance ID ("USB\VID_..\SERIAL").
std::string SerialOf(const quenview::DriveTable& table, std::size_t slot) {
    const std::string& id = table.usbInstanceId[slot];
    const std::size_t cut = id.find_last_of('\\');
    std::string serial = cut == std::string::npos ? std::string() : id.substr(cut + 1);
    if (serial.empty()) {
        serial = quenview::SerialText(table.records[slot]);
    }
    // The serial goes into a file name: only letters, digits, '-' and '_'.
    for (char& c : serial) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           c == '-' || c == '_';
        if (!plain) {
            c = '_';
        }
    }
    return serial.empty() ? "-" : serial;
}

std::vector<std::string> Candidates(platform::UsbMachine& machine) {
    platform::DiskIdentity& disks = machine.Disks();
    if (disks.NamesVolumesByLetter()) {
        return {quenview::kScanLetters.begin(), quenview::kScanLetters.end()};
    }
    return disks.DeviceNameVolumes();
}

}  // namespace

std::vector<std::string> PresentVolumes(platform::UsbMachine& machine) {
    std::vector<std::string> present;
    for (const std::string& name : Candidates(machine)) {
        if (machine.Disks().VolumeDeviceNumber(name)) {
            present.push_back(name);
        }
    }
    return present;
}

bool FindLineDrives(platform::UsbMachine& machine, const std::optional<std::filesystem::path>& pcf,
                    std::vector<LineDrive>& drives, std::string& error) {
    quenview::DriveTable table(machine);
    table.RescanDrives();
    if (pcf && !quenview::usbtree::AssignPortsFromFile(machine, *pcf, table, error)) {
        return false;
    }
    drives.clear();
    for (std::size_t slot = 0; slot < table.driveCount; ++slot) {
        const quenview::DriveRecord& record = table.records[slot];
        LineDrive drive;
        drive.letter = record.letter;
        drive.serial = SerialOf(table, slot);
        if (pcf) {
            // Numbered as the viewer's list numbers its ports.
            if (record.portIndex == quenview::kNone) {
                drive.skipReason = kNotOnAMappedPort;
            } else {
                drive.number = record.portIndex + 1;
            }
        } else {
            drive.number = static_cast<int>(slot) + 1;
        }
        drives.push_back(drive);
    }
    // What the viewer did not list but the machine has: drives of another family (and disks).
    for (const std::string& name : PresentVolumes(machine)) {
        const bool listed =
            std::any_of(drives.begin(), drives.end(), [&](const LineDrive& d) { return d.letter == name; });
        if (!listed) {
            LineDrive drive;
            drive.letter = name;
            drive.serial = "-";
            drive.skipReason = kNotOfTheFamily;
            drives.push_back(drive);
        }
    }
    return true;
}

}  // namespace tamline
