// "-winfo" and "-wisp" on the bench's drive in this process: where the code and the blocks land,
// the retries, the bounds, and the refusals before anything is erased.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "devcmd/device_settings.h"
#include "sim/image_files.h"
#include "tamflash/firmware/firmware_commands.h"
#include "tamflash/firmware/firmware_write.h"
#include "tamflash/records/info_block.h"
#include "tamflash/records/info_block_layout.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/firmware/firmware_harness.h"

namespace firmwaretest {
namespace {

namespace info = tamflash::records::info;

using testsupport::BenchDrive;
using testsupport::FailRequestsWhere;
using testsupport::Failure;
using testsupport::SentRequest;

class FirmwareWriteTest : public DriveFixture {
  protected:
    void SetUp() override {
        DriveFixture::SetUp();
        // The bench's own images: "cus.bin" serves the write of the default flash and the restart
        // code load.
        std::vector<std::string> written;
        std::string error;
        ASSERT_TRUE(sim::WriteImageFiles(".", written, error)) << error;
        image = ReadFile("cus.bin");
    }

    // The image bytes that sector `index` of the code holds (2048-byte sectors by default).
    std::vector<std::uint8_t> CodeSector(std::size_t index, std::size_t sectorSize = 2048,
                                         const std::vector<std::uint8_t>* of = nullptr) const {
        const std::vector<std::uint8_t>& bytes = of != nullptr ? *of : image;
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(0x4000 + index * sectorSize);
        return {first, first + static_cast<std::ptrdiff_t>(sectorSize)};
    }

    std::vector<std::uint8_t> image;
};

// An information block with valid checksums, naming `ispCompact` as its first code piece.
std::vector<std::uint8_t> StoredInfoBlock(std::uint16_t ispCompact) {
    std::vector<std::uint8_t> block(2048, 0);
    std::copy_n("CodeMark", 8, block.begin());
    devcmd::PutBe16(&block[info::CodeBank], ispCompact);
    tamflash::records::StoreInfoBlockChecksums(block.data());
    return block;
}

// True once the run has written sector `addr`: a read after it is a read-back, one before it the
// copy taken before an erase.
bool WrittenBefore(const BenchDrive& drive, std::uint32_t addr) {
    const auto written = drive.Addresses("WritePHYSectors");
    return std::find(written.begin(), written.end(), addr) != written.end();
}

TEST_F(FirmwareWriteTest, WinfoOnABlankDrivePutsInformationAtBlock0AndCodeFromBlock1) {
    BenchDrive drive;
    Prepare(drive, {"-winfo"});
    tamflash::RunFirmwareWrite(ctx);

    EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos) << Text();
    EXPECT_NE(Text().find("Version1 = "), std::string::npos);
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{0, 1}));
    EXPECT_TRUE(drive.SectorsWrittenTwice().empty());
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
    const auto programmed = drive.ProgrammedSectors();
    EXPECT_EQ(std::count(programmed.begin(), programmed.end(), 1u), 0);
}

TEST_F(FirmwareWriteTest, CardSettingsGiveTheCardBlockNextToTheInformationBlock) {
    // Saved by Notepad as "Unicode": UTF-16 with its byte-order mark.
    std::vector<std::uint8_t> utf16{0xFF, 0xFE};
    for (char c : std::string("ubSD1LunNO=1\r\n")) {
        utf16.insert(utf16.end(), {static_cast<std::uint8_t>(c), 0});
    }
    WriteFile("Card_S.dat", utf16);
    BenchDrive drive;
    Prepare(drive, {"-winfo"});
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(Text().find("\nWrt_Card_Info"), std::string::npos);
    const auto programmed = drive.ProgrammedSectors();
    EXPECT_EQ(std::count(programmed.begin(), programmed.end(), 1u), 1);
}

TEST_F(FirmwareWriteTest, CardSettingsWithoutAKeyLeaveTheCardBlockUnwritten) {
    WriteFile("Card_S.dat", {});
    BenchDrive drive;
    Prepare(drive, {"-winfo"});
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(Text().find("\nThe file 'Card_S.dat' holds no known setting (save it as ANSI, UTF-8 or Unicode "
                          "text): the card information block is not written.\n"),
              std::string::npos)
        << Text();
    EXPECT_EQ(Text().find("\nWrt_Card_Info\n"), std::string::npos);
    const auto programmed = drive.ProgrammedSectors();
    EXPECT_EQ(std::count(programmed.begin(), programmed.end(), 1u), 0);
}

TEST_F(FirmwareWriteTest, WinfoWithBlockNumbersErasesNoOldBlocks) {
    BenchDrive drive;
    drive.PutSector(0, {'C', 'o', 'd', 'e'});  // an old information block at block 0
    Prepare(drive, {"-winfo", "20", "21"});
    ctx.Code_Addr = 0;
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{0x20, 0x21}));
    EXPECT_EQ(drive.Sector(0x21 * 64), CodeSector(0));
    EXPECT_EQ(drive.Sector(0x20 * 64)[0], 'C');
}

// A code block that fails to erase or to program is skipped by the next pass: the information
// block stays where it was written, and the code goes on in the next good block, so a write whose
// code spans several blocks never slides along the flash past the one block it lost.
TEST_F(FirmwareWriteTest, AFailedCodeBlockIsSkippedAndTheInformationBlockStays) {
    using sim::FaultKind;
    struct Case {
        const char* profile;
        FaultKind fault;
        std::uint32_t block;
        std::vector<std::uint32_t> codeBlocks;  // where the code's blocks end up, in order
    };
    const Case cases[] = {
        {"slc2k", FaultKind::EraseFailure, 1, {2}},
        // 512-byte sectors, 32 per block: the 48 KiB of code fill three blocks.
        {"small512", FaultKind::EraseFailure, 1, {2, 3, 4}},
        {"small512", FaultKind::EraseFailure, 2, {1, 3, 4}},
        {"small512", FaultKind::ProgramFailure, 3, {1, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.fault == FaultKind::EraseFailure ? " erase " : " program ") +
                     std::to_string(c.block));
        out.Clear();
        BenchDrive drive(c.profile);
        drive.Fault(sim::BlockFault(c.fault, c.block));
        Prepare(drive, {"-winfo"});
        const bool small = drive.Profile().sectorSize == 512;
        ctx.bBigBlk = !small;
        const std::vector<std::uint8_t> code = small ? ReadFile("cust.bin") : image;
        tamflash::RunFirmwareWrite(ctx);

        EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos) << Text();
        EXPECT_EQ(drive.Sector(0)[0], 'C');
        const std::uint32_t perBlock = drive.Profile().maxPhySectors;
        const std::uint32_t sectors = small ? 96 : 24;
        for (std::uint32_t i = 0; i < sectors; ++i) {
            ASSERT_EQ(drive.Sector(c.codeBlocks[i / perBlock] * perBlock + i % perBlock),
                      CodeSector(i, drive.Profile().sectorSize, &code))
                << "code sector " << i;
        }
        EXPECT_EQ(*drive.TouchedBlocks().rbegin(), c.codeBlocks.back());
    }
}

TEST_F(FirmwareWriteTest, AWritePassOnFixedBlocksIsBounded) {
    BenchDrive drive;
    drive.Fault(sim::BlockFault(sim::FaultKind::EraseFailure, 0x21));
    Prepare(drive, {"-winfo", "20", "21"});
    tamflash::RunFirmwareWrite(ctx);
    const auto erases = drive.EraseRequests();
    EXPECT_EQ(std::count(erases.begin(), erases.end(), 0x21u), tamflash::kMaxWritePassesFixedTarget);
    EXPECT_NE(Text().find("giving up"), std::string::npos) << Text();
    EXPECT_TRUE(drive.Sent("WritePHYSectors").empty());
}

TEST_F(FirmwareWriteTest, FailedEraseRequestIsNotTakenForAGoodErase) {
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "CHECK CONDITION" : "no answer");
        out.Clear();
        BenchDrive drive;
        FailRequestsWhere(
            drive.volume,
            [&drive](const SentRequest& r) {
                return r.cdb[0] == 0xFE && drive.BlockOf(devcmd::Be32(&r.cdb[2])) == 1;
            },
            answered ? Failure::CheckCondition : Failure::Platform);
        Prepare(drive, {"-winfo"});
        tamflash::RunFirmwareWrite(ctx);
        EXPECT_NE(Text().find("The erase of A(40) failed: the firmware write stops here."), std::string::npos)
            << Text();
        const auto programmed = drive.ProgrammedSectors();
        EXPECT_EQ(std::count_if(programmed.begin(), programmed.end(),
                                [&](std::uint32_t s) { return drive.BlockOf(s) == 1; }),
                  0);
        EXPECT_EQ(Text().find("SUCCESS"), std::string::npos);
    }
}

TEST_F(FirmwareWriteTest, CheckMismatchesBelowAndAboveTheRestartThreshold) {
    struct Case {
        int flips;
        bool restarts;
    };
    for (const Case c : {Case{2, false}, Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE(c.flips);
        out.Clear();
        BenchDrive drive;
        bool faulted = false;
        // The first read-back of the first code sector has bit flips in one 512-byte unit.
        drive.OnSectorRead([&](std::uint32_t addr, std::span<std::uint8_t> data) {
            if (addr == 64 && !faulted && WrittenBefore(drive, addr)) {
                faulted = true;
                for (int k = 1; k <= c.flips; ++k) {
                    data[static_cast<std::size_t>(k)] ^= 0x01;
                }
            }
        });
        Prepare(drive, {"-winfo"});
        tamflash::RunFirmwareWrite(ctx);
        EXPECT_NE(Text().find("\nErr A=4001,"), std::string::npos);
        const auto erases = drive.EraseRequests();
        const bool restarted = std::count(erases.begin(), erases.end(), 2u) > 0;
        EXPECT_EQ(restarted, c.restarts);
        EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos);
    }
}

TEST_F(FirmwareWriteTest, UnusableImagesAreRefusedBeforeAnyErase) {
    struct File {
        const char* name;
        std::size_t size;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        bool wisp;
        const char* message;
    };
    const Case cases[] = {
        {"no image", {}, false, "was not opened"},
        {"image shorter than 16 KiB", {{"cus.bin", 0x3000}}, false, "is refused"},
        {"image of just the loader part", {{"cus.bin", 0x4000}}, false, "is refused"},
        {"image without the restart code", {{"cus.bin", 0x6000}}, false, "holds no restart code"},
        {"-wisp image longer than 64 KiB", {{"us.bin", 0x10800}, {"cus.bin", 0x10000}}, true, "is refused"},
        {"-wisp without the restart code",
         {{"us.bin", 0x10000}, {"cus.bin", 0x6000}},
         true,
         "holds no restart code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out.Clear();
        std::filesystem::remove("cus.bin");
        std::filesystem::remove("us.bin");
        for (const File& f : c.files) {
            WriteFile(f.name, TestImage(f.size));
        }
        BenchDrive drive;
        drive.PutSector(0, {'C', 'o', 'd', 'e'});  // a programmed drive: old blocks to erase
        Prepare(drive, {c.wisp ? "-wisp" : "-winfo"});
        ctx.Code_Addr = 0;
        ctx.ZCodeBlock.fill(0);
        tamflash::RunFirmwareWrite(ctx);
        EXPECT_TRUE(drive.EraseRequests().empty()) << Text();
        EXPECT_TRUE(drive.Sent("WritePHYSectors").empty());
        EXPECT_NE(Text().find(c.message), std::string::npos) << Text();
    }
}

TEST_F(FirmwareWriteTest, WispWritesTheTwelvePiecesOfItsCodeBankAndNothingElse) {
    WriteFile("us.bin", image);
    BenchDrive drive;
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
    BenchDrive drive("small512");
    bool faulted = false;
    drive.OnSectorRead([&](std::uint32_t addr, std::span<std::uint8_t> data) {
        if (addr == 0 && !faulted && data[0] == 'C') {
            faulted = true;  // the first information block reads back wrong
            data[0x40] ^= 0xFF;
        }
    });
    const std::vector<std::uint8_t> small = ReadFile("cust.bin");
    Prepare(drive, {"-winfo"});
    ctx.bBigBlk = false;
    tamflash::RunFirmwareWrite(ctx);

    for (std::uint32_t i = 0; i < 96; ++i) {
        ASSERT_EQ(drive.Sector(32 + i), CodeSector(i, 512, &small)) << i;
    }
    EXPECT_EQ(drive.Sector(4 * 32)[0], 'C') << Text();
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{0, 1, 2, 3, 4}));
    // The retry erases the new block and writes each of its sectors once.
    EXPECT_TRUE(drive.SectorsWrittenTwice().empty());
}

// A drive whose first code sector keeps reading back four wrong bytes in one unit: each pass
// restarts, and the write gives up instead of passing a later check by a count left over.
TEST_F(FirmwareWriteTest, EveryPassIsJudgedOnItsOwnMismatches) {
    BenchDrive drive;
    drive.OnSectorRead([](std::uint32_t addr, std::span<std::uint8_t> data) {
        if (addr == 0x21 * 64) {
            for (std::size_t k = 1; k <= 4; ++k) data[k] ^= 0x01;
        }
    });
    Prepare(drive, {"-winfo", "20", "21"});
    tamflash::RunFirmwareWrite(ctx);
    const auto erases = drive.EraseRequests();
    EXPECT_EQ(std::count(erases.begin(), erases.end(), 0x21u), tamflash::kMaxWritePassesFixedTarget);
    EXPECT_NE(
        Text().find("\nThe firmware was not written after 3 write passes on the same blocks: giving up.\n"),
        std::string::npos)
        << Text();
    EXPECT_EQ(Text().find("SUCCESS"), std::string::npos);
    EXPECT_EQ(Text().find("Wrt_info verified ok"), std::string::npos);
    EXPECT_EQ(drive.Sector(0x20 * 64)[0], 0xFF) << "no information block names the bad code";
}

TEST_F(FirmwareWriteTest, NamedBlocksAreErasedBeforeTheWriteAndChecked) {
    {
        SCOPED_TRACE("a used block named for the information block");
        BenchDrive drive;
        drive.PutSector(0x20 * 64, {1, 2, 3});
        drive.PutSector(0x20 * 64 + 63, {4, 5, 6});
        Prepare(drive, {"-winfo", "20", "21"});
        tamflash::RunFirmwareWrite(ctx);
        EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos) << Text();
        ASSERT_FALSE(drive.EraseRequests().empty());
        EXPECT_EQ(drive.EraseRequests().front(), 0x20u);
        EXPECT_TRUE(drive.SectorsWrittenTwice().empty());
        EXPECT_EQ(drive.Sector(0x20 * 64)[0], 'C');
    }
    struct Case {
        std::vector<std::string> words;
        const char* problem;
    };
    const Case cases[] = {
        {{"-winfo", "20", "20"}, "the information block lies in the blocks of the code"},
        {{"-winfo", "400", "21"}, "the information block is outside the flash"},
        {{"-winfo", "20", "400"}, "the code would run past the end of the flash"},
        {{"-winfo", "3FF"}, "the code would run past the end of the flash"},
        {{"-winfo", "FFFF", "FFFF"}, "the information block is outside the flash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[1] + " " + (c.words.size() > 2 ? c.words[2] : ""));
        out.Clear();
        BenchDrive drive;
        Prepare(drive, c.words);
        tamflash::RunFirmwareWrite(ctx);
        EXPECT_TRUE(drive.EraseRequests().empty());
        EXPECT_TRUE(drive.Sent("WritePHYSectors").empty());
        EXPECT_NE(Text().find(std::string("\nBlocks refused: ") + c.problem), std::string::npos) << Text();
    }
    {
        SCOPED_TRACE("a named information block that does not erase");
        out.Clear();
        BenchDrive drive;
        drive.Fault(sim::BlockFault(sim::FaultKind::EraseFailure, 0x20));
        Prepare(drive, {"-winfo", "20", "21"});
        tamflash::RunFirmwareWrite(ctx);
        EXPECT_TRUE(drive.Sent("WritePHYSectors").empty());
        EXPECT_NE(Text().find("(A(800)) does not erase"), std::string::npos) << Text();
    }
}

// When the command gives up it says so in one final line, and no success line follows.
TEST_F(FirmwareWriteTest, EveryGiveUpEndsWithItsOwnVerdict) {
    struct Case {
        const char* what;
        std::function<void(BenchDrive&)> fault;
        const char* verdict;
        bool finished;  // the information block was written
    };
    // Flips in the read-backs of sectors written.
    auto flips = [](std::map<std::uint32_t, std::vector<std::size_t>> at) {
        return [at](BenchDrive& d) {
            d.OnSectorRead([at, &d](std::uint32_t addr, std::span<std::uint8_t> data) {
                if (const auto it = at.find(addr); it != at.end() && WrittenBefore(d, addr)) {
                    for (const std::size_t k : it->second) data[k] ^= 0x01;
                }
            });
        };
    };
    // Eight tolerated mismatches (two per 512-byte unit) use up the restarts of the pass.
    const std::vector<std::size_t> spread = {1, 2, 513, 514, 1025, 1026, 1537, 1538};
    std::vector<std::size_t> many;
    for (std::size_t k = 1; k <= 20; ++k) many.push_back(k);
    const Case cases[] = {
        {"GetPhyInquiry of a code piece fails",
         [](BenchDrive& d) {
             FailRequestsWhere(
                 d.volume,
                 [](const SentRequest& r) { return r.cdb[0] == 0xF2 && devcmd::Be32(&r.cdb[2]) == 66; },
                 Failure::Platform);
         },
         "\nGetPhyInquiry failed: the firmware write stops here.\n", false},
        {"the drive goes away during the check",
         [](BenchDrive& d) {
             FailRequestsWhere(
                 d.volume,
                 [&d](const SentRequest& r) {
                     return r.cdb[0] == 0xF8 && !d.Sent("WritePHYSectors").empty() &&
                            devcmd::Be32(&r.cdb[2]) >= 64;
                 },
                 Failure::Platform);
         },
         "\nThe read-back of A(40) failed: the code was not verified.\n", false},
        {"more than 16 wrong bytes in one unit", flips({{64, spread}, {65, many}}),
         "\nThe code read back with more than 16 wrong bytes in one unit at A(41): the firmware write "
         "failed.\n",
         false},
        {"a final unit with five wrong bytes", flips({{64, spread}, {65, {1, 2, 3, 4, 5}}}),
         "\nThe code read back with errors (kk=5): the information block was not written.\n", false},
        {"every information block reads back wrong",
         [](BenchDrive& d) {
             d.OnSectorRead([](std::uint32_t addr, std::span<std::uint8_t> data) {
                 if (addr % 64 == 0 && data[0] == 'C')
                     data[0x40] ^= 0xFF;
             });
         },
         "\nThe information block was not written after 10 attempts: the drive is not programmed.\n", false},
        {"the chip ID read of the restart code load fails",
         [](BenchDrive& d) {
             FailRequestsWhere(
                 d.volume,
                 [&d](const SentRequest& r) {
                     const auto written = d.Addresses("WritePHYSectors");
                     return r.cdb[0] == 0xFD && r.cdb[1] == 0x10 &&
                            std::count(written.begin(), written.end(), 0u) > 0;
                 },
                 Failure::Platform);
         },
         "\nThe restart code was not loaded: the controller was not restarted (TurnOnISP2 not sent).\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out.Clear();
        BenchDrive drive;
        c.fault(drive);
        Prepare(drive, {"-winfo"});
        ctx.Code_Addr = 0;
        tamflash::RunFirmwareWrite(ctx);
        ASSERT_GE(Text().size(), std::strlen(c.verdict));
        EXPECT_EQ(Text().substr(Text().size() - std::strlen(c.verdict)), c.verdict) << Text();
        EXPECT_EQ(Text().find("SUCCESS"), std::string::npos);
        EXPECT_EQ(Text().find("Write Flash info and Flash Code Finish.") != std::string::npos, c.finished);
        EXPECT_TRUE(drive.SectorsWrittenTwice().empty());
    }
}

// Every flash parameter request of the write that gets no record stops its step with a line
// saying what was left undone, and leaves no earlier record in the place the reply was due.
TEST_F(FirmwareWriteTest, AFlashParameterRequestWithoutAReplyLeavesNoRecordBehind) {
    struct Case {
        const char* what;
        std::uint32_t query;  // the value GetPhyInquiry carries
        int nth;              // which request with that value fails
        std::size_t place;    // where in ReadBuffer its record was due
        const char* line;
    };
    const Case cases[] = {
        {"write pass", 0x34, 1, 0, "\nGetPhyInquiry failed: the firmware write stops here.\n"},
        {"first code piece", 0x40, 1, 0, "\nGetPhyInquiry failed: the firmware write stops here.\n"},
        {"check pass", 0x34, 2, 0, "\nGetPhyInquiry failed: the firmware write stops here.\n"},
        {"card block", 0x34, 3, 0, "\nGetPhyInquiry failed: the card information block was not written.\n"},
        {"final printout", 0, 1, 1024, "\nGetPhyInquiry failed: the flash parameters are not shown.\n"},
        {"final totals", 0, 2, 1024, "\nGetPhyInquiry failed: the flash totals are not shown.\n"},
    };
    for (const Case& c : cases) {
        for (const Failure how : {Failure::Platform, Failure::CheckCondition}) {
            SCOPED_TRACE(std::string(c.what) +
                         (how == Failure::Platform ? " (no answer)" : " (check condition)"));
            out.Clear();
            BenchDrive drive;
            auto seen = std::make_shared<int>(0);
            FailRequestsWhere(
                drive.volume,
                [&c, seen](const SentRequest& r) {
                    return r.cdb[0] == 0xF2 && devcmd::Be32(&r.cdb[2]) == c.query && ++*seen == c.nth;
                },
                how);
            Prepare(drive, {"-winfo"});
            ctx.Code_Addr = 0;
            tamflash::RunFirmwareWrite(ctx);
            ASSERT_EQ(*seen, c.nth) << "the request was not sent";
            EXPECT_NE(Text().find(c.line), std::string::npos) << Text();
            EXPECT_TRUE(ctx.verdict.failed);
            const std::uint8_t* record = ctx.ReadBuffer.data + c.place;
            EXPECT_TRUE(std::all_of(record, record + 34, [](std::uint8_t b) { return b == 0; }))
                << "an earlier record is still where this one was due";
        }
    }
}

// The zone sector's copy in the block's last sector is read back too: a wrong copy moves the
// information block on, and no sector is programmed twice.
TEST_F(FirmwareWriteTest, ZoneCopyIsVerified) {
    BenchDrive drive;
    bool faulted = false;
    drive.OnSectorRead([&](std::uint32_t addr, std::span<std::uint8_t> data) {
        if (addr == 63 && !faulted && WrittenBefore(drive, addr)) {
            faulted = true;
            data[7] ^= 0x10;
        }
    });
    Prepare(drive, {"-winfo"});
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(Text().find("\nError WINFO zone copy A=7,"), std::string::npos) << Text();
    EXPECT_EQ(drive.Sector(2 * 64)[0], 'C');
    EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos);
    EXPECT_TRUE(drive.SectorsWrittenTwice().empty());
}

// The last 4 KiB piece (image offsets 0xF000-0xFFFF) is compared like the others.
TEST_F(FirmwareWriteTest, TheLastCodePieceIsCompared) {
    BenchDrive drive;
    drive.OnSectorRead([](std::uint32_t addr, std::span<std::uint8_t> data) {
        if (addr == 64 + 22) {  // the sector of image offset 0xF000 in block 1
            for (std::size_t k = 1; k <= 4; ++k) data[k] ^= 0x01;
        }
    });
    Prepare(drive, {"-winfo"});
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(Text().find("\nErr A=f001,"), std::string::npos) << Text();
    EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos);
    EXPECT_EQ(drive.Sector(0)[0], 'C') << "the information block stays; the code skips block 1";
    EXPECT_EQ(drive.Sector(2 * 64 + 22), CodeSector(22));
}

// An old information block whose block no longer erases is overwritten with zeros, so that
// the new block is the one the controller finds; when that fails too, nothing else is touched.
TEST_F(FirmwareWriteTest, StaleInformationBlockIsInvalidatedOrTheWriteStops) {
    for (const bool overwritable : {true, false}) {
        SCOPED_TRACE(overwritable ? "overwritten" : "stuck");
        out.Clear();
        BenchDrive drive;
        drive.PutSector(0, StoredInfoBlock(0x40));
        drive.Fault(sim::BlockFault(sim::FaultKind::EraseFailure, 0));
        if (!overwritable) {
            drive.OnSectorRead([](std::uint32_t addr, std::span<std::uint8_t> data) {
                if (addr == 0)
                    data[0] = 'C';
            });
        }
        Prepare(drive, {"-winfo"});
        ctx.Code_Addr = 0;
        tamflash::RunFirmwareWrite(ctx);
        if (overwritable) {
            EXPECT_EQ(drive.Sector(0)[0], 0);
            EXPECT_EQ(drive.Sector(64)[0], 'C');
            EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos) << Text();
        } else {
            EXPECT_EQ(drive.EraseRequests(), std::vector<std::uint32_t>{0});
            EXPECT_NE(Text().find("can neither be erased nor overwritten"), std::string::npos) << Text();
            EXPECT_EQ(Text().find("SUCCESS"), std::string::npos);
        }
    }
}

TEST_F(FirmwareWriteTest, AnOldBlockWithAFlippedCodeAddressChoosesNoBlockToErase) {
    BenchDrive drive;
    std::vector<std::uint8_t> old = StoredInfoBlock(0x40);
    old[info::CodeBank] ^= 0x01;  // CodeBank[0] now names block 5 (compact 0x140)
    drive.PutSector(0, old);
    drive.PutSector(5 * 64, {0xDA, 0x7A});  // data the write does not own
    Prepare(drive, {"-winfo"});
    ctx.Code_Addr = 0;
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(
        Text().find("\nThe old information block at 0 fails the checksum of its quarter 1: its code block "
                    "addresses are not used"),
        std::string::npos)
        << Text();
    EXPECT_EQ(drive.Sector(5 * 64)[0], 0xDA);
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{0, 1}));
    EXPECT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos) << Text();
}

TEST_F(FirmwareWriteTest, Maker07InformationBlockNeverGoesPastTheStartUpSearch) {
    // Block 1024 (compact 0x8000) is the last the controller searches at start-up.
    for (const bool eraseFails : {true, false}) {
        SCOPED_TRACE(eraseFails ? "erase of 1024 fails" : "information block write fails");
        out.Clear();
        sim::DriveConfig config = BenchDrive::WithProfile("maker07");
        config.model = sim::ControllerModel::R712;
        BenchDrive drive(config);
        if (eraseFails) {
            drive.Fault(sim::BlockFault(sim::FaultKind::EraseFailure, 1024));
        } else {
            FailRequestsWhere(
                drive.volume,
                [&drive](const SentRequest& r) {
                    return r.cdb[0] == 0xFA && drive.BlockOf(devcmd::Be32(&r.cdb[2])) == 1024;
                },
                Failure::CheckCondition);
        }
        Prepare(drive, {"-winfo"});
        ctx.dev.bMaker07 = true;
        ctx.Code_Addr = 0x8001;
        tamflash::RunFirmwareWrite(ctx);
        EXPECT_EQ(Text().find("SUCCESS"), std::string::npos) << Text();
        EXPECT_NE(Text().find("lies past the blocks the controller searches at start-up"), std::string::npos)
            << Text();
        for (const std::uint32_t s : drive.ProgrammedSectors()) {
            const auto sector = drive.Sector(s);
            EXPECT_NE(std::string(sector.begin(), sector.begin() + 8), "CodeMark") << "at " << s;
        }
    }
}

TEST_F(FirmwareWriteTest, SuccessOnlyWhenTheRestartFindsTheNewBlock) {
    BenchDrive drive;
    drive.PutSector(0, StoredInfoBlock(0x40));  // found first by the start-up search
    Prepare(drive, {"-winfo", "20", "21"});
    ctx.Code_Addr = 0;
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_EQ(Text().find("SUCCESS TurnOnISP2"), std::string::npos) << Text();
    EXPECT_NE(
        Text().find("\nAfter the restart the controller found no information block at 800 (XDATA 412F = 0): "
                    "the drive is not programmed."),
        std::string::npos)
        << Text();
}

TEST_F(FirmwareWriteTest, WinfoOnADriveWithOtherKeysStopsAtTheFirstRefusalWithTheOldBlocksKept) {
    BenchDrive drive;
    drive.PutSector(0, StoredInfoBlock(0x40));
    drive.PutSector(0x40, {0xC0, 0xDE});
    drive.PutSector(0x300, {0xDA});  // data past the code
    Prepare(drive, {"-winfo"});
    devcmd::DeviceSettings otherKeys = devcmd::DefaultDeviceSettings();
    otherKeys.writeKeyOther = {0x12, 0x34};
    ctx.dev.settings = &otherKeys;
    ctx.Code_Addr = 0;
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_EQ(drive.Sent("WritePHYSectors").size(), 1u);
    EXPECT_NE(
        Text().find("\nThe drive refuses writes (wrong write keys or a write-protected drive): the firmware "
                    "was not written and no further block is erased."),
        std::string::npos)
        << Text();
    EXPECT_EQ(Text().find("Error PHYErase"), std::string::npos);
    EXPECT_EQ(drive.TouchedBlocks(), (std::set<std::uint32_t>{0, 1}));
    EXPECT_EQ(drive.Sector(0x300)[0], 0xDA);
    EXPECT_EQ(ReadFile("tamflash_block_0.bak").at(32), 'C');
    EXPECT_EQ(ReadFile("tamflash_block_40.bak").at(32), 0xC0);
}

// Every sector of block `block` followed by its spare area: what a backup file holds after its header.
std::vector<std::uint8_t> BlockWithSpare(BenchDrive& drive, std::uint32_t block) {
    const sim::FlashProfile& p = drive.Profile();
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t s = 0; s < p.maxPhySectors; ++s) {
        const std::uint32_t address = block * p.maxLogSectors + s;
        const std::vector<std::uint8_t> data = drive.Sector(address);
        std::vector<std::uint8_t> spare(sim::kSpareBytes, 0xFF);
        if (const auto at = drive.Sim().Flash().Locate(address)) {
            drive.Sim().Flash().ReadSpare(*at, spare);
        }
        bytes.insert(bytes.end(), data.begin(), data.end());
        bytes.insert(bytes.end(), spare.begin(), spare.end());
    }
    return bytes;
}

// A drive programmed before whose code fills three blocks (512-byte sectors, 32 a block): the new
// write erases the old information block and every old code block, and each one is in a backup
// file the output names, with exactly its sectors and spare areas.
TEST_F(FirmwareWriteTest, WinfoOverOldCodeKeepsEveryBlockItErasesInAFile) {
    BenchDrive drive("small512");
    Prepare(drive, {"-winfo"});
    ctx.bBigBlk = false;
    tamflash::RunFirmwareWrite(ctx);
    ASSERT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos) << Text();

    std::map<std::uint32_t, std::vector<std::uint8_t>> held;
    for (std::uint32_t block = 0; block < 8; ++block) {
        std::vector<std::uint8_t> bytes = BlockWithSpare(drive, block);
        if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0xFF; })) {
            held[block] = std::move(bytes);
        }
    }
    ASSERT_EQ(held.size(), 4u);  // the information block and three code blocks
    drive.Sim().Flash().MarkAudit();
    out.Clear();
    ctx.verdict = {};
    Prepare(drive, {"-winfo"});
    ctx.bBigBlk = false;
    ctx.Code_Addr = 0;  // where the start-up found the stored block
    tamflash::RunFirmwareWrite(ctx);
    ASSERT_NE(Text().find("\nSUCCESS TurnOnISP2 \n"), std::string::npos) << Text();

    const std::regex name("tamflash_block_[0-9a-f]+(_[0-9]+)?\\.bak");
    std::set<std::string> named;
    for (std::sregex_iterator it(Text().begin(), Text().end(), name), end; it != end; ++it) {
        named.insert(it->str());
    }
    EXPECT_EQ(drive.ErasedBlocks(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    for (const std::uint32_t block : drive.ErasedBlocks()) {
        const bool kept = std::any_of(named.begin(), named.end(), [&](const std::string& file) {
            const std::vector<std::uint8_t> bytes = ReadFile(file);
            return bytes.size() == 32 + held.at(block).size() && devcmd::Be32(&bytes[12]) == block * 32 &&
                   std::equal(held.at(block).begin(), held.at(block).end(), bytes.begin() + 32);
        });
        EXPECT_TRUE(kept) << "block " << block << " erased without its copy\n" << Text();
    }
}

TEST_F(FirmwareWriteTest, WispRefusesCodeAddressesInTheInformationBlock) {
    WriteFile("us.bin", image);
    BenchDrive drive;
    drive.PutSector(0, StoredInfoBlock(0x140));
    Prepare(drive, {"-wisp", "0"});
    ctx.ZCodeBlock.fill(0);
    for (std::size_t i = 0; i < 12; ++i) {
        ctx.ZCodeBlock[i] = static_cast<std::uint16_t>(2 * i);  // "-wisp 0": from sector 0 on
    }
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(
        Text().find("\nCode address 0 lies in the block of the information block (A(0)): -wisp refused, "
                    "nothing erased or written."),
        std::string::npos)
        << Text();
    EXPECT_TRUE(drive.EraseRequests().empty());
    EXPECT_TRUE(drive.Sent("WritePHYSectors").empty());
}

TEST_F(FirmwareWriteTest, WispKeepsTheOldCodeBeforeErasingIt) {
    WriteFile("us.bin", image);
    BenchDrive drive;
    drive.PutSector(5 * 64, {0x01, 0xD0});
    Prepare(drive, {"-wisp"});
    ctx.ZCodeBlock.fill(0);
    for (std::size_t i = 0; i < 12; ++i) {
        ctx.ZCodeBlock[i] = static_cast<std::uint16_t>(5 * 64 + 2 * i);
    }
    tamflash::RunFirmwareWrite(ctx);
    EXPECT_NE(Text().find("\nThe block at 140 is kept in tamflash_block_140.bak"), std::string::npos)
        << Text();
    EXPECT_EQ(ReadFile("tamflash_block_140.bak").at(33), 0xD0);
}

}  // namespace
}  // namespace firmwaretest
