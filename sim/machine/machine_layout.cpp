#include "sim/machine/machine_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sim::machine {

namespace {

constexpr char kUsbClass[] = "{36fc9e60-c465-11cf-8056-444553540000}";
constexpr char kDiskClass[] = "{4d36e967-e325-11ce-bfc1-08002be10318}";
constexpr char kHubInterface[] = "{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
constexpr char kHostInterface[] = "{3abf6f2d-71c4-462a-8a92-1e6861e6af27}";
constexpr std::uint16_t kHubVendor = 0x05E3;
constexpr std::uint16_t kHubProduct = 0x0608;
constexpr std::uint16_t kOtherVendor = 0x046D;
constexpr std::uint16_t kOtherProduct = 0xC077;

std::string Hex4(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
    return text;
}

class Builder {
  public:
    Builder(Layout& layout, const std::map<std::string, std::string>& keys) : layout_(layout) {
        layout_.nodes.push_back(LayoutNode{std::nullopt, {}, "HTREE\\ROOT\\0", std::nullopt, std::nullopt});
        layout_.driverKeys = keys;
        for (const auto& [id, key] : keys) {
            const std::size_t slash = key.rfind('\\');
            if (slash != std::string::npos) {
                int& next = nextKey_[key.substr(0, slash)];
                next = std::max(next, std::atoi(key.c_str() + slash + 1) + 1);
            }
        }
    }

    std::uint32_t Node(std::uint32_t parent, std::string id, std::optional<std::string> driver,
                       std::optional<std::string> description) {
        const auto index = static_cast<std::uint32_t>(layout_.nodes.size());
        layout_.nodes.push_back(
            LayoutNode{parent, {}, std::move(id), std::move(driver), std::move(description)});
        layout_.nodes[parent].children.push_back(index);
        return index;
    }

    // The device's driver key: the one it was given when first seen, or the class's next number.
    std::string KeyOf(const std::string& instance, const char* cls) {
        const auto known = layout_.driverKeys.find(instance);
        if (known != layout_.driverKeys.end()) {
            return known->second;
        }
        char text[16];
        std::snprintf(text, sizeof text, "\\%04d", nextKey_[cls]++);
        return layout_.driverKeys[instance] = cls + std::string(text);
    }

    void Disk(std::uint32_t parent, char letter, const std::string& instance, int levels) {
        std::uint32_t node = parent;
        for (int i = 0; i < levels; ++i) {
            node =
                Node(node, "SIM\\LEVEL" + std::to_string(i) + "\\" + instance, std::nullopt, "Bench bridge");
        }
        const std::string id = "USBSTOR\\DISK&VEN_BENCH&PROD_FLASH_DISK&REV_1.00\\" + instance;
        node = Node(node, id, KeyOf(id, kDiskClass), "Bench Flash Disk USB Device");
        const auto number = static_cast<std::uint32_t>(layout_.disks.size());
        layout_.disks.push_back(
            {"\\\\?\\usbstor#disk#" + instance + "#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}", node, number,
             letter});
    }

    void Ports(const std::vector<Port>& ports, std::uint32_t hubNode, const std::string& hubName,
               const std::string& prefix, char separator) {
        std::vector<LayoutPort>& out = layout_.hubs[hubName];  // map references survive inserts
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const std::string path = prefix + separator + std::to_string(i + 1);
            LayoutPort port;
            if (ports[i].device) {
                Device(*ports[i].device, hubNode, path, port);
            }
            out.push_back(port);
        }
    }

    void Device(const machine::Device& d, std::uint32_t hubNode, const std::string& path, LayoutPort& port) {
        port.status = d.status;
        switch (d.kind) {
            case machine::Device::Kind::Drive:
                port.vendorId = kDriveVendor;
                port.productId = kDriveProduct;
                break;
            case machine::Device::Kind::Hub:
                port.vendorId = kHubVendor;
                port.productId = kHubProduct;
                port.isHub = true;
                break;
            case machine::Device::Kind::Other:
                port.vendorId = kOtherVendor;
                port.productId = kOtherProduct;
                break;
        }
        const std::string instance = d.serial.empty() ? "5&SIM&0&" + path : d.serial;
        const std::string id =
            "USB\\VID_" + Hex4(port.vendorId) + "&PID_" + Hex4(port.productId) + "\\" + instance;
        const std::string key = KeyOf(id, kUsbClass);
        if (d.hasDriverKey) {
            port.driverKey = key;
        }
        std::optional<std::string> description =
            d.description.empty() ? std::nullopt : std::optional(d.description);
        if (d.kind == machine::Device::Kind::Hub && !description) {
            description = "Generic USB Hub";
        }
        if (d.kind == machine::Device::Kind::Drive && !description) {
            description = "USB Mass Storage Device";
        }
        const std::uint32_t node =
            Node(hubNode, id, d.hasDriverKey ? std::optional(key) : std::nullopt, description);
        if (d.hasDriverKey) {
            layout_.registryDriver[id] = key;
        }
        if (d.kind == machine::Device::Kind::Hub) {
            port.hubName = "USB#VID_" + Hex4(port.vendorId) + "&PID_" + Hex4(port.productId) + "#" + path +
                           "#" + kHubInterface;
            Ports(d.ports, node, port.hubName, path, '.');
        }
        if (d.kind == machine::Device::Kind::Drive) {
            for (std::size_t lun = 0; lun < d.letters.size(); ++lun) {
                Disk(node, d.letters[lun], instance + "&" + std::to_string(lun), d.levels);
            }
        }
    }

    void Controllers(const Machine& m) {
        for (std::size_t c = 0; c < m.controllers.size(); ++c) {
            const HostController& controller = m.controllers[c];
            const std::string n = std::to_string(c + 1);
            const std::string id = "PCI\\VEN_8086&DEV_1E2D&SUBSYS_00000000&REV_04\\3&11583659&0&" + n;
            const std::string key = KeyOf(id, kUsbClass);
            const std::uint32_t node =
                Node(0, id, key,
                     controller.description.empty() ? std::nullopt : std::optional(controller.description));
            LayoutController out;
            out.driverKey = key;
            for (int i = 0; i < controller.interfaces; ++i) {
                out.paths.push_back("\\\\?\\pci#ven_8086&dev_1e2d#3&11583659&0&" + n + "&" +
                                    std::to_string(i) + "#" + kHostInterface);
            }
            out.rootHub = "USB#ROOT_HUB20#4&SIM&" + n + "#" + kHubInterface;
            const std::string rootId = "USB\\ROOT_HUB20\\4&SIM&" + n;
            const std::uint32_t root = Node(node, rootId, KeyOf(rootId, kUsbClass), "USB Root Hub");
            layout_.hubs[out.rootHub];
            layout_.controllers.push_back(out);
            Ports(controller.ports, root, out.rootHub, n, '-');
        }
    }

    void Plain(const Machine& m) {
        const std::uint32_t sata = Node(0, "PCI\\VEN_8086&DEV_2922\\3&SIM&0&FA", "{4d36e96a}\\0000",
                                        "Standard SATA AHCI Controller");
        for (int i = 0; i < m.otherDisks; ++i) {
            Disk(sata, 0, "SATA" + std::to_string(i), 0);
        }
        for (char letter : m.looseDrives) {
            Disk(sata, letter, std::string("LOOSE") + letter, 0);
        }
    }

  private:
    Layout& layout_;
    std::map<std::string, int> nextKey_;  // by device class
};

}  // namespace

Layout BuildLayout(const Machine& machine) {
    Layout layout;
    Builder builder(layout, machine.driverKeys);
    builder.Plain(machine);
    builder.Controllers(machine);
    return layout;
}

void AssignDriverKeys(Machine& machine) {
    machine.driverKeys = BuildLayout(machine).driverKeys;
}

}  // namespace sim::machine
