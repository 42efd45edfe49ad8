#pragma once
// The simulated bench's machine: letters, disks, device tree, USB bus and events described by
// the bench directory's machine file.
#include <filesystem>
#include <memory>

#include "platform/usb_machine.h"

namespace sim::transport {

std::unique_ptr<platform::UsbMachine> OpenBenchUsbMachine(const std::filesystem::path& benchDir);

}  // namespace sim::transport
