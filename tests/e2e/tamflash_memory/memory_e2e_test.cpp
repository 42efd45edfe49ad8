// Controller memory, stress and NOR commands of the real program on bench drives.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/process_runner.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A bench with an R715 (F), an R740 with two cards (G), an R740 without cards (H) and an R715
// with a NOR flash (K); the image files in a working directory.
class MemoryBench : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("memstress-e2e-" + std::to_string(std::random_device{}()));
        bench_ = root_ / "bench";
        work_ = root_ / "work";
        fs::create_directories(work_);
        ASSERT_EQ(Drivesim("init " + bench_.string()), 0);
        ASSERT_EQ(Drivesim("add " + bench_.string() + " F"), 0);
        ASSERT_EQ(Drivesim("add " + bench_.string() + " G --model R740 --card-mb 1024 --card-mb 512"), 0);
        ASSERT_EQ(Drivesim("add " + bench_.string() + " J --model R740"), 0);
        ASSERT_EQ(Drivesim("add " + bench_.string() + " K --nor"), 0);
        ASSERT_EQ(Drivesim("images " + work_.string()), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    static int Drivesim(const std::string& args) {
        return testsupport::RunProcess({DRIVESIM_PATH, testsupport::SplitWords(args)}).status;
    }

    // Runs tamflash in the working directory; returns its standard output and error.
    std::string Tamflash(const std::string& args) {
        testsupport::ProcessRun run(TAMFLASH_PATH, testsupport::SplitWords(args));
        run.workDir = work_;
        run.env = {{"DRIVESIM_BENCH", bench_.string()}};
        return testsupport::RunProcess(run).output;
    }

    fs::path root_, bench_, work_;
};

TEST_F(MemoryBench, ReadCapacityPrintsTheDrivesTotals) {
    const std::string out = Tamflash("f: -rc");
    EXPECT_THAT(out, HasSubstr("Sector Size = 512\nTotal Capacity(Bytes) = "));
    EXPECT_THAT(out, HasSubstr(" MB\n"));
}

TEST_F(MemoryBench, TheCardTestCoversBothSlotsAndIsSkippedWithoutAReader) {
    const std::string two = Tamflash("g: -TSD");
    EXPECT_THAT(two, HasSubstr("\nSD1 Capacity = 1024 MBytes "));
    EXPECT_THAT(two, HasSubstr("\nSD1 TEST OK !!!\nSD2 Init OK!!"));
    EXPECT_THAT(two, HasSubstr("\nSD2 Capacity = 512 MBytes "));
    EXPECT_THAT(two, ::testing::EndsWith("\nSD2 TEST OK !!!"));
    EXPECT_THAT(two, Not(HasSubstr("Scsi status")));

    const std::string none = Tamflash("f: -TSD");
    EXPECT_THAT(none, Not(HasSubstr("SD1")));
}

TEST_F(MemoryBench, TheLoginExchangeSucceedsWithTheSharedConstants) {
    const std::string out = Tamflash("f: -login 2");
    EXPECT_THAT(out, HasSubstr("\nSPTI AP DeCCode=\n"));
    EXPECT_THAT(out, ::testing::EndsWith("\nSuccess"));
    EXPECT_THAT(Tamflash("f: -login"), HasSubstr("\nReportStatus=1"));  // logged in now
}

TEST_F(MemoryBench, CheckRamAndWriteFifoUseThePlainRam) {
    const std::string ram = Tamflash("f: -checkram 6000 4");
    EXPECT_THAT(ram, HasSubstr(",WriteXdata done(A=6000,N=4)\n"));
    EXPECT_THAT(ram, Not(HasSubstr("\nWriteXdata(")));

    std::ofstream(work_ / "1.txt") << "FIFO DATA";
    const std::string fifo = Tamflash("f: -WFIFO 1.txt 7000");
    EXPECT_THAT(fifo, HasSubstr("The file 1.txt was opened\nStartAddr=7000\n"));
    EXPECT_THAT(Tamflash("f: -5 7000 10"), HasSubstr(" 000  46 49 46 4F 20 44 41 54  41 00"));
}

TEST_F(MemoryBench, TheLoopTransferTestRunsOneCleanLoop) {
    const std::string out = Tamflash("f: -LTT");
    EXPECT_THAT(out, HasSubstr("LTT command=0,Loop_total=1\n\rLoop=     100H(     256),XmlcCounter="));
    EXPECT_THAT(out, Not(HasSubstr("Error ")));
}

TEST_F(MemoryBench, NorProgrammingLeavesTheImageAndTheBootSignature) {
    const std::string program = Tamflash("k: -nor");
    EXPECT_THAT(program, HasSubstr(",NOR_Erase Ok!!\n"));
    EXPECT_THAT(program, HasSubstr(",NOR_Write ok\n"));
    EXPECT_THAT(program, Not(HasSubstr("NOR_Write Error")));
    const std::string read = Tamflash("k: -norr");
    EXPECT_THAT(read, HasSubstr(",mode=2\n"));
    EXPECT_THAT(read, Not(HasSubstr("NOR_Erase")));

    EXPECT_THAT(Tamflash("f: -nor"), HasSubstr("unkonw\tNOR flash ID!!\n"));  // no NOR fitted
}

TEST_F(MemoryBench, TheTimingRefreshLeavesABlankDriveAlone) {
    EXPECT_THAT(Tamflash("f: -1"),
                HasSubstr("Code_Addr=8001: the drive is not programmed, nothing changed\n"));
}

}  // namespace
