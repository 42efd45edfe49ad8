#pragma once
// A byte region mapped into memory: anonymous (a drive that lives only in this process) or a
// sparse file of the bench (a drive that persists). Zeroed ranges go back to holes where the
// system can punch them, so storage that keeps its erased state as zero costs no disk until
// written. Writes land in the page cache at once: a process killed mid-request leaves everything
// it wrote. The system's side lives in sim/os/mapped_region_*.cpp.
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
    struct Native;  // the system's handles of the mapping
    MappedRegion(std::uint8_t* base, std::size_t size, std::unique_ptr<Native> native);
    static std::size_t PageSize();
    // Zeroes whole pages [offset, offset + length) and gives their storage back where it can;
    // false when the pages were left untouched.
    bool ReleasePages(std::size_t offset, std::size_t length);

    std::uint8_t* base_;
    std::size_t size_;
    std::unique_ptr<Native> native_;
};

}  // namespace sim
