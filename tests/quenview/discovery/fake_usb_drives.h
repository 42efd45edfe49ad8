#pragma once
// A small machine of USB drives for the discovery tests.
#include <string>

#include "quenview/discovery/drive_table.h"
#include "tests/quenview/discovery/fake_machine.h"

namespace qtest {

inline constexpr char kUsbClassKey[] = "{36fc9e60-c465-11cf-8056-444553540000}\\";

struct FakeUsbDrives {
    FakeMachine machine;
    platform::DevInst controllerNode =
        machine.AddNode(0, "PCI\\VEN_8086&DEV_1E31\\3&1", "{36fc}\\0000", "Host");

    // A drive on `letter` behind its own USB device, answering through the test's own volume.
    void AddUsbDrive(const std::string& letter, testsupport::FakeVolume& volume) {
        machine.AddDisk(letter, &volume, AddUsbDevice(letter));
    }

    static std::string DriverKeyOf(const std::string& letter) {
        return kUsbClassKey + std::string("00") + letter;
    }

  private:
    platform::DevInst AddUsbDevice(const std::string& letter) {
        const std::string id = "USB\\VID_1234&PID_5678\\SER" + letter;
        machine.registryDriver[id] = DriverKeyOf(letter);
        return machine.AddNode(controllerNode, id, DriverKeyOf(letter), "Mass Storage");
    }
};

}  // namespace qtest
