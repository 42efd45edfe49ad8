#include <windows.h>

#include "platform/file_search.h"

namespace platform {

namespace {

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:*?") == std::string_view::npos;
}

}  // namespace

std::optional<FoundFile> FindFile(const std::string& directory, std::string_view name) {
    if (!IsPlainName(name)) {
        return std::nullopt;
    }
    const std::string pattern = directory + "\\" + std::string(name);
    WIN32_FIND_DATAA data{};
    const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    FindClose(search);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    FoundFile found;
    found.name = data.cFileName;
    found.lastWriteTime = static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
                          data.ftLastWriteTime.dwLowDateTime;
    SYSTEMTIME utc{};
    if (FileTimeToSystemTime(&data.ftLastWriteTime, &utc)) {
        found.lastWriteDate = {utc.wYear, utc.wMonth, utc.wDay};
    }
    return found;
}

}  // namespace platform
