// InitISP and InitISP1 on the bench's drive: the generation-0 chip ID read, the image choice, the
// section that lands in code RAM, the verification and the refusals.
#include <gtest/gtest.h>

#include "tamflash/media/isp_loader.h"
#include "tests/tamflash/media/media_harness.h"

namespace {

using mediatest::MediaDrive;

class IspLoader : public mediatest::MediaTest {
  protected:
    // The code RAM as the drive holds it after the load.
    std::vector<std::uint8_t> CodeRam() const { return {drive.xdata.begin() + 0xF000, drive.xdata.end()}; }
    std::vector<std::uint8_t> Section(std::size_t offset) const {
        const auto bytes = ImageBytes(offset + 0x1000);
        return {bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end()};
    }
};

TEST_F(IspLoader, LoadsAndVerifiesTheSectionAt0x5000) {
    WriteImage("cus5.bin", 0x20000);
    drive.chipId = {0xEC, 0xDA, 0x10, 0x02, 0x44};
    ctx.dev.bFW_Version = 1;

    EXPECT_TRUE(tamflash::media::InitISP(ctx));

    EXPECT_EQ(CodeRam(), Section(0x5000));
    EXPECT_EQ(drive.xdata[0x004C], 0x88);
    EXPECT_EQ(ctx.dev.bFW_Version, 1);
    const auto chipReads = drive.Sent("GetChipID");
    ASSERT_EQ(chipReads.size(), 1u);
    EXPECT_EQ(chipReads[0]->cdb[1], 0x10);  // sent as generation 0
    EXPECT_EQ(Text(),
              "\nInit_ISP 0x4c\nGetChipIDInit_ISP Chip ID :   ec   da   10    2   44 \n"
              " open cus5.bin \n5,WriteXdata done\n");
    EXPECT_EQ(ctx.WriteBuffer.size, 4096u);
    EXPECT_EQ(ctx.ReadBuffer.size, 4096u);
    // TurnOffISP comes before the first code RAM write.
    const auto names = drive.Names();
    const auto off = std::find(names.begin(), names.end(), "TurnOffISP");
    ASSERT_NE(off, names.end());
    EXPECT_EQ(std::count(off, names.end(), "WriteXdata"), 8);
}

TEST_F(IspLoader, Isp1LoadsTheSectionAt0xC000WithItsOwnOrderAndTexts) {
    WriteImage("cus2.bin", 0x10000);
    drive.chipId = {0x45, 0xDA, 0x02, 0x00, 0x00};
    ctx.overrides.InterleaveW8G = 1;
    ctx.dev.bFW_Version = 1;

    EXPECT_TRUE(tamflash::media::InitISP1(ctx));

    EXPECT_EQ(CodeRam(), Section(0xC000));
    EXPECT_EQ(drive.Sent("GetChipID").at(0)->cdb[1], 0x18);  // current generation
    EXPECT_TRUE(drive.Sent("ReadXdata").empty());            // no verification
    EXPECT_EQ(Text(), "Init_ISP1 Chip ID :   45   da    2    0    0 \n open cus2.bin \n,WriteXdata done1\n");
}

TEST_F(IspLoader, SmallBlockImageClearsBigBlk) {
    WriteImage("cust.bin", 0x10000);
    drive.chipId = {0x98, 0x75, 0, 0, 0};
    ctx.bBigBlk = true;
    EXPECT_TRUE(tamflash::media::InitISP(ctx));
    EXPECT_FALSE(ctx.bBigBlk);
    EXPECT_EQ(Text().find("5,WriteXdata"), std::string::npos);  // "5" only for cus1, cus5, cus
}

TEST_F(IspLoader, ReadBackDifferencePrintsOneLinePerByte) {
    WriteImage("cus.bin", 0x10000);
    drive.chipId = {0xAD, 0xDA, 0x00, 0x00, 0x00};
    drive.codeRamFaults = {0xF123};

    EXPECT_FALSE(tamflash::media::InitISP(ctx));

    const std::uint8_t written = Section(0x5000)[0x123];
    char line[64];
    std::snprintf(line, sizeof line, "\nWriteXdata(f123) W=%2x,R=%2x ", written, written ^ 0xFF);
    EXPECT_NE(Text().find(line), std::string::npos) << Text();
    EXPECT_EQ(drive.Sent("ReadXdata").size(), 8u);  // all pages compared
    EXPECT_NE(Text().find(",WriteXdata done\n"), std::string::npos);
}

TEST_F(IspLoader, RefusesWithoutTouchingCodeRam) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 5> id;
        std::size_t imageSize;  // 0: no file
        const char* message;
    };
    const Case cases[] = {
        {"no flash", {0, 0, 0x10, 0, 0}, 0x10000, nullptr},
        {"missing image", {0xAD, 0xDA, 0, 0, 0}, 0, "The file 'cus.bin' was not opened\n"},
        {"image ends inside the section",
         {0xAD, 0xDA, 0, 0, 0},
         0x5800,
         "\nThe file 'cus.bin' ends before its code section at 5000-5fff; nothing loaded\n"},
        {"image ends before the section",
         {0xAD, 0xDA, 0, 0, 0},
         0x4000,
         "\nThe file 'cus.bin' ends before its code section at 5000-5fff; nothing loaded\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("cus.bin");
        if (c.imageSize != 0)
            WriteImage("cus.bin", c.imageSize);
        drive.chipId = c.id;
        drive.volume.sent.clear();
        out.Clear();
        EXPECT_FALSE(tamflash::media::InitISP(ctx));
        for (const auto* w : drive.Sent("WriteXdata")) EXPECT_EQ(mediatest::XdataAddress(*w), 0x004C);
        EXPECT_TRUE(drive.Sent("TurnOffISP").empty());
        if (c.message != nullptr) {
            EXPECT_NE(Text().find(c.message), std::string::npos) << Text();
        }
    }
}

TEST_F(IspLoader, Isp1RefusesAnImageEndingBeforeItsSection) {
    WriteImage("cus.bin", 0xC800);
    drive.chipId = {0xAD, 0xDA, 0, 0, 0};
    EXPECT_FALSE(tamflash::media::InitISP1(ctx));
    EXPECT_TRUE(drive.Sent("TurnOffISP").empty());
    EXPECT_NE(Text().find("ends before its code section at c000-cfff"), std::string::npos);
}

TEST_F(IspLoader, FailedChipIdReadSaysSoInOneLine) {
    WriteImage("cus.bin", 0x10000);
    drive.chipId = {0xAD, 0xDA, 0, 0, 0};
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "CHECK CONDITION" : "no answer");
        drive.unanswered.clear();
        drive.refused.clear();
        (answered ? drive.refused : drive.unanswered) = {"GetChipID"};
        out.Clear();
        drive.volume.sent.clear();
        EXPECT_FALSE(tamflash::media::InitISP(ctx));
        EXPECT_FALSE(tamflash::media::InitISP1(ctx));
        EXPECT_TRUE(drive.Sent("TurnOffISP").empty());
        const std::string line = "\nGetChipID failed: the ISP code was not loaded.\n";
        const std::size_t first = Text().find(line);
        ASSERT_NE(first, std::string::npos) << Text();
        EXPECT_NE(Text().find(line, first + 1), std::string::npos) << "one line for each of the two loads";
    }
}

// A code RAM write or read-back that failed is no verified load, and the last line says so.
TEST_F(IspLoader, FailedCodeRamTransfersAreNoLoad) {
    WriteImage("cus.bin", 0x10000);
    drive.chipId = {0xAD, 0xDA, 0, 0, 0};
    const std::string verdict = "\nThe ISP code was not loaded into the controller as written.\n";
    struct Case {
        const char* request;
        bool answered;
    };
    for (const Case c : {Case{"WriteXdata", false}, Case{"WriteXdata", true}, Case{"ReadXdata", false},
                         Case{"ReadXdata", true}}) {
        SCOPED_TRACE(std::string(c.request) + (c.answered ? " CHECK CONDITION" : " no answer"));
        drive.unanswered.clear();
        drive.refused.clear();
        (c.answered ? drive.refused : drive.unanswered) = {c.request};
        // The code RAM holds the section already: only the failed request can tell.
        std::copy_n(Section(0x5000).begin(), 0x1000, drive.xdata.begin() + 0xF000);
        out.Clear();
        EXPECT_FALSE(tamflash::media::InitISP(ctx));
        ASSERT_GE(Text().size(), verdict.size());
        EXPECT_EQ(Text().substr(Text().size() - verdict.size()), verdict) << Text();
    }
    drive.unanswered.clear();
    drive.refused = {"WriteXdata"};
    out.Clear();
    EXPECT_FALSE(tamflash::media::InitISP1(ctx));
    EXPECT_NE(Text().find(verdict), std::string::npos) << Text();
}

// What the firmware write asks before it erases anything: the image InitISP1 will load holds
// the 0xC000 section.
TEST_F(IspLoader, RestartCodeIsLookedAtBeforeTheWrite) {
    struct Case {
        const char* what;
        std::size_t size;  // 0: no file
        bool directory;
        bool loadable;
        const char* message;
    };
    const Case cases[] = {
        {"whole image", 0xD000, false, true, ""},
        {"no image", 0, false, false, "The file 'cus.bin' was not opened\n"},
        {"image with the 0x5000 section only", 0xC800, false, false,
         "holds no restart code (its section at c000-cfff)"},
        {"a directory", 0, true, false, "holds no restart code"},
    };
    ctx.chipId = {0xAD, 0xDA, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("cus.bin");
        if (c.size != 0)
            WriteImage("cus.bin", c.size);
        if (c.directory)
            std::filesystem::create_directory("cus.bin");
        out.Clear();
        EXPECT_EQ(tamflash::media::RestartCodeLoadable(ctx, ctx.overrides), c.loadable);
        EXPECT_NE(Text().find(c.message), std::string::npos) << Text();
        EXPECT_TRUE(drive.volume.sent.empty());
    }
}

TEST_F(IspLoader, OnlyTheTwoCodeSectionsAreAccepted) {
    WriteImage("cus.bin", 0x20000);
    EXPECT_FALSE(tamflash::media::InitISP(ctx, 7));
    EXPECT_TRUE(drive.volume.sent.empty());
}

}  // namespace
