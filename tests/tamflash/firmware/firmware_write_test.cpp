// "-winfo" and "-wisp" against a fake NAND drive: where the code and the blocks land, the
// retries, the bounds, and the refusals before anything is erased.
#include <gtest/gtest.h>

#include <set>

#include "tamflash/commands.h"
#include "tamflash/firmware_write.h"
#include "tamflash/records/info_block_layout.h"
#include "tests/tamflash/firmware/firmware_harness.h"

namespace firmwaretest {
namespace {

namespace info = tamflash::records::info;

constexpr std::size_t kImage64k = 0x10000;

class FirmwareWriteTest : public DriveFixture {
  protected:
    void SetUp() override {
        DriveFixture::SetUp();
        image = TestImage(kImage64k);
        // "cus.bin" serves the write of the default chip and the restart code load.
        WriteFile("cus.bin", image);
    }

    // The image bytes that sector `index` of the code holds (2048-byte sectors by default).
    std::vector<std::uint8_t> CodeSector(std::size_t index, std::size_t sectorSize = 2048) const {
        const auto first = image.begin() + static_cast<std::ptrdiff_t>(0x4000 + index * sectorSize);
        return {first, first + static_cast<std::ptrdiff_t>(sectorSize)};
    }

    std::vector<std::uint8_t> image;
};

TEST_F(FirmwareWriteTest, WinfoOnABlankDrivePutsInformationAtBlock0AndCodeFromBlock1) {
    FakeNandDrive drive;
    Prepare(drive, {"-winfo"});
    tamflash::RunFirmwareWrite(ctx);

    EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos) << Text();
    EXPECT_NE(Text().find("Version1 = "), std::string::npos);
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{0, 1}));
    EXPECT_TRUE(drive.reprogrammed.empty());
    for (std::uint32_t i = 0; i < 24; ++i) {
        ASSERT_EQ(drive.Sector(64 + i), CodeSector(i)) << "code sector " << i;
    }
    // The stored block names where the device put the first code piece (compact 0x40).
    const auto stored = drive.Sector(0);
    EXPECT_EQ(devcmd::Be16(&stored[info::CodeBank]), 0x40);
    EXPECT_EQ(devcmd::Be16(&stored[info::CodeBank + 2]), 0x42);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 8), "CodeMark");
    // No card settings: the card block is not written, and the reader never ran.
    EXPECT_NE(Text().find("The file 'Card_S.dat' was not opened\n"), std::string::npos);
    EXPECT_EQ(Text().find("\nWrt_Card_Info\n"), std::string::npos);
    EXPECT_EQ(std::count(drive.writtenSectors.begin(), drive.writtenSectors.end(), 1u), 0);
}

TEST_F(FirmwareWriteTest, CardSettingsGiveTheCardBlockNextToTheInformationBlock) {
    WriteFile("Card_S.dat", {});
    FakeNandDrive drive;
    Prepare(drive, {"-winfo"});
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(Text().find("\nWrt_Card_Info"), std::string::npos);
    EXPECT_EQ(std::count(drive.writtenSectors.begin(), drive.writtenSectors.end(), 1u), 1);
}

TEST_F(FirmwareWriteTest, WinfoWithBlockNumbersErasesNoOldBlocks) {
    FakeNandDrive drive;
    drive.SetSector(0, {'C', 'o', 'd', 'e'});  // an old information block at block 0
    Prepare(drive, {"-winfo", "20", "21"});
    ctx.Code_Addr = 0;
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{0x20, 0x21}));
    EXPECT_EQ(drive.Sector(0x21 * 64), CodeSector(0));
    EXPECT_EQ(drive.Sector(0x20 * 64)[0], 'C');
}

TEST_F(FirmwareWriteTest, GrownBadBlockMovesTheWriteOneBlockOn) {
    FakeNandDrive drive;
    drive.badBlocks = {1};
    Prepare(drive, {"-winfo"});
    tamflash::RunFirmwareWrite(ctx);

    EXPECT_NE(Text().find("\nError PHYErase A(40)"), std::string::npos);
    EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos) << Text();
    // Second pass: block 1 refused again as the information block, so it goes to block 2 and
    // the code to block 3.
    EXPECT_EQ(drive.Sector(3 * 64), CodeSector(0));
    EXPECT_EQ(drive.Sector(2 * 64)[0], 'C');
    EXPECT_EQ(drive.Sector(0)[0], 0xFF);
}

TEST_F(FirmwareWriteTest, AWritePassOnFixedBlocksIsBounded) {
    FakeNandDrive drive;
    drive.badBlocks = {0x21};
    Prepare(drive, {"-winfo", "20", "21"});
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_EQ(std::count(drive.erasedBlocks.begin(), drive.erasedBlocks.end(), 0x21u),
              tamflash::kMaxWritePassesFixedTarget);
    EXPECT_NE(Text().find("giving up"), std::string::npos) << Text();
    EXPECT_TRUE(drive.writtenSectors.empty());
}

TEST_F(FirmwareWriteTest, EraseWithoutAnAnswerIsNotTakenForAGoodErase) {
    FakeNandDrive drive;
    drive.unansweredErases = {1};
    Prepare(drive, {"-winfo"});
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(Text().find("got no answer"), std::string::npos);
    EXPECT_EQ(std::count_if(drive.writtenSectors.begin(), drive.writtenSectors.end(),
                            [&](std::uint32_t s) { return drive.BlockOf(s) == 1; }),
              0);
    EXPECT_EQ(Text().find("SUCCESS"), std::string::npos);
}

TEST_F(FirmwareWriteTest, CheckMismatchesBelowAndAboveTheRestartThreshold) {
    struct Case {
        int flips;
        bool restarts;
    };
    for (const Case c : {Case{2, false}, Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE(c.flips);
        out.Clear();
        FakeNandDrive drive;
        bool faulted = false;
        // The first read-back of the first code sector has bit flips in one 512-byte unit.
        drive.readFault = [&](std::uint32_t addr, std::vector<std::uint8_t>& data) {
            if (addr == 64 && !faulted) {
                faulted = true;
                for (int k = 1; k <= c.flips; ++k) {
                    data[static_cast<std::size_t>(k)] ^= 0x01;
                }
            }
        };
        Prepare(drive, {"-winfo"});
        tamflash::RunFirmwareWrite(ctx);
        EXPECT_NE(Text().find("\nErr A=4001,"), std::string::npos);
        const bool restarted = std::count(drive.erasedBlocks.begin(), drive.erasedBlocks.end(), 2u) > 0;
        EXPECT_EQ(restarted, c.restarts);
        EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos);
    }
}

TEST_F(FirmwareWriteTest, UnusableImagesAreRefusedBeforeAnyErase) {
    struct Case {
        const char* what;
        std::size_t size;  // 0: no file
        bool wisp;
    };
    const Case cases[] = {
        {"no image", 0, false},
        {"image shorter than 16 KiB", 0x3000, false},
        {"image of just the loader part", 0x4000, false},
        {"-wisp image longer than 64 KiB", 0x10800, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out.Clear();
        std::filesystem::remove("cus.bin");
        std::filesystem::remove("us.bin");
        if (c.size != 0) {
            WriteFile(c.wisp ? "us.bin" : "cus.bin", TestImage(c.size));
        }
        FakeNandDrive drive;
        drive.SetSector(0, {'C', 'o', 'd', 'e'});  // a programmed drive: old blocks to erase
        Prepare(drive, {c.wisp ? "-wisp" : "-winfo"});
        ctx.Code_Addr = 0;
        ctx.ZCodeBlock.fill(0);
        tamflash::RunFirmwareWrite(ctx);
        EXPECT_TRUE(drive.erasedBlocks.empty()) << Text();
        EXPECT_TRUE(drive.writtenSectors.empty());
        EXPECT_NE(Text().find(c.size == 0 ? "was not opened" : "is refused"), std::string::npos) << Text();
    }
}

TEST_F(FirmwareWriteTest, WispWritesTheTwelvePiecesOfItsCodeBankAndNothingElse) {
    WriteFile("us.bin", image);
    FakeNandDrive drive;
    Prepare(drive, {"-wisp"});
    // Pieces of 4 KiB are two sectors; entries 12 to 15 are unset, as on a drive whose image was
    // 64 KiB.
    ctx.ZCodeBlock.fill(0);
    for (std::size_t i = 0; i < 12; ++i) {
        ctx.ZCodeBlock[i] = static_cast<std::uint16_t>(5 * 64 + 2 * i);
    }
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(Text().find("\n****************SUCCESS wisp*********************\n "), std::string::npos)
        << Text();
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{5}));
    for (std::uint32_t i = 0; i < 24; ++i) {
        ASSERT_EQ(drive.Sector(5 * 64 + i), CodeSector(i)) << i;
    }
}

TEST_F(FirmwareWriteTest, InformationBlockRetriesSkipTheBlocksOfTheCode) {
    // 512-byte sectors, 32 per block: the 48 KiB of code fill blocks 1 to 3 exactly.
    FakeNandDrive drive({.maxPhySectors = 32,
                         .maxLogSectors = 32,
                         .sectorSize = 512,
                         .blocks = 1024,
                         .model = 0x31,
                         .attribute = 0x04,
                         .fwSelect = 0});
    bool faulted = false;
    drive.readFault = [&](std::uint32_t addr, std::vector<std::uint8_t>& data) {
        if (addr == 0 && !faulted && data[0] == 'C') {
            faulted = true;  // the first information block reads back wrong
            data[0x40] ^= 0xFF;
        }
    };
    WriteFile("cust.bin", image);
    Prepare(drive, {"-winfo"});
    ctx.bBigBlk = false;
    tamflash::RunFirmwareWrite(ctx);

    for (std::uint32_t i = 0; i < 96; ++i) {
        ASSERT_EQ(drive.Sector(32 + i), CodeSector(i, 512)) << i;
    }
    EXPECT_EQ(drive.Sector(4 * 32)[0], 'C') << Text();
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{0, 1, 2, 3, 4}));
    // The retry erases the new block and writes each of its sectors once.
    EXPECT_TRUE(drive.reprogrammed.empty());
}

}  // namespace
}  // namespace firmwaretest
