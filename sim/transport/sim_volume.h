#pragma once
// The simulated bench's provider: a drive of the bench directory, named by its letter ("f:").
#include <string_view>

#include "platform/volume.h"

namespace sim::transport {

platform::OpenResult OpenBenchVolume(std::string_view benchDir, std::string_view name);

}  // namespace sim::transport
