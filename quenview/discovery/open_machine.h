#pragma once
// Chooses the machine the viewer looks at: a simulated bench (given, or named by DRIVESIM_BENCH)
// or the host.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/usb_machine.h"

namespace quenview {

// Null only when a bench is asked for in a build without bench support.
std::unique_ptr<platform::UsbMachine> OpenViewerMachine(const std::optional<std::filesystem::path>& bench);

}  // namespace quenview
