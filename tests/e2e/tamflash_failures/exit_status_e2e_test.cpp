// The exit status of the real program on bench drives: one row of the README's table each, and
// the console line that goes with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "sim/transport/sim_volume.h"
#include "tests/e2e/bench_session.h"

namespace {

using ::testing::HasSubstr;

// The statuses the README documents.
constexpr int kSuccess = 0;
constexpr int kUsage = 2;
constexpr int kCannotOpen = 3;
constexpr int kFailed = 4;
constexpr int kNotFamily = 5;
constexpr int kDriveHeld = 6;

constexpr const char* kEraseFailures =
    "--erase-fail 0 --erase-fail 1 --erase-fail 2 --erase-fail 3 --erase-fail 4 --erase-fail 5 --erase-fail "
    "6 "
    "--erase-fail 7 --erase-fail 8 --erase-fail 9 --erase-fail 10 --erase-fail 11 --erase-fail 12 "
    "--erase-fail 13 "
    "--erase-fail 14 --erase-fail 15 --erase-fail 16";

class ExitStatusBench : public e2e::BenchSession {
  protected:
    void Fault(const std::string& rule) {
        ASSERT_EQ(Drivesim("fault '" + bench_.string() + "' F --clear " + rule), 0) << rule;
    }
    void Program() {
        ASSERT_EQ(
            Drivesim("mp '" + bench_.string() + "' F --settings '" + (work_ / "flash_S.dat").string() + "'"),
            0);
    }
};

TEST_F(ExitStatusBench, SuccessIsZeroForAWriteAndForAReadout) {
    EXPECT_THAT(Tamflash("f: -winfo"), HasSubstr("SUCCESS TurnOnISP2"));
    EXPECT_EQ(status_, kSuccess);
    EXPECT_THAT(Tamflash("f: -rc"), HasSubstr("Total Capacity(MBytes)"));
    EXPECT_EQ(status_, kSuccess);
    // A readout answered "N" to the erase offer is still a readout.
    EXPECT_THAT(Tamflash("f: -rinfo", "N"), HasSubstr("Are you sure to PHYEraseWithReturn"));
    EXPECT_EQ(status_, kSuccess);
}

TEST_F(ExitStatusBench, EveryGiveUpLineEndsWithTheFailureStatus) {
    struct Case {
        const char* args;
        const char* fault;  // empty: none
        const char* line;
    };
    const Case cases[] = {
        {"-winfo", "--platform GetPhyInquiry:1", "GetPhyInquiry failed"},
        {"-winfo", "--check ReadXdata:2", "The code block address (XDATA 412F) could not be read"},
        {"-winfo", "--check GetChipID:26", "GetChipID failed"},
        // Not one block at the start of the flash erases: the information block has no place.
        {"-winfo", kEraseFailures, "No block from A(400) back 16 blocks erased well"},
        {"-rc", "--platform ReadCapacity:1", "ReadCapacity failed"},
        {"-er3 10 2", "--platform GetPhyInquiry:1", "GetPhyInquiry failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.fault);
        Fault(c.fault);
        EXPECT_THAT(Tamflash(std::string("f: ") + c.args, "Y"), HasSubstr(c.line));
        EXPECT_EQ(status_, kFailed);
    }
    // A blank drive has no information block to read out.
    Fault("");
    Tamflash("f: -rinfo", "N");
    EXPECT_EQ(status_, kFailed);
}

TEST_F(ExitStatusBench, UsageAndAnUnknownDriveKeepTheirStatuses) {
    Tamflash("");
    EXPECT_EQ(status_, kUsage);
    EXPECT_THAT(Tamflash("q: -rc"), HasSubstr("Error opening q:"));
    EXPECT_EQ(status_, kCannotOpen);
}

TEST_F(ExitStatusBench, ADriveOfAnotherFamilyRefusedHasItsOwnStatus) {
    ASSERT_EQ(Drivesim("add '" + bench_.string() + "' G --model foreign"), 0);
    EXPECT_THAT(Tamflash("g: -winfo", "N"), HasSubstr("The command was refused: nothing written."));
    EXPECT_EQ(status_, kNotFamily);
}

TEST_F(ExitStatusBench, OfflineUtilitiesRefusingADirectoryFail) {
    std::filesystem::create_directory(work_ / "folder");
    Tamflash("fill128k out.bin");
    EXPECT_EQ(status_, kSuccess);
    EXPECT_THAT(Tamflash("fill128k folder"), HasSubstr("was not opened"));
    EXPECT_EQ(status_, kFailed);
    EXPECT_THAT(Tamflash("ChkSum folder"), HasSubstr("is not a regular file"));
    EXPECT_EQ(status_, kFailed);
}

TEST_F(ExitStatusBench, ASecondWriterOnTheSameDriveIsRefusedAtOnce) {
    // The first writer hangs in the middle of its run, holding the drive.
    Fault("--hang '*:30'");
    const std::filesystem::path firstOut = root_ / "first.out";
    platform::ChildSpec first;
    first.program = TAMFLASH_PATH;
    first.args = {"f:", "-winfo"};
    first.workDir = work_;
    first.env = {{"DRIVESIM_BENCH", bench_.string()}};
    first.output = firstOut;
    std::string error;
    auto writer = platform::StartChild(first, error);
    ASSERT_NE(writer, nullptr) << error;
    // Until it holds the drive (its console text is still in its buffer).
    while (!sim::transport::LockBenchDrive(bench_.string(), "f:").heldElsewhere) {
        ASSERT_FALSE(writer->Poll()) << "the first writer ended";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THAT(Tamflash("f: -winfo"),
                HasSubstr("Drive f: is held by another program writing to it: nothing was sent."));
    EXPECT_EQ(status_, kDriveHeld);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "refused at once";
    EXPECT_FALSE(writer->Poll()) << "the first writer still runs";
    // Ending the first writer (its whole process) gives the drive back.
    writer->Kill();
    writer->Wait();
    EXPECT_THAT(Tamflash("f: -winfo"), HasSubstr("SUCCESS TurnOnISP2"));
    EXPECT_EQ(status_, kSuccess);
}

TEST_F(ExitStatusBench, AReadingSwitchTakesNoLock) {
    const platform::DriveLockResult held = sim::transport::LockBenchDrive(bench_.string(), "f:");
    ASSERT_NE(held.lock, nullptr);
    Tamflash("f: -rc");
    EXPECT_EQ(status_, kSuccess);
    Tamflash("f: -er3 10 2");
    EXPECT_EQ(status_, kDriveHeld);
}

}  // namespace
