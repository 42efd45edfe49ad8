// EraseBlockRange on the bench's drive: ranges and the whole flash, marks and the bad list, the
// redundant-area dump of mode 1, and an erase that the drive never answers.
#include <gtest/gtest.h>

#include "tamflash/media/block_erase.h"
#include "tests/tamflash/media/media_harness.h"

namespace {

using mediatest::Address;

class EraseRange : public mediatest::MediaTest {
  protected:
    static constexpr std::uint32_t S = 0x40;
    static constexpr std::uint32_t P = 0x20;  // fewer sectors than the block's address span

    void SetUp() override {
        MediaTest::SetUp();
        mediatest::Geometry g;
        g.maxBlock = 8;
        g.maxLogSectors = S;
        g.maxPhySectors = P;
        drive.params = mediatest::MakeParams(g);
        drive.chipId = {0xEC, 0xDA, 0x10, 0x95, 0x44};
        Run(3, 0, 0xFFFF, false);
    }
    // Prepares the inputs as the preparation leaves them; runs when `now` is set.
    void Run(std::uint8_t mode, std::uint32_t start, std::uint16_t count, bool now = true) {
        ctx.Chkblk_mode = mode;
        ctx.StartAddr = start;
        ctx.SectorNumber = count;
        std::copy(drive.params.begin(), drive.params.end(), ctx.ReadBuffer.data);
        if (now) {
            drive.volume.sent.clear();
            tamflash::media::EraseBlockRange(ctx);
        }
    }
    std::vector<std::uint32_t> Addresses(const char* name) const {
        std::vector<std::uint32_t> a;
        for (const auto* r : drive.Sent(name)) a.push_back(Address(*r));
        return a;
    }
};

TEST_F(EraseRange, RangeErasesItsBlocksOnlyWithLineBreaksAndNoSummary) {
    Run(3, 5, 2);
    EXPECT_EQ(Addresses("PHYEraseWithReturn"), (std::vector<std::uint32_t>{5 * S, 6 * S}));
    EXPECT_NE(Text().find("StartAddr=140,Total Physical sectors = 0x1c0(448),\nErase block Count = 0x2(2)\n"),
              std::string::npos)
        << Text();
    EXPECT_NE(Text().find("\nErase block     5, Bad block=   0 ,StartAddr= 140,phy_addr=8140,mlczone= 0    "),
              std::string::npos)
        << Text();
    EXPECT_EQ(Text().find("\rErase block"), std::string::npos);
    EXPECT_EQ(Text().find("Total Erase block"), std::string::npos);
}

TEST_F(EraseRange, WholeFlashMarksFailedBlocksAndListsThem) {
    drive.badErase = {2 * S, 7 * S};
    Run(3, 0, 0xFFFF);
    EXPECT_EQ(Addresses("PHYEraseWithReturn").size(), 8u);
    EXPECT_EQ(Addresses("MarkBadBlock"),
              (std::vector<std::uint32_t>{2 * S, 2 * S + P - 1, 7 * S, 7 * S + P - 1}));
    for (const auto* r : drive.Sent("MarkBadBlock")) EXPECT_EQ(r->cdb[8], 1);
    EXPECT_NE(Text().find("Total Block Count = 0x8(8)\n"), std::string::npos);
    EXPECT_NE(Text().find("\rErase block     7, Bad block=   1 "), std::string::npos);
    const std::string summary =
        "\nTotal Erase block=8, Bad block=2\n"
        "0 : 80(sector), Block No. = 2\n"
        "1 : 1c0(sector), Block No. = 7\n";
    EXPECT_EQ(Text().substr(Text().size() - summary.size()), summary);
}

TEST_F(EraseRange, FailedEraseRequestIsReportedNeitherGoodNorBad) {
    struct Case {
        const char* what;
        bool answered;  // false: no answer at all; true: CHECK CONDITION
        const char* line;
    };
    const Case cases[] = {
        {"no answer", false,
         "\nPHYEraseWithReturn(c0) was not answered; block neither erased nor marked bad\n"},
        {"CHECK CONDITION", true, "\nPHYEraseWithReturn(c0) failed; block neither erased nor marked bad\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out.Clear();
        drive.unansweredErase.clear();
        drive.refusedErase.clear();
        (c.answered ? drive.refusedErase : drive.unansweredErase) = {3 * S};
        drive.badErase = {3 * S};  // whatever the reply area says
        Run(3, 0, 0xFFFF);
        EXPECT_TRUE(drive.Sent("MarkBadBlock").empty());
        EXPECT_NE(Text().find(c.line), std::string::npos) << Text();
        EXPECT_NE(Text().find("Total Erase block=8, Bad block=0\n"), std::string::npos);
        EXPECT_NE(Text().find("Erase requests that failed=1"), std::string::npos);
    }
    // A refused erase whose byte reads 0 is not a good erase either.
    out.Clear();
    drive.badErase.clear();
    EXPECT_EQ(tamflash::media::EraseBlock(ctx, 3 * S), tamflash::media::EraseResult::NoAnswer);
}

TEST_F(EraseRange, StartBlockOutsideTheFlashIsRefused) {
    for (const std::uint32_t start : {8u, 0x100u}) {
        SCOPED_TRACE(start);
        out.Clear();
        Run(3, start, 1);
        EXPECT_TRUE(drive.Sent("PHYEraseWithReturn").empty());
        EXPECT_NE(Text().find("is outside the flash (blocks 0 to 7); nothing erased"), std::string::npos)
            << Text();
    }
}

TEST_F(EraseRange, ModeOneDumpsRedundantAreasAndErasesNothing) {
    Run(1, 6, 0xFFFF);
    EXPECT_EQ(Addresses("ReadRedundant"), (std::vector<std::uint32_t>{6 * S, 7 * S}));
    EXPECT_TRUE(drive.Sent("PHYEraseWithReturn").empty());
    EXPECT_TRUE(drive.Sent("MarkBadBlock").empty());
    EXPECT_EQ(drive.Sent("ReadRedundant")[0]->length, 16u);
    EXPECT_NE(Text().find("Total Erase block=6, Bad block=0\n"), std::string::npos);  // j does not move
}

TEST_F(EraseRange, ToshibaMlc2WalksTheFixedChipSize) {
    drive.chipId = {0x98, 0xD5, 0x00, 0x00, 0x02};
    mediatest::Geometry g;
    g.maxBlock = 1;
    g.maxChip = 2;
    g.maxLogSectors = 1;
    g.maxPhySectors = 1;
    drive.params = mediatest::MakeParams(g);
    Run(3, 0, 0xFFFF);
    EXPECT_NE(Text().find(" Toshiba_MLC2=3"), std::string::npos);
    EXPECT_NE(Text().find("Total Block Count = 0x4100(16640)\n"), std::string::npos);
    EXPECT_NE(Text().find("\nTotal Erase block=16640, Bad block=0\n"), std::string::npos);
    EXPECT_EQ(drive.Sent("PHYEraseWithReturn").size(), 16640u);
}

TEST_F(EraseRange, RangeStopsAtTheEndOfTheFlash) {
    Run(3, 6, 10);
    EXPECT_EQ(Addresses("PHYEraseWithReturn"), (std::vector<std::uint32_t>{6 * S, 7 * S}));
}

TEST_F(EraseRange, GeometryWithoutBlockSpanIsRefused) {
    mediatest::Geometry g;
    g.maxLogSectors = 0;
    drive.params = mediatest::MakeParams(g);
    Run(1, 0, 0xFFFF);
    EXPECT_TRUE(drive.Sent("ReadRedundant").empty());
    EXPECT_NE(Text().find("no block can be addressed"), std::string::npos);
}

}  // namespace
