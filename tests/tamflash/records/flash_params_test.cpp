#include "tamflash/records/flash_params.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "tests/tamflash/records/test_context.h"

namespace {

using namespace tamflash::records;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

using ParamsRecord = std::array<std::uint8_t, kFlashParamsSize>;

void Put16(ParamsRecord& r, std::size_t off, std::uint16_t v) {
    devcmd::PutBe16(r.data() + off, v);
}

// 2 chips x 4 zones x 1024 blocks, MLC dual-mode flash with 2048-byte sectors.
ParamsRecord SampleRecord() {
    ParamsRecord r{};
    r[fp::Model] = 0x23;
    r[fp::Attribute] = 0x39;
    Put16(r, fp::MAXBlock, 0x0400);
    r[fp::MAXZone] = 4;
    r[fp::MAXChip] = 2;
    Put16(r, fp::maxLogSectors, 0x0100);
    Put16(r, fp::MAXLogBlock, 0x03E8);
    r[fp::MAXLogZone] = 4;
    Put16(r, fp::maxPhySectors, 0x0080);
    r[fp::RsvBlks] = 3;
    Put16(r, fp::SpareAddr, 0x0004);
    Put16(r, fp::SpareBlks, 0x0020);
    Put16(r, fp::DataAddr, 0x0024);
    r[fp::ZBANKs] = 2;
    Put16(r, fp::sectorSize, 2048);
    r[fp::_4DSFactor] = 0x04;
    r[fp::F_ADDR_CTL] = 0x11;
    r[fp::DualMode] = 0x05;
    r[fp::Flash_para] = 0x51;
    r[fp::Toshiba_MLC2] = 1;
    return r;
}

constexpr const char* kNotes =
    "\nNote(0:BigBlk_CopyBack,1:Disable_DualMode,2:DisableCacheProgram)\n"
    "Note(4:MultiBank,5:M Bank_Cont_Blk,6:M_Bank_SameZone)\n";

TEST(ApplyFlashParams, PrintsTheRecordAndMergesItWithoutOverrides) {
    recordstest::TestContext t;
    t.ctx.dev.sectorSize = 512;
    t.ctx.Code_Addr = 0x777;
    ParamsRecord r = SampleRecord();
    ApplyFlashParams(t.ctx, r.data());

    const std::string expected = std::string(
                                     "F_ADDR_CTL = 11\n"
                                     "DualMode = 5,DualMode,bInterleaveK8G_en"
                                     "\n_4DSFactor = 4\n"
                                     "Model = 23\n"
                                     "Attribute = 39,MLC_FLASH,Dual_Mode,AD4CYC,SECTOR_SIZE_2048"
                                     "\nMAXChip = 2\n"
                                     "MAXZone = 4\n"
                                     "MAXLogZone = 4\n"
                                     "MAXBlock = 400\n"
                                     "MAXLogBlock = 3e8\n"
                                     "maxPhySectors = 80\n"
                                     "maxLogSectors = 100\n"
                                     "sectorSize = 2048\n"
                                     "Flash_para = 51,"
                                     "Flash_para = 51,BigBlk_CopyBack,MultiBank,M_Bank_SameZone") +
                                 kNotes +
                                 "ZBANKs = 2"
                                 ",Toshiba_MLC2= 1,70nn 1G\n"
                                 "Total Block Count = 0x2000(8192)\n";
    EXPECT_EQ(t.Text(), expected);

    const auto& b = t.ctx.InfoBlock;
    EXPECT_EQ(b[0x52], 0x39);
    EXPECT_EQ(b[0x53], 0x23);
    EXPECT_EQ(b[0x55], 2);
    EXPECT_EQ(b[0x56], 4);
    EXPECT_EQ(b[0x58], 0x04);
    EXPECT_EQ(b[0x59], 0x00);
    EXPECT_EQ(b[0x5A], 0x03);
    EXPECT_EQ(b[0x5B], 0xE8);
    EXPECT_EQ(b[0x5C], 0x00);
    EXPECT_EQ(b[0x5D], 0x80);
    EXPECT_EQ(b[0x5E], 0x01);
    EXPECT_EQ(b[0x5F], 0x00);
    EXPECT_EQ(b[0x4F], 0x11);
    EXPECT_EQ(b[0x21], 0x05);
    EXPECT_EQ(b[0x0F], 0x00);
    EXPECT_EQ(b[0x54], 0x54);
    EXPECT_EQ(b[0x48], 1);
    EXPECT_EQ(b[0x6D], 2);
    EXPECT_EQ(b[0x50], 2);
    EXPECT_EQ(b[0x51], 0x51);
    // Other makers: the logical block count, low byte first.
    EXPECT_EQ(b[0x40], 0xE8);
    EXPECT_EQ(b[0x41], 0x03);
    EXPECT_EQ(t.ctx.Code_Addr, 0x777u);
    EXPECT_EQ(r, SampleRecord());  // nothing to override

    // The first sector of WriteBuffer is prepared with the erased state.
    EXPECT_EQ(std::count(t.writeStore.begin(), t.writeStore.begin() + 512, 0xFF), 512);
    EXPECT_EQ(t.writeStore[512], 0);
}

struct OverrideCase {
    OptionOverrides overrides;
    std::uint8_t dualMode, flashPara, zbanks;  // received
    std::uint8_t wantDualMode, wantFlashPara, wantZbanks;
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
    *os << std::hex << unsigned{c.dualMode} << "/" << unsigned{c.flashPara} << "/" << unsigned{c.zbanks};
}

OptionOverrides With(std::uint8_t OptionOverrides::*member, std::uint8_t v) {
    OptionOverrides o;
    o.*member = v;
    return o;
}

class FlashParamsOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(FlashParamsOverride, ChangesRecordAndBlock) {
    const OverrideCase& c = GetParam();
    recordstest::TestContext t;
    t.ctx.overrides = c.overrides;
    ParamsRecord r = SampleRecord();
    r[fp::DualMode] = c.dualMode;
    r[fp::Flash_para] = c.flashPara;
    r[fp::ZBANKs] = c.zbanks;
    ApplyFlashParams(t.ctx, r.data());
    EXPECT_EQ(r[fp::DualMode], c.wantDualMode);
    EXPECT_EQ(r[fp::Flash_para], c.wantFlashPara);
    EXPECT_EQ(r[fp::ZBANKs], c.wantZbanks);
    EXPECT_EQ(t.ctx.InfoBlock[0x21], c.wantDualMode);
    EXPECT_EQ(t.ctx.InfoBlock[0x51], c.wantFlashPara);
    EXPECT_EQ(t.ctx.InfoBlock[0x50], c.wantZbanks);
    EXPECT_EQ(t.ctx.InfoBlock[0x6D], c.wantZbanks);
    // The first number on each line is the received value.
    char line[64];
    std::snprintf(line, sizeof line, "DualMode = %x", c.dualMode);
    EXPECT_THAT(t.Text(), HasSubstr(line));
    std::snprintf(line, sizeof line, "Flash_para = %x,Flash_para = %x", c.flashPara, c.wantFlashPara);
    EXPECT_THAT(t.Text(), HasSubstr(line));

    // Applying the overrides again gives the same record.
    ParamsRecord again = r;
    ApplyFlashParams(t.ctx, again.data());
    EXPECT_EQ(again, r);
}

using O = OptionOverrides;
INSTANTIATE_TEST_SUITE_P(
    Overrides, FlashParamsOverride,
    ::testing::Values(OverrideCase{O{}, 0x0F, 0x77, 3, 0x0F, 0x77, 3},
                      OverrideCase{With(&O::InterleaveK8G, 1), 0x00, 0x00, 1, 0x04, 0x00, 1},
                      OverrideCase{With(&O::InterleaveK8G, 0), 0x0F, 0x00, 1, 0x0B, 0x00, 1},
                      OverrideCase{With(&O::InterleaveW8G, 0), 0x0F, 0x00, 1, 0x07, 0x00, 1},
                      OverrideCase{With(&O::InterleaveW8G, 2), 0x0F, 0x00, 1, 0x0F, 0x00, 1},
                      OverrideCase{With(&O::M_Bank_SameZone, 1), 0, 0x00, 1, 0, 0x40, 1},
                      OverrideCase{With(&O::DisableCacheProgram, 0), 0, 0xFF, 1, 0, 0xFB, 1},
                      OverrideCase{With(&O::BigBlk_CopyBack, 1), 0, 0x00, 1, 0, 0x01, 1},
                      OverrideCase{With(&O::MultiBank, 0), 0, 0xFF, 1, 0, 0xEF, 1},
                      OverrideCase{With(&O::MAXBANKs, 4), 0, 0, 1, 0, 0, 4},
                      OverrideCase{With(&O::MAXBANKs, 0), 0, 0, 1, 0, 0, 0},
                      OverrideCase{With(&O::MAXBANKs, 5), 0, 0, 1, 0, 0, 1}));

TEST(ApplyFlashParams, ClearedInterleaveLabelDisappears) {
    recordstest::TestContext t;
    t.ctx.overrides.InterleaveW8G = 0;
    ParamsRecord r = SampleRecord();
    r[fp::DualMode] = 0x08;
    ApplyFlashParams(t.ctx, r.data());
    EXPECT_THAT(t.Text(), HasSubstr("DualMode = 8\n_4DSFactor"));
    EXPECT_THAT(t.Text(), Not(HasSubstr(",bInterleaveW8G_en")));
}

TEST(ApplyFlashParams, DualModeThreeSetsBitZeroOfFCfg) {
    recordstest::TestContext t;
    t.ctx.InfoBlock[0x0F] = 0x80;
    ParamsRecord r = SampleRecord();
    r[fp::DualMode] = 0x03;
    ApplyFlashParams(t.ctx, r.data());
    EXPECT_EQ(t.ctx.InfoBlock[0x0F], 0x81);
    EXPECT_THAT(t.Text(), HasSubstr("DualMode = 3,DualMode,bFM_X16\n"));
}

struct ToshibaCase {
    std::uint8_t model, variant;
    const char* text;  // what follows "ZBANKs = 2"
};

void PrintTo(const ToshibaCase& c, std::ostream* os) {
    *os << std::hex << unsigned{c.model} << "/" << unsigned{c.variant};
}

class FlashParamsToshiba : public ::testing::TestWithParam<ToshibaCase> {};

TEST_P(FlashParamsToshiba, VariantText) {
    recordstest::TestContext t;
    ParamsRecord r = SampleRecord();
    r[fp::Model] = GetParam().model;
    r[fp::Toshiba_MLC2] = GetParam().variant;
    ApplyFlashParams(t.ctx, r.data());
    EXPECT_THAT(t.Text(), HasSubstr(std::string("ZBANKs = 2") + GetParam().text + "Total Block Count"));
}

INSTANTIATE_TEST_SUITE_P(Variants, FlashParamsToshiba,
                         ::testing::Values(ToshibaCase{0x20, 0, ",Toshiba_MLC2= 0,90nn 1G\n"},
                                           ToshibaCase{0x2F, 1, ",Toshiba_MLC2= 1,70nn 1G\n"},
                                           ToshibaCase{0x21, 3, ",Toshiba_MLC2= 3,70nn 2G\n"},
                                           ToshibaCase{0x21, 2, ",Toshiba_MLC2= 2,"},
                                           ToshibaCase{0x31, 1, ""}));

TEST(ApplyFlashParams, AttributeCodesWithoutLabels) {
    recordstest::TestContext t;
    ParamsRecord r = SampleRecord();
    r[fp::Attribute] = 0xCF;  // bits 6-7, address code 3, sector code 3
    ApplyFlashParams(t.ctx, r.data());
    EXPECT_THAT(t.Text(), HasSubstr("Attribute = cf\nMAXChip"));
}

TEST(ApplyFlashParams, TotalBlockCountKeepsSixteenBits) {
    recordstest::TestContext t;
    ParamsRecord r = SampleRecord();
    Put16(r, fp::MAXBlock, 0x2001);  // 2 x 4 x 0x2001 = 0x10008
    ApplyFlashParams(t.ctx, r.data());
    EXPECT_THAT(t.Text(), EndsWith("Total Block Count = 0x8(8)\n"));
}

TEST(ApplyFlashParams, Maker07TakesDeviceLayoutWhenBlockAsksForIt) {
    recordstest::TestContext t;
    t.ctx.dev.bMaker07 = true;
    auto& b = t.ctx.InfoBlock;
    b[0x71] = b[0x72] = 0xFF;  // SpareBlks: take the device's
    b[0x40] = b[0x41] = 0xFF;  // Maxused: take the device's
    ParamsRecord r = SampleRecord();
    Put16(r, fp::maxPhySectors, 0x0070);
    ApplyFlashParams(t.ctx, r.data());

    EXPECT_EQ(b[0x6E], 3);
    EXPECT_EQ(b[0x6F], 0x00);
    EXPECT_EQ(b[0x70], 0x04);
    EXPECT_EQ(b[0x71], 0x00);
    EXPECT_EQ(b[0x72], 0x20);
    EXPECT_EQ(b[0x73], 0x00);
    EXPECT_EQ(b[0x74], 0x24);
    EXPECT_EQ(b[0x40], 4);     // MAXLogZone
    EXPECT_EQ(b[0x41], 0xE8);  // low byte of MAXLogBlock
    // 0x24 x 0x100 = 0x2400, rounded down to a multiple of 0x70.
    EXPECT_EQ(t.ctx.Code_Addr, 0x23E0u);
    EXPECT_THAT(t.Text(), EndsWith("ZBANKs = 2,Toshiba_MLC2= 1,70nn 1G\n"
                                   "\ntempbuffer.Maxused = ffff\n"
                                   "RsvBlks = 3\n"
                                   "SpareAddr = 4\n"
                                   "SpareBlks = 20\n"
                                   "DataAddr = 24\n"
                                   "Code_Addr = 23e0\n"
                                   "Total Block Count = 0x2000(8192)\n"));
}

TEST(ApplyFlashParams, Maker07RecomputesLayoutFromTheBlockSettings) {
    recordstest::TestContext t;
    t.ctx.dev.bMaker07 = true;
    auto& b = t.ctx.InfoBlock;
    b[0x71] = 0x00;
    b[0x72] = 0x10;  // SpareBlks from the settings file; Maxused left cleared
    ParamsRecord r = SampleRecord();
    ApplyFlashParams(t.ctx, r.data());

    EXPECT_EQ(b[0x6F], 0x00);
    EXPECT_EQ(b[0x70], 0x04);  // RsvBlks + 1
    EXPECT_EQ(b[0x73], 0x00);
    EXPECT_EQ(b[0x74], 0x14);  // SpareAddr + SpareBlks
    EXPECT_EQ(r[fp::MAXLogZone], 0);
    EXPECT_EQ(b[0x56], 0);
    EXPECT_EQ(b[0x5A], 0);
    EXPECT_EQ(b[0x5B], 0);
    EXPECT_EQ(t.ctx.Code_Addr, 0x2400u);  // from the record's DataAddr
    EXPECT_THAT(t.Text(), EndsWith("70nn 1G\n"
                                   "SpareBlks = 10\n"
                                   "SpareAddr = 4\n"
                                   "DataAddr = 14\n"
                                   "\ntempbuffer.Maxused = 0\n"
                                   "\nmaxLogZone = 0\n"
                                   "MAXLogBlock = 3e8\n"
                                   "RsvBlks = 3\n"
                                   "SpareAddr = 4\n"
                                   "SpareBlks = 10\n"
                                   "DataAddr = 14\n"
                                   "Code_Addr = 2400\n"
                                   "Total Block Count = 0x2000(8192)\n"));
}

TEST(ApplyFlashParams, Maker07MaxusedIsShownLowByteFirstAndSplit) {
    recordstest::TestContext t;
    t.ctx.dev.bMaker07 = true;
    auto& b = t.ctx.InfoBlock;
    b[0x40] = 0x02;
    b[0x41] = 0x7D;
    ParamsRecord r = SampleRecord();
    ApplyFlashParams(t.ctx, r.data());
    EXPECT_THAT(t.Text(), HasSubstr("\ntempbuffer.Maxused = 7d02\n\nmaxLogZone = 2\n"));
    EXPECT_EQ(b[0x56], 2);
    EXPECT_EQ(b[0x5A], 0x00);
    EXPECT_EQ(b[0x5B], 0x7D);
    EXPECT_EQ(r[fp::MAXLogZone], 2);
    EXPECT_EQ(devcmd::Be16(r.data() + fp::MAXLogBlock), 0x03E8);  // the record keeps its own
}

TEST(ApplyFlashParams, Maker07WithoutSectorsPerBlockLeavesCodeAddr) {
    recordstest::TestContext t;
    t.ctx.dev.bMaker07 = true;
    t.ctx.Code_Addr = 0x1234;
    ParamsRecord r = SampleRecord();
    Put16(r, fp::maxPhySectors, 0);
    ApplyFlashParams(t.ctx, r.data());
    EXPECT_EQ(t.ctx.Code_Addr, 0x1234u);
    EXPECT_THAT(t.Text(), HasSubstr("Code_Addr not derived: maxPhySectors = 0"));
    EXPECT_THAT(t.Text(), EndsWith("Total Block Count = 0x2000(8192)\n"));
}

}  // namespace
