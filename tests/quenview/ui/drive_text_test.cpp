// How a drive is written in the list and in the fields.
#include <gtest/gtest.h>
#include <cstring>

#include "quenview/ui/drive_text.h"

namespace quenview {
namespace {

template <std::size_t N>
void Put(std::array<char, N>& field, const char* text) {
    field.fill('\0');
    std::memcpy(field.data(), text, std::min(std::strlen(text), N));
}

DriveRecord Drive(const char* letter, bool info, std::uint8_t port) {
    DriveRecord r;
    r.letter = letter;
    r.infoFound = info;
    r.portIndex = port;
    Put(r.VendorName, "VENDOR  ");
    Put(r.ProductName, "FLASH DISK      ");
    return r;
}

TEST(DriveListEntry, TextsWithAndWithoutPortConfiguration) {
    struct Case {
        DriveRecord record;
        bool portsEnabled;
        const char* expected;  // null: not listed
    };
    const Case cases[] = {
        {Drive("E", true, kNone), false, "[E], VENDOR   FLASH DISK      "},
        {Drive("E", true, 2), true, "[E], port 3, VENDOR   FLASH DISK      "},
        {Drive("G", false, kNone), false, "[G], (No CIS)"},
        {Drive("G", false, 0), true, "[G], port 1, (No CIS)"},
        {Drive("H", true, kNone), true, nullptr},
        {Drive("H", false, kNone), true, nullptr},
        {Drive("sdb", true, 15), true, "[sdb], port 16, VENDOR   FLASH DISK      "},
    };
    for (const Case& c : cases) {
        const auto entry = DriveListEntry(c.record, c.portsEnabled);
        if (c.expected == nullptr) {
            EXPECT_FALSE(entry.has_value()) << c.record.letter;
        } else {
            ASSERT_TRUE(entry.has_value()) << c.expected;
            EXPECT_EQ(entry->toStdString(), c.expected);
        }
    }
}

TEST(DriveListEntry, NamesEndAtAZeroByteOrTheirWidth) {
    DriveRecord r = Drive("E", true, kNone);
    Put(r.VendorName, "AB");
    std::memcpy(r.ProductName.data(), "0123456789ABCDEF", 16);  // no terminator at all
    EXPECT_EQ(DriveListEntry(r, false)->toStdString(), "[E], AB 0123456789ABCDEF");
    r.VendorName[0] = '\xE9';  // a byte above 0x7F is one character
    EXPECT_EQ(DriveListEntry(r, false)->size(), QStringLiteral("[E], xB 0123456789ABCDEF").size());
}

// The window converts the device's bytes as the listings do: one character per byte, and
// control characters shown as "?" so that an entry or a field is always one line.
TEST(DeviceTextInTheWindow, GbkBytesAndControlCharacters) {
    struct Case {
        const char* vendor;
        const char* serial;
        const char* entry;
        const char* serialText;
    };
    const Case cases[] = {
        {"\xB2\xE2\xCA\xD4", "\xB2\xE2", "[E], \u00B2\u00E2\u00CA\u00D4 FLASH DISK      ", "\u00B2\u00E2"},
        {"A\nB", "S\r\nN", "[E], A?B FLASH DISK      ", "S??N"},
        {"\x1B[2J", "\x7F\x9B", "[E], ?[2J FLASH DISK      ", "??"},
    };
    for (const Case& c : cases) {
        DriveRecord r = Drive("E", true, kNone);
        Put(r.VendorName, c.vendor);
        Put(r.serialNumber, c.serial);
        EXPECT_EQ(DriveListEntry(r, false), QString::fromUtf8(c.entry)) << c.entry;
        EXPECT_EQ(SerialNumberText(r), QString::fromUtf8(c.serialText)) << c.serialText;
    }
}

TEST(FieldFormats, VersionDateAndIdentifiers) {
    DriveRecord r;
    r.mpVersion = {0x01, 0x65, 0x13, 0x11};
    EXPECT_EQ(MpVersionText(r), QStringLiteral("1.65.13.11"));
    r.mpVersion = {1, 0x65, 0x0D, 0x0B};
    EXPECT_EQ(MpVersionText(r), QStringLiteral("1.65.d.b"));
    r.year = 8;
    r.month = 9;
    r.day = 24;
    EXPECT_EQ(DateText(r), QStringLiteral("2008 / 09 / 24"));
    r.year = 0;
    r.month = 0;
    r.day = 0;
    EXPECT_EQ(DateText(r), QStringLiteral("2000 / 00 / 00"));
    r.controllerCode = 0x715;
    EXPECT_EQ(ControllerText(r), QStringLiteral("715"));
    r.flashId = {0xEC, 0xD3, 0x01, 0x95, 0x0A};
    EXPECT_EQ(FlashIdText(r), QStringLiteral("EC,D3,1,95,A"));
    Put(r.serialNumber, "SN0001");
    EXPECT_EQ(SerialNumberText(r), QStringLiteral("SN0001"));
    r.stressPercent = 50;
    EXPECT_EQ(StressText(r), QStringLiteral("50 %"));
    r.eccBits = 8;
    EXPECT_EQ(EccText(r), QStringLiteral("8 bit"));
    EXPECT_EQ(EnableText(true), QStringLiteral("Enable"));
    EXPECT_EQ(EnableText(false), QStringLiteral("Disable"));
    EXPECT_EQ(PlaneText(true), QStringLiteral("Two plane"));
    EXPECT_EQ(PlaneText(false), QStringLiteral("Single plane"));
}

TEST(FieldFormats, RwCycleCodes) {
    const char* expected[] = {"Default", "30 ns", "50 ns", "66 ns", "83 ns", "25 ns"};
    for (std::uint8_t code = 0; code < 6; ++code) {
        EXPECT_EQ(RwCycleText(code).toStdString(), expected[code]);
    }
    EXPECT_EQ(RwCycleText(6), QStringLiteral("Unknown (6)"));
    EXPECT_EQ(RwCycleText(255), QStringLiteral("Unknown (255)"));
}

}  // namespace
}  // namespace quenview
