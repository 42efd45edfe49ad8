// The letter walk, the slot rules and each drive's USB identity.
#include <gtest/gtest.h>

#include "tests/quenview/discovery/fake_usb_drives.h"

namespace {

using qtest::FakeUsbDrives;

std::vector<std::string> Letters(const quenview::DriveTable& table) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.driveCount; ++i) {
        out.push_back(table.records[i].letter);
    }
    return out;
}

TEST(ScanDrives, SlotsFollowLetterOrderWithBLastAndNeverA) {
    FakeUsbDrives fakes;
    fakes.AddUsbDrive("A");
    fakes.AddUsbDrive("B");
    fakes.AddUsbDrive("G");
    fakes.AddUsbDrive("E");
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 3);
    EXPECT_EQ(Letters(table), (std::vector<std::string>{"E", "G", "B"}));
    EXPECT_TRUE(fakes.drives[0].log.empty()) << "A: must never be probed";
    EXPECT_EQ(table.usbInstanceId[0], "USB\\VID_1234&PID_5678\\SERE");
    EXPECT_EQ(table.driverKey[2], FakeUsbDrives::DriverKeyOf("B"));
}

TEST(ScanDrives, UnsupportedDriveLeavesNoGap) {
    FakeUsbDrives fakes;
    fakes.AddUsbDrive("D");
    fakes.AddUsbDrive("E").tag = "Other Disk";  // no family mark
    fakes.AddUsbDrive("F");
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 2);
    EXPECT_EQ(Letters(table), (std::vector<std::string>{"D", "F"}));
}

TEST(ScanDrives, SeventeenDrivesFillSixteenSlotsAndStop) {
    FakeUsbDrives fakes;
    for (const char* letter :
         {"B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R"}) {
        fakes.AddUsbDrive(letter);
    }
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 16);
    EXPECT_EQ(table.records[15].letter, "R");
    EXPECT_TRUE(fakes.drives[0].log.empty()) << "B: comes last and is not reached";
}

TEST(ScanDrives, RescanClearsEarlierSlots) {
    FakeUsbDrives fakes;
    fakes.AddUsbDrive("D");
    fakes.AddUsbDrive("E");
    quenview::DriveTable table(fakes.machine);
    ASSERT_EQ(table.RescanDrives(), 2);
    fakes.machine.volumes.erase("E");
    EXPECT_EQ(table.RescanDrives(), 1);
    EXPECT_TRUE(table.driverKey[1].empty());
}

TEST(FindUsbIdentity, OnlyTheFirstThirtyInterfacesAreCompared) {
    for (const std::size_t otherDisks : {std::size_t{29}, std::size_t{30}}) {
        FakeUsbDrives fakes;
        for (std::size_t i = 0; i < otherDisks; ++i) {
            fakes.machine.AddDisk("fixed" + std::to_string(i), nullptr, 0);
        }
        fakes.AddUsbDrive("E");
        quenview::DriveTable table(fakes.machine);
        EXPECT_EQ(table.RescanDrives(), otherDisks < 30 ? 1 : 0) << otherDisks;
        EXPECT_LE(fakes.machine.interfaceQueries.size(), 30u);
    }
}

TEST(FindUsbIdentity, LooksAtFiveAncestorsAtMost) {
    for (const int extraLevels : {3, 4, 5}) {
        FakeUsbDrives fakes;
        qtest::FakeDrive drive;
        const std::string id = "USB\\VID_1234&PID_0001\\DEEP";
        platform::DevInst node = fakes.machine.AddNode(fakes.controllerNode, id, "key", "Deep");
        fakes.machine.registryDriver[id] = "key";
        for (int i = 0; i < extraLevels; ++i) {
            node = fakes.machine.AddNode(node, "SCSI\\LEVEL" + std::to_string(i));
        }
        fakes.machine.AddDisk("E", &drive, node);
        quenview::DriveTable table(fakes.machine);
        ASSERT_EQ(table.RescanDrives(), 1) << "found even without a USB ancestor";
        // The disk's parent is ancestor 1; the USB device is ancestor extraLevels + 1.
        EXPECT_EQ(table.usbInstanceId[0], extraLevels + 1 <= 5 ? id : "") << extraLevels;
        EXPECT_EQ(table.driverKey[0], extraLevels + 1 <= 5 ? "key" : "") << extraLevels;
    }
}

TEST(FindUsbIdentity, UpperCaseAndLowerCaseIdsBothCount) {
    FakeUsbDrives fakes;
    qtest::FakeDrive drive;
    const platform::DevInst usb = fakes.machine.AddNode(fakes.controllerNode, "usb\\vid_0781&pid_5567\\x");
    fakes.machine.registryDriver["usb\\vid_0781&pid_5567\\x"] = "k";
    fakes.machine.AddDisk("F", &drive, usb);
    quenview::DriveTable table(fakes.machine);
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_EQ(table.usbInstanceId[0], "usb\\vid_0781&pid_5567\\x");
}

TEST(FindUsbIdentity, FailsWithoutInterfaceListOrVolumeNumber) {
    FakeUsbDrives fakes;
    fakes.AddUsbDrive("E");
    fakes.machine.interfaceListFails = true;
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 0);
    fakes.machine.interfaceListFails = false;
    fakes.machine.volumes["E"].deviceNumber.reset();
    EXPECT_EQ(table.RescanDrives(), 0);
}

TEST(ScanDrives, DeviceNamesReplaceLettersWhereDisksHaveNoLetters) {
    FakeUsbDrives fakes;
    fakes.AddUsbDrive("sdb");
    fakes.AddUsbDrive("sdc");
    fakes.machine.byLetter = false;
    fakes.machine.deviceNames = {"sdb", "sdc"};
    quenview::DriveTable table(fakes.machine);
    EXPECT_EQ(table.RescanDrives(), 2);
    EXPECT_EQ(Letters(table), (std::vector<std::string>{"sdb", "sdc"}));
}

}  // namespace
