#pragma once
// The host's own provider: \\.\X: on Windows, a device path on Linux.
#include <string>
#include <string_view>

#include "platform/volume.h"

namespace platform {

OpenResult OpenHostVolume(std::string_view name);
// After a failed open: one line telling the user which name to use instead, or "".
std::string HostVolumeAdvice(std::string_view name);

}  // namespace platform
