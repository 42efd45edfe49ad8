#include "sim/os/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace sim::os {

struct LockFile::Native {
    int fd = -1;
};

LockFile::LockFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}

std::unique_ptr<LockFile> LockFile::Open(const std::filesystem::path& path, std::uint32_t& error) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = static_cast<std::uint32_t>(errno);
        return nullptr;
    }
    auto native = std::make_unique<Native>();
    native->fd = fd;
    return std::unique_ptr<LockFile>(new LockFile(std::move(native)));
}

LockFile::~LockFile() {
    close(native_->fd);
}

bool LockFile::Lock(std::uint32_t& error) {
    int status = 0;
    do {
        status = flock(native_->fd, LOCK_EX);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        error = static_cast<std::uint32_t>(errno);
        return false;
    }
    return true;
}

bool LockFile::TryLock(bool& busy, std::uint32_t& error) {
    int status = 0;
    do {
        status = flock(native_->fd, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    busy = status != 0 && errno == EWOULDBLOCK;
    if (status != 0) {
        error = static_cast<std::uint32_t>(errno);
        return false;
    }
    return true;
}

void LockFile::Unlock() {
    flock(native_->fd, LOCK_UN);
}

}  // namespace sim::os
