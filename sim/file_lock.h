#pragma once
// An exclusive lock on a file of the bench (blocking), released when destroyed. It guards a
// drive's files, the bench description and the machine description alike.
#include <filesystem>
#include <memory>

#include "sim/os/lock_file.h"

namespace sim {

class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return file_ != nullptr; }

  private:
    std::unique_ptr<os::LockFile> file_;
};

}  // namespace sim
