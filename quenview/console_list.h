#pragma once
// quenview --list [--json] [--pcf FILE [--save FILE]] [--bench DIR]: scans, optionally loads a
// port configuration and collects the map, and prints the drive table without a window.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/usb_machine.h"
#include "quenview/command_line.h"
#include "quenview/discovery/open_machine.h"

namespace quenview {

// Prints the table on a given machine (or, when null, the one the options name). Returns the
// program's exit status; a failure is one line on `err`.
int RunConsoleList(const ViewerOptions& options, platform::UsbMachine* machine, std::ostream& out,
                   std::ostream& err, const BenchMachineOpener& openBench = {});

// The same from the arguments after the program name.
int RunConsoleList(const std::vector<std::string>& args, platform::UsbMachine* machine, std::ostream& out,
                   std::ostream& err, const BenchMachineOpener& openBench = {});

}  // namespace quenview
