// The pure rules of the information readout and the dumps: address forms, list files, sector
// counts and the printouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

#include "devcmd/byte_order.h"
#include "devcmd/output.h"
#include "tamflash/context.h"
#include "tamflash/info/info_dumps.h"
#include "tamflash/info/info_markbad.h"
#include "tamflash/info/info_readout.h"
#include "tamflash/records/info_block_layout.h"
#include "tamflash/shared/info_address.h"
#include "tamflash/shared/info_printout.h"
#include "tests/support/console_doubles.h"

namespace {

namespace info = tamflash::records::info;

TEST(CodeBlockAddress, CompactFormSpansMaxLogSectorsPerBlock) {
    struct Case {
        std::uint32_t value;
        std::uint16_t maxPhy, maxLog;
        std::optional<std::uint32_t> address, blockStart;
    };
    const Case cases[] = {
        {0, 64, 64, 0, 0},
        {0x85, 64, 64, 0x85, 0x80},
        {0x85, 64, 128, 0x105, 0x100},  // block 2, sector 5
        {0x1F, 32, 32, 0x1F, 0},
        {0x10, 0, 64, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tamflash::CompactToAddress(c.value, c.maxPhy, c.maxLog), c.address) << std::hex << c.value;
        EXPECT_EQ(tamflash::CompactBlockStart(c.value, c.maxPhy, c.maxLog), c.blockStart)
            << std::hex << c.value;
    }
}

TEST(CodeBlockAddress, BlockOneIsErasedOnlyOnMaker07Flash) {
    EXPECT_EQ(tamflash::BlockOneAddress(true, 0x100), 0x100u);
    EXPECT_EQ(tamflash::BlockOneAddress(false, 0x100), std::nullopt);
}

TEST(BadBlockList, EntriesAndRefusals) {
    struct Case {
        std::string text;
        std::vector<std::string> blocks;
        bool refused;
    };
    const std::string longToken(28, '7');
    const std::string fitToken(27, '7');
    const Case cases[] = {
        {"No. 12 : 3A5\nNo. 13 : 3A6\n", {"3A5", "3A6"}, false},
        {"Bad blocks:\nBlockNo.7 : 10 other words", {"10"}, false},
        {"no entries here 1 2 3", {}, false},
        {"", {}, false},
        {"No. 1 : 5 " + fitToken, {"5"}, false},
        {"No. 1 : 5 " + longToken + " No. 2 : 6", {}, true},
        {"No. 1 : 5\nNo. 2 :", {}, true},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        const tamflash::BadBlockList list = tamflash::ReadBadBlockList(in);
        EXPECT_EQ(!list.problem.empty(), c.refused) << c.text;
        if (!c.refused) {
            EXPECT_EQ(list.blocks, c.blocks) << c.text;
        }
    }
}

TEST(DumpSectorCount, FitsTheByteAndTheBuffer) {
    struct Case {
        std::uint32_t count, sectorSize;
        bool refused;
    };
    const Case cases[] = {
        {0, 512, true},     {1, 512, false},   {0x80, 512, false},  {0x81, 512, true},
        {0xFF, 256, false}, {0x100, 64, true}, {0x10, 4096, false}, {0x11, 4096, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tamflash::SectorCountProblem(c.count, c.sectorSize, 0x10000) != nullptr, c.refused)
            << std::hex << c.count << " x " << c.sectorSize;
    }
}

TEST(InfoPrintout, TotalsShowLargeBlockCountsNegative) {
    std::uint8_t raw[34] = {};
    raw[3] = 0x20;  // MAXBlock 0x2000
    raw[5] = 2;     // zones
    raw[6] = 2;     // chips
    raw[8] = 0x80;  // maxLogSectors 0x80
    devcmd::StringSink out;
    tamflash::PrintFlashTotals(out, tamflash::records::FlashParams(raw));
    EXPECT_EQ(out.Text(),
              "Total Physical sectors = 0x400000(4194304),2048MB,Total Block Count = 0xffff8000(-32768)\n");
}

TEST(InfoPrintout, BuildStampDateAndName) {
    std::uint8_t stamp[48] = {};
    const char name[] = "cus.bin";
    std::copy(name, name + 7, stamp);
    const std::uint16_t date[] = {2009, 7, 14, 27, 5};
    for (int i = 0; i < 5; ++i) {
        stamp[16 + 2 * i] = static_cast<std::uint8_t>(date[i] >> 8);
        stamp[17 + 2 * i] = static_cast<std::uint8_t>(date[i]);
    }
    devcmd::StringSink out;
    tamflash::PrintBuildStamp(out, stamp);
    EXPECT_EQ(out.Text(), "\nftLastWriteTime=2009/7/14,time=27:5,cus.bin,");
    // A name that fills its whole field stops after 16 characters.
    std::fill(stamp, stamp + 16, 'A');
    out.Clear();
    tamflash::PrintBuildStamp(out, stamp);
    EXPECT_NE(out.Text().find(",AAAAAAAAAAAAAAAA,"), std::string::npos);
}

TEST(BuildStampPlace, TheLastPieceOfTheFirmwareOnEverySectorSize) {
    struct Case {
        std::uint16_t sectorSize, maxPhy, maxLog, entry;
        std::uint32_t sector;
        std::size_t offset;
    };
    const Case cases[] = {
        {2048, 64, 64, 0x5E, 0x5F, 0x7D0},      // the piece's second sector
        {512, 32, 32, 0x58, 0x5F, 0x1D0},       // its eighth
        {4096, 128, 128, 0x8B, 0x8B, 0xFD0},    // the piece is the sector
        {8192, 256, 256, 0x10B, 0x10B, 0xFD0},  // the piece begins the sector
        {4096, 192, 256, 0xC5, 0x105, 0xFD0},   // compact sector 0xC5: block 1, sector 5
        {2048, 64, 64, 0x13F, 0x140, 0x7D0},    // above 0x100 the high byte counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::array<std::uint8_t, 512> block{};
        devcmd::PutBe16(&block[info::maxPhySectors], c.maxPhy);
        devcmd::PutBe16(&block[info::maxLogSectors], c.maxLog);
        devcmd::PutBe16(&block[0xC6], c.entry);
        const auto place = tamflash::BuildStampPlace(block.data(), c.sectorSize);
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(place->sector, c.sector);
        EXPECT_EQ(place->offset, c.offset);
    }
    std::array<std::uint8_t, 512> noGeometry{};
    EXPECT_FALSE(tamflash::BuildStampPlace(noGeometry.data(), 2048).has_value());
}

TEST(FreshBuffers, ABufferReplacedByACommandHoldsNoOldMemory) {
    // Memory just released with a pattern in it is what a new allocation usually gets back.
    constexpr std::size_t kSize = 4096;
    void* old = std::malloc(kSize);
    ASSERT_NE(old, nullptr);
    std::fill_n(static_cast<std::uint8_t*>(old), kSize, std::uint8_t{0xBE});
    std::free(old);
    devcmd::StringSink out;
    testsupport::ScriptedInput in;
    testsupport::StillClock clock;
    tamflash::Context ctx(out, in, clock);
    ctx.Reallocate(ctx.WriteBuffer, kSize);
    EXPECT_TRUE(std::all_of(ctx.WriteBuffer.data, ctx.WriteBuffer.data + kSize,
                            [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
