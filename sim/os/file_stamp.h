#pragma once
// What tells one version of a file from the next: its identity on the disk and its last write.
// A file replaced by renaming a new one over it gets a new identity even within one clock tick.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace sim::os {

struct FileStamp {
    std::uint64_t identity = 0;  // inode, or the volume's file index
    std::int64_t writeTime = 0;  // the system's finest unit
    bool operator==(const FileStamp&) const = default;
};

// Nullopt when the file does not exist or cannot be read.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

}  // namespace sim::os
