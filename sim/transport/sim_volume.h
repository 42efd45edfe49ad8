#pragma once
// The simulated bench's provider: a drive of the bench directory, named by its letter ("f:").
#include <string_view>

#include "platform/clock.h"
#include "platform/drive_lock.h"
#include "platform/volume.h"

namespace sim::transport {

// With the bench's timing "real" or "scale=X", each request takes its modelled time on `clock`
// (the drive's own lock held meanwhile, as a real drive answers one request at a time).
platform::OpenResult OpenBenchVolume(std::string_view benchDir, std::string_view name,
                                     platform::Clock& clock = platform::SystemClock());

// The bench drive's writer lock (its directory's writer.lock), held by a program that writes to
// the drive for its whole run; the request lock stays free for its requests.
platform::DriveLockResult LockBenchDrive(std::string_view benchDir, std::string_view name);

}  // namespace sim::transport
