// Programming and block commands of the real program on bench drives that fail mid-command:
// each ends with a verdict of its own, never a success line after a failed step, and the
// bench's audit shows nothing touched outside the command's target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/e2e/bench_session.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Audit {
    std::set<int> erasedBlocks;
    std::map<int, int> programmedPerBlock;  // block -> pages programmed
};

class FailureBench : public e2e::BenchSession {
  protected:
    void Fault(const std::string& args) { ASSERT_EQ(Drivesim("fault " + bench_.string() + " F " + args), 0); }
    void Mark() { ASSERT_EQ(Drivesim("mark " + bench_.string() + " F"), 0); }
    void NewDrive(const std::string& profile) {
        ASSERT_EQ(Drivesim("remove " + bench_.string() + " F"), 0);
        ASSERT_EQ(Drivesim("add " + bench_.string() + " F --flash " + profile), 0);
    }
    void PowerCycle() {
        ASSERT_EQ(Drivesim("unplug " + bench_.string() + " F"), 0);
        ASSERT_EQ(Drivesim("plug " + bench_.string() + " F"), 0);
    }
    Audit ReadAudit(int pagesPerBlock) {
        const auto shown = nlohmann::json::parse(DrivesimOutput("show '" + bench_.string() + "' F --json"));
        const auto& audit = shown["drives"][0]["audit"];
        Audit a;
        for (int b : audit["erasedBlocks"]) a.erasedBlocks.insert(b);
        for (int p : audit["programmedPages"]) ++a.programmedPerBlock[p / pagesPerBlock];
        return a;
    }
};

constexpr int kPagesPerBlock = 64;  // the default profile

std::string LastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) {
        return "";
    }
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start));
}

TEST_F(FailureBench, EraseAnsweredWithCheckConditionIsNotAGoodErase) {
    Fault("--check PHYEraseWithReturn:2");  // the erase of the first code block
    Mark();
    const std::string out = Tamflash("f: -winfo");
    EXPECT_THAT(out, HasSubstr("PHYEraseWithReturn(40) failed; block neither erased nor marked bad"));
    EXPECT_THAT(out, Not(HasSubstr("SUCCESS")));
    EXPECT_EQ(ReadAudit(kPagesPerBlock).programmedPerBlock.count(1), 0u) << "nothing programmed over it";
    Fault("--clear");
    EXPECT_THAT(Tamflash("f: -winfo"), HasSubstr("SUCCESS TurnOnISP2"));
}

// The drive goes away at a request of the write pass, of the check pass, or of the blocks
// written after the code: one verdict line, no success line; a repeat run then succeeds.
TEST_F(FailureBench, RemovedDriveEndsWithAVerdictLine) {
    for (const int n : {90, 125, 150}) {
        SCOPED_TRACE(n);
        Fault("--remove-after " + std::to_string(n));
        const std::string out = Tamflash("f: -winfo");
        EXPECT_THAT(out, Not(HasSubstr("SUCCESS")));
        EXPECT_THAT(out, Not(HasSubstr("Write Flash info and Flash Code Finish.")));
        EXPECT_THAT(LastLine(out), ::testing::AnyOf(HasSubstr("stops here"), HasSubstr("not verified"),
                                                    HasSubstr("not written")))
            << out;
        Fault("--clear");
    }
    EXPECT_THAT(Tamflash("f: -winfo"), HasSubstr("SUCCESS TurnOnISP2"));
    EXPECT_THAT(Tamflash("f: -rinfo", "N"), HasSubstr("DemoFlashDisk"));
}

TEST_F(FailureBench, WinfoRefusesBlocksThatOverlapOrLieOutsideTheFlash) {
    ASSERT_THAT(Tamflash("f: -winfo"), HasSubstr("SUCCESS TurnOnISP2"));
    for (const char* blocks : {"20 20", "400 21", "20 400"}) {
        SCOPED_TRACE(blocks);
        Mark();
        EXPECT_THAT(Tamflash(std::string("f: -winfo ") + blocks), HasSubstr("Blocks refused: "));
        const Audit a = ReadAudit(kPagesPerBlock);
        EXPECT_TRUE(a.erasedBlocks.empty());
        EXPECT_TRUE(a.programmedPerBlock.empty());
    }
    EXPECT_THAT(Tamflash("f: -rinfo", "N"), HasSubstr("DemoFlashDisk")) << "the drive stays as it was";
}

// The old information block's block has gone bad: it no longer erases. Left as it is, the
// controller would keep finding it in front of the new one.
TEST_F(FailureBench, StaleInformationBlockIsNotLeftInFrontOfTheNewOne) {
    ASSERT_THAT(Tamflash("f: -winfo"), HasSubstr("SUCCESS TurnOnISP2"));
    Fault("--erase-fail 0");
    const std::string out = Tamflash("f: -winfo");
    EXPECT_THAT(out, HasSubstr("the old information block is overwritten with zeros"));
    EXPECT_THAT(out, HasSubstr("SUCCESS TurnOnISP2"));
    PowerCycle();
    const std::string readout = Tamflash("f: -rinfo", "N");
    EXPECT_THAT(readout, HasSubstr("Code_Addr=40")) << "the controller starts from the new block";
    EXPECT_THAT(readout, HasSubstr("DemoFlashDisk"));
}

// Blocks of 192 sectors over a span of 256 addresses: every sector of each block is tested.
TEST_F(FailureBench, RevertCoversWholeBlocksOfAWideSpan) {
    NewDrive("mlc-loggap");
    Mark();
    const std::string out = Tamflash("f: -revert 7FE");
    EXPECT_THAT(out, HasSubstr("\nPB= 800,iStartAddr= 80000,BlockNumber=   800"));
    const Audit a = ReadAudit(192);
    EXPECT_EQ(a.erasedBlocks, (std::set<int>{0x7FE, 0x7FF}));
    EXPECT_EQ(a.programmedPerBlock, (std::map<int, int>{{0x7FE, 192}, {0x7FF, 192}}));
}

TEST_F(FailureBench, BlockWalksRefuseStartBlocksOutsideTheFlash) {
    for (const char* command : {"f: -er3 400 1", "f: -revert 400"}) {
        SCOPED_TRACE(command);
        Mark();
        EXPECT_THAT(Tamflash(command), HasSubstr("is outside the flash (blocks 0 to 3ff)"));
        const Audit a = ReadAudit(kPagesPerBlock);
        EXPECT_TRUE(a.erasedBlocks.empty());
        EXPECT_TRUE(a.programmedPerBlock.empty());
    }
}

}  // namespace
