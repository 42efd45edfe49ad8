#pragma once
// An in-memory machine for the viewer's tests: volumes that answer through the test's own
// recording volumes, disk interfaces, a device tree and a USB bus of controllers, hubs and ports.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/usb_machine.h"
#include "tests/support/fake_volume.h"

namespace qtest {

class FakeMachine : public platform::UsbMachine,
                    platform::DiskIdentity,
                    platform::DeviceTree,
                    platform::UsbBus,
                    platform::DeviceEvents {
  public:
    // Device tree.
    struct Node {
        std::optional<platform::DevInst> parent;
        std::vector<platform::DevInst> children;
        std::string id;
        std::optional<std::string> driver;
        std::optional<std::string> description;
    };
    std::vector<Node> nodes{Node{std::nullopt, {}, "HTREE\\ROOT\\0", std::nullopt, std::nullopt}};
    std::map<std::string, std::string> registryDriver;  // instance ID -> "Driver"

    platform::DevInst AddNode(platform::DevInst parent, std::string id,
                              std::optional<std::string> driver = {},
                              std::optional<std::string> description = {});

    // Disks and volumes.
    struct Volume {
        testsupport::FakeVolume* volume = nullptr;  // null: the volume exists but cannot be opened
        std::optional<std::uint32_t> deviceNumber;
    };
    std::map<std::string, Volume> volumes;
    bool byLetter = true;
    std::vector<std::string> deviceNames;
    struct Interface {
        std::string path;
        platform::DevInst device = 0;
        std::uint32_t deviceNumber = 0;
    };
    std::vector<Interface> interfaces;
    bool interfaceListFails = false;
    std::vector<std::uint32_t> interfaceQueries;  // indexes asked for, in order

    // A drive on a letter with its disk node and interface, answering through `volume` (null: it
    // cannot be opened); returns the disk node.
    platform::DevInst AddDisk(const std::string& letter, testsupport::FakeVolume* volume,
                              platform::DevInst parent);

    // USB bus.
    struct Port {
        std::uint32_t status = 0;
        bool isHub = false;
        std::string hubName;  // for a hub
        std::optional<std::string> driverKey;
        bool exFails = false;
        bool legacyFails = false;
        bool lowSpeed = false;
    };
    struct Hub {
        std::vector<Port> ports;
        bool nodeFails = false;
    };
    struct Controller {
        std::string path;
        std::optional<std::string> driverKey;
        std::string rootHub;
        bool openFails = false;
    };
    std::vector<Controller> controllers;
    std::map<std::string, Hub> hubs;

    std::vector<platform::DeviceChange> pendingEvents;

    // UsbMachine
    platform::DiskIdentity& Disks() override { return *this; }
    platform::DeviceTree& Tree() override { return *this; }
    platform::UsbBus& Usb() override { return *this; }
    platform::DeviceEvents& Events() override { return *this; }

  private:
    // DiskIdentity
    bool NamesVolumesByLetter() const override { return byLetter; }
    std::vector<std::string> DeviceNameVolumes() override { return deviceNames; }
    platform::OpenResult OpenVolume(std::string_view name) override;
    std::optional<platform::StorageDeviceNumber> VolumeDeviceNumber(std::string_view name) override;
    std::optional<platform::StorageDeviceNumber> InterfaceDeviceNumber(const std::string& path) override;
    std::unique_ptr<platform::DiskInterfaceList> ListDiskInterfaces() override;
    // DeviceTree
    std::optional<platform::DevInst> Root() override { return 0; }
    std::optional<platform::DevInst> Parent(platform::DevInst node) override;
    std::optional<platform::DevInst> Child(platform::DevInst node) override;
    std::optional<platform::DevInst> Sibling(platform::DevInst node) override;
    std::optional<std::string> DeviceId(platform::DevInst node) override;
    std::optional<std::string> Property(platform::DevInst node, platform::DeviceProperty property) override;
    std::optional<std::string> InstanceDriverValue(const std::string& instanceId) override;
    // UsbBus
    std::optional<std::vector<std::string>> HostControllerPaths() override;
    std::unique_ptr<platform::UsbHostController> OpenHostController(const std::string& path) override;
    std::unique_ptr<platform::UsbHub> OpenHub(const std::string& hubName) override;
    // DeviceEvents
    std::vector<platform::DeviceChange> Poll() override {
        auto events = std::move(pendingEvents);
        pendingEvents.clear();
        return events;
    }
};

}  // namespace qtest
