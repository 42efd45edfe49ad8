#include <sys/stat.h>
#include <time.h>

#include "platform/file_search.h"

namespace platform {

namespace {

// Seconds from 1601-01-01 to 1970-01-01, and the 100-ns intervals in one second.
constexpr std::uint64_t kEpochDifferenceSeconds = 11644473600ULL;
constexpr std::uint64_t kIntervalsPerSecond = 10000000ULL;

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

std::optional<FoundFile> FindFile(const std::string& directory, std::string_view name) {
    if (!IsPlainName(name)) {
        return std::nullopt;
    }
    const std::string path = directory + "/" + std::string(name);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    FoundFile found;
    found.name = std::string(name);
    const auto seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    const auto nanoseconds = static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
    // Times before 1601 cannot be expressed on the FILETIME scale; they clamp to its start.
    const std::int64_t since1601 = seconds + static_cast<std::int64_t>(kEpochDifferenceSeconds);
    found.lastWriteTime =
        since1601 < 0 ? 0 : static_cast<std::uint64_t>(since1601) * kIntervalsPerSecond + nanoseconds / 100;

    const time_t t = info.st_mtim.tv_sec;
    struct tm utc {};
    if (::gmtime_r(&t, &utc) != nullptr) {
        found.lastWriteDate = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
    }
    return found;
}

}  // namespace platform
