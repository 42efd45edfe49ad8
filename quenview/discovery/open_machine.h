#pragma once
// Chooses the machine the viewer looks at: a simulated bench (given, or named by DRIVESIM_BENCH)
// or the host.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/usb_machine.h"

namespace quenview {

// Null, with the reason in `error`, when the bench asked for is not a bench or this build has
// no bench support.
std::unique_ptr<platform::UsbMachine> OpenViewerMachine(const std::optional<std::filesystem::path>& bench,
                                                        std::string& error);

}  // namespace quenview
