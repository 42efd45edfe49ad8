// The information commands when the drive or the input fails: nothing of the drive is used that
// it did not answer, and a confirmed rewrite loses none of the block's other sectors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "devcmd/byte_order.h"
#include "devcmd/device_settings.h"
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

TEST_F(InfoFailureTest, TheReadoutSaysWhenTheDriveDidNotReturnToItsFirmware) {
    testsupport::BenchDrive drive;
    Prepare(drive, {"-rinfo"});
    PlaceStoredBlock(0x85);
    ctx.Code_Addr = 0x40;
    testsupport::FailRequestsWhere(
        drive.volume,
        [](const testsupport::SentRequest& r) { return testsupport::RequestName(r) == "TurnOnISP"; },
        Failure::Platform);
    in.text = "N";
    tamflash::RunInformationReadout(ctx);
    EXPECT_THAT(Text(),
                HasSubstr("\nTurnOnISP failed: the drive did not return to its firmware and may still be "
                          "in ISP mode; unplug it and plug it in again.\n"));
    EXPECT_TRUE(ctx.verdict.failed);
    EXPECT_TRUE(drive.ErasedBlocks().empty());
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

TEST_F(InfoFailureTest, ADumpRewriteErasesNothingWhenASectorReadsDifferentlyTwice) {
    testsupport::BenchDrive drive;
    drive.PutSector(0x80, {0x43, 1, 2});
    drive.PutSector(0x85, {5, 5});
    int reads = 0;
    drive.OnSectorRead([&reads](std::uint32_t address, std::span<std::uint8_t> data) {
        if (address == 0x85 && ++reads == 2)  // the dump's read, then the first of the saving reads
            data[1] ^= 0x01;
    });
    Prepare(drive, {"-dumpp", "85"});
    in.text = "Y";
    tamflash::RunPhysicalDump(ctx);
    EXPECT_THAT(
        Text(),
        HasSubstr("\nSector 85 read differently twice: the block is left as it is, nothing was erased."));
    EXPECT_TRUE(drive.EraseRequests().empty());
    EXPECT_EQ(drive.Sector(0x85)[1], 5);
}

TEST_F(InfoFailureTest, ADumpRewriteGoesOnPastAFailedSectorAndKeepsTheBackup) {
    struct Case {
        sim::ControllerModel model;
        const char* profile;
    };
    // 2048-byte sectors; 4096-byte sectors; 512-byte sectors on the R713.
    for (const Case c :
         {Case{sim::ControllerModel::R715, "slc2k"}, Case{sim::ControllerModel::R715, "samsung-mlc4k"},
          Case{sim::ControllerModel::R713, "small512"}}) {
        SCOPED_TRACE(c.profile);
        sim::DriveConfig config = testsupport::BenchDrive::WithProfile(c.profile);
        config.model = c.model;
        testsupport::BenchDrive drive(config);
        const sim::FlashProfile& p = drive.Profile();
        const std::uint32_t start = 2u * p.maxLogSectors;
        const std::uint32_t last = start + p.maxPhySectors - 1;
        drive.PutSector(start, {0x43, 1, 2});
        drive.PutSector(start + 5, {5, 5});
        drive.PutSector(last, {0xBF});
        testsupport::FailRequestsWhere(
            drive.volume,
            [start](const testsupport::SentRequest& r) {
                return r.cdb[0] == 0xFA && devcmd::Be32(&r.cdb[2]) == start;
            },
            Failure::CheckCondition);
        char dumped[16];
        std::snprintf(dumped, sizeof dumped, "%x", start + 5);
        Prepare(drive, {"-dumpp", dumped});
        in.text = "Y";
        in.next = 0;
        out.Clear();
        tamflash::RunPhysicalDump(ctx);
        EXPECT_EQ(drive.Sector(start + 5)[0], 0x44);
        EXPECT_EQ(drive.Sector(last)[0], 0xBF);
        char file[40];
        std::snprintf(file, sizeof file, "tamflash_block_%x.bak", start);
        char listed[200];
        std::snprintf(
            listed, sizeof listed,
            "\nSectors not written back (1 of 3):\n %x\nThe block at %x is incomplete; its copy is in %s.",
            start, start, file);
        EXPECT_THAT(Text(), HasSubstr(listed));
        const std::vector<std::uint8_t> backup = ReadFile(file);
        const std::size_t unit = p.sectorSize + 16u;
        ASSERT_EQ(backup.size(), 32u + p.maxPhySectors * unit);
        EXPECT_EQ(std::string(backup.begin(), backup.begin() + 8), "TFBLKBAK");
        EXPECT_EQ(backup[32], 0x43);          // sector 0 as it was read
        EXPECT_EQ(backup[32 + 5 * unit], 5);  // the dumped sector before its change
        EXPECT_EQ(backup[32 + (p.maxPhySectors - 1) * unit], 0xBF);
    }
}

TEST_F(InfoFailureTest, ADumpRewriteOnADriveWithOtherKeysStopsAtTheFirstRefusal) {
    testsupport::BenchDrive drive;
    drive.PutSector(0x80, {0x43, 1, 2});
    drive.PutSector(0x85, {5, 5});
    drive.PutSector(0xBF, {0xBF});
    Prepare(drive, {"-dumpp", "85"});
    devcmd::DeviceSettings otherKeys = devcmd::DefaultDeviceSettings();
    otherKeys.writeKeyOther = {0x12, 0x34};
    ctx.dev.settings = &otherKeys;
    in.text = "Y";
    tamflash::RunPhysicalDump(ctx);
    EXPECT_EQ(drive.Sent("WritePHYSectors").size(), 1u);
    EXPECT_THAT(Text(),
                HasSubstr("\nThe drive refuses writes (wrong write keys or a write-protected drive): the "
                          "block at 80 was erased and not written back, its copy is in "
                          "tamflash_block_80.bak; restore it with \"tamflash f: -restore "
                          "tamflash_block_80.bak\"."));
    EXPECT_TRUE(std::filesystem::exists("tamflash_block_80.bak"));
}

TEST_F(InfoFailureTest, AConfirmedReadoutKeepsTheBlocksAndNamesBlockOneOnlyWhenItStaysUnerased) {
    testsupport::BenchDrive drive;  // slc2k: blocks of 64 sectors, block 1 at 0x40
    drive.PutSector(0, {'C', 'o', 'd', 'e'});
    drive.PutSector(0x41, {0x17});
    Prepare(drive, {"-rinfo"});
    PlaceStoredBlock(0x40);  // the ISP block is block 1
    ctx.Code_Addr = 0;
    in.text = "Y";
    tamflash::RunInformationReadout(ctx);
    EXPECT_THAT(Text(), Not(HasSubstr("Block 1 not erased")));
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{0, 1}));
    EXPECT_THAT(Text(), HasSubstr("\nThe block at 0 is kept in tamflash_block_0.bak"));
    EXPECT_THAT(Text(), HasSubstr("\nThe block at 40 is kept in tamflash_block_40.bak"));
    EXPECT_EQ(ReadFile("tamflash_block_40.bak").at(32 + 2048 + 16), 0x17);

    // An ISP block elsewhere leaves block 1 as it is, and says so.
    testsupport::BenchDrive other;
    Prepare(other, {"-rinfo"});
    PlaceStoredBlock(0x85);
    ctx.Code_Addr = 0;
    in.text = "Y";
    in.next = 0;
    out.Clear();
    tamflash::RunInformationReadout(ctx);
    EXPECT_THAT(Text(), HasSubstr("Block 1 not erased"));
}

}  // namespace
}  // namespace firmwaretest
