#pragma once
// The host's own provider: \\.\X: on Windows, a device path on Linux.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/volume.h"

namespace platform {

OpenResult OpenHostVolume(std::string_view name);
// After a failed open with the system's `error`: one line telling the user what to do (another
// name, or the rights that pass-through needs), or "".
std::string HostVolumeAdvice(std::string_view name, std::uint32_t error);

}  // namespace platform
