#pragma once
// The Linux machine from sysfs and udev: candidate volumes are the whole-disk block devices
// behind a USB device, named by their device name ("sdb"); a USB device's driver key is its
// sysfs name ("2-1.4"), so drives and hub ports match the same way as on Windows.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/usb_machine.h"

namespace platform::linux_host {

// `sysRoot` is "/sys" on a live system and a fixture tree in tests; volumes open below `devRoot`.
// Device-change events and the hardware database are used only on the live system.
std::unique_ptr<UsbMachine> OpenSysfsUsbMachine(const std::filesystem::path& sysRoot,
                                                const std::filesystem::path& devRoot);

// Small sysfs readers shared by the providers' parts.
namespace sysfs {
// The first line of an attribute file, without its line end; nothing when it cannot be read.
std::optional<std::string> ReadAttribute(const std::filesystem::path& file);
std::optional<unsigned long> ReadHex(const std::filesystem::path& file);
std::optional<unsigned long> ReadDecimal(const std::filesystem::path& file);
bool IsUsbDevice(const std::filesystem::path& dir);  // a USB device (not an interface)
bool IsHub(const std::filesystem::path& dir);
// Orders names as the kernel numbers them: shorter first, then by text (sdb < sdz < sdaa).
bool NaturalLess(const std::string& a, const std::string& b);
// A description from the hardware database for a USB vendor and product; live system only.
std::optional<std::string> HardwareDatabaseModel(unsigned vendor, unsigned product);
}  // namespace sysfs

}  // namespace platform::linux_host
