// The drivesim side of the bench machine: drives join and leave it, and subcommands build it.
#include "sim/machine/machine_hooks.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>

#include "sim/bench_drives.h"
#include "sim/drive_letters.h"
#include "sim/file_lock.h"
#include "sim/machine/machine_layout.h"
#include "sim/machine/machine_model.h"

namespace sim::machine {

namespace {

constexpr char kNoUsb[] = "none";

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Runs `change` on the locked machine and saves it with a new generation when it succeeds.
bool Modify(const std::filesystem::path& bench, std::string& error,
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

bool Attach(Machine& m, char letter, const std::string& portPath, const std::string& serial,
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

// Places a device on an empty port.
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

// A subcommand that changes the machine of the bench named first, like the bench commands.
CLI::App* MachineCommand(CLI::App& app, const char* name, const char* help, std::string& bench) {
    CLI::App* sub = app.add_subcommand(name, help);
    sub->add_option("DIR", bench, "bench directory")->required();
    return sub;
}

// Runs a change; a failure prints the message and ends the command with status 1.
void Run(const std::string& bench, const std::function<bool(Machine&, std::string&)>& change) {
    std::string error;
    if (!Modify(bench, error, change)) {
        std::cerr << "drivesim: " << error << '\n';
        throw CLI::RuntimeError(1);
    }
}

// "E" or "E:" names drive E.
char LetterOf(const std::string& text) {
    const bool single = text.size() == 1 || (text.size() == 2 && text[1] == ':');
    if (!single || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        throw CLI::ValidationError("letter", "a drive letter is expected, not \"" + text + "\"");
    }
    const char letter = Upper(text[0]);
    if (const std::string problem = BenchLetterProblem(letter); !problem.empty()) {
        throw CLI::ValidationError("letter", problem);
    }
    return letter;
}

struct CommandOptions {
    std::string bench;
    std::string letter;
    std::string port;
    std::string description;
    int ports = 4;
    int interfaces = 1;
    int count = 0;
    unsigned status = 1;
    bool noDriverKey = false;
};

}  // namespace

bool OnDriveAdded(const std::filesystem::path& bench, char letter, const std::string& portPath,
                  const std::string& serial, std::string& error) {
    return Modify(bench, error,
                  [&](Machine& m, std::string& e) { return Attach(m, Upper(letter), portPath, serial, e); });
}

void OnDriveRemoved(const std::filesystem::path& bench, char letter) {
    std::string error;
    Modify(bench, error, [&](Machine& m, std::string&) {
        DetachLetter(m, Upper(letter));
        std::erase_if(m.unplugged, [&](const Unplugged& u) { return u.letter == Upper(letter); });
        return true;
    });
}

void AddMachineCommands(CLI::App& app) {
    auto options = std::make_shared<CommandOptions>();
    CommandOptions& o = *options;

    CLI::App* plug = MachineCommand(app, "plug", "Plug a bench drive into a USB port", o.bench);
    plug->add_option("letter", o.letter, "drive letter")->required();
    plug->add_option("--port", o.port, "port path such as 1-2.4, or none for a drive without USB");
    plug->callback([options] {
        const char letter = LetterOf(options->letter);
        Run(options->bench, [&](Machine& m, std::string& e) {
            std::string port = options->port;
            std::string serial;
            for (const Unplugged& u : m.unplugged) {
                if (u.letter == letter) {
                    serial = u.serial;
                    if (port.empty()) {
                        port = u.port;
                    }
                }
            }
            if (!Attach(m, letter, port, serial, e)) {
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
                if (!Attach(m, unit, port, serial, e)) {
                    return false;
                }
            }
            // The drive powers up fresh, as a real one would. Letters of disks that are not bench
            // drives have no controller to power.
            std::string notBenchDrive;
            sim::SetDrivePlugged(options->bench, letter, true, notBenchDrive);
            return true;
        });
    });

    CLI::App* unplug = MachineCommand(app, "unplug", "Pull a bench drive out of its USB port", o.bench);
    unplug->add_option("letter", o.letter, "drive letter")->required();
    unplug->callback([options] {
        const char letter = LetterOf(options->letter);
        Run(options->bench, [&](Machine& m, std::string& e) {
            const auto where = LocateLetter(m, letter);
            if (!where) {
                e = std::string("drive ") + letter + ": is not plugged in";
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
            // Pulling the drive loses its controller memory.
            std::string notBenchDrive;
            sim::SetDrivePlugged(options->bench, letter, false, notBenchDrive);
            return true;
        });
    });

    CLI::App* hub = MachineCommand(app, "hub", "Put a USB hub on a port", o.bench);
    hub->add_option("port", o.port, "port path")->required();
    hub->add_option("--ports", o.ports, "number of ports")->check(CLI::Range(1, 255));
    hub->add_option("--description", o.description, "device description");
    hub->callback([options] {
        Run(options->bench, [&](Machine& m, std::string& e) {
            Device d;
            d.kind = Device::Kind::Hub;
            d.description = options->description;
            d.ports.resize(static_cast<std::size_t>(options->ports));
            return PlaceDevice(m, options->port, std::move(d), e);
        });
    });

    CLI::App* device = MachineCommand(app, "device", "Put another USB device on a port", o.bench);
    device->add_option("port", o.port, "port path")->required();
    device->add_option("--description", o.description, "device description");
    device->add_option("--status", o.status, "connection status the hub reports (2: failed enumeration)");
    device->add_flag("--no-driver-key", o.noDriverKey, "the hub reports no driver key for it");
    device->callback([options] {
        Run(options->bench, [&](Machine& m, std::string& e) {
            Device d;
            d.description = options->description;
            d.status = options->status;
            d.hasDriverKey = !options->noDriverKey;
            return PlaceDevice(m, options->port, std::move(d), e);
        });
    });

    CLI::App* controller = MachineCommand(app, "controller", "Add a USB host controller", o.bench);
    controller->add_option("--ports", o.ports, "root hub ports")->check(CLI::Range(1, 255));
    controller->add_option("--interfaces", o.interfaces, "interfaces it is reachable through")
        ->check(CLI::Range(1, 4));
    controller->add_option("--description", o.description, "device description");
    controller->callback([options] {
        Run(options->bench, [&](Machine& m, std::string&) {
            HostController c;
            c.description = options->description;
            c.interfaces = options->interfaces;
            c.ports.resize(static_cast<std::size_t>(options->ports));
            m.controllers.push_back(std::move(c));
            return true;
        });
    });

    CLI::App* free = MachineCommand(app, "free-port", "Remove the device (not a drive) from a port", o.bench);
    free->add_option("port", o.port, "port path")->required();
    free->callback([options] {
        Run(options->bench, [&](Machine& m, std::string& e) {
            Port* p = FindPort(m, options->port);
            if (p == nullptr || !p->device || p->device->kind == Device::Kind::Drive) {
                e = "no device to remove on USB port " + options->port;
                return false;
            }
            p->device.reset();
            return true;
        });
    });

    CLI::App* disks =
        MachineCommand(app, "disks", "Set the number of other disks listed before the drives", o.bench);
    disks->add_option("count", o.count, "number of disks")->required()->check(CLI::Range(0, 1000));
    disks->callback([options] {
        Run(options->bench, [&](Machine& m, std::string&) {
            m.otherDisks = options->count;
            return true;
        });
    });

    CLI::App* levels =
        MachineCommand(app, "levels", "Put bridge nodes between a drive's USB device and its disks", o.bench);
    levels->add_option("letter", o.letter, "drive letter")->required();
    levels->add_option("count", o.count, "number of nodes")->required()->check(CLI::Range(0, 16));
    levels->callback([options] {
        const char letter = LetterOf(options->letter);
        Run(options->bench, [&](Machine& m, std::string& e) {
            const auto where = LocateLetter(m, letter);
            Port* p = where && !where->empty() ? FindPort(m, *where) : nullptr;
            if (p == nullptr || !p->device) {
                e = std::string("drive ") + letter + ": is not on a USB port";
                return false;
            }
            p->device->levels = options->count;
            return true;
        });
    });
}

}  // namespace sim::machine
