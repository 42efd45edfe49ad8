// The pure rules of the firmware write: image tables, image sizes, code bank entries.
#include <gtest/gtest.h>

#include <string>

#include "tamflash/firmware/firmware_image_file.h"
#include "tamflash/firmware/firmware_images.h"
#include "tamflash/firmware/firmware_write.h"
#include "tamflash/records/info_block_layout.h"

namespace {

using tamflash::ChooseWinfoImage;
using tamflash::ChooseWispImage;
using tamflash::WinfoImageInputs;
using tamflash::WispImageInputs;

struct WinfoCase {
    const char* what;
    WinfoImageInputs in;
    std::string file;
    bool quotedMissing;
};

WinfoImageInputs Winfo(std::array<std::uint8_t, 5> id, std::uint8_t k8g = 0xFF, std::uint8_t w8g = 0xFF,
                       std::uint8_t fwSelect = 0) {
    return {.maker07 = false,
            .bigBlk = true,
            .chipId = id,
            .interleaveK8G = k8g,
            .interleaveW8G = w8g,
            .fwSelect = fwSelect};
}

TEST(FirmwareImageChoice, WinfoRulesInTheirOrder) {
    WinfoImageInputs maker07 = Winfo({0x07, 0xDA, 0x0C, 0, 0}, 1);
    maker07.maker07 = true;
    WinfoImageInputs small = Winfo({0x45, 0x75, 0x0C, 0, 0}, 1);
    small.bigBlk = false;
    const WinfoCase cases[] = {
        {"maker 0x07 wins over all", maker07, "ur.bin", false},
        {"small block before interleave", small, "cust.bin", true},
        {"interleave with plane bits", Winfo({0xEC, 0xDA, 0x04, 0, 0}, 0xFF, 1), "cusin1.bin", false},
        {"interleave without plane bits", Winfo({0x45, 0xDA, 0x02, 0, 0}, 1), "cusin.bin", false},
        {"maker 0x45 with id2 bits 0-1", Winfo({0x45, 0xDA, 0x0E, 0, 0}), "cus2.bin", true},
        {"FW_slect 2", Winfo({0xEC, 0xDA, 0x0C, 0, 0}, 0xFF, 0xFF, 2), "cus2.bin", false},
        {"plane bits", Winfo({0xEC, 0xDA, 0x08, 0x02, 0}), "cus1.bin", false},
        {"maker 0xEC cell code 2", Winfo({0xEC, 0xDA, 0x10, 0x96, 0}), "cus5.bin", true},
        {"maker 0xEC other cell code", Winfo({0xEC, 0xDA, 0x10, 0x95, 0}), "cus.bin", true},
        {"interleave override 0 is no interleave", Winfo({0x98, 0xDA, 0x00, 0, 0}, 0, 0), "cus.bin", true},
    };
    for (const WinfoCase& c : cases) {
        const tamflash::FirmwareImage& image = ChooseWinfoImage(c.in);
        EXPECT_EQ(image.file, c.file) << c.what;
        EXPECT_EQ(image.writePassMissing != nullptr, c.quotedMissing) << c.what;
    }
}

TEST(FirmwareImageChoice, UrAndCustOpenQuietlyInTheCheckPass) {
    WinfoImageInputs maker07 = Winfo({0x07, 0, 0, 0, 0});
    maker07.maker07 = true;
    const auto& ur = ChooseWinfoImage(maker07);
    EXPECT_FALSE(ur.announcedInCheck);
    EXPECT_EQ(ur.writePassMissing, nullptr);
    EXPECT_STREQ(ur.checkPassMissing, "The file 'ur.bin' was not opened\n");
    WinfoImageInputs small = Winfo({0xEC, 0x75, 0, 0, 0});
    small.bigBlk = false;
    EXPECT_FALSE(ChooseWinfoImage(small).announcedInCheck);
    EXPECT_TRUE(ChooseWinfoImage(Winfo({0xEC, 0xDA, 0x10, 0x95, 0})).announcedInCheck);
}

TEST(FirmwareImageChoice, WispRulesInTheirOrder) {
    struct Case {
        WispImageInputs in;
        const char* file;
    };
    const Case cases[] = {
        {{.dualDetect = 0x04, .attribute = 0x10, .model = 0x75, .fwSelect = 2}, "usin1.bin"},
        {{.dualDetect = 0x08, .attribute = 0x08, .model = 0x75, .fwSelect = 2}, "usin.bin"},
        {{.dualDetect = 0x03, .attribute = 0x18, .model = 0x75, .fwSelect = 2}, "us2.bin"},
        {{.dualDetect = 0, .attribute = 0x18, .model = 0x7F, .fwSelect = 0}, "ur.bin"},
        {{.dualDetect = 0, .attribute = 0x18, .model = 0x80, .fwSelect = 0}, "us1.bin"},
        {{.dualDetect = 0, .attribute = 0x08, .model = 0x31, .fwSelect = 0}, "us.bin"},
        {{.dualDetect = 0, .attribute = 0x04, .model = 0x31, .fwSelect = 0}, "ust.bin"},
        {{.dualDetect = 0, .attribute = 0x0C, .model = 0x31, .fwSelect = 1}, "ust.bin"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ChooseWispImage(c.in).file, c.file);
    }
}

TEST(FirmwareImageSize, ShortImagesAndLongWispImagesAreRefused) {
    struct Case {
        std::uintmax_t size;
        bool wisp;
        bool refused;
    };
    const Case cases[] = {
        {0, false, true},       {0x3FFF, false, true},   {0x4000, false, true},
        {0x4001, false, false}, {0x20000, false, false}, {0x30000, false, false},
        {0x3FFF, true, true},   {0x10000, true, false},  {0x10001, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tamflash::ImageSizeProblem(c.size, c.wisp) != nullptr, c.refused)
            << std::hex << c.size << (c.wisp ? " -wisp" : " -winfo");
    }
}

TEST(CodeBankEntries, PiecesMapToCodeBankThenCodeBank1) {
    namespace info = tamflash::records::info;
    struct Case {
        std::uint32_t position;
        std::optional<std::size_t> offset;
    };
    const Case cases[] = {
        {0x4000, info::CodeBank},   {0x4800, std::nullopt},          {0xF000, info::CodeBank + 22},
        {0x10000, info::CodeBank1}, {0x1F000, info::CodeBank1 + 30}, {0x20000, std::nullopt},
        {0x3000, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tamflash::CodeBankEntryOffset(c.position), c.offset) << std::hex << c.position;
    }
}

}  // namespace
