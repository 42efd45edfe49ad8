#pragma once
// An exclusive lock on a file of the bench (blocking), released when destroyed. It guards a
// drive's files, the bench description and the machine description alike.
#include <filesystem>

namespace sim {

class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace sim
