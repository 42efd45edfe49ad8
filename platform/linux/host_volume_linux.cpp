#include "platform/host_volume.h"
#include "platform/linux/sg_volume.h"

namespace platform {

OpenResult OpenHostVolume(std::string_view name) {
    return linux_host::OpenSgVolume(name);
}

std::string HostVolumeAdvice(std::string_view name) {
    return linux_host::BlockDeviceAdvice(name);
}

}  // namespace platform
