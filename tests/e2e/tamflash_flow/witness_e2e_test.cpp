// The bench judges the tool with its own knowledge of the drive: a drive with other keys refuses
// the tool's writes and login, a block with a bad checksum is one the drive does not find, and the
// tool's production write and the bench's own leave the same information block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/bench_session.h"
#include "tests/support/host_limits.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

class WitnessBench : public e2e::BenchSession {
  protected:
    // A keys file (the form both `drivesim add --keys` and DEVCMD_SETTINGS read).
    std::string KeysFile(const std::string& name, const std::string& json) {
        const auto path = root_ / name;
        std::ofstream(path) << json;
        return path.string();
    }
    static std::string OtherLoginTable() {
        std::string table = "[";
        for (int i = 0; i < 256; ++i) {
            table += (i ? "," : "") + std::to_string((i * 0x35 + 0x11) & 0xFF);
        }
        return table + "]";
    }
};

struct KeyCase {
    const char* name;
    const char* json;  // "TABLE" stands for another login table
    bool writesRefused;
    bool loginRefused;
};

const KeyCase kKeyCases[] = {
    {"write keys", R"({"writeKeyMaker07":[1,2],"writeKeyOther":[3,4]})", true, false},
    {"login table", R"({"loginTable":TABLE})", false, true},
    {"check addend", R"({"loginCheckAddend":17})", false, true},
};

std::string WithTable(std::string json, const std::string& table) {
    const auto at = json.find("TABLE");
    return at == std::string::npos ? json : json.replace(at, 5, table);
}

void ExpectVerdicts(const std::string& winfo, const std::string& login, const KeyCase& c) {
    if (c.writesRefused) {
        EXPECT_THAT(winfo, HasSubstr("Scsi status: 02h")) << c.name;
        EXPECT_THAT(winfo, Not(HasSubstr("SUCCESS TurnOnISP2"))) << c.name;
    } else {
        EXPECT_THAT(winfo, HasSubstr("SUCCESS TurnOnISP2")) << c.name;
    }
    if (c.loginRefused) {
        EXPECT_THAT(login, EndsWith("\n****Error")) << c.name;
    } else {
        EXPECT_THAT(login, EndsWith("\nSuccess")) << c.name;
    }
}

TEST_F(WitnessBench, ADriveWithItsOwnKeysRefusesAToolWithTheFactoryKeys) {
    for (const KeyCase& c : kKeyCases) {
        const std::string keys = KeysFile("drive-keys.json", WithTable(c.json, OtherLoginTable()));
        ASSERT_EQ(Drivesim("add " + bench_.string() + " G --keys '" + keys + "'"), 0) << c.name;
        const std::string write = Tamflash("g: -winfo");
        const std::string login = Tamflash("g: -login 2");
        ExpectVerdicts(write, login, c);
        ASSERT_EQ(Drivesim("remove " + bench_.string() + " G"), 0);
    }
}

TEST_F(WitnessBench, ToolSettingsDoNotReachTheDrive) {
    // The tool given other keys: the factory drive F refuses it the same way.
    for (const KeyCase& c : kKeyCases) {
        const std::string keys = KeysFile("tool-keys.json", WithTable(c.json, OtherLoginTable()));
        const Env env{{"DEVCMD_SETTINGS", keys}};
        // One after the other: as arguments, the two runs would go in the compiler's order.
        const std::string write = Capture(TAMFLASH_PATH, "f: -winfo", "", env);
        const std::string login = Capture(TAMFLASH_PATH, "f: -login 2", "", env);
        ExpectVerdicts(write, login, c);
    }
}

TEST_F(WitnessBench, MatchingKeysOnBothSidesWork) {
    const std::string json = WithTable(kKeyCases[1].json, OtherLoginTable());
    const std::string keys = KeysFile(
        "keys.json", json.substr(0, json.size() - 1) + R"(,"writeKeyOther":[3,4],"loginCheckAddend":17})");
    ASSERT_EQ(Drivesim("add " + bench_.string() + " G --keys '" + keys + "'"), 0);
    const Env env{{"DEVCMD_SETTINGS", keys}};
    EXPECT_THAT(Capture(TAMFLASH_PATH, "g: -winfo", "", env), HasSubstr("SUCCESS TurnOnISP2"));
    EXPECT_THAT(Capture(TAMFLASH_PATH, "g: -login 2", "", env), EndsWith("\nSuccess"));
}

TEST_F(WitnessBench, ABlockWithABadChecksumIsNotFound) {
    // Written by the bench's own production writer: good, then with quarter 2's checksum off.
    ASSERT_EQ(Drivesim("mp " + bench_.string() + " F --settings '" + (work_ / "flash_S.dat").string() + "'"),
              0);
    ASSERT_THAT(Tamflash("f: -rinfo", "N"), HasSubstr("DemoFlashDisk"));
    ASSERT_EQ(Drivesim("mp " + bench_.string() + " F --bad-checksum 2 --settings '" +
                       (work_ / "flash_S.dat").string() + "'"),
              0);
    const std::string read = Tamflash("f: -rinfo", "N");
    EXPECT_THAT(read, HasSubstr("\nCode_Addr=8001"));  // the firmware found no block
    EXPECT_THAT(read, Not(HasSubstr("DemoFlashDisk")));
    EXPECT_THAT(read, Not(HasSubstr("(Y/N)?")));
    if (std::string(QUENVIEW_PATH).empty()) {
        GTEST_SKIP() << "the viewer is not built";
    }
    EXPECT_THAT(Capture(QUENVIEW_PATH, "--list --bench '" + bench_.string() + "'"),
                HasSubstr("[F], (No CIS)"));
}

TEST_F(WitnessBench, TheToolsStampPassesTheBenchsCheck) {
    namespace fs = std::filesystem;
    fs::copy_file(work_ / "cus.bin", work_ / "stamp_me.bin");
    EXPECT_THAT(Capture(TAMFLASH_PATH, "ChkSum stamp_me.bin"), HasSubstr(",checksum(0--0x4000)="));
    const std::string stamp = "stamp '" + (work_ / "stamp_me.bin").string() + "'";
    EXPECT_THAT(DrivesimOutput(stamp), HasSubstr("stamp_me.bin "));
    EXPECT_EQ(status_, 0);
    // One changed code byte after stamping: the bench sees the sums no longer match.
    std::fstream image(work_ / "stamp_me.bin", std::ios::binary | std::ios::in | std::ios::out);
    image.seekp(0x5000);
    image.put('\x5A');
    image.close();
    EXPECT_THAT(DrivesimOutput(stamp), HasSubstr("do not match"));
    EXPECT_NE(status_, 0);
}

}  // namespace

namespace {

// The hex dump rows of the first 1024 bytes that "-rinfo" shows (the information block and the
// zone sector).
std::vector<std::string> BlockDump(const std::string& text, std::size_t bytes = 1024) {
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> rows;
    while (rows.size() < bytes / 16 && std::getline(in, line)) {
        if (line.size() > 6 && line[0] == ' ' && line.substr(4, 2) == "  " &&
            std::isxdigit(static_cast<unsigned char>(line[1])) != 0) {
            rows.push_back(line);
        }
    }
    return rows;
}

void ExpectSameRows(const std::vector<std::string>& tool, const std::vector<std::string>& bench,
                    std::size_t rows) {
    ASSERT_EQ(tool.size(), rows);
    ASSERT_EQ(bench.size(), rows);
    for (std::size_t row = 0; row < rows; ++row) {
        EXPECT_EQ(tool[row], bench[row]);
    }
}

struct Written {
    const char* profile;
    const char* cardSector;  // hexadecimal, next to the information block
};

class SameBlocks : public WitnessBench, public ::testing::WithParamInterface<Written> {};

TEST_P(SameBlocks, TheToolAndTheBenchWriteTheSameBlocks) {
    // Written apart from the same settings files: the tool's "-winfo" on F, the bench's writer on G.
    const Written w = GetParam();
    if (!testsupport::HostMapsFlashProfile(w.profile)) {
        GTEST_SKIP() << "this host cannot map a drive of " << w.profile;
    }
    // The example settings and more: overrides, a zone table, the security and string fields.
    std::ofstream(work_ / "flash_S.dat", std::ios::app)
        << "\nM_Bank_SameZone=1 DisableCacheProgram=0 BigBlk_CopyBack=1 MultiBank=1 MAXBANKs=2 "
           "InterleaveW8G=0\n"
           "AP_Security=3 SWWP=1 AutoRun=1 Zone0RsvdBlk=4 PassKey=AB Password8=pass1234 BootType=usbhdd\n"
           "GPIO_DIR_Ctrl=0F PHY_actrl2=7 LTT_Power_on_delay=9 USBEP0Ctrl3=40 HideBlk=20 LUN0BlockNum=100\n"
           "ZoneBLKNUM[0][0]=03E8 ZoneBLKNUM[1][17]=0123 ZoneBLKNUM[7][15]=ABCD PassWordHint=hint\n"
           "MaxUsedBlk=0203 F_CFG=0C FlashTiming=0 ;VendorID=BEEF\n";
    ASSERT_EQ(Drivesim("remove " + bench_.string() + " F"), 0);
    ASSERT_EQ(Drivesim("add " + bench_.string() + " F --flash " + w.profile), 0);
    ASSERT_EQ(Drivesim("add " + bench_.string() + " G --flash " + w.profile), 0);
    ASSERT_THAT(Tamflash("f: -winfo"), HasSubstr("SUCCESS TurnOnISP2"));
    ASSERT_EQ(Drivesim("mp " + bench_.string() + " G --settings '" + (work_ / "flash_S.dat").string() +
                       "' --card '" + (work_ / "Card_S.dat").string() + "'"),
              0);
    ExpectSameRows(BlockDump(Tamflash("f: -rinfo", "N")), BlockDump(Tamflash("g: -rinfo", "N")), 64);
    // The card block's sector: its first 512 bytes (what lies beyond is not part of the block).
    const std::string dumpCard = std::string(" -dumpp ") + w.cardSector + " 1 1";
    const auto toolCard = BlockDump(Tamflash("f:" + dumpCard, "N"), 512);
    ASSERT_FALSE(toolCard.empty());
    EXPECT_NE(toolCard[0].find("Card"), std::string::npos) << toolCard[0];
    ExpectSameRows(toolCard, BlockDump(Tamflash("g:" + dumpCard, "N"), 512), 32);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SameBlocks,
                         ::testing::Values(Written{"slc2k", "1"}, Written{"small512", "4"},
                                           Written{"maker07", "8004"}, Written{"samsung-mlc4k", "1"},
                                           Written{"mlc-loggap", "1"}, Written{"toshiba-d3", "1"},
                                           Written{"interleave-k8g", "1"}, Written{"dual-pair", "1"},
                                           Written{"mlc8k-64g", "1"}),
                         [](const auto& param_info) {
                             std::string name = param_info.param.profile;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
