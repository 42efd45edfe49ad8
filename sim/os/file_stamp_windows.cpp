#include "sim/os/file_stamp.h"

#include <windows.h>

namespace sim::os {

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
    // No access asked for: reading the attributes needs none, and a writer's share mode never
    // keeps it out.
    const HANDLE h = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!read) {
        return std::nullopt;
    }
    const auto join = [](DWORD high, DWORD low) {
        return (static_cast<std::uint64_t>(high) << 32) | static_cast<std::uint64_t>(low);
    };
    return FileStamp{join(info.nFileIndexHigh, info.nFileIndexLow),
                     static_cast<std::int64_t>(
                         join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime))};
}

}  // namespace sim::os
