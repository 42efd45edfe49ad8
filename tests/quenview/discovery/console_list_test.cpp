// quenview --list on bench drives: the entry lines, the JSON form, a port configuration and
// device text that is not plain.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "quenview/console_list.h"
#include "tests/quenview/discovery/bench_usb_drives.h"
#include "tests/quenview/discovery/stored_blocks.h"
#include "tests/support/borrowed_machine.h"

namespace {

class ConsoleList : public ::testing::Test {
  protected:
    qtest::BenchUsbDrives fakes;
    std::ostringstream out, err;

    void SetUp() override {
        testsupport::BenchDrive& e = fakes.AddBenchDrive("E");
        e.PutSector(64, qtest::MakeInfoBlock("VEND", "FLASH DISK", "SN42", 0x33, 0x11, 0x20));
        e.PutSector(67, qtest::MakeProductionRecord(23, 12, 1, {2, 0, 1, 9}, {1, 8, 1, 2, 50, 0}));
        fakes.AddBenchDrive("F");
        // The root hub: the drive E on port 1, F on port 2.
        fakes.machine.controllers.push_back({"hc-path", "{36fc}\\0000", "root"});
        fakes.machine.hubs["root"].ports = {
            qtest::FakeMachine::Port{1, false, "", qtest::FakeUsbDrives::DriverKeyOf("E")},
            qtest::FakeMachine::Port{1, false, "", qtest::FakeUsbDrives::DriverKeyOf("F")}};
    }

    int Run(std::vector<std::string> args) {
        return quenview::RunConsoleList(args, &fakes.machine, out, err);
    }
};

TEST_F(ConsoleList, PrintsOneEntryPerDrive) {
    EXPECT_EQ(Run({"--list"}), 0);
    EXPECT_EQ(out.str(), "[E], VEND     FLASH DISK      \n[F], (No CIS)\n");
}

TEST_F(ConsoleList, JsonCarriesTheRecordFields) {
    ASSERT_EQ(Run({"--list", "--json"}), 0);
    const auto drives = nlohmann::json::parse(out.str());
    ASSERT_EQ(drives.size(), 2u);
    const auto& e = drives[0];
    EXPECT_EQ(e["letter"], "E");
    EXPECT_EQ(e["infoFound"], true);
    EXPECT_EQ(e["controllerCode"], 0x715);
    EXPECT_EQ(e["VendorName"], "VEND    ");
    EXPECT_EQ(e["serialNumber"], "SN42");
    EXPECT_EQ(e["mpVersion"], nlohmann::json::array({2, 0, 1, 9}));
    EXPECT_EQ(e["year"], 23);
    EXPECT_EQ(e["stressPercent"], 50);
    EXPECT_EQ(e["FlashTiming"], 0x33);
    EXPECT_EQ(e["CopyBack"], true);
    EXPECT_EQ(e["infoAddress"], 64);
    EXPECT_EQ(e["driverKey"], qtest::FakeUsbDrives::DriverKeyOf("E"));
    EXPECT_EQ(e["portIndex"], 255);
    EXPECT_EQ(drives[1]["infoFound"], false);
    for (const char* key :
         {"flashId", "ProductName", "month", "day", "prescanOption", "eccBits", "voltageLevel", "rwCycleCode",
          "revertLevel", "CacheProgram", "TwoPlane", "usbInstanceId"}) {
        EXPECT_TRUE(e.contains(key)) << key;
    }
}

TEST_F(ConsoleList, PortConfigurationLabelsAndFiltersDrives) {
    const auto file = std::filesystem::temp_directory_path() / "qcore_console_list.pcf";
    std::ofstream(file) << "PortIndex:0 MapPortIndex:2\r\n";  // only root port 2 (drive F)
    EXPECT_EQ(Run({"--list", "--pcf", file.string()}), 0);
    EXPECT_EQ(out.str(), "[F], port 1, (No CIS)\n");
    // As the window's status line: the hidden drive is counted, not silently missing.
    EXPECT_EQ(err.str(), "quenview: Not on a mapped port, not listed: 1\n");
    std::filesystem::remove(file);
}

// Every way the command line can go wrong: the usage text for a bad command line, one line
// saying what to do for a failure, and a status that a script can test.
TEST_F(ConsoleList, MessagesAndExitCodes) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qview_cli_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "good.pcf").string();
    const std::string useless = (dir / "useless.pcf").string();
    std::ofstream(good) << "PortIndex:0 MapPortIndex:2\r\n";
    std::ofstream(useless) << "# no map here\r\nPortIndex:16 MapPortIndex:2\r\n";
    struct Case {
        std::vector<std::string> args;
        bool ownMachine;  // let the command line choose the machine
        int status;
        const char* out;  // expected in standard output ("" for nothing at all)
        const char* err;  // expected in standard error ("" for nothing at all)
        bool oneLine;     // the error is exactly one line
    };
    const Case cases[] = {
        {{"--help"}, false, 0, "Usage: quenview", "", false},
        {{"--list", "--help"}, false, 0, "--pcf FILE", "", false},
        {{"--frob"}, false, 2, "", "--frob", false},
        // Pictures are quenview_snapshot's job; the shipped viewer knows no such option.
        {{"--list", "--snapshot", "x.png"}, false, 2, "", "--snapshot", false},
        {{"--list", "extra"}, false, 2, "", "Usage: quenview", false},
        {{"--list", "--pcf"}, false, 2, "", "--pcf", false},
        {{"--json"}, false, 2, "", "--list", false},
        {{"--list", "--save", good}, false, 2, "", "--pcf", false},
        {{"--list", "--bench", (dir / "nobench").string()}, true, 1, "", "is not a simulated bench", true},
        {{"--list", "--bench", dir.string()}, true, 1, "", "drivesim init", true},  // a folder, but no bench
        {{"--list", "--pcf", "/nonexistent/x.pcf"}, false, 1, "", "Can't open  /nonexistent/x.pcf ", true},
        {{"--list", "--pcf", useless}, false, 1, "", "has no usable line", true},
        {{"--list", "--pcf", good, "--save", "/nonexistent/dir/x.txt"},
         false,
         1,
         "",
         "cannot write /nonexistent/dir/x.pcf; check that its folder exists",
         true},
        {{"--list", "--pcf", good, "--save", (dir / "out.a.txt").string()},
         false,
         0,
         "[F], port 1, (No CIS)",
         "Not on a mapped port, not listed: 1",
         true},
    };
    for (const Case& c : cases) {
        out.str("");
        err.str("");
        std::string line;
        for (const auto& a : c.args) {
            line += a + " ";
        }
        // A bench-capable build: the folder is judged before the opener is asked.
        const quenview::BenchMachineOpener neverOpened = [](const std::filesystem::path&) {
            ADD_FAILURE() << "a folder that is no bench was opened";
            return std::unique_ptr<platform::UsbMachine>();
        };
        const int status =
            quenview::RunConsoleList(c.args, c.ownMachine ? nullptr : &fakes.machine, out, err, neverOpened);
        EXPECT_EQ(status, c.status) << line;
        for (const auto& [stream, expected] : {std::pair{&out, c.out}, std::pair{&err, c.err}}) {
            if (*expected == '\0') {
                EXPECT_EQ(stream->str(), "") << line;
            } else {
                EXPECT_NE(stream->str().find(expected), std::string::npos) << line << "\n" << stream->str();
            }
        }
        if (c.oneLine) {
            const std::string text = err.str();
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << line;
        }
    }
    {
        // Closed before the folder goes: Windows keeps an open file from being removed.
        std::ifstream saved(dir / "out.pcf", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "PortIndex:0 MapPortIndex:2\r\n");
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ConsoleList, ABenchIsOpenedByTheProgramsOpenerOrRefused) {
    const auto benchDir =
        std::filesystem::temp_directory_path() /
        ("qview_opener_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(benchDir);
    std::ofstream(benchDir / "drives.json") << "{}";
    std::vector<std::filesystem::path> asked;
    const quenview::BenchMachineOpener opener = [&](const std::filesystem::path& dir) {
        asked.push_back(dir);
        return std::make_unique<testsupport::BorrowedMachine>(fakes.machine);
    };
    EXPECT_EQ(quenview::RunConsoleList(std::vector<std::string>{"--list", "--bench", benchDir.string()},
                                       nullptr, out, err, opener),
              0);
    EXPECT_EQ(asked, std::vector<std::filesystem::path>{benchDir});
    EXPECT_EQ(out.str(), "[E], VEND     FLASH DISK      \n[F], (No CIS)\n");

    // A build without the bench has no opener to give.
    out.str("");
    EXPECT_EQ(quenview::RunConsoleList(std::vector<std::string>{"--list", "--bench", benchDir.string()},
                                       nullptr, out, err),
              1);
    EXPECT_EQ(err.str(), "quenview: this build has no simulated bench\n");
    EXPECT_EQ(out.str(), "");
    std::filesystem::remove_all(benchDir);
}

class DeviceTextOutputs : public ::testing::Test {
  protected:
    qtest::BenchUsbDrives fakes;
    std::ostringstream out, err;

    void SetUp() override {
        fakes.AddBenchDrive("E").PutSector(
            0, qtest::MakeInfoBlock("AB\nC\xB2", "P\r\x1B[31m", "S\n\xCA\xD4", 0x33, 0, 0));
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
