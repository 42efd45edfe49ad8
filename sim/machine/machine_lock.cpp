#include "sim/machine/machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sim::machine {

MachineLock::MachineLock(const std::filesystem::path& bench) {
    fd_ = ::open((bench / "machine.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

MachineLock::~MachineLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

}  // namespace sim::machine
