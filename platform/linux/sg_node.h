#pragma once
// The SCSI generic node (/dev/sgN) of a disk's block device. Without CAP_SYS_RAWIO the kernel
// lets only a few standard commands through a block device's SG_IO, while the sg node passes
// every command to whoever may open it read-write.
#include <filesystem>
#include <optional>
#include <string>

namespace platform::linux_host {

// The sg node of the disk whose block device (or partition) has this device number, looked up
// under `sysRoot` (normally "/sys"); nothing when the disk has none.
std::optional<std::string> GenericNodeOf(unsigned major, unsigned minor,
                                         const std::filesystem::path& sysRoot = "/sys");

}  // namespace platform::linux_host
