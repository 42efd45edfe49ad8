#pragma once
// Chooses the machine the viewer looks at: a simulated bench (given, or named by DRIVESIM_BENCH)
// or the host. The bench itself comes from the program, which links it when the build has one.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/usb_machine.h"

namespace quenview {

// Opens the machine of a bench directory; empty in a build without a bench.
using BenchMachineOpener = std::function<std::unique_ptr<platform::UsbMachine>(const std::filesystem::path&)>;

// Null, with the reason in `error`, when the bench asked for is not a bench or `openBench` is
// empty (a build without a bench).
std::unique_ptr<platform::UsbMachine> OpenViewerMachine(const std::optional<std::filesystem::path>& bench,
                                                        const BenchMachineOpener& openBench,
                                                        std::string& error);

}  // namespace quenview
