// "-1": the flash timing refresh of the stored information block, with the block's other
// sectors kept across the erase.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "tamflash/info/info_commands.h"
#include "tamflash/memory/memory_commands.h"
#include "tamflash/records/info_block.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/memory/memory_drive.h"

namespace {

using Bench = memtest::MemoryDrive;
using memtest::Bytes;
using ::testing::HasSubstr;
namespace info = tamflash::records::info;

// Blocks of 192 sectors over a 256-address span: compact 0x180 is block 2, address 0x200.
constexpr std::uint16_t kCompact = 0x180;
constexpr std::uint32_t kCodeAddr = 0x200;
constexpr std::uint32_t kLastSector = kCodeAddr + 191;
constexpr std::uint32_t kStored[] = {kCodeAddr, kCodeAddr + 1, kCodeAddr + 2, kCodeAddr + 3, kLastSector};

sim::DriveConfig LogGapDrive() {
    return testsupport::BenchDrive::WithProfile("mlc-loggap");
}

Bytes InfoSector(std::uint8_t timing) {
    Bytes block(512, 0);
    std::memcpy(block.data(), "CodeMark", 8);
    block[info::FlashTiming] = timing;
    block[info::FlashTiming + 1] = 0x21;
    block[info::Model] = 0x35;
    tamflash::records::StoreInfoBlockChecksums(block.data());
    return block;
}

class TimingRefresh : public ::testing::Test {
  protected:
    TimingRefresh() { Prepare(bench); }

    // The information block, then a zone sector, a card block, a production record, and the zone
    // copy in the block's last sector.
    void Prepare(Bench& drive) {
        devcmd::PutBe16(&drive.xdata[0x412F], kCompact);
        drive.bench.PutSector(kCodeAddr, InfoSector(0x44));
        for (const std::uint32_t s : kStored) {
            if (s != kCodeAddr)
                drive.bench.PutSector(s, memtest::Pattern(512, s));
        }
        for (const std::uint32_t s : kStored) before[s] = drive.bench.Sector(s);
    }

    void ExpectUntouched(Bench& drive) {
        EXPECT_TRUE(drive.bench.TouchedBlocks().empty());
        for (const std::uint32_t s : kStored) EXPECT_EQ(drive.bench.Sector(s), before[s]) << "sector " << s;
    }

    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const auto& name : bench.Names())
            if (name.starts_with("WritePHYSectors"))
                writes.push_back(name);
        return writes;
    }

    memtest::WorkingDirectory scratch;  // the backup files land there
    Bench bench{{"tf", "f:", "-1"}, LogGapDrive()};
    std::map<std::uint32_t, Bytes> before;
};

TEST_F(TimingRefresh, SetsTheTimingWithAValidChecksumAndKeepsTheWholeBlock) {
    tamflash::RunTimingRefresh(bench.ctx);

    const Bytes sector = bench.bench.Sector(kCodeAddr);
    EXPECT_EQ(sector[info::FlashTiming], 0x55);
    EXPECT_TRUE(tamflash::records::InfoBlockChecksumsValid(sector.data()));
    // The checksum's high byte moved down by 0x55 - 0x44.
    EXPECT_EQ(devcmd::Be16(&sector[info::Checksum0]),
              static_cast<std::uint16_t>(devcmd::Be16(&before[kCodeAddr][info::Checksum0]) - 0x1100));
    Bytes expected = before[kCodeAddr];
    expected[info::FlashTiming] = 0x55;
    std::copy_n(&sector[info::Checksum0], 2, &expected[info::Checksum0]);
    EXPECT_EQ(sector, expected);
    for (const std::uint32_t s : kStored) {
        if (s != kCodeAddr) {
            EXPECT_EQ(bench.bench.Sector(s), before[s]) << "sector " << s;
        }
    }
    // Only the sectors that held data are written, in block order; erased ones stay erased.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"WritePHYSectors 200 1", "WritePHYSectors 201 1",
                                                  "WritePHYSectors 202 1", "WritePHYSectors 203 1",
                                                  "WritePHYSectors 2BF 1"}));
    EXPECT_EQ(bench.bench.ErasedBlocks(), std::vector<std::uint32_t>{2});
    EXPECT_THAT(bench.Text(), HasSubstr("\nPHYErase A(200)"));
    EXPECT_EQ(bench.Names().back(), "TurnOnISP");
    EXPECT_EQ(bench.ctx.dev.sectorSize, 4096u);
}

TEST_F(TimingRefresh, ATimingAlreadyRefreshedIsWrittenBackUnchanged) {
    Bench refreshed({"tf", "f:", "-1"}, LogGapDrive());
    devcmd::PutBe16(&refreshed.xdata[0x412F], kCompact);
    refreshed.bench.PutSector(kCodeAddr, InfoSector(0x55));
    const Bytes stored = refreshed.bench.Sector(kCodeAddr);
    tamflash::RunTimingRefresh(refreshed.ctx);
    EXPECT_EQ(refreshed.bench.Sector(kCodeAddr), stored);
    EXPECT_EQ(refreshed.Count("PHYErase"), 1u);
}

TEST_F(TimingRefresh, ABlankDriveIsLeftAlone) {
    devcmd::PutBe16(&bench.xdata[0x412F], 0xFFFF);
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_EQ(bench.Names(), (std::vector<std::string>{"ReadXdata 412F", "TurnOnISP"}));
    EXPECT_THAT(bench.Text(), HasSubstr("not programmed"));
    ExpectUntouched(bench);
}

TEST_F(TimingRefresh, AFailedEraseEndsBeforeWriting) {
    bench.bench.Fault(sim::BlockFault(sim::FaultKind::EraseFailure, 2));
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_THAT(bench.Text(), ::testing::EndsWith("\nError PHYErase A(200)"));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(TimingRefresh, AnEraseWithoutAGoodAnswerEndsBeforeWriting) {
    for (const auto how : {testsupport::Failure::Platform, testsupport::Failure::CheckCondition}) {
        Bench failing({"tf", "f:", "-1"}, LogGapDrive());
        Prepare(failing);
        testsupport::FailRequest(failing.volume, {0xFE}, 1, how);
        tamflash::RunTimingRefresh(failing.ctx);
        EXPECT_EQ(failing.Count("PHYErase"), 1u);
        EXPECT_EQ(failing.Count("WritePHYSectors"), 0u);
        EXPECT_THAT(failing.Text(), HasSubstr("\nError PHYErase A(200): nothing was written"));
        ExpectUntouched(failing);
    }
}

TEST_F(TimingRefresh, NothingIsErasedWhenTheBlockCannotBeSavedOrHoldsNoInformationBlock) {
    testsupport::FailRequestsWhere(
        bench.volume,
        [](const testsupport::SentRequest& r) {
            const std::uint32_t first = devcmd::Be32(&r.cdb[2]);
            return r.cdb[0] == 0xF8 && first <= kCodeAddr + 3 && kCodeAddr + 3 < first + r.cdb[8];
        },
        testsupport::Failure::CheckCondition);
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_EQ(bench.Count("PHYErase"), 0u);
    EXPECT_THAT(bench.Text(), HasSubstr("could not be read"));
    ExpectUntouched(bench);

    Bench blank({"tf", "f:", "-1"}, LogGapDrive());
    devcmd::PutBe16(&blank.xdata[0x412F], kCompact);
    tamflash::RunTimingRefresh(blank.ctx);
    EXPECT_EQ(blank.Count("PHYErase"), 0u);
    EXPECT_THAT(blank.Text(), ::testing::EndsWith("\nCIS not find"));
}

TEST_F(TimingRefresh, AFlippedBitInTheReadInformationBlockIsNeverWrittenBack) {
    // Every read of the information sector carries the flip: both reads agree, the checksum does not.
    bench.bench.OnSectorRead([](std::uint32_t address, std::span<std::uint8_t> data) {
        if (address == kCodeAddr)
            data[info::CodeBank] ^= 0x04;
    });
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_THAT(bench.Text(), HasSubstr("\nThe information block at 200 fails the checksum of its quarter 1: "
                                        "the timing is unchanged, nothing was erased."));
    EXPECT_EQ(bench.Count("PHYErase"), 0u);
    ExpectUntouched(bench);
    EXPECT_TRUE(std::filesystem::is_empty("."));  // nothing to keep: nothing was erased
}

TEST_F(TimingRefresh, ASectorThatReadsDifferentlyTwiceIsNotErased) {
    bool flipped = false;
    bench.bench.OnSectorRead([&flipped](std::uint32_t address, std::span<std::uint8_t> data) {
        if (address == kCodeAddr + 2 && !flipped) {
            flipped = true;
            data[7] ^= 0x10;
        }
    });
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_THAT(bench.Text(), HasSubstr("\nSector 202 read differently twice: the block is left as it is"));
    EXPECT_EQ(bench.Count("PHYErase"), 0u);
    ExpectUntouched(bench);
}

TEST_F(TimingRefresh, AFailedWriteBackGoesOnAndTheBackupRestoresTheBlock) {
    testsupport::FailRequestsWhere(
        bench.volume,
        [](const testsupport::SentRequest& r) {
            return r.cdb[0] == 0xFA && devcmd::Be32(&r.cdb[2]) == kCodeAddr + 1;
        },
        testsupport::Failure::CheckCondition);
    tamflash::RunTimingRefresh(bench.ctx);
    // The sectors after the failed one are written all the same.
    for (const std::uint32_t s : {kCodeAddr + 2, kCodeAddr + 3, kLastSector}) {
        EXPECT_EQ(bench.bench.Sector(s), before[s]) << "sector " << s;
    }
    EXPECT_THAT(bench.Text(), HasSubstr("\nThe block at 200 is kept in tamflash_block_200.bak"));
    EXPECT_THAT(bench.Text(),
                HasSubstr("\nSectors not written back (1 of 5):\n 201\nThe block at 200 is "
                          "incomplete; its copy is in tamflash_block_200.bak. Restore it with "
                          "\"tamflash f: -restore tamflash_block_200.bak\" once the drive works."));
    ASSERT_TRUE(std::filesystem::exists("tamflash_block_200.bak"));

    // The restore, once the drive writes again, brings back the block as it was read.
    Bench restore({"tf", "f:", "-restore", "tamflash_block_200.bak"}, LogGapDrive());
    restore.in.text = "Y";
    for (const std::uint32_t s : kStored) restore.bench.PutSector(s, memtest::Pattern(512, 0x99));
    tamflash::RunBlockRestore(restore.ctx);
    EXPECT_THAT(restore.Text(),
                HasSubstr("\nThe block at 200 was written back from tamflash_block_200.bak.\n"));
    for (const std::uint32_t s : kStored) {
        EXPECT_EQ(restore.bench.Sector(s), before[s]) << "sector " << s;
    }
}

TEST_F(TimingRefresh, ADriveThatRefusesWritesStopsAtTheFirstRefusal) {
    bench.settings.writeKeyOther = {0x11, 0x22};  // the drive keeps its own keys
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_EQ(bench.Count("WritePHYSectors"), 1u);
    EXPECT_THAT(bench.Text(),
                HasSubstr("\nThe drive refuses writes (wrong write keys or a write-protected drive): "
                          "the block at 200 was erased and not written back, its copy is in "
                          "tamflash_block_200.bak; restore it with \"tamflash f: -restore "
                          "tamflash_block_200.bak\""));
    EXPECT_THAT(bench.Text(), ::testing::Not(HasSubstr("bad")));
    EXPECT_EQ(bench.bench.ErasedBlocks(), std::vector<std::uint32_t>{2});

    // With the drive's keys the backup brings the block back.
    bench.settings.writeKeyOther = bench.bench.Sim().Config().keys.writeKeyOther;
    bench.ctx.words = {"tf", "f:", "-restore", "tamflash_block_200.bak"};
    bench.in.text = "Y";
    tamflash::RunBlockRestore(bench.ctx);
    for (const std::uint32_t s : kStored) EXPECT_EQ(bench.bench.Sector(s), before[s]) << "sector " << s;
}

TEST_F(TimingRefresh, ARestoreFromAnUnusableFileErasesNothing) {
    std::ofstream("short.bak") << "TFBLKBAK";
    for (const char* file : {"missing.bak", "short.bak"}) {
        Bench restore({"tf", "f:", "-restore", file}, LogGapDrive());
        restore.in.text = "Y";
        tamflash::RunBlockRestore(restore.ctx);
        EXPECT_THAT(restore.Text(), HasSubstr("cannot be used")) << file;
        EXPECT_EQ(restore.Count("PHYErase"), 0u) << file;
    }
    // A copy kept from this drive does not go onto a drive of other blocks.
    bench.settings.writeKeyOther = {0x11, 0x22};
    tamflash::RunTimingRefresh(bench.ctx);
    ASSERT_TRUE(std::filesystem::exists("tamflash_block_200.bak"));
    Bench other({"tf", "f:", "-restore", "tamflash_block_200.bak"});  // slc2k: 64 sectors of 2048 bytes
    other.in.text = "Y";
    tamflash::RunBlockRestore(other.ctx);
    EXPECT_THAT(other.Text(), HasSubstr("which is no block of this drive's flash (40 sectors of 800 bytes)"));
    EXPECT_EQ(other.Count("PHYErase"), 0u);
}

}  // namespace
