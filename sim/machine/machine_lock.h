#pragma once
// An exclusive lock on the bench's machine file for a read-modify-write.
#include <filesystem>

namespace sim::machine {

class MachineLock {
  public:
    explicit MachineLock(const std::filesystem::path& bench);
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace sim::machine
