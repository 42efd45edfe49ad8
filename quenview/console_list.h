#pragma once
// quenview --list [--json] [--pcf FILE] [--bench DIR]: scans, optionally loads a port
// configuration and collects the map, and prints the drive table without a window.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/usb_machine.h"
#include "quenview/discovery/open_machine.h"

namespace quenview {

// `openBench` opens a bench's machine (empty in a build without a bench).
int RunConsoleList(int argc, char** argv, const BenchMachineOpener& openBench);

// The same with the arguments after the program name, a given machine (or null to choose one
// as the arguments say) and the two output streams.
int RunConsoleList(const std::vector<std::string>& args, platform::UsbMachine* machine, std::ostream& out,
                   std::ostream& err, const BenchMachineOpener& openBench = {});

}  // namespace quenview
