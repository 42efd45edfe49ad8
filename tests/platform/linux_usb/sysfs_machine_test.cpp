// The Linux provider on a fixture sysfs tree: candidate volumes, the drives' identity, the USB
// walk and the port map, with the same algorithms as on the other machines.
#include <gtest/gtest.h>

#include <sstream>
#include "platform/linux/usb_sysfs.h"

#include "quenview/console_list.h"
#include "quenview/discovery/drive_table.h"
#include "quenview/usbtree/port_map.h"
#include "quenview/usbtree/topology_walk.h"
#include "tests/platform/linux_usb/sysfs_fixture.h"

namespace {

namespace ut = quenview::usbtree;

class SysfsMachine : public ::testing::Test {
  protected:
    linuxusb::SysfsFixture fixture{
        "qcore_sysfs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    std::unique_ptr<platform::UsbMachine> machine =
        platform::linux_host::OpenSysfsUsbMachine(fixture.root, fixture.root / "dev");
};

TEST_F(SysfsMachine, CandidatesAreUsbDisksInNameOrder) {
    EXPECT_FALSE(machine->Disks().NamesVolumesByLetter());
    EXPECT_EQ(machine->Disks().DeviceNameVolumes(), (std::vector<std::string>{"sdb", "sdc"}));
    const auto number = machine->Disks().VolumeDeviceNumber("sdc");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->deviceNumber, (8u << 20) | 32u);
    EXPECT_FALSE(machine->Disks().VolumeDeviceNumber("../sdc").has_value());
    EXPECT_EQ(machine->Disks().OpenVolume("../../etc/passwd").volume, nullptr);
}

TEST_F(SysfsMachine, VolumesOpenThroughTheirSgNodeWhenTheyHaveOne) {
    EXPECT_EQ(machine->Disks().VolumeNode("sdb"), (fixture.root / "dev" / "sg1").string());
    EXPECT_EQ(machine->Disks().VolumeNode("sdc"), (fixture.root / "dev" / "sdc").string());
}

// The fixture has no device nodes: every candidate's open fails, and the scan says which node
// it tried, in the table and on the list's error stream, instead of listing nothing silently.
TEST_F(SysfsMachine, NodesThatCannotBeOpenedAreNamed) {
    quenview::DriveTable table(*machine);
    EXPECT_EQ(table.RescanDrives(), 0);
    const std::string dev = (fixture.root / "dev").string();
    EXPECT_EQ(table.unopened, (std::vector<std::string>{dev + "/sg1 (sdb): No such file or directory",
                                                        dev + "/sdc (sdc): No such file or directory"}));

    std::ostringstream out;
    std::ostringstream err;
    // A drive that may be ours and could not be opened makes the listing incomplete.
    EXPECT_EQ(quenview::RunConsoleList(std::vector<std::string>{"--list"}, machine.get(), out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "quenview: cannot open " + dev +
                             "/sg1 (sdb): No such file or directory; a drive there is not listed\n"
                             "quenview: cannot open " +
                             dev + "/sdc (sdc): No such file or directory; a drive there is not listed\n");

    table.unopened.push_back("stale");
    table.RescanDrives();
    EXPECT_EQ(table.unopened.size(), 2u) << "each scan starts a fresh list";
}

TEST_F(SysfsMachine, DrivesFindTheirUsbDeviceAndKey) {
    quenview::DriveTable table(*machine);
    table.records[0].letter = "sdb";
    table.records[1].letter = "sdc";
    table.records[2].letter = "sda";
    for (std::uint8_t slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(table.FindUsbIdentity(slot));
    }
    EXPECT_EQ(table.usbInstanceId[0], "USB\\VID_0781&PID_5567\\1-1");
    EXPECT_EQ(table.driverKey[0], "1-1");
    EXPECT_EQ(table.driverKey[1], "1-3.2") << "five levels up from the disk";
    EXPECT_TRUE(table.driverKey[2].empty()) << "the SATA disk has no USB device";
}

TEST_F(SysfsMachine, WalkAndPortMap) {
    ut::UsbTree tree = ut::BuildUsbTree(machine->Usb(), machine->Tree());
    ASSERT_EQ(tree.topLevel.size(), 1u);
    EXPECT_EQ(tree.topLevel[0].text, "xHCI Host Controller");
    const auto& root = tree.topLevel[0].children.at(0);
    EXPECT_EQ(root.text, "RootHub");
    std::vector<std::string> texts;
    for (const auto& port : root.children) {
        texts.push_back(port.text);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"[Port1]DeviceConnected :  Cruzer Blade", "[Port2]NoDeviceConnected",
                                        "Port3DeviceConnected :  USB2.0 Hub", "[Port4]NoDeviceConnected"}));
    const auto& hub = root.children[2];
    ASSERT_EQ(hub.children.size(), 4u);
    EXPECT_EQ(hub.children[1].text, "[Port2]DeviceConnected")
        << "no product string, no database in a fixture";
    EXPECT_EQ(hub.children[1].record->driverKeyName, "1-3.2");

    quenview::DriveTable table(*machine);
    table.records[0].letter = "sdb";
    table.records[1].letter = "sdc";
    ASSERT_TRUE(table.FindUsbIdentity(0));
    ASSERT_TRUE(table.FindUsbIdentity(1));
    table.driveCount = 2;
    ut::PortMap map{};
    ut::ToggleItem(tree, tree.topLevel[0], map);
    ut::AssignPorts(table, map);
    EXPECT_EQ(table.records[0].portIndex, 0);
    EXPECT_EQ(table.records[1].portIndex, 3) << "root ports 1 and 2, then the hub's ports 1 and 2";
}

}  // namespace
