// The letter walk, the slot rules and each drive's USB identity.
#include <gtest/gtest.h>

#include "tests/quenview/discovery/discovery_bench.h"

namespace {

using qtest::DiscoveryBench;

std::vector<std::string> Letters(const quenview::DriveTable& table) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.driveCount; ++i) {
        out.push_back(table.records[i].letter);
    }
    return out;
}

TEST(ScanDrives, SlotsFollowLetterOrderWithBLastAndNeverA) {
    DiscoveryBench bench;
    bench.AddUsbDrive("A");
    bench.AddUsbDrive("B");
    bench.AddUsbDrive("G");
    bench.AddUsbDrive("E");
    quenview::DriveTable table(bench.machine);
    EXPECT_EQ(table.RescanDrives(), 3);
    EXPECT_EQ(Letters(table), (std::vector<std::string>{"E", "G", "B"}));
    EXPECT_TRUE(bench.drives[0].log.empty()) << "A: must never be probed";
    EXPECT_EQ(table.usbInstanceId[0], "USB\\VID_1234&PID_5678\\SERE");
    EXPECT_EQ(table.driverKey[2], DiscoveryBench::DriverKeyOf("B"));
}

TEST(ScanDrives, UnsupportedDriveLeavesNoGap) {
    DiscoveryBench bench;
    bench.AddUsbDrive("D");
    bench.AddUsbDrive("E").tag = "Other Disk";  // no family mark
    bench.AddUsbDrive("F");
    quenview::DriveTable table(bench.machine);
    EXPECT_EQ(table.RescanDrives(), 2);
    EXPECT_EQ(Letters(table), (std::vector<std::string>{"D", "F"}));
}

TEST(ScanDrives, SeventeenDrivesFillSixteenSlotsAndStop) {
    DiscoveryBench bench;
    for (const char* letter :
         {"B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R"}) {
        bench.AddUsbDrive(letter);
    }
    quenview::DriveTable table(bench.machine);
    EXPECT_EQ(table.RescanDrives(), 16);
    EXPECT_EQ(table.records[15].letter, "R");
    EXPECT_TRUE(bench.drives[0].log.empty()) << "B: comes last and is not reached";
}

TEST(ScanDrives, RescanClearsEarlierSlots) {
    DiscoveryBench bench;
    bench.AddUsbDrive("D");
    bench.AddUsbDrive("E");
    quenview::DriveTable table(bench.machine);
    ASSERT_EQ(table.RescanDrives(), 2);
    bench.machine.volumes.erase("E");
    EXPECT_EQ(table.RescanDrives(), 1);
    EXPECT_TRUE(table.driverKey[1].empty());
}

TEST(FindUsbIdentity, OnlyTheFirstThirtyInterfacesAreCompared) {
    for (const std::size_t otherDisks : {std::size_t{29}, std::size_t{30}}) {
        DiscoveryBench bench;
        for (std::size_t i = 0; i < otherDisks; ++i) {
            bench.machine.AddDisk("fixed" + std::to_string(i), nullptr, 0);
        }
        bench.AddUsbDrive("E");
        quenview::DriveTable table(bench.machine);
        EXPECT_EQ(table.RescanDrives(), otherDisks < 30 ? 1 : 0) << otherDisks;
        EXPECT_LE(bench.machine.interfaceQueries.size(), 30u);
    }
}

TEST(FindUsbIdentity, LooksAtFiveAncestorsAtMost) {
    for (const int extraLevels : {3, 4, 5}) {
        DiscoveryBench bench;
        qtest::FakeDrive drive;
        const std::string id = "USB\\VID_1234&PID_0001\\DEEP";
        platform::DevInst node = bench.machine.AddNode(bench.controllerNode, id, "key", "Deep");
        bench.machine.registryDriver[id] = "key";
        for (int i = 0; i < extraLevels; ++i) {
            node = bench.machine.AddNode(node, "SCSI\\LEVEL" + std::to_string(i));
        }
        bench.machine.AddDisk("E", &drive, node);
        quenview::DriveTable table(bench.machine);
        ASSERT_EQ(table.RescanDrives(), 1) << "found even without a USB ancestor";
        // The disk's parent is ancestor 1; the USB device is ancestor extraLevels + 1.
        EXPECT_EQ(table.usbInstanceId[0], extraLevels + 1 <= 5 ? id : "") << extraLevels;
        EXPECT_EQ(table.driverKey[0], extraLevels + 1 <= 5 ? "key" : "") << extraLevels;
    }
}

TEST(FindUsbIdentity, UpperCaseAndLowerCaseIdsBothCount) {
    DiscoveryBench bench;
    qtest::FakeDrive drive;
    const platform::DevInst usb = bench.machine.AddNode(bench.controllerNode, "usb\\vid_0781&pid_5567\\x");
    bench.machine.registryDriver["usb\\vid_0781&pid_5567\\x"] = "k";
    bench.machine.AddDisk("F", &drive, usb);
    quenview::DriveTable table(bench.machine);
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_EQ(table.usbInstanceId[0], "usb\\vid_0781&pid_5567\\x");
}

TEST(FindUsbIdentity, FailsWithoutInterfaceListOrVolumeNumber) {
    DiscoveryBench bench;
    bench.AddUsbDrive("E");
    bench.machine.interfaceListFails = true;
    quenview::DriveTable table(bench.machine);
    EXPECT_EQ(table.RescanDrives(), 0);
    bench.machine.interfaceListFails = false;
    bench.machine.volumes["E"].deviceNumber.reset();
    EXPECT_EQ(table.RescanDrives(), 0);
}

TEST(ScanDrives, DeviceNamesReplaceLettersWhereDisksHaveNoLetters) {
    DiscoveryBench bench;
    bench.AddUsbDrive("sdb");
    bench.AddUsbDrive("sdc");
    bench.machine.byLetter = false;
    bench.machine.deviceNames = {"sdb", "sdc"};
    quenview::DriveTable table(bench.machine);
    EXPECT_EQ(table.RescanDrives(), 2);
    EXPECT_EQ(Letters(table), (std::vector<std::string>{"sdb", "sdc"}));
}

}  // namespace
