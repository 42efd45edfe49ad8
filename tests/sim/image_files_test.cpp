// The image set "drivesim images" writes is the same on a file system that ignores letter case
// (Windows): names that differ only in case must hold the same bytes.
#include "sim/image_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Folded(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ImageFiles, TheSetIsTheSameWhenLetterCaseIsIgnored) {
    const fs::path dir =
        fs::temp_directory_path() / ("image-files-" + std::to_string(std::random_device{}()));
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(sim::WriteImageFiles(dir, written, error)) << error;

    // A case-insensitive file system keeps, per folded name, the bytes written last.
    std::map<std::string, std::string> folded;
    for (const std::string& name : written) {
        folded[Folded(name)] = ReadAll(dir / name);
    }
    bool sawCaseTwins = false;
    for (const std::string& name : written) {
        const std::string bytes = ReadAll(dir / name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(folded[Folded(name)], bytes) << name << " reads other bytes where case is ignored";
        sawCaseTwins = sawCaseTwins ||
                       std::count_if(written.begin(), written.end(),
                                     [&](const std::string& n) { return Folded(n) == Folded(name); }) > 1;
    }
    EXPECT_TRUE(sawCaseTwins);  // the set still names both r715temp.bin and R715temp.bin
    fs::remove_all(dir);
}

}  // namespace
