// Text from the device: the conversion to UTF-8 and to one printable line.
#include <gtest/gtest.h>

#include <cstring>

#include "quenview/discovery/device_text.h"
#include "quenview/discovery/list_entry.h"

namespace {

TEST(DeviceText, EachByteIsOneLatin1CharacterAndControlsArePrintedAsQuestionMarks) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string utf8;
        std::string printable;
    };
    const Case cases[] = {
        {"ASCII", "VENDOR  ", "VENDOR  ", "VENDOR  "},
        {"GBK bytes of two characters", "\xB2\xE2\xCA\xD4", "\u00B2\u00E2\u00CA\u00D4",
         "\u00B2\u00E2\u00CA\u00D4"},
        {"Latin-1 letters", "\xE9t\xE9", "\u00E9t\u00E9", "\u00E9t\u00E9"},
        {"line breaks and tab", "A\nB\r\tC", "A\nB\r\tC", "A?B??C"},
        {"escape sequence and DEL", "\x1B[2J\x7F", "\x1B[2J\x7F", "?[2J?"},
        {"C1 control", "x\x9By", "x\u009By", "x?y"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quenview::DeviceTextUtf8(c.bytes), c.utf8) << c.name;
        EXPECT_EQ(quenview::PrintableDeviceText(c.bytes), c.printable) << c.name;
    }
}

// The port tree's descriptions come from the system as UTF-8: the same "?" rule, no re-coding.
TEST(DeviceText, Utf8TextKeepsItsCharactersAndShowsControlsAsQuestionMarks) {
    const struct {
        std::string utf8, printable;
    } cases[] = {
        {"USB Mass Storage", "USB Mass Storage"},
        {"Flash\x1B[2J\nDisk\tA\x7F", "Flash?[2J?Disk?A?"},
        {"\u00E9\u6D4B\U0001F600 x\u009By", "\u00E9\u6D4B\U0001F600 x?y"},
        {"bad \xFF\xC3 end \xE6\xB5", "bad ?? end ??"},  // not UTF-8, and cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quenview::PrintableUtf8(c.utf8), c.printable) << c.utf8;
    }
}

}  // namespace
