#pragma once
// The simulated bench's provider: a drive of the bench directory, named by its letter ("f:").
#include <string_view>

#include "platform/clock.h"
#include "platform/volume.h"

namespace sim::transport {

// With the bench's timing "real" or "scale=X", each request takes its modelled time on `clock`
// (the drive's own lock held meanwhile, as a real drive answers one request at a time).
platform::OpenResult OpenBenchVolume(std::string_view benchDir, std::string_view name,
                                     platform::Clock& clock = platform::SystemClock());

}  // namespace sim::transport
