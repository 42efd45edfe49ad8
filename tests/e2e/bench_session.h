#pragma once
// A temporary bench with one drive F and a working directory holding the image files and the
// example settings files; runs the real programs against it and returns what they printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace e2e {

class BenchSession : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        root_ = fs::temp_directory_path() / ("tamflash-e2e-" + std::to_string(std::random_device{}()));
        bench_ = root_ / "bench";
        work_ = root_ / "work";
        fs::create_directories(work_);
        ASSERT_EQ(Drivesim("init " + bench_.string()), 0);
        ASSERT_EQ(Drivesim("add " + bench_.string() + " F --model R715"), 0);
        ASSERT_EQ(Drivesim("images " + work_.string()), 0);
        fs::copy_file(fs::path(EXAMPLES_DIR) / "flash_S.dat", work_ / "flash_S.dat");
        fs::copy_file(fs::path(EXAMPLES_DIR) / "Card_S.dat", work_ / "Card_S.dat");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    static int Drivesim(const std::string& args) {
        return std::system((std::string(DRIVESIM_PATH) + " " + args + " > /dev/null 2>&1").c_str());
    }

    // Runs a shell command line; returns standard output and error together.
    std::string Run(const std::string& command) {
        const std::filesystem::path out = root_ / "out.txt";
        status_ = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs a program in the working directory on the bench, with `input` as standard input.
    std::string Capture(const std::string& program, const std::string& args, const std::string& input = "") {
        const std::filesystem::path in = root_ / "in.txt";
        std::ofstream(in) << input;
        return Run("cd '" + work_.string() + "' && DRIVESIM_BENCH='" + bench_.string() + "' '" + program +
                   "' " + args + " < '" + in.string() + "'");
    }
    std::string Tamflash(const std::string& args, const std::string& input = "") {
        return Capture(TAMFLASH_PATH, args, input);
    }

    std::filesystem::path root_, bench_, work_;
    int status_ = 0;
};

}  // namespace e2e
