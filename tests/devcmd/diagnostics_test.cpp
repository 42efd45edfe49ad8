// Console diagnostics: failure reports, status and sense layout, hex dump rows, allocation.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devcmd/diagnostics.h"
#include "devcmd/records.h"
#include "platform/system_error.h"

namespace {

std::string Rule(int n) {
    return std::string(static_cast<std::size_t>(n), '-');
}
const std::string kHeader =
    "      00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF\n      " + Rule(67) + "\n";

TEST(ReportIoResult, PlatformFailurePrintsCodeAndSystemText) {
    devcmd::StringSink out;
    devcmd::DirectRequest rec{};
    devcmd::ReportIoResult(out, {false, 0, 5}, reinterpret_cast<std::uint8_t*>(&rec));
    const std::string text = *platform::LookUpSystemError(5).text;
    EXPECT_EQ(out.Text(), "Error: 5  " + text + "\n");
}

TEST(ReportIoResult, SuccessPrintsNothing) {
    devcmd::StringSink out;
    devcmd::BufferedRequest rec{};
    devcmd::ReportIoResult(out, {true, 80, 0}, reinterpret_cast<std::uint8_t*>(&rec));
    EXPECT_EQ(out.Text(), "");
}

TEST(ReportIoResult, CheckConditionWithoutSenseRequested) {
    devcmd::StringSink out;
    devcmd::DirectRequest rec{};
    rec.header.ScsiStatus = 0x02;
    rec.header.SenseInfoLength = 0;
    devcmd::ReportIoResult(out, {true, 80, 0}, reinterpret_cast<std::uint8_t*>(&rec));
    EXPECT_EQ(out.Text(), "Scsi status: 02h\n\n");
}

TEST(ReportIoResult, CheckConditionWith24SenseBytes) {
    devcmd::StringSink out;
    devcmd::BufferedRequest rec{};
    rec.header.ScsiStatus = 0x02;
    rec.header.SenseInfoLength = 24;
    for (int i = 0; i < 32; ++i) rec.SenseArea[i] = static_cast<std::uint8_t>(0xF0 + i % 16);
    devcmd::ReportIoResult(out, {true, 80, 0}, reinterpret_cast<std::uint8_t*>(&rec));
    std::string bytes;
    for (int i = 0; i < 24; ++i) {
        char cell[8];
        std::snprintf(cell, sizeof cell, "%02X ", 0xF0 + i % 16);
        bytes += cell;
    }
    EXPECT_EQ(out.Text(), "Scsi status: 02h\n\nSense Info -- consult SCSI spec for details\n" + Rule(61) +
                              "\n" + bytes + "\n\n");
}

TEST(HexDump, Layouts) {
    struct Case {
        std::string bytes;
        std::string rows;
    };
    const Case cases[] = {
        {"", ""},
        {"ABCDEFGHIJKLMNOP", " 000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP\n"},
        {std::string("\x00\x7F", 2), " 000  00 7F "},
        {"ABCDEFGHIJKLMNOPQ",
         " 000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP\n 010  51 "},
    };
    for (const auto& c : cases) {
        devcmd::StringSink out;
        devcmd::HexDump(out, reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(out.Text(), kHeader + c.rows + "\n\n") << c.bytes.size() << " bytes";
    }
}

TEST(HexDump, ControlBytesShowAsDotsInAFullRow) {
    std::uint8_t row[16] = {0x00, 0x7F, 0x20, 0x7E};
    devcmd::StringSink out;
    devcmd::HexDump(out, row, 16);
    EXPECT_NE(out.Text().find("   .. ~............\n"), std::string::npos) << out.Text();
}

TEST(HexDump, OffsetsBeyondFFFWiden) {
    std::vector<std::uint8_t> data(0x1010, 0x41);
    devcmd::StringSink out;
    devcmd::HexDump(out, data.data(), data.size());
    EXPECT_NE(out.Text().find("\n 1000  41 "), std::string::npos);
}

// Every byte value and offsets past FFF, against the layout printf gives.
TEST(HexDump, EveryByteAndOffsetAsPrintfFormatsThem) {
    std::vector<std::uint8_t> data(0x1008);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    std::string expected = kHeader;
    for (std::size_t i = 0; i < data.size(); ++i) {
        char cell[32];
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, " %03zX  ", i);
            expected += cell;
        }
        std::snprintf(cell, sizeof cell, "%02X ", data[i]);
        expected += cell;
        if (i % 8 == 7) {
            expected += ' ';
        }
        if (i % 16 == 15) {
            expected += ' ';
            for (std::size_t j = i - 15; j <= i; ++j) {
                expected += std::isprint(data[j]) != 0 ? static_cast<char>(data[j]) : '.';
            }
            expected += '\n';
        }
    }
    devcmd::StringSink out;
    devcmd::HexDump(out, data.data(), data.size());
    EXPECT_EQ(out.Text(), expected + "\n\n");
}

TEST(AllocBuffer, MaskAlignsWithinTheMaskAndKeepsTheSize) {
    devcmd::StringSink out;
    for (std::size_t mask : {std::size_t{0}, std::size_t{3}, std::size_t{4}}) {
        std::uint8_t* p = devcmd::AllocBuffer(out, 0x10000, mask);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) & mask, 0u);
        std::memset(p, 0xAB, 0x10000);  // the whole size is usable (the sanitizer build checks)
    }
}

TEST(AllocBuffer, FailureEndsTheProgramWithStatusOne) {
    devcmd::StringSink out;
    EXPECT_EXIT(devcmd::AllocBuffer(devcmd::StdoutSink(), static_cast<std::size_t>(-1) / 2, 4),
                ::testing::ExitedWithCode(1), "");
}

}  // namespace
