#pragma once
// One writer per drive: a program that writes to a drive holds its lock for the whole run, and a
// second one refuses at once instead of interleaving its commands with the first one's.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class DriveLock {
  public:
    virtual ~DriveLock() = default;  // gives the drive back
};

struct DriveLockResult {
    std::unique_ptr<DriveLock> lock;  // held, until destroyed
    bool heldElsewhere = false;       // another program holds the drive
    std::uint32_t error = 0;          // neither: the system's error code
};

// The host's form. Linux: flock on the drive's SCSI generic node (a block device's own sg node,
// so /dev/sdX and /dev/sgN share it). Windows: the named mutex "Global\tamflash-drive-X:" of the
// volume. Both end with the process, however it ends.
DriveLockResult LockHostDrive(std::string_view name);

}  // namespace platform
