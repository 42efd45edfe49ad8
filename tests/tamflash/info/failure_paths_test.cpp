// The information commands when the drive or the input fails: nothing of the drive is used that
// it did not answer, and a confirmed rewrite loses none of the block's other sectors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devcmd/byte_order.h"
#include "tamflash/info/info_commands.h"
#include "tamflash/info/info_dumps.h"
#include "tamflash/info/info_markbad.h"
#include "tamflash/info/info_readout.h"
#include "tamflash/records/info_block.h"
#include "tamflash/records/info_block_layout.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/firmware/firmware_harness.h"

namespace firmwaretest {
namespace {

namespace info = tamflash::records::info;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::FailRequest;
using testsupport::Failure;

class InfoFailureTest : public DriveFixture {
  protected:
    // A stored information block with valid checksums at the start of ReadBuffer.
    void PlaceStoredBlock(std::uint16_t ispBlock) {
        std::uint8_t* b = ctx.ReadBuffer.data;
        std::fill_n(b, 1536, 0);
        std::copy_n("CodeMark", 8, b);
        devcmd::PutBe16(b + info::ProductID, 0x40);  // read as maxPhySectors if taken for the parameters
        devcmd::PutBe16(b + info::maxPhySectors, 64);
        devcmd::PutBe16(b + info::maxLogSectors, 64);
        devcmd::PutBe16(b + info::CodeBank, ispBlock);
        tamflash::records::StoreInfoBlockChecksums(b);
    }
};

TEST_F(InfoFailureTest, AConfirmedDumpRewriteWritesBackTheWholeBlock) {
    testsupport::BenchDrive drive;
    drive.PutSector(0x80, {0x43, 1, 2});  // block 2: its first sector, the dumped one, and its last
    drive.PutSector(0x85, {5, 5});
    drive.PutSector(0xBF, {0xBF});
    Prepare(drive, {"-dumpp", "85"});
    in.text = "Y";
    tamflash::RunPhysicalDump(ctx);
    EXPECT_EQ(drive.ErasedBlocks(), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(drive.Sector(0x80)[0], 0x43);
    EXPECT_EQ(drive.Sector(0xBF)[0], 0xBF);
    EXPECT_EQ(drive.Sector(0x85)[0], 0x44);
    EXPECT_EQ(drive.Sector(0x85)[1], 5);
    EXPECT_TRUE(drive.SectorsWrittenTwice().empty());
    EXPECT_THAT(Text(), HasSubstr("Y erases the whole block at 80;"));
}

TEST_F(InfoFailureTest, ADumpRewriteWritesNothingWithoutAGoodErase) {
    for (const Failure how : {Failure::Platform, Failure::CheckCondition}) {
        testsupport::BenchDrive drive;
        drive.PutSector(0x80, {0x43, 1, 2});
        Prepare(drive, {"-dumpp", "80"});
        FailRequest(drive.volume, {0xFE}, 1, how);
        in.text = "Y";
        in.next = 0;
        tamflash::RunPhysicalDump(ctx);
        EXPECT_TRUE(drive.Sent("WritePHYSectors").empty());
        EXPECT_EQ(drive.Sector(0x80)[0], 0x43);
        EXPECT_THAT(Text(), HasSubstr("failed: nothing was written"));
    }
}

TEST_F(InfoFailureTest, ADumpRewriteAcrossABlockEndIsNotOffered) {
    testsupport::BenchDrive drive;
    Prepare(drive, {"-dumpp", "BF", "2"});
    in.text = "Y";
    tamflash::RunPhysicalDump(ctx);
    EXPECT_TRUE(drive.ErasedBlocks().empty());
    EXPECT_THAT(Text(), Not(HasSubstr("(Y/N)?")));
}

TEST_F(InfoFailureTest, Dump1RefusesAMissingThirdValue) {
    testsupport::BenchDrive drive;
    Prepare(drive, {"-dump1", "0", "1"});
    tamflash::RunDump1(ctx);
    EXPECT_TRUE(drive.volume.sent.empty());
    EXPECT_THAT(Text(), HasSubstr("Missing argument."));
}

TEST_F(InfoFailureTest, MarkbadReadsBothListLayouts) {
    std::ofstream("bad.txt") << "Bad block list\nNo. 12 : 3A5\nNo. 1 3A6\nNo.3 : 7\n";
    testsupport::BenchDrive drive;
    Prepare(drive, {"-markbad", "bad.txt"});
    tamflash::RunMarkBad(ctx);
    EXPECT_EQ(drive.Addresses("MarkBadBlock"),
              (std::vector<std::uint32_t>{0x3A5 * 64, 0x3A5 * 64 + 63, 0x3A6 * 64, 0x3A6 * 64 + 63, 7 * 64,
                                          7 * 64 + 63}));
}

TEST_F(InfoFailureTest, MarkbadRefusesTheWholeListNamingTheLine) {
    struct Case {
        const char* list;
        const char* problem;
    };
    const Case cases[] = {
        {"No. 1 3A5\nNo. 2\nNo. 3 3A7\n", "line 2 has a \"No.\" entry without a block number"},
        {"No. 1 3A5\nNo. 2 No. 3 : 7\n", "line 2 has a \"No.\" entry without a block number"},
        {"No. 1 : 3A5\nNo. 2 : xyz\n", "line 2 has \"xyz\" where the block number should be"},
        {"No. 1 : 12345\n", "line 1 has \"12345\" where the block number should be"},
        {"No. 1 : 400\n", "line 1 names block 400, the flash has 400 blocks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::ofstream("bad.txt") << c.list;
        testsupport::BenchDrive drive;
        Prepare(drive, {"-markbad", "bad.txt"});
        out.Clear();
        tamflash::RunMarkBad(ctx);
        EXPECT_TRUE(drive.Addresses("MarkBadBlock").empty());
        EXPECT_THAT(Text(), HasSubstr("no block was marked"));
        EXPECT_THAT(Text(), HasSubstr(c.problem));
    }
}

TEST_F(InfoFailureTest, MarkbadMarksNothingWithoutTheFlashParameters) {
    std::ofstream("bad.txt") << "No. 1 : 3A5\n";
    testsupport::BenchDrive drive;
    Prepare(drive, {"-markbad", "bad.txt"});
    FailRequest(drive.volume, {0xF2}, 1, Failure::CheckCondition);
    tamflash::RunMarkBad(ctx);
    EXPECT_TRUE(drive.Addresses("MarkBadBlock").empty());
    EXPECT_THAT(Text(), HasSubstr("GetPhyInquiry failed"));
}

TEST_F(InfoFailureTest, TheReadoutOffersNoEraseWithoutTheFlashParameters) {
    for (const Failure how : {Failure::Platform, Failure::CheckCondition}) {
        testsupport::BenchDrive drive;
        Prepare(drive, {"-rinfo"});
        PlaceStoredBlock(0x85);
        ctx.Code_Addr = 0x40;
        FailRequest(drive.volume, {0xF2}, 1, how);
        in.text = "Y";
        in.next = 0;
        out.Clear();
        tamflash::RunInformationReadout(ctx);
        EXPECT_THAT(Text(), HasSubstr("GetPhyInquiry failed"));
        EXPECT_THAT(Text(), Not(HasSubstr("(Y/N)?")));
        EXPECT_TRUE(drive.ErasedBlocks().empty());
    }
}

TEST_F(InfoFailureTest, TheReadoutOffersNoEraseForADamagedBlock) {
    testsupport::BenchDrive drive;
    Prepare(drive, {"-rinfo"});
    PlaceStoredBlock(0x85);
    ctx.ReadBuffer[info::CodeBank] ^= 0x02;  // one bit of the ISP block address
    ctx.Code_Addr = 0x40;
    in.text = "Y";
    tamflash::RunInformationReadout(ctx);
    EXPECT_THAT(Text(), HasSubstr("fails the checksum of its quarter 1"));
    EXPECT_THAT(Text(), Not(HasSubstr("(Y/N)?")));
    EXPECT_TRUE(drive.ErasedBlocks().empty());
}

TEST_F(InfoFailureTest, AConfirmedReadoutStopsErasingWhenTheDriveStopsAnswering) {
    testsupport::BenchDrive drive;
    // Every erase of block 0 goes unanswered, however often it is sent.
    testsupport::FailRequestsWhere(
        drive.volume,
        [&drive](const testsupport::SentRequest& r) {
            return testsupport::RequestName(r) == "PHYEraseWithReturn" &&
                   drive.BlockOf(devcmd::Be32(&r.cdb[2])) == 0;
        },
        Failure::Platform);
    Prepare(drive, {"-rinfo"});
    PlaceStoredBlock(0x85);
    ctx.Code_Addr = 0x40;
    in.text = "Y";
    tamflash::RunInformationReadout(ctx);
    EXPECT_TRUE(drive.ErasedBlocks().empty());
    EXPECT_THAT(Text(), HasSubstr("the code blocks are not all erased"));
}

}  // namespace
}  // namespace firmwaretest
