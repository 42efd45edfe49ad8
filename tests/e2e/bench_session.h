#pragma once
// A temporary bench with one drive F and a working directory holding the image files and the
// example settings files; runs the real programs against it and returns what they printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process_runner.h"

namespace e2e {

class BenchSession : public ::testing::Test {
  protected:
    using Env = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override {
        namespace fs = std::filesystem;
        root_ = fs::temp_directory_path() / ("tamflash-e2e-" + std::to_string(std::random_device{}()));
        bench_ = root_ / "bench";
        work_ = root_ / "work";
        fs::create_directories(work_);
        ASSERT_EQ(Drivesim("init '" + bench_.string() + "'"), 0);
        ASSERT_EQ(Drivesim("add '" + bench_.string() + "' F --model R715"), 0);
        ASSERT_EQ(Drivesim("images '" + work_.string() + "'"), 0);
        fs::copy_file(fs::path(EXAMPLES_DIR) / "flash_S.dat", work_ / "flash_S.dat");
        fs::copy_file(fs::path(EXAMPLES_DIR) / "Card_S.dat", work_ / "Card_S.dat");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Runs drivesim with `args` (words; '...' keeps spaces); its exit status.
    static int Drivesim(const std::string& args) {
        return testsupport::RunProcess({DRIVESIM_PATH, testsupport::SplitWords(args)}).status;
    }

    // Runs a program in the working directory on the bench, with `input` as standard input and
    // `env` on top of the bench's variable; returns standard output and error together and keeps
    // the exit status in `status_`.
    std::string Capture(const std::string& program, const std::string& args, const std::string& input = "",
                        Env env = {}) {
        env.insert(env.begin(), {"DRIVESIM_BENCH", bench_.string()});
        testsupport::ProcessRun run(program, testsupport::SplitWords(args));
        run.workDir = work_;
        run.env = std::move(env);
        run.input = input;
        const testsupport::ProcessResult result = testsupport::RunProcess(run);
        status_ = result.status;
        return result.output;
    }
    std::string Tamflash(const std::string& args, const std::string& input = "") {
        return Capture(TAMFLASH_PATH, args, input);
    }
    // drivesim with its output, for the commands that print (show, stamp).
    std::string DrivesimOutput(const std::string& args) { return Capture(DRIVESIM_PATH, args); }

    std::filesystem::path root_, bench_, work_;
    int status_ = 0;
};

}  // namespace e2e
