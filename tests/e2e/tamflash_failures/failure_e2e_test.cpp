// The real tamflash on bench drives with injected faults: a request that fails ends the command
// with its own message, and the bench's audit shows that nothing was erased or programmed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/bench_session.h"
#include "tests/support/host_limits.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class FailureBench : public e2e::BenchSession {
  protected:
    // Programs drive `letter` as a production run does, with the example settings.
    void Program(const std::string& letter = "F") {
        ASSERT_EQ(Drivesim("mp '" + bench_.string() + "' " + letter + " --settings '" +
                           (work_ / "flash_S.dat").string() + "'"),
                  0);
    }
    void Fault(const std::string& rule, const std::string& letter = "F") {
        ASSERT_EQ(Drivesim("fault '" + bench_.string() + "' " + letter + " " + rule), 0) << rule;
    }
    void StartAudit(const std::string& letter = "F") {
        ASSERT_EQ(Drivesim("mark '" + bench_.string() + "' " + letter), 0);
    }
    // True when the drive saw no erase and no program since the audit mark.
    bool Untouched(const std::string& letter = "F") {
        const std::string shown = DrivesimOutput("show '" + bench_.string() + "' " + letter + " --json");
        return shown.find("\"erasedBlocks\": []") != std::string::npos &&
               shown.find("\"programmedPages\": []") != std::string::npos;
    }
    // The stored information block and firmware read back whole once the faults are gone.
    void ExpectInformationBlockIntact(const std::string& letter = "f") {
        Fault("--clear", std::string(1, static_cast<char>(letter[0] - 'a' + 'A')));
        const std::string read = Tamflash(letter + ": -rinfo", "N");
        EXPECT_THAT(read, HasSubstr("DemoFlashDisk"));
        EXPECT_THAT(read, HasSubstr("Are you sure to PHYEraseWithReturn"));
        EXPECT_THAT(read, Not(HasSubstr("CIS not find")));
    }
};

TEST_F(FailureBench, AnUnansweredRequestForWhatTheCommandWorksWithEndsItWithNothingErased) {
    Program();
    std::ofstream(work_ / "bad.txt") << "No. 1 : 3A5\n";
    struct Case {
        const char* args;
        const char* fault;
        const char* message;
    };
    const char* params = "GetPhyInquiry failed";
    const Case cases[] = {
        {"-rinfo", "--platform GetPhyInquiry:1", params},
        {"-rinfo", "--check GetPhyInquiry:1", params},
        {"-rinfo", "--platform GetPhyInquiry:2", params},
        {"-rinfo", "--check GetPhyInquiry:2", params},
        {"-dumpp 0 1", "--platform GetPhyInquiry:1", params},
        {"-dumpp 0 1", "--check GetPhyInquiry:1", params},
        {"-markbad bad.txt", "--check GetPhyInquiry:2", params},
        {"-winfo", "--platform GetPhyInquiry:1", params},
        {"-revert", "--check GetPhyInquiry:1", params},
        {"-er3 10 2", "--platform GetPhyInquiry:1", params},
        // The first XDATA read is the start-up's ROM mode byte.
        {"-rinfo", "--platform ReadXdata:2", "The code block address (XDATA 412F) could not be read"},
        {"-winfo", "--check ReadXdata:2", "The code block address (XDATA 412F) could not be read"},
        // The chip ID read after the probes: one during the ISP load and 24 probes come first.
        {"-winfo", "--check GetChipID:26", "GetChipID failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.fault);
        Fault("--clear");
        Fault(c.fault);
        StartAudit();
        const std::string out = Tamflash(std::string("f: ") + c.args, "Y");
        EXPECT_THAT(out, HasSubstr(c.message));
        EXPECT_THAT(out, Not(HasSubstr("Markbad Block")));
        EXPECT_THAT(out, Not(HasSubstr("(Y/N)?")));
        EXPECT_TRUE(Untouched());
    }
    ExpectInformationBlockIntact();
}

// A request that puts the controller into the state the command assumes (firmware off, the
// dual-channel setting, firmware on before a dump, the inquiry before an XDATA write) that is not
// answered stops the command before it writes or reads, with one line naming it; the run fails.
TEST_F(FailureBench, AnUnansweredModeSwitchStopsTheCommandWithALineAndAFailedRun) {
    Program();
    std::ofstream(work_ / "fifo.bin", std::ios::binary) << std::string(512, '\x5A');
    struct Case {
        const char* args;
        const char* fault;
        const char* message;
        const char* notRun;  // output of a step that must not run after it
    };
    const Case cases[] = {
        {"-er3 10 2", "--platform TurnOffISP:1", "\nTurnOffISP failed: the command was not run", "Erase"},
        {"-res", "--platform TurnOffISP:1", "\nTurnOffISP failed: the command was not run", nullptr},
        // The second one switches the firmware off for the ISP code.
        {"-winfo", "--check TurnOffISP:2", "\nTurnOffISP failed: the ISP code was not loaded.",
         "GetPhyInquiry1"},
        {"-er3 10 2", "--check DualDetect:1", "\nDualDetect failed: the dual-channel setting is unknown",
         "Erase"},
        {"-winfo", "--platform DualDetect:1", "\nDualDetect failed: the dual-channel setting is unknown",
         "GetPhyInquiry1"},
        {"-1", "--check DualDetect:1", "\nDualDetect failed: the dual-channel setting is unknown",
         "PHYErase"},
        {"-dumpr 1000 1", "--platform DualDetect:1",
         "\nDualDetect failed: the dual-channel setting is unknown", "DUAL_detect="},
        {"-dumpr 1000 1", "--platform TurnOnISP:1", "\nTurnOnISP failed: the drive did not return",
         "0123456789ABCDEF"},
        // The first inquiry is the start-up's.
        {"-WFIFO fifo.bin 8000", "--platform Inquiry:2",
         "\nInquiry failed: the file was not written to XDATA.", "WriteFIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.fault);
        Fault("--clear");
        Fault(c.fault);
        StartAudit();
        const std::string out = Tamflash(std::string("f: ") + c.args);
        EXPECT_THAT(out, HasSubstr(c.message));
        if (c.notRun != nullptr && out.find(c.message) != std::string::npos) {
            EXPECT_THAT(out.substr(out.find(c.message)), Not(HasSubstr(c.notRun))) << out;
        }
        EXPECT_EQ(status_, 4);
        EXPECT_TRUE(Untouched());
    }
    ExpectInformationBlockIntact();
}

// The same on the information commands: the dual-channel setting before "-rinfo"'s erases, and
// the return to the firmware that ends "-dump1".
TEST_F(FailureBench, TheInformationCommandsStopOrSayWhenAModeSwitchIsNotAnswered) {
    Program();
    struct Case {
        const char* args;
        const char* answer;
        const char* fault;
        const char* message;
    };
    const Case cases[] = {
        // The first DualDetect is the readout's; the second comes before the erases.
        {"-rinfo", "Y", "--check DualDetect:2",
         "\nDualDetect failed: the dual-channel setting is unknown; nothing was erased."},
        {"-rinfo", "Y", "--platform DualDetect:2",
         "\nDualDetect failed: the dual-channel setting is unknown; nothing was erased."},
        {"-dump1 0 1 1", "", "--platform TurnOnISP:1",
         "\nTurnOnISP failed: the drive did not return to its firmware"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.fault);
        Fault("--clear");
        Fault(c.fault);
        StartAudit();
        const std::string out = Tamflash(std::string("f: ") + c.args, c.answer);
        EXPECT_THAT(out, HasSubstr(c.message));
        EXPECT_EQ(status_, 4);
        EXPECT_TRUE(Untouched());
    }
    ExpectInformationBlockIntact();
}

// The timing is refreshed, but the controller stays in ISP mode: the user must know.
TEST_F(FailureBench, AFailedReturnToTheFirmwareAfterTheTimingRefreshFailsTheRun) {
    Program();
    Fault("--platform TurnOnISP:1");
    const std::string out = Tamflash("f: -1");
    EXPECT_THAT(out,
                HasSubstr("\nTurnOnISP failed: the drive did not return to its firmware and may still be in "
                          "ISP mode; unplug it and plug it in again.\n"));
    EXPECT_EQ(status_, 4);
    Fault("--clear");
    EXPECT_THAT(Tamflash("f: -rinfo", "N"), HasSubstr("FlashTiming = 55\n"));
}

// On maker-0x07 flash the new information block and code go where the old ones lie: when the
// drive refuses the write after the erase, the files named in the output bring both back.
TEST_F(FailureBench, AMaker07DriveThatRefusesTheWriteKeepsItsOldBlocksInFiles) {
    ASSERT_EQ(Drivesim("add '" + bench_.string() + "' G --model R712 --flash maker07"), 0);
    Program("G");
    const auto keys = root_ / "other-keys.json";
    std::ofstream(keys) << R"({"writeKeyMaker07":[1,2],"writeKeyOther":[3,4]})";
    const std::string out = Capture(TAMFLASH_PATH, "g: -winfo", "", {{"DEVCMD_SETTINGS", keys.string()}});
    EXPECT_THAT(out, HasSubstr("The drive refuses writes"));
    EXPECT_EQ(status_, 4);
    for (const char* file : {"tamflash_block_8000.bak", "tamflash_block_8020.bak"}) {
        SCOPED_TRACE(file);
        EXPECT_THAT(out, HasSubstr(file));
        EXPECT_THAT(Tamflash(std::string("g: -restore ") + file, "Y"), Not(HasSubstr("fail")));
    }
    const std::string read = Tamflash("g: -rinfo", "N");
    EXPECT_THAT(read, HasSubstr("DemoFlashDisk"));
    EXPECT_THAT(read, Not(HasSubstr("CIS not find")));
}

TEST_F(FailureBench, AFailedDumpReadOffersNoRewrite) {
    Program();
    Fault("--check ReadPHYSectors:1");
    StartAudit();
    const std::string out = Tamflash("f: -dumpp 0 1", "Y");
    EXPECT_THAT(out, HasSubstr("could not be read: nothing is offered for rewriting"));
    EXPECT_THAT(out, Not(HasSubstr("(Y/N)?")));
    EXPECT_TRUE(Untouched());
    ExpectInformationBlockIntact();
}

TEST_F(FailureBench, AConfirmedDumpRewriteKeepsTheRestOfTheBlock) {
    Program();
    // Sector 5 of block 0: the information block in sector 0 must survive the block's erase.
    const std::string out = Tamflash("f: -dumpp 5 1", "Y");
    EXPECT_THAT(out, HasSubstr("Y erases the whole block at 0;"));
    EXPECT_THAT(out, HasSubstr("WritePHYSectors\nReadPHYSectors\n"));
    ExpectInformationBlockIntact();
}

TEST_F(FailureBench, TheBuildStampIsFoundOnEveryFlashProfile) {
    const char* profiles[] = {"slc2k",     "small512",   "maker07",    "samsung-mlc4k",
                              "mlc8k-64g", "mlc-loggap", "toshiba-d5", "interleave-k8g"};
    char letter = 'G';
    for (const char* profile : profiles) {
        if (!testsupport::HostMapsFlashProfile(profile)) {
            continue;
        }
        SCOPED_TRACE(profile);
        const std::string name(1, letter);
        ASSERT_EQ(Drivesim("add '" + bench_.string() + "' " + name + " --flash " + profile), 0);
        Program(name);
        const std::string out =
            Tamflash(std::string(1, static_cast<char>(letter - 'A' + 'a')) + ": -rinfo", "N");
        EXPECT_THAT(out, HasSubstr("\nftLastWriteTime=2026/1/15,time=18:30,"));
        EXPECT_THAT(out, HasSubstr("(Y/N)?"));  // the code blocks lie inside the flash
        ++letter;
    }
}

TEST_F(FailureBench, AStoredBlockWithADamagedCodeBankTableIsNotUsed) {
    Program();
    // One flipped bit in the code bank table of the stored block (sector 0, offset 0xB1).
    Fault("--bitflip 0:0xB1:0x04");
    StartAudit();
    const std::string read = Tamflash("f: -rinfo", "Y");
    EXPECT_THAT(read, HasSubstr("fails the checksum of its quarter 1"));
    EXPECT_THAT(read, Not(HasSubstr("(Y/N)?")));
    const std::string wisp = Tamflash("f: -wisp", "Y");
    EXPECT_THAT(wisp, HasSubstr("fails the checksum of its quarter 1"));
    EXPECT_THAT(wisp, Not(HasSubstr("SUCCESS")));
    EXPECT_TRUE(Untouched());
    ExpectInformationBlockIntact();
}

}  // namespace
