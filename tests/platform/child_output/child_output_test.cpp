// A child's log read piece by piece, as the line reads its tools' logs while they run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/child_process.h"

namespace {

namespace fs = std::filesystem;

TEST(ReadFileFrom, ReturnsEachNewPieceOnceAcrossReadBlocks) {
    const fs::path file =
        fs::temp_directory_path() /
        ("child-output-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string all;
    for (int i = 0; all.size() < 40000; ++i) {
        all += "line " + std::to_string(i) + "\n";
    }
    std::uintmax_t offset = 0;
    EXPECT_EQ(platform::ReadFileFrom(file, offset), "") << "no file yet";
    EXPECT_EQ(offset, 0u);
    std::ofstream out(file, std::ios::binary);
    std::string read;
    // Pieces smaller than, equal to and larger than the reader's blocks, and nothing new.
    for (const std::size_t piece :
         {std::size_t{10}, std::size_t{16384}, std::size_t{0}, std::size_t{20000}, all.size() - 36394}) {
        out << all.substr(read.size(), piece) << std::flush;
        read += platform::ReadFileFrom(file, offset);
        EXPECT_EQ(offset, read.size());
    }
    EXPECT_EQ(read, all);
    out.close();
    fs::remove(file);
}

}  // namespace
