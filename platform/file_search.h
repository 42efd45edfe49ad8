#pragma once
// Directory search for one file by name, with its last-write time in the form the console tool
// prints: a 64-bit count of 100-ns intervals since 1601-01-01 UTC (the FILETIME scale) and the
// UTC calendar date of that time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct CalendarDate {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
};

struct FoundFile {
    std::string name;                 // the name as the directory lists it
    std::uint64_t lastWriteTime = 0;  // 100-ns intervals since 1601-01-01 UTC
    CalendarDate lastWriteDate;       // UTC, no conversion to local time
};

// Looks for `name` (a plain file name, no directory part) in `directory`. Returns nothing when
// the name is absent, names a directory, or contains a path separator.
std::optional<FoundFile> FindFile(const std::string& directory, std::string_view name);

}  // namespace platform
