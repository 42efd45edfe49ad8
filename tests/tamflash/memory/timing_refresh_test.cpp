// "-1": the flash timing refresh of the stored information block, with the block's other
// sectors kept across the erase.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tamflash/memory/memory_commands.h"
#include "tamflash/records/info_block.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/memory/fake_controller.h"

namespace {

using memtest::Bench;
using memtest::Bytes;
using ::testing::HasSubstr;
namespace info = tamflash::records::info;

constexpr std::uint32_t kCodeAddr = 0x80;  // compact 0x40: block 2 of 32 sectors, 64 addresses per block

class TimingRefresh : public ::testing::Test {
  protected:
    TimingRefresh() : bench({"tf", "f:", "-1"}) {
        auto& c = bench.controller;
        c.maxPhySectors = 32;
        c.maxLogSectors = 64;
        devcmd::PutBe16(&c.xdata[0x412F], 0x0040);
        c.sectors[kCodeAddr] = InfoSector(0x44);
        // Zone sector, card block, production record, and the zone copy in the last sector.
        for (std::uint32_t s : {kCodeAddr + 1, kCodeAddr + 2, kCodeAddr + 3, kCodeAddr + 31}) {
            c.sectors[s] = memtest::Pattern(512, s);
        }
        before = c.sectors;
    }

    static Bytes InfoSector(std::uint8_t timing) {
        Bytes block(512, 0);
        std::memcpy(block.data(), "CodeMark", 8);
        block[info::FlashTiming] = timing;
        block[info::FlashTiming + 1] = 0x21;
        block[info::Model] = 0x35;
        tamflash::records::StoreInfoBlockChecksums(block.data());
        return block;
    }

    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const auto& name : bench.Names())
            if (name.starts_with("WritePHYSectors"))
                writes.push_back(name);
        return writes;
    }

    Bench bench;
    std::map<std::uint32_t, Bytes> before;
};

TEST_F(TimingRefresh, SetsTheTimingWithAValidChecksumAndKeepsTheWholeBlock) {
    tamflash::RunTimingRefresh(bench.ctx);

    const Bytes& sector = bench.controller.sectors.at(kCodeAddr);
    EXPECT_EQ(sector[info::FlashTiming], 0x55);
    EXPECT_TRUE(tamflash::records::InfoBlockChecksumsValid(sector.data()));
    // The checksum's high byte moved down by 0x55 - 0x44.
    EXPECT_EQ(devcmd::Be16(&sector[info::Checksum0]),
              static_cast<std::uint16_t>(devcmd::Be16(&before[kCodeAddr][info::Checksum0]) - 0x1100));
    Bytes expected = before[kCodeAddr];
    expected[info::FlashTiming] = 0x55;
    std::copy_n(&sector[info::Checksum0], 2, &expected[info::Checksum0]);
    EXPECT_EQ(sector, expected);
    for (std::uint32_t s : {kCodeAddr + 1, kCodeAddr + 2, kCodeAddr + 3, kCodeAddr + 31}) {
        EXPECT_EQ(bench.controller.sectors.at(s), before[s]) << "sector " << s;
    }
    // Only the sectors that held data are written, in block order; erased ones stay erased.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"WritePHYSectors 80 1", "WritePHYSectors 81 1",
                                                  "WritePHYSectors 82 1", "WritePHYSectors 83 1",
                                                  "WritePHYSectors 9F 1"}));
    EXPECT_THAT(bench.Text(), HasSubstr("\nPHYErase A(80)"));
    EXPECT_EQ(bench.Names().back(), "TurnOnISP");
    EXPECT_EQ(bench.ctx.dev.sectorSize, 512u);
}

TEST_F(TimingRefresh, ATimingAlreadyRefreshedIsWrittenBackUnchanged) {
    bench.controller.sectors[kCodeAddr] = InfoSector(0x55);
    const Bytes stored = bench.controller.sectors[kCodeAddr];
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_EQ(bench.controller.sectors.at(kCodeAddr), stored);
    EXPECT_EQ(bench.Count("PHYErase"), 1u);
}

TEST_F(TimingRefresh, ABlankDriveIsLeftAlone) {
    devcmd::PutBe16(&bench.controller.xdata[0x412F], 0xFFFF);
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_EQ(bench.Names(), (std::vector<std::string>{"ReadXdata 412F", "TurnOnISP"}));
    EXPECT_THAT(bench.Text(), HasSubstr("not programmed"));
    EXPECT_EQ(bench.controller.sectors, before);
}

TEST_F(TimingRefresh, AFailedEraseEndsBeforeWriting) {
    bench.controller.eraseStatus = 1;
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_THAT(bench.Text(), ::testing::EndsWith("\nError PHYErase A(80)"));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(TimingRefresh, AnEraseWithoutAGoodAnswerEndsBeforeWriting) {
    for (const auto how : {testsupport::Failure::Platform, testsupport::Failure::CheckCondition}) {
        Bench failing({"tf", "f:", "-1"});
        failing.controller = bench.controller;
        failing.controller.settings = &failing.settings;
        testsupport::FailRequest(failing.volume, {0xFE}, 1, how);
        tamflash::RunTimingRefresh(failing.ctx);
        EXPECT_EQ(failing.Count("PHYErase"), 1u);
        EXPECT_EQ(failing.Count("WritePHYSectors"), 0u);
        EXPECT_THAT(failing.Text(), HasSubstr("\nError PHYErase A(80): nothing was written"));
        EXPECT_EQ(failing.controller.sectors, before);
    }
}

TEST_F(TimingRefresh, NothingIsErasedWhenTheBlockCannotBeSavedOrHoldsNoInformationBlock) {
    bench.controller.failingReads.insert(kCodeAddr + 3);
    tamflash::RunTimingRefresh(bench.ctx);
    EXPECT_EQ(bench.Count("PHYErase"), 0u);
    EXPECT_THAT(bench.Text(), HasSubstr("could not be read"));

    Bench blank({"tf", "f:", "-1"});
    blank.controller.maxPhySectors = 32;
    blank.controller.maxLogSectors = 64;
    devcmd::PutBe16(&blank.controller.xdata[0x412F], 0x0040);
    tamflash::RunTimingRefresh(blank.ctx);
    EXPECT_EQ(blank.Count("PHYErase"), 0u);
    EXPECT_THAT(blank.Text(), ::testing::EndsWith("\nCIS not find"));
}

}  // namespace
