#include "tests/quenview/discovery/fake_machine.h"

#include <algorithm>

namespace qtest {

namespace {

class InterfaceList : public platform::DiskInterfaceList {
  public:
    explicit InterfaceList(FakeMachine& machine) : machine_(machine) {}
    std::optional<platform::DiskInterface> At(std::uint32_t index) override {
        machine_.interfaceQueries.push_back(index);
        if (index >= machine_.interfaces.size()) {
            return std::nullopt;
        }
        return platform::DiskInterface{machine_.interfaces[index].path, machine_.interfaces[index].device};
    }

  private:
    FakeMachine& machine_;
};

class ControllerHandle : public platform::UsbHostController {
  public:
    explicit ControllerHandle(const FakeMachine::Controller& c) : c_(c) {}
    std::optional<std::string> DriverKeyName() override { return c_.driverKey; }
    std::optional<std::string> RootHubName() override { return c_.rootHub; }

  private:
    FakeMachine::Controller c_;
};

class HubHandle : public platform::UsbHub {
  public:
    explicit HubHandle(const FakeMachine::Hub& hub) : hub_(hub) {}
    std::optional<platform::UsbNodeInformation> NodeInformation() override {
        if (hub_.nodeFails) {
            return std::nullopt;
        }
        platform::UsbNodeInformation info;
        info.numberOfPorts = static_cast<std::uint8_t>(hub_.ports.size());
        return info;
    }
    std::optional<platform::UsbConnectionInfoEx> ConnectionInformationEx(std::uint32_t port) override {
        const auto* p = At(port);
        if (p == nullptr || p->exFails) {
            return std::nullopt;
        }
        platform::UsbConnectionInfoEx info;
        info.connectionIndex = port;
        info.connectionStatus = p->status;
        info.deviceIsHub = p->isHub;
        info.speed = 2;
        return info;
    }
    std::optional<platform::UsbConnectionInfo> ConnectionInformation(std::uint32_t port) override {
        const auto* p = At(port);
        if (p == nullptr || p->legacyFails) {
            return std::nullopt;
        }
        platform::UsbConnectionInfo info;
        info.connectionIndex = port;
        info.connectionStatus = p->status;
        info.deviceIsHub = p->isHub;
        info.lowSpeed = p->lowSpeed;
        return info;
    }
    std::optional<std::string> ConnectionName(std::uint32_t port) override {
        const auto* p = At(port);
        if (p == nullptr || !p->isHub) {
            return std::nullopt;
        }
        return p->hubName;
    }
    std::optional<std::string> ConnectionDriverKeyName(std::uint32_t port) override {
        const auto* p = At(port);
        return p == nullptr ? std::nullopt : p->driverKey;
    }

  private:
    const FakeMachine::Port* At(std::uint32_t port) const {
        return port >= 1 && port <= hub_.ports.size() ? &hub_.ports[port - 1] : nullptr;
    }
    FakeMachine::Hub hub_;
};

// The viewer owns what it opens; the test keeps its volume and what it recorded.
class LentVolume : public platform::Volume {
  public:
    explicit LentVolume(platform::Volume& volume) : volume_(volume) {}
    platform::IoResult Send(platform::RecordKind kind, std::uint8_t* record, std::uint8_t* data) override {
        return volume_.Send(kind, record, data);
    }

  private:
    platform::Volume& volume_;
};

}  // namespace

platform::DevInst FakeMachine::AddNode(platform::DevInst parent, std::string id,
                                       std::optional<std::string> driver,
                                       std::optional<std::string> description) {
    const auto node = static_cast<platform::DevInst>(nodes.size());
    nodes.push_back(Node{parent, {}, std::move(id), std::move(driver), std::move(description)});
    nodes[parent].children.push_back(node);
    return node;
}

platform::DevInst FakeMachine::AddDisk(const std::string& letter, testsupport::FakeVolume* volume,
                                       platform::DevInst parent) {
    const auto number = static_cast<std::uint32_t>(interfaces.size());
    const platform::DevInst disk = AddNode(parent, "USBSTOR\\DISK&VEN_X\\" + letter);
    interfaces.push_back({"\\\\?\\usbstor#disk#" + letter, disk, number});
    volumes[letter] = Volume{volume, number};
    return disk;
}

platform::OpenResult FakeMachine::OpenVolume(std::string_view name) {
    const auto it = volumes.find(std::string(name));
    if (it == volumes.end() || it->second.volume == nullptr) {
        return {nullptr, 2};
    }
    return {std::make_unique<LentVolume>(*it->second.volume), 0};
}

std::optional<platform::StorageDeviceNumber> FakeMachine::VolumeDeviceNumber(std::string_view name) {
    const auto it = volumes.find(std::string(name));
    if (it == volumes.end() || !it->second.deviceNumber) {
        return std::nullopt;
    }
    return platform::StorageDeviceNumber{7, *it->second.deviceNumber, 1};
}

std::optional<platform::StorageDeviceNumber> FakeMachine::InterfaceDeviceNumber(const std::string& path) {
    for (const auto& i : interfaces) {
        if (i.path == path) {
            return platform::StorageDeviceNumber{7, i.deviceNumber, 0};
        }
    }
    return std::nullopt;
}

std::unique_ptr<platform::DiskInterfaceList> FakeMachine::ListDiskInterfaces() {
    if (interfaceListFails) {
        return nullptr;
    }
    return std::make_unique<InterfaceList>(*this);
}

std::optional<platform::DevInst> FakeMachine::Parent(platform::DevInst node) {
    return node < nodes.size() ? nodes[node].parent : std::nullopt;
}

std::optional<platform::DevInst> FakeMachine::Child(platform::DevInst node) {
    if (node >= nodes.size() || nodes[node].children.empty()) {
        return std::nullopt;
    }
    return nodes[node].children.front();
}

std::optional<platform::DevInst> FakeMachine::Sibling(platform::DevInst node) {
    const auto parent = Parent(node);
    if (!parent) {
        return std::nullopt;
    }
    const auto& siblings = nodes[*parent].children;
    const auto it = std::find(siblings.begin(), siblings.end(), node);
    if (it == siblings.end() || it + 1 == siblings.end()) {
        return std::nullopt;
    }
    return *(it + 1);
}

std::optional<std::string> FakeMachine::DeviceId(platform::DevInst node) {
    return node < nodes.size() ? std::optional(nodes[node].id) : std::nullopt;
}

std::optional<std::string> FakeMachine::Property(platform::DevInst node, platform::DeviceProperty property) {
    if (node >= nodes.size()) {
        return std::nullopt;
    }
    return property == platform::DeviceProperty::Driver ? nodes[node].driver : nodes[node].description;
}

std::optional<std::string> FakeMachine::InstanceDriverValue(const std::string& instanceId) {
    const auto it = registryDriver.find(instanceId);
    return it == registryDriver.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::vector<std::string>> FakeMachine::HostControllerPaths() {
    std::vector<std::string> paths;
    for (const auto& c : controllers) {
        paths.push_back(c.path);
    }
    return paths;
}

std::unique_ptr<platform::UsbHostController> FakeMachine::OpenHostController(const std::string& path) {
    for (const auto& c : controllers) {
        if (c.path == path && !c.openFails) {
            return std::make_unique<ControllerHandle>(c);
        }
    }
    return nullptr;
}

std::unique_ptr<platform::UsbHub> FakeMachine::OpenHub(const std::string& hubName) {
    const auto it = hubs.find(hubName);
    return it == hubs.end() ? nullptr : std::make_unique<HubHandle>(it->second);
}

}  // namespace qtest
