// "-winfo", "-wisp", "-dumpp" and "-markbad" of the real program on bench drives. The bench's
// audit (blocks erased and pages programmed since `drivesim mark`) proves what each touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/e2e/bench_session.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Audit {
    std::set<int> erasedBlocks;
    std::set<int> programmedPages;
};

class ProgramBench : public e2e::BenchSession {
  protected:
    void Mark() { ASSERT_EQ(Drivesim("mark " + bench_.string() + " F"), 0); }
    Audit ReadAudit() {
        const auto shown = nlohmann::json::parse(DrivesimOutput("show '" + bench_.string() + "' F --json"));
        const auto& audit = shown["drives"][0]["audit"];
        Audit a;
        for (int b : audit["erasedBlocks"]) a.erasedBlocks.insert(b);
        for (int p : audit["programmedPages"]) a.programmedPages.insert(p);
        return a;
    }
};

constexpr int kPagesPerBlock = 64;

bool WithinBlocks(const Audit& a, int first, int last) {
    for (int b : a.erasedBlocks) {
        if (b < first || b > last)
            return false;
    }
    for (int p : a.programmedPages) {
        if (p / kPagesPerBlock < first || p / kPagesPerBlock > last)
            return false;
    }
    return true;
}

TEST_F(ProgramBench, WinfoWithBlockNumbersTouchesOnlyThoseBlocks) {
    Mark();
    EXPECT_THAT(Tamflash("f: -winfo 20 21"), HasSubstr("SUCCESS TurnOnISP2"));
    const Audit a = ReadAudit();
    EXPECT_FALSE(a.programmedPages.empty());
    EXPECT_TRUE(WithinBlocks(a, 0x20, 0x21));
}

TEST_F(ProgramBench, WispRewritesOnlyTheFirmwareOfAProgrammedDrive) {
    ASSERT_THAT(Tamflash("f: -winfo"), HasSubstr("SUCCESS TurnOnISP2"));
    Mark();
    const std::string out = Tamflash("f: -wisp");
    EXPECT_THAT(out, HasSubstr("SUCCESS wisp"));
    EXPECT_THAT(out, HasSubstr("SUCCESS TurnOnISP2"));
    const Audit a = ReadAudit();
    EXPECT_TRUE(a.erasedBlocks.count(1));
    EXPECT_TRUE(WithinBlocks(a, 1, 1)) << "the information block at block 0 stays as written";
    EXPECT_THAT(Tamflash("f: -rinfo", "N"), HasSubstr("DemoFlashDisk"));
}

TEST_F(ProgramBench, AGrownBadBlockMovesTheWriteToTheNextBlocks) {
    ASSERT_EQ(Drivesim("fault " + bench_.string() + " F --erase-fail 1"), 0);
    Mark();
    const std::string out = Tamflash("f: -winfo");
    EXPECT_THAT(out, HasSubstr("Error PHYErase A(40)"));
    EXPECT_THAT(out, HasSubstr("SUCCESS TurnOnISP2"));
    const Audit a = ReadAudit();
    for (int p : a.programmedPages) {
        EXPECT_NE(p / kPagesPerBlock, 1) << "nothing is written into the failed block";
    }
    EXPECT_THAT(Tamflash("f: -rinfo", "N"), HasSubstr("DemoFlashDisk"));
}

TEST_F(ProgramBench, DumppRewritesOnlyOnAnUpperCaseY) {
    for (const char* answer : {"N", "y", ""}) {
        Mark();
        EXPECT_THAT(Tamflash("f: -dumpp 100 1 1", answer), HasSubstr("(Y/N)?"));
        const Audit a = ReadAudit();
        EXPECT_TRUE(a.erasedBlocks.empty()) << "answer '" << answer << "'";
        EXPECT_TRUE(a.programmedPages.empty()) << "answer '" << answer << "'";
    }
    Mark();
    Tamflash("f: -dumpp 100 1 1", "Y");
    const Audit a = ReadAudit();
    EXPECT_EQ(a.erasedBlocks, std::set<int>{0x100 / kPagesPerBlock});
    EXPECT_EQ(a.programmedPages, std::set<int>{0x100});
}

TEST_F(ProgramBench, MarkbadMarksTheListedBlocks) {
    std::ofstream(work_ / "bad.txt") << "No. 1 : 3A5\n";
    Mark();
    const std::string out = Tamflash("f: -markbad bad.txt");
    EXPECT_THAT(out, HasSubstr("Markbad Block      3A5"));
    EXPECT_THAT(out, Not(HasSubstr("Scsi status")));
    const Audit a = ReadAudit();
    EXPECT_TRUE(a.erasedBlocks.empty());
    // The bad-block mark is a write too: it lands in the listed block and nowhere else.
    EXPECT_FALSE(a.programmedPages.empty());
    for (const int page : a.programmedPages) {
        EXPECT_EQ(page / kPagesPerBlock, 0x3A5) << "page " << page;
    }
}

// One blank drive of every code-image family: programmed, read back, reprogrammed, read back.
class ImageFamilies : public ProgramBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImageFamilies, ProgramReadBackAndReprogram) {
    ASSERT_EQ(Drivesim("remove " + bench_.string() + " F"), 0);
    ASSERT_EQ(Drivesim("add " + bench_.string() + " F --flash " + GetParam()), 0);
    EXPECT_THAT(Tamflash("f: -winfo"), HasSubstr("SUCCESS TurnOnISP2"));
    const std::string first = Tamflash("f: -rinfo", "N");
    EXPECT_THAT(first, HasSubstr("DemoFlashDisk"));
    EXPECT_THAT(first, Not(HasSubstr("CIS not find")));
    EXPECT_THAT(Tamflash("f: -wisp"), HasSubstr("SUCCESS TurnOnISP2"));
    EXPECT_THAT(Tamflash("f: -rinfo", "N"), HasSubstr("DemoFlashDisk"));
}

INSTANTIATE_TEST_SUITE_P(Profiles, ImageFamilies,
                         ::testing::Values("slc2k", "small512", "maker07", "sandisk-mlc", "samsung-mlc4k",
                                           "hynix-mlc", "toshiba-d3", "interleave-k8g", "dual-pair",
                                           "mlc-loggap"),
                         [](const auto& param_info) {
                             std::string name = param_info.param;
                             for (char& c : name) {
                                 if (c == '-')
                                     c = '_';
                             }
                             return name;
                         });

}  // namespace
