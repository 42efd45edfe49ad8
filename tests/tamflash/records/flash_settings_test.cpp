#include "tamflash/records/flash_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tamflash::records;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

struct Parsed {
    std::array<std::uint8_t, 512> block{};
    std::array<std::uint8_t, 1024> zone{};
    OptionOverrides overrides;
    RevertValues revert;
    devcmd::StringSink out;

    explicit Parsed(const std::string& text) { Parse(text); }
    void Parse(const std::string& text) {
        std::istringstream in(text);
        SettingsDestinations dest{.block = block,
                                  .zoneTable = std::span(zone).first(256),
                                  .overrides = &overrides,
                                  .revert = &revert,
                                  .out = &out};
        ParseFlashSettings(in, dest);
    }
    std::vector<std::uint8_t> Block(std::size_t offset, std::size_t n) const {
        return {block.begin() + static_cast<long>(offset), block.begin() + static_cast<long>(offset + n)};
    }
    bool BlockZeroExcept(std::size_t offset, std::size_t n) const {
        for (std::size_t i = 0; i < block.size(); ++i) {
            if ((i < offset || i >= offset + n) && block[i] != 0) {
                return false;
            }
        }
        return true;
    }
};

TEST(FlashSettings, EmptyFileLeavesEverythingAsCleared) {
    Parsed p("");
    EXPECT_EQ(p.block, decltype(p.block){});
    EXPECT_EQ(p.zone, decltype(p.zone){});
    const OptionOverrides none;
    EXPECT_EQ(p.overrides.MAXBANKs, none.MAXBANKs);
    EXPECT_EQ(p.overrides.InterleaveK8G, 0xFF);
    EXPECT_EQ(p.overrides.M_Bank_SameZone, 0xFF);
    EXPECT_EQ(p.revert.VoltageCTRL_revert, 0x22);
    EXPECT_EQ(p.revert.FlashTiming_revert, 0x44);
    EXPECT_EQ(p.out.Text(), "");
}

// One setting: where it lands, what it stores, what it echoes. The rest of the block stays 0.
struct FieldCase {
    const char* token;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    const char* echo;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.token;
}

class FlashSettingField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FlashSettingField, StoresAndEchoes) {
    const FieldCase& c = GetParam();
    Parsed p(std::string("  ") + c.token + "\n");
    EXPECT_EQ(p.Block(c.offset, c.bytes.size()), c.bytes) << c.token;
    EXPECT_TRUE(p.BlockZeroExcept(c.offset, c.bytes.size())) << c.token;
    EXPECT_EQ(p.out.Text(), c.echo) << c.token;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FlashSettingField,
    ::testing::Values(
        FieldCase{"EraseUpdateTime=5", 0x6B, {0x05}, ""},
        FieldCase{"EraseMaxCount=1234", 0x77, {0x12, 0x34}, ""},
        FieldCase{"VendorID=1A2B", 0x0A, {0x1A, 0x2B}, ""},
        FieldCase{"F_CFG=1234", 0x0F, {0x34}, ",F_CFG=34"}, FieldCase{"F_CFG2=7", 0x3C, {0x07}, ",F_CFG2=7"},
        FieldCase{"SYSCLK_CTL=12", 0x69, {0x12}, ",tSYSCLK_CTL=12"},
        FieldCase{"ISP_CTL=a", 0x22, {0x0A}, ",sISP_CTL=a"},
        FieldCase{"GPIO_DIR_Ctrl=5", 0x30, {0x05}, "\nGPIO_DIR_Ctrl=5"},
        FieldCase{"PHY_actrl4=ff", 0x3B, {0xFF}, "\nPHY_actrl4=ff"},
        FieldCase{"LTT_Power_on_delay=3", 0x3D, {0x03}, "\nLTT_Power_on_delay=3"},
        FieldCase{"Zone0RsvdBlk=10", 0x20, {0x10}, ",Zone0RsvdBlk=10"},
        FieldCase{"USBEP0Ctrl6=9", 0x17, {0x09}, ""},
        // "VoltageCtrl=" and "VoltageCTRL=" are different fields.
        FieldCase{"VoltageCtrl=21", 0x68, {0x21}, ""}, FieldCase{"VoltageCTRL=21", 0x1A, {0x21}, ""},
        FieldCase{"MaxUsedBlk=3E8", 0x40, {0x03, 0xE8}, ""},
        FieldCase{"CodeBlkMark=CodeMark", 0x00, {'C', 'o', 'd', 'e', 'M', 'a', 'r', 'k'}, ""},
        FieldCase{"VendorName=ACME", 0x88, {'A', 'C', 'M', 'E', ' ', ' ', ' ', ' '}, "\nVendorName=ACME"},
        FieldCase{"ProductName=X",
                  0x90,
                  {'X', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
                  "\nProductName=X"},
        FieldCase{"ReqStr_SerialNumber=ABC", 0x100, {0x08, 0x03, 'A', 0, 'B', 0, 'C', 0}, ""},
        FieldCase{"ReqStr_Language=0409", 0x1C0, {0x06, 0x03, 0x00, 0x04, 0x00, 0x09}, ""},
        FieldCase{"Inquiry0_7=00,80,02,02,1F,00,00,00",
                  0x80,
                  {0x00, 0x80, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00},
                  "\nInquiry0_7=,0,80,2,2,1f,0,0,0\n"},
        FieldCase{"PassKey=abcd", 0x24, {'a', 'b', 'c', 'd'}, ""},
        FieldCase{"PassKey=abcdefg", 0x24, {'a', 'b', 'c', 'd'}, ""},
        FieldCase{"PassKey=ab", 0x24, {'a', 'b', 0, 0}, ""},
        FieldCase{"Password8=12345678", 0x28, {'1', '2', '3', '4', '5', '6', '7', '8'}, ""},
        FieldCase{"ProductRev=1.00", 0xA0, {'1', '.', '0', '0'}, ""},
        // A token with other characters before the key is a setting like any other.
        FieldCase{";VendorID=1A2B", 0x0A, {0x1A, 0x2B}, ""}));

TEST(FlashSettings, SecurityKeyInsideApSecuritySetsBothAndLaterTokenWins) {
    Parsed p("AP_Security=3");
    EXPECT_EQ(p.block[0x1E], 3);
    EXPECT_EQ(p.block[0x1F], 3);
    p.Parse("Security=1");
    EXPECT_EQ(p.block[0x1E], 1);
    EXPECT_EQ(p.block[0x1F], 3);
}

TEST(FlashSettings, RevertKeysDoNotTouchTheBlockFieldsOfSimilarNames) {
    Parsed p("VoltageCTRL_revert=33 FlashTiming_revert=55");
    EXPECT_EQ(p.revert.VoltageCTRL_revert, 0x33);
    EXPECT_EQ(p.revert.FlashTiming_revert, 0x55);
    EXPECT_EQ(p.block, decltype(p.block){});
}

TEST(FlashSettings, BootTypeTakesOnlyUsbHdd) {
    Parsed p("");
    p.block[0x61] = 0x55;
    p.Parse("BootType=USB");
    EXPECT_EQ(p.block[0x61], 0x55);
    p.Parse("BootType=usbhdd");
    EXPECT_EQ(p.block[0x61], 0x00);
}

TEST(FlashSettings, OverridesAreSetAndEchoed) {
    Parsed p(
        "M_Bank_SameZone=1 DisableCacheProgram=0 BigBlk_CopyBack=1 MultiBank=0 MAXBANKs=4 InterleaveK8G=1 "
        "InterleaveW8G=0");
    EXPECT_EQ(p.overrides.M_Bank_SameZone, 1);
    EXPECT_EQ(p.overrides.DisableCacheProgram, 0);
    EXPECT_EQ(p.overrides.BigBlk_CopyBack, 1);
    EXPECT_EQ(p.overrides.MultiBank, 0);
    EXPECT_EQ(p.overrides.MAXBANKs, 4);
    EXPECT_EQ(p.overrides.InterleaveK8G, 1);
    EXPECT_EQ(p.overrides.InterleaveW8G, 0);
    EXPECT_EQ(
        p.out.Text(),
        ",M_Bank_SameZone=1,DisableCacheProgram=0,BigBlk_CopyBack=1,MultiBank=0,MAXBANKs=4,InterleaveK8G=1,"
        "InterleaveW8G=0");
    EXPECT_EQ(p.block, decltype(p.block){});
}

TEST(FlashSettings, ZoneKeysOfBothViewsNameTheSameEntry) {
    Parsed a("ZoneBLKNUM[1][17]=0123");
    Parsed b("ZoneBLKNUM[5][1]=0123");
    for (Parsed* p : {&a, &b}) {
        EXPECT_EQ(p->zone[162], 0x01);
        EXPECT_EQ(p->zone[163], 0x23);
        EXPECT_EQ(std::count(p->zone.begin(), p->zone.end(), 0), 1022);
    }
}

TEST(FlashSettings, EveryZoneKeyNamesItsEntry) {
    for (int z = 0; z < 8; ++z) {
        for (int s = 0; s < (z < 4 ? 32 : 16); ++s) {
            const int entry = s < 16 ? 16 * z + s : 64 + 16 * z + (s - 16);
            Parsed p("ZoneBLKNUM[" + std::to_string(z) + "][" + std::to_string(s) + "]=BEEF");
            ASSERT_EQ(p.zone[2 * entry], 0xBE) << z << "," << s;
            ASSERT_EQ(p.zone[2 * entry + 1], 0xEF) << z << "," << s;
            ASSERT_EQ(std::count(p.zone.begin(), p.zone.end(), 0), 1022) << z << "," << s;
        }
    }
    // No key for zones 4-7 with slots of 16 or more, and nothing beyond the 128 entries.
    Parsed none("ZoneBLKNUM[4][16]=BEEF ZoneBLKNUM[8][0]=BEEF");
    EXPECT_EQ(none.zone, decltype(none.zone){});
    EXPECT_EQ(FlashSettingKeys().size(), 69u + 192u);
}

TEST(FlashSettings, ValuesLongerThanTheirFieldStopAtTheField) {
    const std::string hint(38, 'h');
    Parsed p("PassWordHint=" + hint + " ReqStr_Manufacture=" + std::string(32, 'm') +
             " ReqStr_Product=" + std::string(36, 'p') + " ProductName=" + std::string(20, 'n'));
    EXPECT_EQ(p.Block(0xE0, 30), std::vector<std::uint8_t>(30, 'h'));
    EXPECT_EQ(p.block[0xFE], 0);  // the checksum word after the hint
    EXPECT_EQ(p.block[0xFF], 0);
    EXPECT_EQ(p.block[0x140], 62);  // 30 characters
    EXPECT_EQ(p.block[0x140 + 61], 0);
    EXPECT_EQ(p.block[0x17E], 0);
    EXPECT_EQ(p.block[0x180], 64);  // 31 characters
    EXPECT_EQ(p.block[0x1C0], 0);
    EXPECT_EQ(p.Block(0x90, 16), std::vector<std::uint8_t>(16, 'n'));
    EXPECT_EQ(p.block[0xA0], 0);
    EXPECT_THAT(p.out.Text(), HasSubstr("\nProductName=" + std::string(16, 'n') + "\n"));
    EXPECT_THAT(p.out.Text(), HasSubstr("PassWordHint= longer than 30 characters"));
}

TEST(FlashSettings, TokensLongerThanTheBufferAreIgnored) {
    const std::string exact = "VendorID=" + std::string(51 - 9 - 4, '0') + "1A2B";  // 51 characters
    ASSERT_EQ(exact.size(), 51u);
    Parsed ok(exact);
    EXPECT_EQ(ok.Block(0x0A, 2), (std::vector<std::uint8_t>{0x1A, 0x2B}));

    Parsed p("ProductID=" + std::string(60, '7') + " ChipID=1234 PassWordHint=" + std::string(100, 'x'));
    EXPECT_EQ(p.Block(0x0C, 2), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(p.Block(0x08, 2), (std::vector<std::uint8_t>{0x12, 0x34}));
    EXPECT_EQ(p.block[0xE0], 0);
    EXPECT_THAT(p.out.Text(), HasSubstr("Setting ignored (longer than 51 characters): ProductID=...\n"));

    // The value of an overlong password is not shown.
    Parsed secret("Password8=" + std::string(50, 'q'));
    EXPECT_THAT(secret.out.Text(), HasSubstr("Password8=...\n"));
    EXPECT_THAT(secret.out.Text(), Not(HasSubstr("qq")));
}

TEST(FlashSettings, ShortNumberListCountsMissingNumbersAsZero) {
    Parsed p("Inquiry0_7=01,02,03");
    EXPECT_THAT(p.Block(0x80, 9), ElementsAre(1, 2, 3, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(p.out.Text(), HasSubstr("\nInquiry0_7=,1,2,3,0,0,0,0,0\n"));
    EXPECT_THAT(p.out.Text(), HasSubstr("fewer than 8 numbers"));
}

TEST(FlashSettings, NotesOnlyWhereAValueWasChanged) {
    struct Case {
        std::string text;
        const char* note;  // nullptr: nothing but the echo
    };
    const Case cases[] = {
        {"Inquiry0_7=00,80,02,02,1F,00,00,00", nullptr},
        {"Inquiry0_7=00-80-02-02-1F-00-00-00", "is not written as eight two-digit numbers"},
        {"Inquiry0_7=0,80,2,2,1F,0,0,0", "is not written as eight two-digit numbers"},
        {"Inquiry0_7=01,02,03", "has fewer than 8 numbers"},
        {"Inquiry0_7=00,80,02,02,1F,00,00,00,07", "has more than 8 numbers"},
        {"#" + std::string(80, '-'), nullptr},
        {std::string(60, 'x') + "VendorID=1", "Setting ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p(c.text);
        const std::string& text = p.out.Text();
        const std::size_t echoEnd = text.find("0\n");  // the echo of Inquiry0_7 ends with its last number
        const std::string notes = text.starts_with("\nInquiry0_7=") ? text.substr(echoEnd + 2) : text;
        if (c.note == nullptr) {
            EXPECT_EQ(notes, "");
        } else {
            EXPECT_THAT(notes, HasSubstr(c.note));
        }
    }
}

TEST(FlashSettings, TokensWithoutKeysAndKeysWithEmptyValues) {
    Parsed p("# comment VendorID ProductID= =5 ChipID=");
    EXPECT_EQ(p.block, decltype(p.block){});
    EXPECT_EQ(p.out.Text(), "");
}

TEST(FlashSettings, WhitespaceOfAnyKindSeparatesTokens) {
    Parsed p("VendorID=1A2B\r\n\tProductID=3C4D\fChipID=5E6F");
    EXPECT_THAT(p.Block(0x08, 6), ElementsAre(0x5E, 0x6F, 0x1A, 0x2B, 0x3C, 0x4D));
}

}  // namespace
