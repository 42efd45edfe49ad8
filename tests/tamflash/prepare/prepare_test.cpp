// The flash preparation and the maintenance dispatch on the bench's drive with a scripted flash
// identity.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "tamflash/prepare/prepare_commands.h"
#include "tamflash/prepare/prepare_probe.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/media/media_harness.h"

namespace {

using mediatest::XdataAddress;

class Preparation : public mediatest::MediaTest {
  protected:
    void SetUp() override {
        MediaTest::SetUp();
        WriteImage("cus.bin", 0x10000);
        std::ofstream("flash_S.dat") << "VoltageCTRL=5A\nVoltageCTRL_revert=33\n";
        drive.xdata[0x412F] = 0x12;
        drive.xdata[0x4130] = 0x34;
        // The voltage and timing registers start cleared, so that only a write sets them.
        drive.xdata[0x106D] = 0;
        drive.xdata[0x004C] = 0;
        mediatest::Geometry g;
        drive.params = mediatest::MakeParams(g);
    }
    void Words(std::vector<std::string> values) {
        ctx.words = {"tamflash", "f:"};
        ctx.words.insert(ctx.words.end(), values.begin(), values.end());
    }
    std::size_t Count(const char* name) const { return drive.Sent(name).size(); }
};

TEST_F(Preparation, SettingsFileProbeIspAndVoltage) {
    Words({"-er3"});
    ASSERT_TRUE(tamflash::RunFlashPreparation(ctx));

    EXPECT_EQ(ctx.Code_Addr, 0x1234u);
    EXPECT_EQ(ctx.InfoBlock[0x1A], 0x5A);
    EXPECT_EQ(ctx.revert.VoltageCTRL_revert, 0x33);
    EXPECT_EQ(drive.xdata[0x106D], 0x5A);
    EXPECT_EQ(ctx.dev.sectorSize, 2048u);
    EXPECT_EQ(ctx.WriteBuffer.size, 4u << 20);
    EXPECT_EQ(ctx.VerifyBuffer.size, 4u << 20);
    EXPECT_EQ(ctx.chipId, drive.chipId);
    EXPECT_FALSE(ctx.dev.bMaker07);
    // two InitISP chip reads, 16 + 8 probes and the chip ID
    EXPECT_EQ(Count("GetChipID"), 2u + 24u + 1u);
    EXPECT_EQ(Count("TurnOffISP"), 2u);
    const std::string& t = Text();
    EXPECT_EQ(t.rfind("\n_wisp_start,Code_Addr=1234", 0), 0u) << t;
    EXPECT_NE(t.find("\nF_CS=0x00,P3=0x7f,Chip=1,GPIO C7:   ec   da   10   95   44 \n"), std::string::npos)
        << t;
    EXPECT_NE(t.find("\nGetChipID\nF_CS=0x03,P3=0xff,Chip=0,Chip ID 1:   ec"), std::string::npos) << t;
    EXPECT_NE(t.find("GetPhyInquiry1\nF_ADDR_CTL"), std::string::npos) << t;  // the record is applied
    EXPECT_EQ(t.substr(t.size() - 34), "sectorSize = 2048\n,VoltageCTRL=5a ");
    // probe rows: chip select, port 3 and chip of the first and the last pair probe
    const auto chips = drive.Sent("GetChipID");
    EXPECT_EQ(chips[1]->cdb[2], 0x00);
    EXPECT_EQ(chips[1]->cdb[3], 0x7F);
    EXPECT_EQ(chips[1]->cdb[4], 1);
    EXPECT_EQ(chips[24]->cdb[2], 0xC0);
    EXPECT_EQ(chips[24]->cdb[4], 1);
}

TEST_F(Preparation, GenerationOneSendsOnlyThePairProbesAndMaker07IsKnownEarly) {
    Words({"-chkblk"});
    ctx.dev.bFW_Version = 1;
    drive.chipId = {0x07, 0xDA, 0, 0, 0};
    WriteImage("ur.bin", 0x10000);
    ASSERT_TRUE(tamflash::RunFlashPreparation(ctx));
    EXPECT_EQ(Count("GetChipID"), 2u + 8u + 1u);
    EXPECT_EQ(Text().find("GPIO C7"), std::string::npos);
    EXPECT_TRUE(ctx.dev.bMaker07);
    EXPECT_NE(Text().find("Code_Addr = "), std::string::npos);  // the maker-0x07 layout was derived
}

TEST_F(Preparation, DisableDualModeSelectsDualDetectMode1) {
    ctx.ReadBuffer[0x51] = 0x02;  // the information block found on the drive
    Words({"-wisp"});
    ASSERT_TRUE(tamflash::RunFlashPreparation(ctx));
    ASSERT_EQ(Count("DualDetect"), 1u);
    EXPECT_EQ(drive.Sent("DualDetect")[0]->cdb[2], 1);
}

TEST_F(Preparation, MissingSettingsFileEndsBeforeTheProbe) {
    std::filesystem::remove("flash_S.dat");
    Words({"-winfo"});
    EXPECT_FALSE(tamflash::RunFlashPreparation(ctx));
    EXPECT_NE(Text().find("The file 'flash_S.dat' was not opened\n"), std::string::npos);
    EXPECT_EQ(Count("GetChipID"), 1u);  // InitISP's own read only
    EXPECT_EQ(drive.xdata[0x106D], 0);
}

TEST_F(Preparation, SettingsSavedAsUnicodeAreTheSameSettings) {
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("VoltageCTRL=5A\r\nVoltageCTRL_revert=33\r\n")) {
        utf16 += std::string{c, '\0'};
    }
    std::ofstream("flash_S.dat", std::ios::binary) << utf16;
    Words({"-winfo"});
    ASSERT_TRUE(tamflash::RunFlashPreparation(ctx)) << Text();
    EXPECT_EQ(ctx.InfoBlock[0x1A], 0x5A);
    EXPECT_EQ(ctx.revert.VoltageCTRL_revert, 0x33);
    EXPECT_EQ(drive.xdata[0x106D], 0x5A);
}

// A file that names no key would give an all-zero information block: refused before the probe.
TEST_F(Preparation, SettingsFileWithoutAKeyEndsBeforeAnythingIsWritten) {
    const std::string noKey[] = {std::string(""), std::string("; comments only\n"),
                                 std::string("\xFF\xFE\0\0V\0\0\0", 8) /* UTF-32 */};
    for (const std::string& text : noKey) {
        out.Clear();
        std::ofstream("flash_S.dat", std::ios::binary) << text;
        const std::size_t chipIdReads = Count("GetChipID");
        Words({"-winfo"});
        EXPECT_FALSE(tamflash::RunFlashPreparation(ctx));
        EXPECT_TRUE(
            Text().ends_with("\nThe file 'flash_S.dat' holds no known setting (save it as ANSI, UTF-8 "
                             "or Unicode text): nothing was changed.\n"))
            << Text();
        EXPECT_EQ(Count("GetChipID"), chipIdReads + 1);  // InitISP's own read only
        EXPECT_EQ(drive.xdata[0x106D], 0);
    }
}

TEST_F(Preparation, UnknownModelEnds) {
    for (std::uint8_t model : {std::uint8_t{0}, std::uint8_t{0xF0}}) {
        mediatest::Geometry g;
        g.model = model;
        drive.params = mediatest::MakeParams(g);
        out.Clear();
        Words({"-er3"});
        EXPECT_FALSE(tamflash::RunFlashPreparation(ctx));
        char line[64];
        std::snprintf(line, sizeof line, "\n****1.Error NO_FLASH/UNKNOWN,model=%x", model);
        EXPECT_EQ(Text().substr(Text().size() - std::strlen(line)), line);
    }
}

TEST_F(Preparation, AProbeWithoutAnswerPrintsNoChipId) {
    // The two chip reads of the ISP load are answered; every probe after them fails.
    auto seen = std::make_shared<int>(0);
    testsupport::FailRequestsWhere(
        drive.volume,
        [seen](const testsupport::SentRequest& r) {
            return mediatest::RequestName(r) == "GetChipID" && ++*seen > 2;
        },
        testsupport::Failure::Platform);
    Words({"-er3"});
    EXPECT_FALSE(tamflash::RunFlashPreparation(ctx));
    const std::string& t = Text();
    EXPECT_EQ(t.find("Chip ID 1:    0    0    0    0    0"), std::string::npos) << t;
    EXPECT_NE(t.find("\nF_CS=0x03,P3=0xff,Chip=0: GetChipID failed, no chip ID read\n"), std::string::npos)
        << t;
    EXPECT_NE(t.find("\nGetChipID failed: the flash chip is not identified"), std::string::npos) << t;
}

TEST_F(Preparation, FailedIspLoadEnds) {
    std::filesystem::remove("cus.bin");
    Words({"-er3"});
    EXPECT_FALSE(tamflash::RunFlashPreparation(ctx));
    EXPECT_EQ(Count("GetChipID"), 1u);
}

TEST_F(Preparation, WispWithAddressStepsTheCodeBlocks) {
    ctx.dev.sectorSize = 2048;
    Words({"-wisp", "200"});
    ASSERT_TRUE(tamflash::RunFlashPreparation(ctx));
    EXPECT_EQ(ctx.Code_Addr, 0x200u);
    EXPECT_EQ(ctx.ZCodeBlock[0], 0x200);
    EXPECT_EQ(ctx.ZCodeBlock[1], 0x202);
    EXPECT_EQ(ctx.ZCodeBlock[14], 0x200 + 28);
    EXPECT_EQ(ctx.ZCodeBlock[15], 0);
    EXPECT_NE(Text().find("\nCode_Addr=200\nZCodeBlock[1]=202\nZCodeBlock[2]=204"), std::string::npos)
        << Text();
    EXPECT_NE(Text().find("\nZCodeBlock[e]=21c"), std::string::npos);
    EXPECT_EQ(Text().find("F_ADDR_CTL"), std::string::npos);  // the record is not applied
    EXPECT_EQ(Count("GetChipID"), 1u + 24u + 1u);             // no settings file, one InitISP
}

TEST_F(Preparation, WispTakesTheBlockFoundOnTheDrive) {
    for (std::size_t i = 0; i < 1536; ++i) ctx.ReadBuffer[i] = static_cast<std::uint8_t>(i * 7);
    ctx.ReadBuffer[0x1A] = 0x21;
    Words({"-wisp"});
    ASSERT_TRUE(tamflash::RunFlashPreparation(ctx));
    EXPECT_EQ(ctx.InfoBlock[5], static_cast<std::uint8_t>(35));
    EXPECT_EQ(ctx.ZCodeBlock[0], static_cast<std::uint16_t>((0xB0 * 7 % 256) << 8 | (0xB1 * 7 % 256)));
    EXPECT_EQ(ctx.ZCodeBlock[15], static_cast<std::uint16_t>((0xCE * 7 % 256) << 8 | (0xCF * 7 % 256)));
    EXPECT_EQ(ctx.ZoneBLKNUM[0], static_cast<std::uint8_t>(512 * 7));
    EXPECT_EQ(ctx.ZoneBLKNUM[1023], static_cast<std::uint8_t>(1535 * 7));
    EXPECT_EQ(drive.xdata[0x106D], 0x21);
}

class Maintenance : public Preparation {};

TEST_F(Maintenance, EraseArgumentsAndMode) {
    struct Case {
        std::vector<std::string> words;
        std::uint32_t start;
        std::uint16_t count;
        std::uint8_t mode;
        const char* line;
    };
    const Case cases[] = {
        {{"-er1"}, 0, 0xFFFF, 1, "Erase StartAddr=0,SectorNumber=ffff\n"},
        {{"-er3", "5", "2"}, 5, 2, 3, "Erase StartAddr=5,SectorNumber=2\n"},
        {{"-er3", "1a"}, 0x1A, 0xFFFF, 3, "Erase StartAddr=1a,SectorNumber=ffff\n"},
    };
    for (const Case& c : cases) {
        Words(c.words);
        out.Clear();
        std::copy(drive.params.begin(), drive.params.end(), ctx.ReadBuffer.data);
        tamflash::RunEraseRange(ctx);
        EXPECT_EQ(ctx.StartAddr, c.start);
        EXPECT_EQ(ctx.SectorNumber, c.count);
        EXPECT_EQ(ctx.Chkblk_mode, c.mode);
        EXPECT_EQ(Text().rfind(c.line, 0), 0u) << Text();
    }
}

TEST_F(Maintenance, RevertProgramsItsRegistersThenScans) {
    Words({"-revert", "3"});
    ctx.revert.VoltageCTRL_revert = 0x22;
    ctx.revert.FlashTiming_revert = 0x44;
    ctx.SectorNumber = 1;
    ctx.dev.sectorSize = 2048;
    mediatest::Geometry g;
    g.maxBlock = 4;
    drive.params = mediatest::MakeParams(g);
    tamflash::RunRevert(ctx);
    EXPECT_EQ(drive.xdata[0x106D], 0x22);
    EXPECT_EQ(drive.xdata[0x004C], 0x44);
    EXPECT_EQ(Text().rfind(
                  ",VoltageCTRL_revert=22,FlashTiming_revert=44\nrevert,SectorNumber=1\n,StartAddr=3\n", 0),
              0u)
        << Text();
    EXPECT_EQ(drive.Sent("PHYEraseWithReturn").size(), 1u);  // block 3 only
}

// A register whose read-back failed is not shown with the value the buffer still holds, and the
// scan that would write and erase under it does not start.
TEST_F(Maintenance, RevertStopsWhenARegisterCannotBeReadBack) {
    struct Case {
        int nth;  // the ReadXdata that fails: 1 the voltage, 2 the flash timing
        const char* printed;
        const char* line;
    };
    const Case cases[] = {
        {1, "", "\nXDATA 106d (VoltageCTRL_revert) could not be read back"},
        {2, ",VoltageCTRL_revert=22", "\nXDATA 4c (FlashTiming_revert) could not be read back"},
    };
    const auto scripted = drive.volume.responder;
    for (const Case& c : cases) {
        for (const testsupport::Failure how :
             {testsupport::Failure::Platform, testsupport::Failure::CheckCondition}) {
            SCOPED_TRACE(c.line);
            out.Clear();
            drive.volume.sent.clear();
            drive.volume.responder = scripted;
            ctx.verdict = {};
            Words({"-revert", "3"});
            ctx.revert.VoltageCTRL_revert = 0x22;
            ctx.revert.FlashTiming_revert = 0x44;
            ctx.dev.sectorSize = 2048;
            auto seen = std::make_shared<int>(0);
            testsupport::FailRequestsWhere(
                drive.volume,
                [&c, seen](const testsupport::SentRequest& r) {
                    return testsupport::RequestName(r) == "ReadXdata" && ++*seen == c.nth;
                },
                how);
            tamflash::RunRevert(ctx);
            EXPECT_EQ(Text().rfind(c.printed, 0), 0u) << Text();
            EXPECT_NE(Text().find(c.line), std::string::npos) << Text();
            EXPECT_EQ(Text().find(c.nth == 1 ? "VoltageCTRL_revert=" : "FlashTiming_revert="),
                      std::string::npos)
                << Text();
            EXPECT_EQ(Text().find("revert,SectorNumber"), std::string::npos);
            EXPECT_EQ(Count("PHYEraseWithReturn") + Count("WritePHYSectors"), 0u);
            EXPECT_TRUE(ctx.verdict.failed);
        }
    }
}

TEST_F(Maintenance, CheckModesPrepareTheControllerUnlessIspEnabled) {
    mediatest::Geometry g;
    g.maxBlock = 512;
    drive.params = mediatest::MakeParams(g);
    Words({"-chkblk1", "4"});
    tamflash::RunCheckBlocks(ctx);
    EXPECT_EQ(ctx.Chkblk_mode, 4);
    EXPECT_EQ(Count("TurnOffISP"), 0u);
    EXPECT_EQ(Count("DualDetect"), 0u);
    EXPECT_EQ(Count("CheckBlock"), 1u);
    EXPECT_EQ(drive.Sent("WriteXdata")[0]->cdb[3], 0x41);  // 0 to XDATA 0x4161 first

    drive.volume.sent.clear();
    Words({"-chkblk", "2"});
    tamflash::RunCheckBlocks(ctx);
    EXPECT_EQ(drive.Names()[1], "TurnOffISP");
    EXPECT_EQ(Count("DualDetect"), 1u);
    EXPECT_EQ(drive.Sent("CheckBlock")[0]->cdb[5], 2);

    drive.volume.sent.clear();
    out.Clear();
    Words({"-chkblk", "5"});
    tamflash::RunCheckBlocks(ctx);
    EXPECT_TRUE(drive.volume.sent.empty());
    EXPECT_NE(Text().find("\nChkblk_mode=5\nThe check mode must be 0 to 4"), std::string::npos);
}

TEST_F(Maintenance, CheckEndsWithTurnOnIspWhenIspLoadFails) {
    std::filesystem::remove("cus.bin");
    Words({"-chkblk"});
    tamflash::RunCheckBlocks(ctx);
    EXPECT_EQ(drive.Names().back(), "TurnOnISP");
    EXPECT_EQ(Count("CheckBlock"), 0u);
}

// When the check cannot be prepared (no ISP code, no DualDetect answer) the controller is sent back
// to its firmware; a TurnOnISP without an answer says the drive may still be in ISP mode.
TEST_F(Maintenance, CheckThatCannotStartSaysWhenTheDriveStaysInIspMode) {
    const std::string stuck =
        "\nTurnOnISP failed: the drive did not return to its firmware and may still be in ISP mode; unplug "
        "it "
        "and plug it in again.\n";
    for (const char* failing : {"InitISP", "DualDetect"}) {
        for (const bool returns : {true, false}) {
            SCOPED_TRACE(std::string(failing) +
                         (returns ? ", TurnOnISP answered" : ", TurnOnISP unanswered"));
            drive.unanswered.clear();
            drive.volume.sent.clear();
            ctx.verdict = {};
            out.Clear();
            WriteImage("cus.bin", 0x10000);
            if (std::string(failing) == "InitISP") {
                std::filesystem::remove("cus.bin");
            } else {
                drive.unanswered.insert("DualDetect");
            }
            if (!returns) {
                drive.unanswered.insert("TurnOnISP");
            }
            Words({"-chkblk"});
            tamflash::RunCheckBlocks(ctx);
            EXPECT_EQ(drive.Names().back(), "TurnOnISP");
            EXPECT_EQ(Count("CheckBlock"), 0u);
            EXPECT_EQ(Text().find(stuck) != std::string::npos, !returns) << Text();
            EXPECT_FALSE(ctx.verdict.succeeded);
            EXPECT_TRUE(ctx.verdict.failed || returns);
        }
    }
}

// Every failed request of the check's preparation leaves a line naming it, also those whose
// routine prints nothing, and the run fails; without DualDetect no zone is read at all.
TEST_F(Maintenance, CheckPreparationFailuresAreNamedAndFailTheRun) {
    struct Case {
        const char* what;
        std::function<void(mediatest::MediaDrive&, tamflash::Context&)> arrange;
        const char* line;
        bool checked;
    };
    const Case cases[] = {
        {"DualDetect without answer",
         [](mediatest::MediaDrive& d, tamflash::Context&) { d.unanswered = {"DualDetect"}; },
         "\nDualDetect failed (no answer (error 31)): no block was checked\n", false},
        {"TurnOffISP refused before the ISP load",
         [](mediatest::MediaDrive& d, tamflash::Context&) {
             testsupport::FailRequest(d.volume, {0xFD, 0x13, 0x01, 0x00}, 1,
                                      testsupport::Failure::CheckCondition);
         },
         "\nTurnOffISP failed (CHECK CONDITION", true},
        {"a request before the command",
         [](mediatest::MediaDrive&, tamflash::Context& context) {
             context.dev.failedInRun = 1;
             context.dev.lastFailedRequest = "TurnOffISP";
         },
         "\n1 request(s) before the check failed, the last a TurnOffISP", true},
    };
    const auto answering = drive.volume.responder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive.volume.responder = answering;
        drive.unanswered.clear();
        drive.volume.sent.clear();
        drive.UseProfile("slc2k");
        ctx.dev.failedInRun = 0;
        ctx.verdict = {};
        out.Clear();
        mediatest::Geometry g;
        g.maxBlock = 512;
        drive.params = mediatest::MakeParams(g);
        c.arrange(drive, ctx);
        Words({"-chkblk"});
        tamflash::RunCheckBlocks(ctx);
        EXPECT_NE(Text().find(c.line), std::string::npos) << Text();
        EXPECT_EQ(Count("CheckBlock"), c.checked ? 1u : 0u);
        EXPECT_TRUE(ctx.verdict.failed);
    }
}

TEST(ProbeTable, RowsAlternateChipsAndWalkTheLines) {
    const auto single = tamflash::SingleLineProbes();
    ASSERT_EQ(single.size(), 16u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(single[i].cs, 0);
        EXPECT_EQ(single[i].p3, static_cast<std::uint8_t>(~(0x80u >> i)));
        EXPECT_EQ(single[8 + i].cs, 0x80u >> i);
        EXPECT_EQ(single[8 + i].p3, 0xFF);
    }
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(single[i].chip, i % 2 == 0 ? 1 : 0);
    const auto pairs = tamflash::ChipSelectPairProbes();
    ASSERT_EQ(pairs.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(pairs[i].chip, i % 2);
}

}  // namespace
