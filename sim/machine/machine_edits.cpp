// Changes to the bench machine, shared by the drive commands and the machine commands of drivesim.
#include "sim/machine/machine_edits.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sim/file_lock.h"
#include "sim/machine/machine_layout.h"

namespace sim::machine {

namespace {

// The drive device on the machine with this serial, for a further logical unit of it.
Device* DeviceWithSerial(std::vector<Port>& ports, const std::string& serial) {
    for (Port& p : ports) {
        if (!p.device) {
            continue;
        }
        if (p.device->kind == Device::Kind::Drive && !serial.empty() && p.device->serial == serial) {
            return &*p.device;
        }
        if (Device* d = DeviceWithSerial(p.device->ports, serial)) {
            return d;
        }
    }
    return nullptr;
}

}  // namespace

bool ModifyMachine(const std::filesystem::path& bench, std::string& error,
                   const std::function<bool(Machine&, std::string&)>& change) {
    FileLock lock(bench / "machine.lock");
    if (!lock.Held()) {
        error = "cannot lock the machine of " + bench.string();
        return false;
    }
    auto machine = LoadMachine(bench, error);
    if (!machine || !change(*machine, error)) {
        return false;
    }
    ++machine->generation;
    AssignDriverKeys(*machine);
    return SaveMachine(bench, *machine, error);
}

bool SetTiming(const std::filesystem::path& bench, const TimingMode& timing, std::string& error) {
    FileLock lock(bench / "machine.lock");
    if (!lock.Held()) {
        error = "cannot lock the machine of " + bench.string();
        return false;
    }
    auto machine = LoadMachine(bench, error);
    if (!machine) {
        return false;
    }
    machine->timing = timing;
    return SaveMachine(bench, *machine, error);
}

bool AttachLetter(Machine& m, char letter, const std::string& portPath, const std::string& serial,
                  std::string& error) {
    if (LetterAttached(m, letter)) {
        error = std::string("drive ") + letter + ": is already in the machine";
        return false;
    }
    std::erase_if(m.unplugged, [letter](const Unplugged& u) { return u.letter == letter; });
    if (portPath == kNoUsb) {
        m.looseDrives.push_back(letter);
        return true;
    }
    if (portPath.empty()) {
        for (HostController& c : m.controllers) {
            if (Device* d = DeviceWithSerial(c.ports, serial)) {
                d->letters.push_back(letter);
                return true;
            }
        }
    }
    std::string path = portPath;
    if (path.empty()) {
        const auto free = FirstFreePort(m);
        if (!free) {
            HostController extra = DefaultMachine().controllers.front();
            m.controllers.push_back(std::move(extra));
        }
        path = free ? *free : std::to_string(m.controllers.size()) + "-1";
    }
    Port* port = FindPort(m, path);
    if (port == nullptr) {
        error = "no USB port " + path;
        return false;
    }
    if (port->device) {
        if (port->device->kind == Device::Kind::Drive && !serial.empty() && port->device->serial == serial) {
            port->device->letters.push_back(letter);
            return true;
        }
        error = "USB port " + path + " is taken";
        return false;
    }
    Device drive;
    drive.kind = Device::Kind::Drive;
    drive.letters = {letter};
    drive.serial = serial;
    port->device = std::move(drive);
    return true;
}

bool PlugLetter(Machine& m, char letter, const std::string& portPath, std::string& error) {
    std::string port = portPath;
    std::string serial;
    for (const Unplugged& u : m.unplugged) {
        if (u.letter == letter) {
            serial = u.serial;
            if (port.empty()) {
                port = u.port;
            }
        }
    }
    if (!AttachLetter(m, letter, port, serial, error)) {
        return false;
    }
    // The device's other logical units come back with it.
    std::vector<char> units;
    for (const Unplugged& u : m.unplugged) {
        if (!serial.empty() && u.serial == serial) {
            units.push_back(u.letter);
        }
    }
    for (char unit : units) {
        if (!AttachLetter(m, unit, port, serial, error)) {
            return false;
        }
    }
    return true;
}

bool UnplugLetter(Machine& m, char letter, std::string& error) {
    const auto where = LocateLetter(m, letter);
    if (!where) {
        error = std::string("drive ") + letter + ": is not plugged in";
        return false;
    }
    // The whole device leaves its port, with every logical unit it shows.
    std::string serial;
    std::vector<char> units{letter};
    if (!where->empty()) {
        if (Port* p = FindPort(m, *where); p != nullptr && p->device) {
            serial = p->device->serial;
            units = p->device->letters;
        }
    }
    for (char unit : units) {
        DetachLetter(m, unit);
        m.unplugged.push_back({unit, where->empty() ? kNoUsb : *where, serial});
    }
    return true;
}

bool PlaceDevice(Machine& m, const std::string& path, Device device, std::string& error) {
    Port* port = FindPort(m, path);
    if (port == nullptr) {
        error = "no USB port " + path;
        return false;
    }
    if (port->device) {
        error = "USB port " + path + " is taken";
        return false;
    }
    port->device = std::move(device);
    return true;
}

bool RemoveDevice(Machine& m, const std::string& path, std::string& error) {
    Port* p = FindPort(m, path);
    if (p == nullptr || !p->device || p->device->kind == Device::Kind::Drive) {
        error = "no device to remove on USB port " + path;
        return false;
    }
    p->device.reset();
    return true;
}

bool SetLevels(Machine& m, char letter, int count, std::string& error) {
    const auto where = LocateLetter(m, letter);
    Port* p = where && !where->empty() ? FindPort(m, *where) : nullptr;
    if (p == nullptr || !p->device) {
        error = std::string("drive ") + letter + ": is not on a USB port";
        return false;
    }
    p->device->levels = count;
    return true;
}

}  // namespace sim::machine
