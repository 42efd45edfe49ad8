#pragma once
// A byte region mapped into memory: anonymous (a drive that lives only in this process) or a
// sparse file of the bench (a drive that persists). Zeroed ranges go back to holes, so storage
// that keeps its erased state as zero costs no disk until written. Writes land in the page cache
// at once: a process killed mid-request leaves everything it wrote.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace sim {

class MappedRegion {
  public:
    static std::unique_ptr<MappedRegion> Anonymous(std::size_t size);
    // Opens or creates the file and gives it `size` bytes (a new file is all holes). Null with
    // a message in `error` when that fails.
    static std::unique_ptr<MappedRegion> OpenFile(const std::filesystem::path& path, std::size_t size,
                                                  std::string& error);
    ~MappedRegion();
    MappedRegion(const MappedRegion&) = delete;
    MappedRegion& operator=(const MappedRegion&) = delete;

    std::span<std::uint8_t> Bytes() { return {base_, size_}; }
    std::size_t Size() const { return size_; }
    // Sets the range to zero and releases its storage where whole pages allow.
    void Zero(std::size_t offset, std::size_t length);

  private:
    MappedRegion(std::uint8_t* base, std::size_t size, std::size_t mapped, int fd)
        : base_(base), size_(size), mapped_(mapped), fd_(fd) {}
    std::uint8_t* base_;
    std::size_t size_;
    std::size_t mapped_;
    int fd_;
};

}  // namespace sim
