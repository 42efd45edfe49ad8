// quenview --list: the entry lines, the JSON form and a port configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "quenview/console_list.h"
#include "tests/quenview/discovery/discovery_bench.h"

namespace {

class ConsoleList : public ::testing::Test {
  protected:
    qtest::DiscoveryBench bench;
    std::ostringstream out, err;

    void SetUp() override {
        qtest::FakeDrive& e = bench.AddUsbDrive("E");
        e.sectors[4] = qtest::MakeInfoBlock("VEND", "FLASH DISK", "SN42", 0x33, 0x11, 0x20);
        e.sectors[7] = qtest::MakeProductionRecord(23, 12, 1, {2, 0, 1, 9}, {1, 8, 1, 2, 50, 0});
        bench.AddUsbDrive("F");
        // The root hub: the drive E on port 1, F on port 2.
        bench.machine.controllers.push_back({"hc-path", "{36fc}\\0000", "root"});
        bench.machine.hubs["root"].ports = {
            qtest::FakeMachine::Port{1, false, "", qtest::DiscoveryBench::DriverKeyOf("E")},
            qtest::FakeMachine::Port{1, false, "", qtest::DiscoveryBench::DriverKeyOf("F")}};
    }

    int Run(std::vector<std::string> args) {
        return quenview::RunConsoleList(args, &bench.machine, out, err);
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
    EXPECT_EQ(e["infoAddress"], 4);
    EXPECT_EQ(e["driverKey"], qtest::DiscoveryBench::DriverKeyOf("E"));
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
    std::filesystem::remove(file);
}

TEST_F(ConsoleList, BadArgumentsAndMissingFiles) {
    EXPECT_EQ(Run({"--list", "--pcf"}), 2);
    EXPECT_EQ(Run({"--list", "--frob"}), 2);
    EXPECT_EQ(Run({"--list", "--pcf", "/nonexistent/x.pcf"}), 1);
    EXPECT_NE(err.str().find("Can't open  /nonexistent/x.pcf "), std::string::npos);
}

// The fixture's machine, lent to the list as a bench the program opened.
class LentMachine : public platform::UsbMachine {
  public:
    explicit LentMachine(platform::UsbMachine& machine) : machine_(machine) {}
    platform::DiskIdentity& Disks() override { return machine_.Disks(); }
    platform::DeviceTree& Tree() override { return machine_.Tree(); }
    platform::UsbBus& Usb() override { return machine_.Usb(); }
    platform::DeviceEvents& Events() override { return machine_.Events(); }

  private:
    platform::UsbMachine& machine_;
};

TEST_F(ConsoleList, ABenchIsOpenedByTheProgramsOpenerOrRefused) {
    std::vector<std::filesystem::path> asked;
    const quenview::BenchMachineOpener opener = [&](const std::filesystem::path& dir) {
        asked.push_back(dir);
        return std::make_unique<LentMachine>(bench.machine);
    };
    EXPECT_EQ(quenview::RunConsoleList({"--list", "--bench", "/benches/one"}, nullptr, out, err, opener), 0);
    EXPECT_EQ(asked, std::vector<std::filesystem::path>{"/benches/one"});
    EXPECT_EQ(out.str(), "[E], VEND     FLASH DISK      \n[F], (No CIS)\n");

    // A build without the bench has no opener to give.
    out.str("");
    EXPECT_EQ(quenview::RunConsoleList({"--list", "--bench", "/benches/one"}, nullptr, out, err), 1);
    EXPECT_EQ(err.str(), "quenview: this build has no simulated bench\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
