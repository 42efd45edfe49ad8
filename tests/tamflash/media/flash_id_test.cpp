// The pure chip-ID rules: image table in both orders, MLC2 mode, zone starts and table
// addresses, status entries.
#include <gtest/gtest.h>

#include <string>

#include "tamflash/media/flash_id.h"

namespace {

using tamflash::media::ChipId;
using tamflash::media::ImageOrder;

struct ImageCase {
    ChipId id;
    std::uint8_t k8g;
    std::uint8_t w8g;
    const char* standard;  // block check and InitISP
    const char* isp1;      // InitISP1
};

class CodeImageTable : public ::testing::TestWithParam<ImageCase> {};

TEST_P(CodeImageTable, FirstMatchingRowWins) {
    const ImageCase& c = GetParam();
    tamflash::records::OptionOverrides o;
    o.InterleaveK8G = c.k8g;
    o.InterleaveW8G = c.w8g;
    EXPECT_STREQ(ChooseCodeImage(c.id, o, ImageOrder::Standard).file, c.standard);
    EXPECT_STREQ(ChooseCodeImage(c.id, o, ImageOrder::Isp1).file, c.isp1);
}

INSTANTIATE_TEST_SUITE_P(Rows, CodeImageTable,
                         ::testing::Values(
                             // maker 0x07 beats everything, even a small-block device code and interleave
                             ImageCase{{0x07, 0x75, 0x0C, 0, 0}, 1, 1, "ur.bin", "ur.bin"},
                             // small-block device codes, whatever the maker
                             ImageCase{{0x98, 0x75, 0x00, 0, 0}, 0xFF, 0xFF, "cust.bin", "cust.bin"},
                             ImageCase{{0x45, 0x33, 0x03, 0, 0}, 1, 0xFF, "cust.bin", "cust.bin"},
                             ImageCase{{0xEC, 0x79, 0x0C, 0, 0}, 0xFF, 0xFF, "cust.bin", "cust.bin"},
                             // interleave rows: the 0x45 row comes first only for InitISP1
                             ImageCase{{0x45, 0xDA, 0x02, 0, 0}, 0xFF, 1, "cusin.bin", "cus2.bin"},
                             ImageCase{{0x45, 0xDA, 0x01, 0, 0}, 1, 0xFF, "cusin.bin", "cus2.bin"},
                             ImageCase{{0x98, 0xDA, 0x04, 0, 0}, 1, 0, "cusin1.bin", "cusin1.bin"},
                             ImageCase{{0x98, 0xDA, 0x00, 0, 0}, 0, 1, "cusin.bin", "cusin.bin"},
                             // an override of 0 is not "interleave"
                             ImageCase{{0x98, 0xDA, 0x00, 0, 0}, 0, 0, "cus.bin", "cus.bin"},
                             ImageCase{{0x45, 0xDA, 0x03, 0, 0}, 0xFF, 0xFF, "cus2.bin", "cus2.bin"},
                             ImageCase{{0x45, 0xDA, 0x0C, 0, 0}, 0xFF, 0xFF, "cus1.bin", "cus1.bin"},
                             ImageCase{{0xAD, 0xDA, 0x08, 0x02, 0}, 0xFF, 0xFF, "cus1.bin", "cus1.bin"},
                             ImageCase{{0xEC, 0xDA, 0x10, 0x02, 0}, 0xFF, 0xFF, "cus5.bin", "cus5.bin"},
                             ImageCase{{0xEC, 0xDA, 0x10, 0x03, 0}, 0xFF, 0xFF, "cus.bin", "cus.bin"},
                             ImageCase{{0xAD, 0xDA, 0x10, 0x02, 0}, 0xFF, 0xFF, "cus.bin", "cus.bin"}));

TEST(CodeImageTable, MessagesNameTheirFile) {
    tamflash::records::OptionOverrides o;
    const auto& ur = ChooseCodeImage({0x07, 0, 0, 0, 0}, o, ImageOrder::Standard);
    EXPECT_STREQ(ur.openMessage, " open ur.bin ");
    EXPECT_STREQ(ur.missingMessage, "The file 'ur.bin' was not opened\n");
    const auto& cust = ChooseCodeImage({0x98, 0x75, 0, 0, 0}, o, ImageOrder::Standard);
    EXPECT_STREQ(cust.openMessage, " open cust.bin");
    EXPECT_TRUE(cust.smallBlock);
    const auto& cus = ChooseCodeImage({0x98, 0xDA, 0, 0, 0}, o, ImageOrder::Standard);
    EXPECT_STREQ(cus.openMessage, " open cus.bin \n");
    EXPECT_FALSE(cus.smallBlock);
}

TEST(ChipMLC2Mode, ToshibaDeviceCodesWithBitOneOfId4) {
    struct Case {
        ChipId id;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {{0x98, 0xD3, 0, 0, 0x02}, 1},       {{0x98, 0xD5, 0, 0, 0x02}, 3}, {{0x98, 0xD3, 0, 0, 0xFD}, 0},
        {{0x98, 0xD5, 0, 0, 0x00}, 0},       {{0x98, 0xDA, 0, 0, 0x02}, 0}, {{0xEC, 0xD3, 0, 0, 0x02}, 0},
        {{0x98, 0xD3, 0xFF, 0xFF, 0x03}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tamflash::media::ChipMLC2Mode(c.id), c.mode)
            << std::hex << int(c.id[1]) << " " << int(c.id[4]);
    }
}

TEST(ZoneStartBlock, Table) {
    struct Case {
        std::uint8_t mlc2;
        std::uint8_t fw;
        bool maker07;
        unsigned chip, zone, zones, g;
        std::uint32_t start;
    };
    const Case cases[] = {
        {1, 0, false, 0, 9, 9, 512, 0x1020},   // 8 x 512 + 32
        {1, 0, false, 0, 3, 9, 512, 0x600},    // 3 x 512
        {1, 0, false, 1, 0, 9, 512, 4160},     // second chip
        {1, 4, false, 0, 9, 9, 1024, 0x2020},  // generation 4 strides by the zone size
        {1, 0, false, 0, 9, 9, 1024, 0x1020},  // other generations by 512
        {3, 0, false, 0, 17, 18, 512, 16 * 512 + 32},
        {3, 0, false, 1, 2, 18, 512, 8320 + 1024},
        {0, 0, false, 1, 2, 4, 1024, (4 + 2) * 1024},
        {0, 0, true, 1, 2, 4, 1024, (4 + 2) * 128},  // maker 0x07
        {0, 4, false, 0, 3, 4, 2048, 3 * 2048},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tamflash::media::ZoneStartBlock(c.mlc2, c.fw, c.maker07, c.chip, c.zone, c.zones, c.g),
                  c.start)
            << "mode " << int(c.mlc2) << " chip " << c.chip << " zone " << c.zone;
    }
}

TEST(ZoneTable, SizesAndAddresses) {
    using tamflash::media::ZoneSize;
    using tamflash::media::ZoneTableAddress;
    EXPECT_EQ(ZoneSize(2048), 2048u);
    EXPECT_EQ(ZoneSize(1024), 1024u);
    EXPECT_EQ(ZoneSize(512), 512u);
    EXPECT_EQ(ZoneSize(4096), 512u);
    EXPECT_EQ(ZoneSize(256), 512u);
    EXPECT_EQ(ZoneTableAddress(true, 512, 0), 0x8000);
    EXPECT_EQ(ZoneTableAddress(true, 2048, 4), 0x8000);
    EXPECT_EQ(ZoneTableAddress(false, 2048, 0), 0x9000);
    EXPECT_EQ(ZoneTableAddress(false, 1024, 0), 0x9000);
    EXPECT_EQ(ZoneTableAddress(false, 512, 4), 0x9000);
    EXPECT_EQ(ZoneTableAddress(false, 512, 1), 0x8400);
}

TEST(ZoneTable, EntryStates) {
    using tamflash::media::BlockState;
    using tamflash::media::ClassifyBlockEntry;
    EXPECT_EQ(ClassifyBlockEntry(0x00), BlockState::Blank);
    EXPECT_EQ(ClassifyBlockEntry(0x3F), BlockState::Blank);
    EXPECT_EQ(ClassifyBlockEntry(0x40), BlockState::Used);
    EXPECT_EQ(ClassifyBlockEntry(0x7F), BlockState::Used);
    EXPECT_EQ(ClassifyBlockEntry(0x80), BlockState::Bad);
    EXPECT_EQ(ClassifyBlockEntry(0xC0), BlockState::Bad);
}

}  // namespace
