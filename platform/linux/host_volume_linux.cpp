#include <cerrno>

#include "platform/host_volume.h"
#include "platform/linux/sg_volume.h"

namespace platform {

OpenResult OpenHostVolume(std::string_view name) {
    return linux_host::OpenSgVolume(name);
}

std::string HostVolumeAdvice(std::string_view name, std::uint32_t error) {
    if (std::string advice = linux_host::BlockDeviceAdvice(name); !advice.empty()) {
        return advice;
    }
    if (error != EACCES && error != EPERM) {
        return {};
    }
    // The Windows tool's "Run as administrator" line, in this system's terms.
    return "Pass-through to " + std::string(name) +
           " needs read-write access to it: run as root or give your user access to the node (README, "
           "Linux).";
}

}  // namespace platform
