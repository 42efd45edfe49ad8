// ScanBlocksWriteVerify on the bench's drive: chunk sizes, the per-sector tolerance on SLC and
// MLC flash, the erase of passed blocks, the failed block's last sector and the summary.
#include <gtest/gtest.h>

#include "tamflash/media/block_erase.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/media/media_harness.h"

namespace {

using mediatest::Address;

TEST(ChunkTolerance, PerSectorCounts) {
    struct Case {
        const char* what;
        bool mlc;
        std::vector<std::size_t> flips;
        bool good;
        std::size_t badAt;
    };
    const Case cases[] = {
        {"clean", false, {}, true, 0},
        {"SLC two in one sector", false, {3, 100}, true, 0},
        {"SLC third in one sector", false, {3, 100, 200}, false, 200},
        {"SLC two per sector in two sectors", false, {3, 100, 600, 700}, true, 0},
        {"MLC one", true, {3}, true, 0},
        {"MLC second", true, {3, 4}, false, 4},
        {"MLC one per sector", true, {3, 515, 1100}, true, 0},
        // the count restarts only at an equal byte at a sector's first offset
        {"MLC differing first byte keeps the count", true, {511, 512}, false, 512},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> w(2048, 0x5A), r = w;
        for (std::size_t f : c.flips) r[f] ^= 1;
        std::size_t bad = 0;
        EXPECT_EQ(tamflash::media::ChunkWithinTolerance(w.data(), r.data(), w.size(), c.mlc, bad), c.good)
            << c.what;
        if (!c.good) {
            EXPECT_EQ(bad, c.badAt) << c.what;
        }
    }
}

class Scan : public mediatest::MediaTest {
  protected:
    static constexpr std::uint32_t S = 64;
    static constexpr std::uint32_t P = 64;

    void Configure(std::uint8_t attribute, std::uint16_t sectorSize = 2048) {
        mediatest::Geometry g;
        g.attribute = attribute;
        g.maxBlock = 4;
        g.sectorSize = sectorSize;
        g.maxLogSectors = S;
        g.maxPhySectors = P;
        drive.params = mediatest::MakeParams(g);
        ctx.dev.sectorSize = sectorSize;
    }
    std::vector<std::uint32_t> Addresses(const char* name) const {
        std::vector<std::uint32_t> a;
        for (const auto* r : drive.Sent(name)) a.push_back(Address(*r));
        return a;
    }
};

TEST_F(Scan, EveryPassedBlockIsWrittenInChunksThenErased) {
    Configure(0x08);
    tamflash::media::ScanBlocksWriteVerify(ctx);
    EXPECT_EQ(ctx.SectorNumber, 16);  // 32 by size, fewer because P / 4 is 16
    EXPECT_NE(Text().find("\nSectorNumber=20,iMAXSectors=40,sectorSize=800,SectorNumber=10\n"),
              std::string::npos)
        << Text();
    const auto writes = drive.Sent("WritePHYSectors");
    ASSERT_EQ(writes.size(), 16u);
    EXPECT_EQ(writes[1]->cdb[8], 16);
    EXPECT_EQ(Address(*writes[1]), 16u);
    EXPECT_EQ(writes[0]->dataOut[0], 0);  // low byte of the address
    EXPECT_EQ(writes[1]->dataOut[0], 16);
    EXPECT_EQ(writes[1]->dataOut[511], 17);
    EXPECT_EQ(Addresses("PHYEraseWithReturn"), (std::vector<std::uint32_t>{0, S, 2 * S, 3 * S}));
    EXPECT_NE(
        Text().find("\nPB=   4,iStartAddr=   100,BlockNumber=     4\nTotal Erase block=4, Bad block=0\n"),
        std::string::npos)
        << Text();
}

TEST_F(Scan, SlcToleratesTwoWrongBytesPerSectorAndFailsOnTheThird) {
    Configure(0x08);
    drive.readFlips[S + 17] = {10, 20};          // block 1: tolerated
    drive.readFlips[2 * S + 17] = {10, 20, 30};  // block 2: bad at chunk offset 2048 + 30
    tamflash::media::ScanBlocksWriteVerify(ctx);

    EXPECT_EQ(Addresses("PHYEraseWithReturn"), (std::vector<std::uint32_t>{0, S, 3 * S}));
    EXPECT_NE(Text().find("\nAddress=81e,0 bad Block,bad block phy_addr=8090,last sector=bf\n"),
              std::string::npos)
        << Text();
    // the failed block gets one sector of test data in its last sector
    const auto writes = drive.Sent("WritePHYSectors");
    const auto last =
        std::find_if(writes.begin(), writes.end(), [](auto* w) { return Address(*w) == 2 * S + P - 1; });
    ASSERT_NE(last, writes.end());
    EXPECT_EQ((*last)->cdb[8], 1);
    EXPECT_NE(Text().find("\nTotal Erase block=3, Bad block=1\n0 : 90(sector), Block No. = 2\n"),
              std::string::npos);
}

TEST_F(Scan, MlcFailsOnTheSecondWrongByte) {
    Configure(0x18);
    drive.readFlips[S] = {600, 601};
    tamflash::media::ScanBlocksWriteVerify(ctx);
    EXPECT_NE(Text().find("MLC=1"), std::string::npos);
    EXPECT_NE(Text().find("Bad block=1\n0 : 40(sector), Block No. = 1\n"), std::string::npos) << Text();
}

TEST_F(Scan, FailedEraseIsListedAndAnUnansweredOneIsNot) {
    Configure(0x08);
    drive.badErase = {S};
    drive.unansweredErase = {2 * S};
    tamflash::media::ScanBlocksWriteVerify(ctx);
    EXPECT_NE(Text().find("1Erase Bad block=1,iStartAddr=40\n"), std::string::npos);
    EXPECT_NE(Text().find("PHYEraseWithReturn(80) was not answered"), std::string::npos);
    EXPECT_NE(Text().find("\nTotal Erase block=3, Bad block=1\n0 : 40(sector), Block No. = 1\n"),
              std::string::npos)
        << Text();
}

TEST_F(Scan, AWriteTheDriveRefusesEndsTheScanWithoutABadBlock) {
    Configure(0x08);
    // DATA PROTECT, write protected: the drive's write keys differ from the tool's.
    testsupport::FailRequestsWhere(
        drive.volume,
        [](const testsupport::SentRequest& r) {
            return testsupport::RequestName(r) == "WritePHYSectors" && Address(r) == S;
        },
        testsupport::Failure::CheckCondition);
    drive.volume.responder = [previous = drive.volume.responder](const testsupport::SentRequest& r) {
        testsupport::Reply reply = previous(r);
        if (reply.scsiStatus == 2) {
            reply.sense = {0x70, 0, 0x07, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x27, 0};
        }
        return reply;
    };
    tamflash::media::ScanBlocksWriteVerify(ctx);
    EXPECT_NE(
        Text().find("\nThe drive refuses writes (wrong write keys or a write-protected drive): the scan "
                    "stopped at A(40), no block from there on was tested."),
        std::string::npos)
        << Text();
    EXPECT_EQ(Text().find("bad Block"), std::string::npos) << Text();
    EXPECT_TRUE(drive.Sent("MarkBadBlock").empty());
    EXPECT_EQ(Addresses("PHYEraseWithReturn"), (std::vector<std::uint32_t>{0}));
}

TEST_F(Scan, StartsAtTheGivenBlockAndRefusesOneOutsideTheFlash) {
    Configure(0x08);
    ctx.StartAddr = 3;
    tamflash::media::ScanBlocksWriteVerify(ctx);
    EXPECT_EQ(Addresses("PHYEraseWithReturn"), (std::vector<std::uint32_t>{3 * S}));
    for (const std::uint32_t start : {4u, 5u}) {
        SCOPED_TRACE(start);
        drive.volume.sent.clear();
        out.Clear();
        ctx.StartAddr = start;
        tamflash::media::ScanBlocksWriteVerify(ctx);
        EXPECT_TRUE(drive.Sent("WritePHYSectors").empty());
        EXPECT_NE(Text().find("is outside the flash (blocks 0 to 3); nothing scanned"), std::string::npos)
            << Text();
    }
}

// Blocks of 192 sectors spread over a span of 256 addresses: every sector of every block is
// tested, and block numbers count spans.
TEST_F(Scan, SpanLargerThanTheBlockCoversEachWholeBlock) {
    constexpr std::uint32_t kSpan = 256;
    constexpr std::uint32_t kSectors = 192;
    mediatest::Geometry g;
    g.attribute = 0x18;
    g.maxBlock = 4;
    g.sectorSize = 4096;
    g.maxLogSectors = kSpan;
    g.maxPhySectors = kSectors;
    drive.UseProfile("mlc-loggap");
    drive.params = mediatest::MakeParams(g);
    ctx.dev.sectorSize = 4096;
    drive.badErase = {3 * kSpan};
    tamflash::media::ScanBlocksWriteVerify(ctx);

    std::vector<std::uint32_t> expected;
    for (std::uint32_t b = 0; b < 4; ++b) {
        for (std::uint32_t s = 0; s < kSectors; ++s) expected.push_back(b * kSpan + s);
    }
    std::vector<std::uint32_t> written;
    for (const auto* w : drive.Sent("WritePHYSectors")) {
        for (std::uint32_t i = 0; i < w->cdb[8]; ++i) written.push_back(Address(*w) + i);
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(Addresses("PHYEraseWithReturn"), (std::vector<std::uint32_t>{0, kSpan, 2 * kSpan, 3 * kSpan}));
    EXPECT_NE(Text().find("1Erase Bad block=3,iStartAddr=300\n"), std::string::npos) << Text();
    EXPECT_NE(Text().find("\nPB=   4,iStartAddr=   400,BlockNumber=     4\nTotal Erase block=4, Bad block=1\n"
                          "0 : 300(sector), Block No. = 3\n"),
              std::string::npos)
        << Text();
}

// A refused transfer fails its block; a drive that stops answering ends the scan, so that no
// block is judged on a reply that did not come.
TEST_F(Scan, FailedTransfersAreNeverComparedAsReadBack) {
    Configure(0x08);
    drive.refused = {"WritePHYSectors"};
    tamflash::media::ScanBlocksWriteVerify(ctx);
    EXPECT_TRUE(drive.Sent("PHYEraseWithReturn").empty());
    EXPECT_NE(Text().find("\nTotal Erase block=0, Bad block=4\n"), std::string::npos) << Text();

    for (const char* request : {"WritePHYSectors", "ReadPHYSectors"}) {
        SCOPED_TRACE(request);
        drive.refused.clear();
        drive.unanswered = {request};
        drive.volume.sent.clear();
        out.Clear();
        tamflash::media::ScanBlocksWriteVerify(ctx);
        EXPECT_EQ(drive.Sent("WritePHYSectors").size(), 1u);
        EXPECT_TRUE(drive.Sent("PHYEraseWithReturn").empty());
        EXPECT_NE(Text().find("\nThe drive did not answer at A(0): the scan stops here.\n"),
                  std::string::npos)
            << Text();
        EXPECT_NE(Text().find("\nTotal Erase block=0, Bad block=0\n"), std::string::npos);
    }
}

// A block that fails is marked with test data in its last sector, unless the chunk that failed
// held that sector already: NAND takes no second program without an erase.
TEST_F(Scan, AFailedBlockIsMarkedOnlyWhereNothingWasProgrammed) {
    struct Case {
        const char* what;
        std::uint32_t failedRead;  // chunks of 16 sectors: S, S + 16, S + 32, S + 48
        bool marked;
    };
    const Case cases[] = {
        {"first chunk", S, true},
        {"last chunk", S + 48, false},
    };
    std::uint32_t failedRead = 0;
    testsupport::FailRequestsWhere(
        drive.volume,
        [&](const testsupport::SentRequest& r) {
            return RequestName(r) == "ReadPHYSectors" && Address(r) == failedRead;
        },
        testsupport::Failure::CheckCondition);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out.Clear();
        drive.volume.sent.clear();
        drive.UseProfile("slc2k");  // a blank flash for each case
        Configure(0x08);
        failedRead = c.failedRead;
        tamflash::media::ScanBlocksWriteVerify(ctx);
        EXPECT_NE(Text().find("\nTotal Erase block=3, Bad block=1\n0 : "), std::string::npos) << Text();
        EXPECT_TRUE(drive.bench->Sim().Flash().OverprogrammedSinceMark().empty());
        const auto writes = Addresses("WritePHYSectors");
        EXPECT_EQ(std::count(writes.begin(), writes.end(), S + P - 1), c.marked ? 1 : 0);
        EXPECT_EQ(Text().find("The last sector 7f was part of the chunk just written") == std::string::npos,
                  c.marked)
            << Text();
    }
}

TEST_F(Scan, SectorSizeBelow512IsRefused) {
    Configure(0x08, 256);
    tamflash::media::ScanBlocksWriteVerify(ctx);
    EXPECT_TRUE(drive.Sent("WritePHYSectors").empty());
    EXPECT_NE(
        Text().find("\nsectorSize=256 is below 512: the scan cannot size its chunks; nothing scanned\n"),
        std::string::npos);
}

}  // namespace
