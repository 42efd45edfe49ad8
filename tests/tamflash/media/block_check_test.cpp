// CheckFlashBlocks on the bench's drive, whose scripted check program leaves a status table per
// zone.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "tamflash/media/block_check.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/media/media_harness.h"

namespace {

class BlockCheck : public mediatest::MediaTest {
  protected:
    // Status table entries (first byte, second byte) per (chip, zone); missing entries are used.
    std::map<std::pair<int, int>, std::map<unsigned, std::uint16_t>> tables;
    std::vector<std::string> codeRamAtCheck;  // which section the code RAM held at each CheckBlock
    std::vector<std::array<std::uint8_t, 3>> checks;

    void SetUp() override {
        MediaTest::SetUp();
        WriteImage("cus.bin", 0x20000);
        drive.chipId = {0xAD, 0xDA, 0x00, 0x00, 0x00};
        drive.onCheckBlock = [this](mediatest::MediaDrive& d, std::uint8_t c, std::uint8_t z,
                                    std::uint8_t m) {
            checks.push_back({c, z, m});
            const auto ram = std::vector<std::uint8_t>(d.xdata.begin() + 0xF000, d.xdata.end());
            codeRamAtCheck.push_back(ram == Section(0xC000)   ? "check"
                                     : ram == Section(0x5000) ? "isp"
                                                              : "other");
            for (unsigned base : {0x8000u, 0x8400u, 0x9000u}) {
                for (unsigned k = 0; k < 2048 && base + 2 * k + 1 < 0xF000; ++k) {
                    const auto& t = tables[{c, z}];
                    const auto it = t.find(k);
                    devcmd::PutBe16(&d.xdata[base + 2 * k], it == t.end() ? 0x4000 : it->second);
                }
            }
        };
    }
    std::vector<std::uint8_t> Section(std::size_t offset) const {
        const auto bytes = ImageBytes(offset + 0x1000);
        return {bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end()};
    }
    void Run(const mediatest::Geometry& g, std::uint8_t mode) {
        drive.params = mediatest::MakeParams(g);
        std::copy(drive.params.begin(), drive.params.end(), ctx.ReadBuffer.data);
        ctx.Chkblk_mode = mode;
        tamflash::media::CheckFlashBlocks(ctx);
    }
    std::vector<std::uint16_t> TableReads() const {
        std::vector<std::uint16_t> a;
        for (const auto* r : drive.Sent("ReadXdata")) a.push_back(mediatest::XdataAddress(*r));
        return a;
    }
};

TEST_F(BlockCheck, CountsAndListsEveryZoneOfEveryChip) {
    mediatest::Geometry g;
    g.maxBlock = 1024;
    g.maxZone = 2;
    g.maxChip = 2;
    tables[{0, 1}] = {{3, 0x8000}, {7, 0x0000}, {8, 0x3F00}};
    tables[{1, 0}] = {{0, 0xC000}};
    Run(g, 0);

    EXPECT_EQ(checks.size(), 4u);
    EXPECT_EQ(checks[1], (std::array<std::uint8_t, 3>{0, 1, 0}));
    EXPECT_EQ(checks[2], (std::array<std::uint8_t, 3>{1, 0, 0}));
    EXPECT_EQ(codeRamAtCheck, std::vector<std::string>(4, "check"));
    const std::string& t = Text();
    EXPECT_NE(t.find(" open cus.bin \nGetPhyInquiry1\nAttribute = 8,SLC_FLASH\nMAXChip = 2\nMAXZone = 2\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(",imaxBlocks=400,bFW_Version=0"), std::string::npos);
    EXPECT_NE(t.find("\n[C,Z]= 0, 1,( 400),PB_USED=1021,PB_blank=  2,bad Block   1 =403,"), std::string::npos)
        << t;
    EXPECT_NE(t.find("\n[C,Z]= 1, 0,( 800),PB_USED=1023,PB_blank=  0,bad Block   1 =800,"), std::string::npos)
        << t;
    EXPECT_NE(t.find("\nPB_bad=2"), std::string::npos);
    // first zone's table at 0x8000, later ones at 0x9000, four pages each
    const auto reads = TableReads();
    ASSERT_EQ(reads.size(), 16u);
    EXPECT_EQ(reads[0], 0x8000);
    EXPECT_EQ(reads[3], 0x8600);
    EXPECT_EQ(reads[4], 0x9000);
    // ends with the check program in code RAM and the restart
    EXPECT_EQ(std::vector<std::uint8_t>(drive.xdata.begin() + 0xF000, drive.xdata.end()), Section(0xC000));
    EXPECT_EQ(drive.Names().back(), "TurnOnISP2");
    EXPECT_TRUE(ctx.bBigBlk);
}

TEST_F(BlockCheck, IspEnabledModeLeavesTheControllerAsItIs) {
    mediatest::Geometry g;
    g.maxBlock = 512;
    Run(g, 4);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0][2], 4);
    EXPECT_TRUE(drive.Sent("TurnOffISP").empty());
    EXPECT_NE(codeRamAtCheck[0], "check");
}

TEST_F(BlockCheck, PairModeHalvesZonesAndDoublesBlocks) {
    mediatest::Geometry g;
    g.maxBlock = 512;
    g.maxZone = 2;
    g.dualMode = 0x80;
    tables[{0, 0}] = {{3, 0x8000}};
    Run(g, 1);
    EXPECT_EQ(checks.size(), 1u);
    EXPECT_EQ(ctx.ReadBuffer[5], 1);
    EXPECT_NE(Text().find(",bL2P_pair,imaxBlocks=200"), std::string::npos) << Text();
    EXPECT_NE(Text().find("\n[C,Z]= 0, 0,(   0),PB_USED=1022,PB_blank=  0,bad Block   2 =6,7,"),
              std::string::npos)
        << Text();
    EXPECT_NE(Text().find("\nPB_bad=2"), std::string::npos);
}

TEST_F(BlockCheck, ModeTwoChecks1024BlocksAndNeverPairs) {
    mediatest::Geometry g;
    g.maxBlock = 2048;
    g.dualMode = 0x80;
    Run(g, 2);
    EXPECT_EQ(Text().find("bL2P_pair"), std::string::npos);
    EXPECT_NE(Text().find(",imaxBlocks=400"), std::string::npos);
    EXPECT_NE(Text().find("PB_USED=1024"), std::string::npos);
    EXPECT_EQ(TableReads().size(), 4u);
}

TEST_F(BlockCheck, ToshibaMlc2ZoneStarts) {
    drive.chipId = {0x98, 0xD3, 0x00, 0x00, 0x02};
    mediatest::Geometry g;
    g.maxBlock = 512;
    g.maxZone = 10;
    Run(g, 0);
    EXPECT_NE(Text().find(" open cus.bin \n Toshiba_MLC2=1GetPhyInquiry1\n"), std::string::npos) << Text();
    EXPECT_NE(Text().find("\n[C,Z]= 0, 3,( 600)"), std::string::npos);
    EXPECT_NE(Text().find("\n[C,Z]= 0, 9,(1020)"), std::string::npos);
    const auto reads = TableReads();
    EXPECT_EQ(reads[2], 0x8400);  // later 512-block zones, generation 0
}

TEST_F(BlockCheck, TwoPlaneMismatchIsReported) {
    mediatest::Geometry g;
    g.maxBlock = 512;
    g.zbanks = 2;
    tables[{0, 0}] = {{4, 0x4002}, {5, 0x4005}, {6, 0x4010}, {7, 0x4011}};
    Run(g, 0);
    EXPECT_NE(Text().find("\nErr 2 Plan 4,2,4,"), std::string::npos) << Text();
    EXPECT_EQ(Text().find("\nErr 2 Plan 6"), std::string::npos);  // 0x4010 and 0x4011 agree in bits 1-13
}

TEST_F(BlockCheck, OtherZoneSizesAreReadAs512Blocks) {
    mediatest::Geometry g;
    g.maxBlock = 4096;
    Run(g, 0);
    EXPECT_EQ(TableReads().size(), 2u);
    EXPECT_NE(Text().find("only the first 200 blocks of each zone are checked"), std::string::npos);
    EXPECT_NE(Text().find("PB_USED=512"), std::string::npos);
}

TEST_F(BlockCheck, RefusesWithoutFlashOrWithAShortImage) {
    drive.chipId = {0, 0, 0, 0, 0};
    mediatest::Geometry g;
    Run(g, 0);
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(checks.empty());

    drive.chipId = {0xAD, 0xDA, 0x00, 0x00, 0x00};
    WriteImage("cus.bin", 0xC800);
    Run(g, 0);
    EXPECT_TRUE(checks.empty());
    EXPECT_NE(Text().find("ends before its code section at c000-cfff; no block checked"), std::string::npos);
}

// A zone whose check or table read failed ends with its own line and adds nothing to the counts:
// neither the previous zone's table nor the registers left in the buffer are taken for it.
TEST_F(BlockCheck, AFailedCheckOrTableReadCountsNothingOfThatZone) {
    mediatest::Geometry g;
    g.maxBlock = 1024;
    g.maxZone = 2;
    tables[{0, 0}] = {{5, 0x8000}};
    tables[{0, 1}] = {{9, 0x8000}};
    // the second zone's table (at 0x9000) cannot be read
    testsupport::FailRequestsWhere(
        drive.volume,
        [](const testsupport::SentRequest& r) {
            return mediatest::RequestName(r) == "ReadXdata" && mediatest::XdataAddress(r) == 0x9000;
        },
        testsupport::Failure::Platform);
    Run(g, 0);
    const std::string& t = Text();
    EXPECT_NE(t.find(",PB_USED=1022,PB_blank=  0,bad Block   2 =5,205,"), std::string::npos) << t;
    EXPECT_NE(t.find(",the read of its block table failed: this zone was not checked"), std::string::npos)
        << t;
    EXPECT_EQ(t.find("=405"), std::string::npos) << t;
    EXPECT_NE(t.find("\nPB_bad=2\n1 zone(s) could not be checked"), std::string::npos) << t;
}

TEST_F(BlockCheck, AFailedCheckBlockListsNoBadBlocks) {
    mediatest::Geometry g;
    g.maxBlock = 1024;
    drive.refused.insert("CheckBlock");
    Run(g, 0);
    const std::string& t = Text();
    EXPECT_NE(t.find("\n[C,Z]= 0, 0,(   0),CheckBlock failed: this zone was not checked"), std::string::npos)
        << t;
    EXPECT_EQ(t.find("bad Block"), std::string::npos) << t;
    EXPECT_NE(t.find("\nPB_bad=0\n1 zone(s) could not be checked"), std::string::npos) << t;
    EXPECT_TRUE(TableReads().empty());
}

// The ISP code goes back into code RAM after each zone; when that fails, its failure report must
// not land between the "bad Block" header and the list, where it would read as block numbers.
TEST_F(BlockCheck, AFailedIspPutBackLeavesTheBadListWhole) {
    for (const auto how : {testsupport::Failure::Platform, testsupport::Failure::CheckCondition}) {
        SCOPED_TRACE(how == testsupport::Failure::Platform ? "no answer" : "CHECK CONDITION");
        out.Clear();
        ctx.verdict = {};
        mediatest::Geometry g;
        g.maxBlock = 512;
        tables[{0, 0}] = {{3, 0x8000}};
        // The first write to XDATA 0xF800 loads the check program, the second puts the ISP code back.
        testsupport::FailRequest(drive.volume, {0xFD, 0x00, 0x01, 0xF8, 0x00}, 2, how);
        Run(g, 0);
        const std::string& t = Text();
        EXPECT_NE(t.find(",bad Block   1 =3,\nThe ISP code was not put back after this zone"),
                  std::string::npos)
            << t;
        EXPECT_NE(t.find("\nPB_bad=1"), std::string::npos) << t;
        EXPECT_TRUE(ctx.verdict.failed);
    }
}

// A request whose routine prints nothing when it fails (the mode switches) still leaves a line,
// what it leaves unchecked is said, and the run fails.
TEST_F(BlockCheck, AFailedModeSwitchLeavesALineAndFailsTheRun) {
    struct Case {
        const char* request;
        const char* line;
        bool zoneChecked;
    };
    const Case cases[] = {
        {"TurnOffISP", "(   0),TurnOffISP failed: this zone was not checked", false},
        {"TurnOnISP2", "\nPB_bad=1\nTurnOnISP2 failed (no answer", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        out.Clear();
        ctx.verdict = {};
        checks.clear();
        drive.unanswered = {c.request};
        mediatest::Geometry g;
        g.maxBlock = 512;
        tables[{0, 0}] = {{3, 0x8000}};
        Run(g, 0);
        const std::string& t = Text();
        EXPECT_NE(t.find(c.line), std::string::npos) << t;
        EXPECT_EQ(checks.size(), c.zoneChecked ? 1u : 0u);
        EXPECT_EQ(t.find("=3,") != std::string::npos, c.zoneChecked) << t;
        EXPECT_TRUE(ctx.verdict.failed);
    }
}

}  // namespace
