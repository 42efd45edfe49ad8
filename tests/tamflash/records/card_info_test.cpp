#include "tamflash/records/card_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tamflash/records/info_block_layout.h"
#include "tests/tamflash/records/flash_memory.h"
#include "tests/tamflash/records/test_context.h"

namespace {

using namespace tamflash::records;
using recordstest::AddressOf;
using ::testing::HasSubstr;
using ::testing::Not;

using CardRecord = std::array<std::uint8_t, card::kRecordSize>;

CardRecord ParseCard(const std::string& text, devcmd::OutputSink* out = nullptr) {
    CardRecord r{};
    std::istringstream in(text);
    ParseCardSettings(in, r, out);
    return r;
}

struct CardCase {
    const char* text;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const CardCase& c, std::ostream* os) {
    *os << c.text;
}

class CardSetting : public ::testing::TestWithParam<CardCase> {};

TEST_P(CardSetting, Stores) {
    const CardCase& c = GetParam();
    const CardRecord r = ParseCard(c.text);
    EXPECT_EQ(std::vector<std::uint8_t>(r.begin() + static_cast<long>(c.offset),
                                        r.begin() + static_cast<long>(c.offset + c.bytes.size())),
              c.bytes)
        << c.text;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (i < c.offset || i >= c.offset + c.bytes.size()) {
            ASSERT_EQ(r[i], 0) << c.text << " at " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CardSetting,
    ::testing::Values(
        CardCase{"ubSDFunctionbit=1234", 0x04, {0x34}}, CardCase{"ubCReaderLEDMode=3", 0x05, {3}},
        CardCase{"ubMaxFlashLunNo=1", 0x06, {1}}, CardCase{"ubSD2LunNO=2", 0x08, {2}},
        CardCase{"ubSDMMC_EEP_MMCLow_TM_DELAY1=c", 0x0C, {0x0C}},
        CardCase{"gSDMMC_EEP_ROM_CLKDIV=7", 0x15, {7}}, CardCase{"uwCheckSum0=1234", 0x1E, {0x34, 0}},
        CardCase{"uwCheckSum1=ab", 0x40, {0xAB, 0}},
        CardCase{"ubSD1_Inquiry_String=CardReader", 0x20, {'C', 'a', 'r', 'd', 'R', 'e', 'a', 'd', 'e', 'r'}},
        CardCase{"ubCodeBlkMark=CRDM", 0x00, {'C', 'R', 'D', 'M'}},
        // Longer than the 4-character mark: the function bits after it stay.
        CardCase{"ubCodeBlkMark=CRDMXYZ", 0x00, {'C', 'R', 'D', 'M', 0}},
        CardCase{"ubDualLEDMode=1", 0x05, {0x08}}, CardCase{"ubDualLEDMode=2", 0x05, {0x00}},
        CardCase{"ubLUN2Enable=1", 0x04, {0x01}}, CardCase{"ubTest_Mode_Enable=1", 0x04, {0x02}},
        CardCase{"ubEjectPowerOff_Enable=101", 0x04, {0x04}}, CardCase{"ubSD_enable=1", 0x04, {0x00}},
        CardCase{"ubSD_enable=0", 0x04, {0x80}}));

TEST(CardSettings, OrderOfWholeByteAndBitSettings) {
    EXPECT_EQ(ParseCard("ubSDFunctionbit=80 ubSD_enable=1")[0x04], 0x00);
    EXPECT_EQ(ParseCard("ubSD_enable=1 ubSDFunctionbit=80")[0x04], 0x80);
    EXPECT_EQ(ParseCard("ubSDFunctionbit=ff ubLUN2Enable=0 ubDualLEDMode=1")[0x04], 0xFE);
}

TEST(CardSettings, InquiryStringsStopAtTheirFields) {
    devcmd::StringSink out;
    const CardRecord r = ParseCard("ubSD1_Inquiry_String=ABCDEFGHIJKLMNOPQRS ubSD2_Inquiry_String=X", &out);
    EXPECT_EQ(std::string(r.begin() + 0x20, r.begin() + 0x30), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(r[0x30], 'X');
    EXPECT_EQ(r[0x31], 0);
    EXPECT_THAT(out.Text(), HasSubstr("ubSD1_Inquiry_String= longer than 16 characters"));
}

TEST(CardChecksums, SingleFunctionByte) {
    CardRecord r = ParseCard("ubSDFunctionbit=01");
    StoreCardChecksums(r.data());
    EXPECT_EQ(r[0x1E], 0xFF);
    EXPECT_EQ(r[0x1F], 0x00);
    EXPECT_EQ(r[0x40], 0x00);
    EXPECT_EQ(r[0x41], 0x00);
    EXPECT_TRUE(CardChecksumsValid(r.data()));
}

TEST(CardChecksums, MarkIsNotCoveredAndStaleChecksumsAreReplaced) {
    CardRecord r = ParseCard("ubCodeBlkMark=CRDM uwCheckSum0=55 uwCheckSum1=66 ubSD2_Inquiry_String=AB");
    const auto image = BuildCardInfoImage(r);
    EXPECT_EQ(image[0x1E], 0x00);
    EXPECT_EQ(image[0x1F], 0x00);
    // 0x10000 - 0x4142
    EXPECT_EQ(image[0x40], 0xBE);
    EXPECT_EQ(image[0x41], 0xBE);
    EXPECT_TRUE(CardChecksumsValid(image.data()));
    r[0x100] = 0x99;  // beyond the stored part
    EXPECT_EQ(BuildCardInfoImage(r)[0x100], 0);
}

struct CardWrite {
    recordstest::TestContext t;
    recordstest::FlashMemory flash;
    CardWrite(std::uint32_t sectorSize, std::uint8_t attribute) {
        t.ctx.dev.sectorSize = sectorSize;
        t.ctx.Code_Addr = 0x2000;
        t.ctx.InfoBlock[info::Attribute] = attribute;
        t.ctx.InfoBlock[info::Flash_4DSFactor] = 0x54;
        t.ctx.InfoBlock[info::maxPhySectors + 1] = 0x80;
        t.volume.responder = [this](const testsupport::SentRequest& r) { return flash(r); };
    }
};

TEST(WriteCardInfoBlock, EmptySettingsWriteAZeroSectorNextToTheBlock) {
    CardWrite w(512, 0x04);
    ASSERT_TRUE(WriteCardInfoBlock(w.t.ctx));
    const auto& sent = w.t.volume.sent;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].cdb[0], recordstest::kWritePHYSectors);
    EXPECT_EQ(AddressOf(sent[0]), 0x2004u);
    EXPECT_EQ(sent[1].cdb[0], recordstest::kReadPHYSectors);
    EXPECT_EQ(AddressOf(sent[1]), 0x2004u);
    EXPECT_EQ(sent[0].dataOut, std::vector<std::uint8_t>(512, 0));
    // 512-byte sectors: the information block gets its timing default and loses F_CFG bit 3.
    EXPECT_EQ(w.t.ctx.InfoBlock[info::FlashTiming], 0x44);
    EXPECT_THAT(w.t.Text(), HasSubstr("\nCode_Addr=2000,tempbuffer.Flash_4DSFactor=54\naddr1=801\nLastSEC=7f "
                                      "\nW_CARDINFO uwCheckSum0 =0 \n\nW_CARDINFO uwCheckSum1 =0 \n"
                                      "\nW_CARDINFO StartAddr=2004,SectorNumber=1,sectorSize200\n"));
    EXPECT_THAT(w.t.Text(), HasSubstr("\nWrtCARD_info verified ok"));
}

TEST(WriteCardInfoBlock, LargeSectorsWriteTheNextSector) {
    CardWrite w(2048, 0x28);
    std::istringstream in("ubSDFunctionbit=01 ubSD1_Inquiry_String=SD1");
    ParseCardSettings(in, w.t.ctx.CardInfoBlock, &w.t.ctx.out);
    ASSERT_TRUE(WriteCardInfoBlock(w.t.ctx));
    const auto& sent = w.t.volume.sent;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(AddressOf(sent[0]), 0x2001u);
    EXPECT_EQ(sent[0].length, 2048u);
    const auto image = BuildCardInfoImage(w.t.ctx.CardInfoBlock);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), sent[0].dataOut.begin()));
    EXPECT_TRUE(std::all_of(sent[0].dataOut.begin() + 512, sent[0].dataOut.end(),
                            [](std::uint8_t v) { return v == 0; }));
    EXPECT_THAT(w.t.Text(), HasSubstr("\naddr1=200\n"));
    EXPECT_THAT(w.t.Text(), HasSubstr("\nW_CARDINFO uwCheckSum0 =ff \n"));
    EXPECT_EQ(w.t.ctx.InfoBlock[info::FlashTiming], 0);
}

TEST(WriteCardInfoBlock, ReadBackDifferencesFail) {
    CardWrite w(512, 0x04);
    w.flash.corruptRead = [](std::uint32_t, std::vector<std::uint8_t>& data) {
        for (std::size_t i = 0; i < 30; ++i) {
            data[i] = 0xEE;
        }
    };
    EXPECT_FALSE(WriteCardInfoBlock(w.t.ctx));
    const std::string& text = w.t.Text();
    EXPECT_THAT(text, HasSubstr("\nError WCARDINFO A=0,W=0,R=ee "));
    EXPECT_THAT(text, HasSubstr("\nError WCARDINFO A=11,W=0,R=ee "));
    EXPECT_THAT(text, Not(HasSubstr("A=12,")));
    EXPECT_THAT(text, Not(HasSubstr("verified ok")));
}

TEST(WriteCardInfoBlock, NoDivisorIsShownNotDividedBy) {
    CardWrite w(512, 0x04);
    w.t.ctx.InfoBlock[info::Flash_4DSFactor] = 0x50;
    EXPECT_TRUE(WriteCardInfoBlock(w.t.ctx));
    EXPECT_THAT(w.t.Text(), HasSubstr("\naddr1=none"));
}

}  // namespace
