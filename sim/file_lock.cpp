#include "sim/file_lock.h"

namespace sim {

FileLock::FileLock(const std::filesystem::path& path) {
    std::uint32_t error = 0;
    file_ = os::LockFile::Open(path, error);
    if (file_ != nullptr && !file_->Lock(error)) {
        file_.reset();
    }
}

FileLock::~FileLock() {
    if (file_ != nullptr) {
        file_->Unlock();
    }
}

}  // namespace sim
