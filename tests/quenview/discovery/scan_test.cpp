// The letter walk, the slot rules and each drive's USB identity.
#include <gtest/gtest.h>

#include "tests/quenview/discovery/bench_usb_drives.h"

namespace {

using qtest::BenchUsbDrives;
using qtest::FakeUsbDrives;

std::vector<std::string> Letters(const quenview::DriveTable& table) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.driveCount; ++i) {
        out.push_back(table.records[i].letter);
    }
    return out;
}

TEST(ScanDrives, SlotsFollowLetterOrderWithBLastAndNeverA) {
    BenchUsbDrives fakes;
    fakes.AddBenchDrive("A");
    fakes.AddBenchDrive("B");
    fakes.AddBenchDrive("G");
    fakes.AddBenchDrive("E");
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 3);
    EXPECT_EQ(Letters(table), (std::vector<std::string>{"E", "G", "B"}));
    EXPECT_TRUE(fakes.benches[0].volume.sent.empty()) << "A: must never be probed";
    EXPECT_EQ(table.usbInstanceId[0], "USB\\VID_1234&PID_5678\\SERE");
    EXPECT_EQ(table.driverKey[2], FakeUsbDrives::DriverKeyOf("B"));
}

TEST(ScanDrives, UnsupportedDriveLeavesNoGap) {
    BenchUsbDrives fakes;
    fakes.AddBenchDrive("D");
    qtest::ShowModelTag(fakes.AddBenchDrive("E"), "Other Disk");  // no family mark
    fakes.AddBenchDrive("F");
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 2);
    EXPECT_EQ(Letters(table), (std::vector<std::string>{"D", "F"}));
}

TEST(ScanDrives, SeventeenDrivesFillSixteenSlotsAndStop) {
    BenchUsbDrives fakes;
    for (const char* letter :
         {"B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R"}) {
        fakes.AddBenchDrive(letter);
    }
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 16);
    EXPECT_EQ(table.records[15].letter, "R");
    EXPECT_TRUE(fakes.benches[0].volume.sent.empty()) << "B: comes last and is not reached";
}

TEST(ScanDrives, RescanClearsEarlierSlots) {
    BenchUsbDrives fakes;
    fakes.AddBenchDrive("D");
    fakes.AddBenchDrive("E");
    quenview::DriveTable table(fakes.machine);
    ASSERT_EQ(table.RescanDrives(), 2);
    fakes.machine.volumes.erase("E");
    EXPECT_EQ(table.RescanDrives(), 1);
    EXPECT_TRUE(table.driverKey[1].empty());
}

TEST(FindUsbIdentity, OnlyTheFirstThirtyInterfacesAreCompared) {
    for (const std::size_t otherDisks : {std::size_t{29}, std::size_t{30}}) {
        BenchUsbDrives fakes;
        for (std::size_t i = 0; i < otherDisks; ++i) {
            fakes.machine.AddDisk("fixed" + std::to_string(i), nullptr, 0);
        }
        fakes.AddBenchDrive("E");
        quenview::DriveTable table(fakes.machine);
        EXPECT_EQ(table.RescanDrives(), otherDisks < 30 ? 1 : 0) << otherDisks;
        EXPECT_LE(fakes.machine.interfaceQueries.size(), 30u);
    }
}

TEST(FindUsbIdentity, LooksAtFiveAncestorsAtMost) {
    for (const int extraLevels : {3, 4, 5}) {
        BenchUsbDrives fakes;
        testsupport::BenchDrive drive;
        const std::string id = "USB\\VID_1234&PID_0001\\DEEP";
        platform::DevInst node = fakes.machine.AddNode(fakes.controllerNode, id, "key", "Deep");
        fakes.machine.registryDriver[id] = "key";
        for (int i = 0; i < extraLevels; ++i) {
            node = fakes.machine.AddNode(node, "SCSI\\LEVEL" + std::to_string(i));
        }
        fakes.machine.AddDisk("E", &drive.volume, node);
        quenview::DriveTable table(fakes.machine);
        ASSERT_EQ(table.RescanDrives(), 1) << "found even without a USB ancestor";
        // The disk's parent is ancestor 1; the USB device is ancestor extraLevels + 1.
        EXPECT_EQ(table.usbInstanceId[0], extraLevels + 1 <= 5 ? id : "") << extraLevels;
        EXPECT_EQ(table.driverKey[0], extraLevels + 1 <= 5 ? "key" : "") << extraLevels;
    }
}

TEST(FindUsbIdentity, UpperCaseAndLowerCaseIdsBothCount) {
    BenchUsbDrives fakes;
    testsupport::BenchDrive drive;
    const platform::DevInst usb = fakes.machine.AddNode(fakes.controllerNode, "usb\\vid_0781&pid_5567\\x");
    fakes.machine.registryDriver["usb\\vid_0781&pid_5567\\x"] = "k";
    fakes.machine.AddDisk("F", &drive.volume, usb);
    quenview::DriveTable table(fakes.machine);
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_EQ(table.usbInstanceId[0], "usb\\vid_0781&pid_5567\\x");
}

TEST(FindUsbIdentity, FailsWithoutInterfaceListOrVolumeNumber) {
    BenchUsbDrives fakes;
    fakes.AddBenchDrive("E");
    fakes.machine.interfaceListFails = true;
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 0);
    fakes.machine.interfaceListFails = false;
    fakes.machine.volumes["E"].deviceNumber.reset();
    EXPECT_EQ(table.RescanDrives(), 0);
}

TEST(ScanDrives, DeviceNamesReplaceLettersWhereDisksHaveNoLetters) {
    BenchUsbDrives fakes;
    fakes.AddBenchDrive("sdb");
    fakes.AddBenchDrive("sdc");
    fakes.machine.byLetter = false;
    fakes.machine.deviceNames = {"sdb", "sdc"};
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 2);
    EXPECT_EQ(Letters(table), (std::vector<std::string>{"sdb", "sdc"}));
}

}  // namespace
