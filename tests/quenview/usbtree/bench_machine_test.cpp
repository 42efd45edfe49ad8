// The walk, the port map and the drives' USB identity on a bench machine built with drivesim's
// machine commands.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>

#include "quenview/discovery/bench_opener.h"
#include "quenview/discovery/drive_table.h"
#include "quenview/usbtree/port_map.h"
#include "quenview/usbtree/topology_walk.h"
#include "sim/bench.h"
#include "sim/drivesim/commands.h"
#include "sim/machine/machine_hooks.h"
#include "sim/machine/machine_model.h"
#include "sim/transport/machine_provider.h"

namespace {

namespace ut = quenview::usbtree;

class BenchMachineTest : public ::testing::Test {
  protected:
    std::filesystem::path bench;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        bench = std::filesystem::temp_directory_path() / (std::string("qcore_bench_") + info->name());
        std::filesystem::remove_all(bench);
        std::filesystem::create_directories(bench);
    }
    void TearDown() override { std::filesystem::remove_all(bench); }

    void Drivesim(std::vector<std::string> args) {
        CLI::App app("drivesim");
        drivesim::AddMachineCommands(app);
        args.insert(args.begin() + 1, bench.string());
        std::reverse(args.begin(), args.end());
        app.parse(args);
    }

    void Add(char letter, const std::string& port, const std::string& serial = "") {
        std::string error;
        ASSERT_TRUE(sim::machine::OnDriveAdded(bench, letter, port, serial, error)) << error;
    }
};

// quenview, quenview_snapshot and tamline open a bench through the discovery's one opener: a
// bench directory gives its machine, any other directory is refused with the way to make one.
TEST_F(BenchMachineTest, TheProgramsOpenABenchThroughTheDiscoverysOpener) {
    const quenview::BenchMachineOpener opener = quenview::BuiltInBenchOpener();
    ASSERT_TRUE(opener) << "this build has the bench";
    std::string error;
    ASSERT_TRUE(sim::InitBench(bench, error)) << error;
    Add('E', "1-2", "SER-E");
    auto machine = quenview::OpenViewerMachine(bench, opener, error);
    ASSERT_NE(machine, nullptr) << error;
    const ut::UsbTree tree = ut::BuildUsbTree(machine->Usb(), machine->Tree());
    ASSERT_FALSE(tree.topLevel.empty());
    EXPECT_EQ(tree.topLevel[0].children.at(0).children.at(1).text,
              "[Port2]DeviceConnected :  USB Mass Storage Device");

    const auto plain = bench / "plain";
    std::filesystem::create_directories(plain);
    error.clear();
    EXPECT_EQ(quenview::OpenViewerMachine(plain, opener, error), nullptr);
    EXPECT_NE(error.find("is not a simulated bench"), std::string::npos) << error;
}

TEST_F(BenchMachineTest, WalkShowsControllersHubsAndDrives) {
    Add('E', "1-2", "SER-E");
    Drivesim({"hub", "1-4", "--ports", "3"});
    Add('G', "1-4.1", "SER-G");
    Drivesim({"device", "1-4.3", "--status", "2", "--no-driver-key"});
    Drivesim({"controller", "--ports", "2", "--interfaces", "2", "--description", "Second Host"});
    auto machine = sim::transport::OpenBenchUsbMachine(bench);
    const ut::UsbTree tree = ut::BuildUsbTree(machine->Usb(), machine->Tree());
    ASSERT_EQ(tree.topLevel.size(), 2u) << "the controller with two interfaces is shown once";
    EXPECT_EQ(tree.topLevel[1].text, "Second Host");
    const auto& root = tree.topLevel[0].children.at(0);
    ASSERT_EQ(root.children.size(), 8u);
    EXPECT_EQ(root.children[0].text, "[Port1]NoDeviceConnected");
    EXPECT_EQ(root.children[1].text, "[Port2]DeviceConnected :  USB Mass Storage Device");
    EXPECT_EQ(root.children[3].text, "Port4DeviceConnected :  Generic USB Hub");
    const auto& hub = root.children[3];
    ASSERT_EQ(hub.children.size(), 3u);
    EXPECT_EQ(hub.children[2].text, "[Port3]DeviceFailedEnumeration");
    EXPECT_FALSE(hub.children[2].record->driverKeyName.has_value());

    // The drives' identity ties them to those ports.
    quenview::DriveTable table(*machine);
    table.records[0].letter = "E";
    table.records[1].letter = "G";
    ASSERT_TRUE(table.FindUsbIdentity(0));
    ASSERT_TRUE(table.FindUsbIdentity(1));
    table.driveCount = 2;
    EXPECT_EQ(table.usbInstanceId[0], "USB\\VID_13FE&PID_4200\\SER-E");
    EXPECT_EQ(table.driverKey[0], root.children[1].record->driverKeyName.value());
    EXPECT_EQ(table.driverKey[1], hub.children[0].record->driverKeyName.value());

    ut::UsbTree mutableTree = tree;
    ut::PortMap map{};
    ut::ToggleItem(mutableTree, mutableTree.topLevel[0], map);
    ut::AssignPorts(table, map);
    EXPECT_EQ(table.records[0].portIndex, 1);
    EXPECT_EQ(table.records[1].portIndex, 3) << "root ports 1-3, then the hub's first port";
}

TEST_F(BenchMachineTest, PlugUnplugAndEvents) {
    Add('E', "", "SER-E");
    Add('F', "", "SER-E");  // a second unit of the same device
    auto machine = sim::transport::OpenBenchUsbMachine(bench);
    EXPECT_TRUE(machine->Events().Poll().empty());
    Drivesim({"unplug", "E"});
    EXPECT_EQ(machine->Events().Poll(),
              (std::vector{platform::DeviceChange::RemoveComplete, platform::DeviceChange::RemoveComplete}));
    EXPECT_FALSE(machine->Disks().VolumeDeviceNumber("E").has_value());
    EXPECT_FALSE(machine->Disks().VolumeDeviceNumber("F").has_value()) << "the whole device left";
    Drivesim({"plug", "E"});
    EXPECT_EQ(machine->Events().Poll().size(), 2u);
    std::string error;
    auto m = sim::machine::LoadMachine(bench, error);
    ASSERT_TRUE(m);
    EXPECT_EQ(sim::machine::LocateLetter(*m, 'E'), "1-1") << "back on the port it left";
    EXPECT_EQ(sim::machine::LocateLetter(*m, 'F'), "1-1");
    EXPECT_THROW(Drivesim({"hub", "1-1"}), CLI::RuntimeError) << "the port is taken";
}

TEST_F(BenchMachineTest, EdgeMachines) {
    // A drive without USB, an R740-like device with two letters, a drive deep below bridges,
    // and thirty disks listed before all of them.
    Add('C', "none");
    Add('E', "1-1", "TWIN");
    Add('F', "", "TWIN");
    Add('G', "1-2", "DEEP");
    Drivesim({"levels", "G", "5"});
    auto machine = sim::transport::OpenBenchUsbMachine(bench);
    quenview::DriveTable table(*machine);
    for (std::uint8_t slot = 0; slot < 4; ++slot) {
        table.records[slot].letter = std::string(1, "CEFG"[slot]);
        EXPECT_TRUE(table.FindUsbIdentity(slot));
    }
    EXPECT_TRUE(table.driverKey[0].empty()) << "no USB ancestor";
    EXPECT_FALSE(table.driverKey[1].empty());
    EXPECT_EQ(table.usbInstanceId[2], table.usbInstanceId[1]) << "both units hang on one USB device";
    EXPECT_TRUE(table.usbInstanceId[3].empty()) << "the USB device is the sixth ancestor";

    Drivesim({"disks", "30"});
    EXPECT_FALSE(table.FindUsbIdentity(0)) << "beyond the thirty interfaces compared";
}

TEST_F(BenchMachineTest, AddingToATakenOrMissingPortFails) {
    Add('E', "1-1", "A");
    std::string error;
    EXPECT_FALSE(sim::machine::OnDriveAdded(bench, 'F', "1-1", "B", error));
    EXPECT_EQ(error, "USB port 1-1 is taken");
    EXPECT_FALSE(sim::machine::OnDriveAdded(bench, 'F', "9-1", "B", error));
    EXPECT_FALSE(sim::machine::OnDriveAdded(bench, 'F', "1-x", "B", error));
    EXPECT_FALSE(sim::machine::OnDriveAdded(bench, 'E', "1-2", "A", error)) << "already in the machine";
    for (char letter = 'F'; letter < 'F' + 9; ++letter) {
        EXPECT_TRUE(sim::machine::OnDriveAdded(bench, letter, "", "", error)) << error;
    }
    auto m = sim::machine::LoadMachine(bench, error);
    EXPECT_EQ(m->controllers.size(), 2u) << "a full machine grows a controller";
    sim::machine::OnDriveRemoved(bench, 'E');
    m = sim::machine::LoadMachine(bench, error);
    EXPECT_FALSE(sim::machine::LetterAttached(*m, 'E'));
}

}  // namespace
