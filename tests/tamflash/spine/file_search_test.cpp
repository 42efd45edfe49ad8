// The directory search behind the usage text's first line, on real files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/file_search.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

class FileSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        dir_ = fs::temp_directory_path() / ("spine_search_" + std::to_string(seed()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Creates `name` with a last-write time of `sys` (UTC).
    void MakeFile(const std::string& name, std::chrono::sys_time<std::chrono::nanoseconds> sys) {
        std::ofstream(dir_ / name) << "image";
#ifdef _WIN32
        // mingw's last_write_time drops the part below a second: set the file time itself.
        using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
        const auto since1601 = static_cast<std::uint64_t>(
            std::chrono::duration_cast<Ticks>(sys.time_since_epoch()).count() + 116'444'736'000'000'000LL);
        const FILETIME time{static_cast<DWORD>(since1601), static_cast<DWORD>(since1601 >> 32)};
        const HANDLE file = CreateFileW((dir_ / name).wstring().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const BOOL set = SetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
        ASSERT_TRUE(set);
#else
        fs::last_write_time(dir_ / name, std::chrono::time_point_cast<fs::file_time_type::duration>(
                                             std::chrono::file_clock::from_sys(sys)));
#endif
    }

    fs::path dir_;
};

using namespace std::chrono;

TEST_F(FileSearchTest, GivesTheTimeOnTheFileTimeScaleAndItsUtcDate) {
    // 2024-03-05 12:00:00.5 UTC: 13354113600.5 s after 1601-01-01.
    MakeFile("ur.bin", sys_days{year{2024} / 3 / 5} + 12h + 500ms);
    const auto found = platform::FindFile(dir_.string(), "ur.bin");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "ur.bin");
    EXPECT_EQ(found->lastWriteTime, 133541136005000000ULL);
    EXPECT_EQ(found->lastWriteDate.year, 2024);
    EXPECT_EQ(found->lastWriteDate.month, 3);
    EXPECT_EQ(found->lastWriteDate.day, 5);
}

TEST_F(FileSearchTest, TheDateIsTheUtcDateJustBeforeMidnight) {
    MakeFile("ur.bin", sys_days{year{2023} / 12 / 31} + 23h + 59min);
    const auto found = platform::FindFile(dir_.string(), "ur.bin");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->lastWriteDate.year, 2023);
    EXPECT_EQ(found->lastWriteDate.month, 12);
    EXPECT_EQ(found->lastWriteDate.day, 31);
}

TEST_F(FileSearchTest, FindsNothingForAbsentNamesDirectoriesAndPaths) {
    fs::create_directories(dir_ / "ur.bin");
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "sub" / "x.bin") << "x";
    EXPECT_FALSE(platform::FindFile(dir_.string(), "ur.bin").has_value());  // a directory
    EXPECT_FALSE(platform::FindFile(dir_.string(), "cus.bin").has_value());
    EXPECT_FALSE(platform::FindFile(dir_.string(), "sub/x.bin").has_value());
    EXPECT_FALSE(platform::FindFile(dir_.string(), "").has_value());
    EXPECT_FALSE(platform::FindFile(dir_.string(), "..").has_value());
}

}  // namespace
