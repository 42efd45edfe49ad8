#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/drive_lock.h"
#include "platform/linux/sg_node.h"

namespace platform {

namespace {

class NodeLock : public DriveLock {
  public:
    explicit NodeLock(int fd) : fd_(fd) {}
    ~NodeLock() override { ::close(fd_); }

  private:
    int fd_;
};

// The node that stands for the device: a block device's sg node when it has one.
std::string LockNode(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
        if (const auto sg = linux_host::GenericNodeOf(major(st.st_rdev), minor(st.st_rdev))) {
            return *sg;
        }
    }
    return name;
}

}  // namespace

DriveLockResult LockHostDrive(std::string_view name) {
    DriveLockResult result;
    const std::string node = LockNode(std::string(name));
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = static_cast<std::uint32_t>(errno);
        return result;
    }
    int status = 0;
    do {
        status = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        result.heldElsewhere = errno == EWOULDBLOCK;
        result.error = static_cast<std::uint32_t>(errno);
        ::close(fd);
        return result;
    }
    result.lock = std::make_unique<NodeLock>(fd);
    return result;
}

}  // namespace platform
