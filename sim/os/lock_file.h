#pragma once
// A file of the bench opened for whole-file locking (created when missing). The lock is
// exclusive and blocking, and held per open file: two LockFiles on one path exclude each other
// even inside one process. flock on POSIX, LockFileEx on Windows.
#include <cstdint>
#include <filesystem>
#include <memory>

namespace sim::os {

class LockFile {
  public:
    // Null when the file cannot be opened; `error` then holds the system's error code.
    static std::unique_ptr<LockFile> Open(const std::filesystem::path& path, std::uint32_t& error);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Waits for the lock; false with the system's error code when it cannot be taken.
    bool Lock(std::uint32_t& error);
    // Takes the lock only when it is free; false with `busy` set when another holder has it, or
    // with the system's error code.
    bool TryLock(bool& busy, std::uint32_t& error);
    void Unlock();

  private:
    struct Native;
    explicit LockFile(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

}  // namespace sim::os
