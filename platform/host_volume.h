#pragma once
// The host's own provider: \\.\X: on Windows, a device path on Linux.
#include <string_view>

#include "platform/volume.h"

namespace platform {

OpenResult OpenHostVolume(std::string_view name);

}  // namespace platform
