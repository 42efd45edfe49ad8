// Settings files as editors save them: the same settings whatever the encoding.
#include "tamflash/records/settings_text.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tamflash/records/flash_settings.h"

namespace {

using namespace tamflash::records;

const std::string kSettings = "VoltageCTRL=5A\r\nProductName=Stick\r\nZoneBLKNUM[1][2]=1234\r\n";

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
}

struct Result {
    std::array<std::uint8_t, 512> block{};
    std::array<std::uint8_t, 256> zone{};
    std::size_t applied = 0;
};

Result Parse(const std::string& fileBytes) {
    Result r;
    OptionOverrides overrides;
    RevertValues revert;
    devcmd::StringSink out;
    SettingsDestinations dest{
        .block = r.block, .zoneTable = r.zone, .overrides = &overrides, .revert = &revert, .out = &out};
    std::istringstream in(DecodeSettingsText(fileBytes));
    r.applied = ParseFlashSettings(in, dest);
    return r;
}

TEST(SettingsText, EveryEncodingAnEditorSavesGivesTheSameSettings) {
    const Result plain = Parse(kSettings);
    ASSERT_EQ(plain.applied, 3u);
    ASSERT_NE(plain.block, decltype(plain.block){});
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + kSettings},
        {"UTF-16 little-endian (Notepad's Unicode)", Utf16(kSettings, false)},
        {"UTF-16 big-endian", Utf16(kSettings, true)},
    };
    for (const auto& c : cases) {
        const Result r = Parse(c.bytes);
        EXPECT_EQ(r.applied, plain.applied) << c.name;
        EXPECT_EQ(r.block, plain.block) << c.name;
        EXPECT_EQ(r.zone, plain.zone) << c.name;
    }
}

TEST(SettingsText, Utf16BeyondAsciiBecomesUtf8) {
    // "é" and a character outside the basic plane (a surrogate pair), then an odd trailing byte.
    EXPECT_EQ(DecodeSettingsText(std::string("\xFF\xFE\xE9\x00\x3D\xD8\x00\xDE\x41", 9)),
              "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(DecodeSettingsText(std::string("\xFF\xFE\x00\xDC", 4)),
              "\xEF\xBF\xBD");  // a lone low surrogate
}

TEST(SettingsText, FileIsReadWholeAndUnchangedWithoutAMark) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "settings_text_test.dat";
    const std::string bytes("A=1\x1A\r\nB=2\n\0C=3", 15);  // a Ctrl-Z and a NUL in the middle
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(ReadSettingsText(path), bytes);
    std::filesystem::remove(path);
    EXPECT_FALSE(ReadSettingsText(path).has_value());
}

}  // namespace
