// The real tamflash on a simulated bench: start-up lines, the readiness poll, the second
// identification, an open error, and the production flow read back by tamflash and the viewer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class FlowBench : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tamflash-flow-" + std::to_string(std::random_device{}()));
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
        fs::remove_all(root_, ignored);
    }

    static int Drivesim(const std::string& args) {
        return std::system((std::string(DRIVESIM_PATH) + " " + args + " > /dev/null 2>&1").c_str());
    }

    std::string Capture(const std::string& program, const std::string& args, const std::string& input = "") {
        const fs::path out = root_ / "out.txt";
        const fs::path in = root_ / "in.txt";
        std::ofstream(in) << input;
        const std::string command = "cd '" + work_.string() + "' && DRIVESIM_BENCH='" + bench_.string() +
                                    "' '" + program + "' " + args + " > '" + out.string() + "' 2>&1 < '" +
                                    in.string() + "'";
        status_ = std::system(command.c_str());
        std::ifstream result(out);
        std::stringstream text;
        text << result.rdbuf();
        return text.str();
    }
    std::string Tamflash(const std::string& args, const std::string& input = "") {
        return Capture(TAMFLASH_PATH, args, input);
    }

    fs::path root_, bench_, work_;
    int status_ = 0;
};

TEST_F(FlowBench, StartUpIdentifiesTheGenerationAndPollsReadiness) {
    const std::string out = Tamflash("f: -rc");
    EXPECT_THAT(out, StartsWith("\nFW_R715_A0AA,bFW_Version=4\n"));
    EXPECT_THAT(out, HasSubstr("\nTestUnitReady,time=0"));

    ASSERT_EQ(Drivesim("fault " + bench_.string() + " F --not-ready 3"), 0);
    EXPECT_THAT(Tamflash("f: -rc"), HasSubstr("\nTestUnitReady,time=3"));
}

TEST_F(FlowBench, SecondIdentificationPrintsTheInquiryFields) {
    const std::string out = Tamflash("f: -swwp 0");
    EXPECT_THAT(out, HasSubstr("\nVendor Name = "));
    EXPECT_THAT(out, HasSubstr("\nProduct Name = "));
    EXPECT_THAT(out, HasSubstr("\nVersion0 = "));
    EXPECT_THAT(out, HasSubstr("\n bFW_Version=4"));
    EXPECT_THAT(out, HasSubstr(" ROM Mode\n"));
}

TEST_F(FlowBench, ADriveThatDoesNotExistGivesTheOpenError) {
    const std::string out = Tamflash("q: -rc");
    EXPECT_THAT(out, StartsWith("Error opening q:. Error: "));
    EXPECT_THAT(out, Not(HasSubstr("TestUnitReady")));
}

TEST_F(FlowBench, ProgrammedDriveReadsBackInTamflashAndTheViewer) {
    const std::string written = Tamflash("f: -winfo");
    EXPECT_THAT(written, HasSubstr("SUCCESS TurnOnISP2"));
    EXPECT_THAT(written, Not(HasSubstr("Scsi status")));

    const std::string read = Tamflash("f: -rinfo", "N");
    EXPECT_THAT(read, HasSubstr("DemoFlashDisk"));
    EXPECT_THAT(read, Not(HasSubstr("CIS not find")));

    if (std::string(QUENVIEW_PATH).empty()) {
        GTEST_SKIP() << "the viewer is not built";
    }
    const std::string listed = Capture(QUENVIEW_PATH, "--list --bench '" + bench_.string() + "'");
    EXPECT_THAT(listed, HasSubstr("[F], TAMDEMO  DemoFlashDisk"));
    EXPECT_THAT(listed, Not(HasSubstr("(No CIS)")));
}

}  // namespace
