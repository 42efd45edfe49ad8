// The directory search behind the usage text's first line, on real files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/file_search.h"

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
        fs::last_write_time(dir_ / name, std::chrono::time_point_cast<fs::file_time_type::duration>(
                                             std::chrono::file_clock::from_sys(sys)));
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
