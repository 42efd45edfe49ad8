// plug, unplug, hub, device, controller, free-port, disks, levels and timing: the bench's USB
// machine.
#include <CLI/CLI.hpp>
#include <cctype>
#include <functional>
#include <iostream>
#include <memory>

#include "sim/bench.h"
#include "sim/bench_drives.h"
#include "sim/drive_letters.h"
#include "sim/drivesim/commands.h"
#include "sim/machine/machine_edits.h"
#include "sim/machine/machine_model.h"

namespace drivesim {

namespace {

using sim::machine::Device;
using sim::machine::Machine;

// A subcommand that changes the machine of the bench named first, like the bench commands.
CLI::App* MachineCommand(CLI::App& app, const char* name, const char* help, std::string& bench) {
    CLI::App* sub = app.add_subcommand(name, help);
    sub->add_option("DIR", bench, "bench directory")->required();
    return sub;
}

// Runs a change; a failure prints the message and ends the command with status 1. It throws
// rather than exits, so that a program that parses these commands itself goes on.
void Run(const std::string& bench, const std::function<bool(Machine&, std::string&)>& change) {
    std::string error;
    if (!sim::machine::ModifyMachine(bench, error, change)) {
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
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (const std::string problem = sim::BenchLetterProblem(letter); !problem.empty()) {
        throw CLI::ValidationError("letter", problem);
    }
    return letter;
}

struct MachineOptions {
    std::string bench;
    std::string letter;
    std::string port;
    std::string description;
    int ports = 4;
    int interfaces = 1;
    int count = 0;
    unsigned status = 1;
    bool noDriverKey = false;
    bool fullSpeed = false;
    std::string timing;
};

}  // namespace

void AddMachineCommands(CLI::App& app) {
    auto options = std::make_shared<MachineOptions>();
    MachineOptions& o = *options;

    CLI::App* plug = MachineCommand(app, "plug", "Plug a bench drive into a USB port", o.bench);
    plug->add_option("letter", o.letter, "drive letter")->required();
    plug->add_option("--port", o.port, "port path such as 1-2.4, or none for a drive without USB");
    plug->callback([options] {
        const char letter = LetterOf(options->letter);
        Run(options->bench, [&](Machine& m, std::string& e) {
            if (!sim::machine::PlugLetter(m, letter, options->port, e)) {
                return false;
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
            if (!sim::machine::UnplugLetter(m, letter, e)) {
                return false;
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
    hub->add_flag("--full-speed", o.fullSpeed, "a USB 1.1 hub: the drives behind it run at full speed");
    hub->callback([options] {
        Run(options->bench, [&](Machine& m, std::string& e) {
            Device d;
            d.kind = Device::Kind::Hub;
            d.fullSpeed = options->fullSpeed;
            d.description = options->description;
            d.ports.resize(static_cast<std::size_t>(options->ports));
            return sim::machine::PlaceDevice(m, options->port, std::move(d), e);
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
            return sim::machine::PlaceDevice(m, options->port, std::move(d), e);
        });
    });

    CLI::App* controller = MachineCommand(app, "controller", "Add a USB host controller", o.bench);
    controller->add_option("--ports", o.ports, "root hub ports")->check(CLI::Range(1, 255));
    controller->add_option("--interfaces", o.interfaces, "interfaces it is reachable through")
        ->check(CLI::Range(1, 4));
    controller->add_option("--description", o.description, "device description");
    controller->callback([options] {
        Run(options->bench, [&](Machine& m, std::string&) {
            sim::machine::HostController c;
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
        Run(options->bench,
            [&](Machine& m, std::string& e) { return sim::machine::RemoveDevice(m, options->port, e); });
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

    CLI::App* timing = MachineCommand(
        app, "timing", "How requests spend the time model's figures: off, real or scale=X", o.bench);
    timing->add_option("mode", o.timing, "off (no waiting), real, or scale=X (X times the modelled time)")
        ->required();
    timing->callback([options] {
        std::string error;
        const auto mode = sim::ParseTimingMode(options->timing, error);
        if (!mode) {
            throw CLI::ValidationError("mode", error);
        }
        if (!sim::LoadBench(options->bench, error) ||
            !sim::machine::SetTiming(options->bench, *mode, error)) {
            std::cerr << "drivesim: " << error << '\n';
            throw CLI::RuntimeError(1);
        }
    });

    CLI::App* levels =
        MachineCommand(app, "levels", "Put bridge nodes between a drive's USB device and its disks", o.bench);
    levels->add_option("letter", o.letter, "drive letter")->required();
    levels->add_option("count", o.count, "number of nodes")->required()->check(CLI::Range(0, 16));
    levels->callback([options] {
        const char letter = LetterOf(options->letter);
        Run(options->bench, [&](Machine& m, std::string& e) {
            return sim::machine::SetLevels(m, letter, options->count, e);
        });
    });
}

}  // namespace drivesim
