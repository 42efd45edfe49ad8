// Text from the device in every output: the conversion, the list line and the JSON.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "quenview/console_list.h"
#include "quenview/discovery/device_text.h"
#include "quenview/discovery/list_entry.h"
#include "tests/quenview/discovery/fake_usb_drives.h"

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

class DeviceTextOutputs : public ::testing::Test {
  protected:
    qtest::FakeUsbDrives fakes;
    std::ostringstream out, err;

    void SetUp() override {
        qtest::FakeDrive& e = fakes.AddUsbDrive("E");
        e.sectors[0] = qtest::MakeInfoBlock("AB\nC\xB2", "P\r\x1B[31m", "S\n\xCA\xD4", 0x33, 0, 0);
    }
};

TEST_F(DeviceTextOutputs, ListLineStaysOneLine) {
    ASSERT_EQ(quenview::RunConsoleList(std::vector<std::string>{"--list"}, &fakes.machine, out, err), 0);
    EXPECT_EQ(out.str(), "[E], AB?C\u00B2    P??[31m         \n");
}

TEST_F(DeviceTextOutputs, JsonKeepsEveryCharacterEscaped) {
    ASSERT_EQ(
        quenview::RunConsoleList(std::vector<std::string>{"--list", "--json"}, &fakes.machine, out, err), 0);
    EXPECT_NE(out.str().find("\"AB\\nC\u00B2   \""), std::string::npos) << out.str();
    const auto drives = nlohmann::json::parse(out.str());
    EXPECT_EQ(drives[0]["VendorName"], "AB\nC\u00B2   ");
    EXPECT_EQ(drives[0]["ProductName"], "P\r\x1B[31m         ");
    EXPECT_EQ(drives[0]["serialNumber"], "S\n\u00CA\u00D4");
}

}  // namespace
