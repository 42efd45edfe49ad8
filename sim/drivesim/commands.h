#pragma once
// drivesim's subcommands, one group per file.
#include <string>

namespace CLI {
class App;
}

namespace drivesim {

void AddBenchCommands(CLI::App& app);  // init, add, remove, show, profiles
void AddImageCommands(CLI::App& app);  // images
void AddFaultCommands(CLI::App& app);  // fault, mark
void AddMpCommand(CLI::App& app);      // mp
// plug, unplug, hub, device, controller, free-port, disks, levels, timing
void AddMachineCommands(CLI::App& app);

// Every command reports failures through here: "drivesim: <message>" on standard error and a
// non-zero exit status.
[[noreturn]] void Fail(const std::string& message);

}  // namespace drivesim
