#pragma once
// The simulated bench's provider: a drive of the bench directory, named by its letter ("f:").
#include <string_view>

#include "platform/drive_lock.h"
#include "platform/volume.h"

namespace sim::transport {

platform::OpenResult OpenBenchVolume(std::string_view benchDir, std::string_view name);

// The bench drive's writer lock (its directory's writer.lock), held by a program that writes to
// the drive for its whole run; the request lock stays free for its requests.
platform::DriveLockResult LockBenchDrive(std::string_view benchDir, std::string_view name);

}  // namespace sim::transport
