#include "quenview/usbtree/topology_walk.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quenview::usbtree {

namespace {

// Indexed by USB_CONNECTION_STATUS.
constexpr std::array<const char*, 6> kConnectionStatusNames = {
    "NoDeviceConnected",    "DeviceConnected",         "DeviceFailedEnumeration",
    "DeviceGeneralFailure", "DeviceCausedOvercurrent", "DeviceNotEnoughPower",
};
constexpr std::uint32_t kNoDeviceConnected = 0;
constexpr char kRootHubText[] = "RootHub";
constexpr char kExternalHubPattern[] = "Port%d";
constexpr char kPortPattern[] = "[Port%d]";
constexpr char kDescriptionSeparator[] = " :  ";
constexpr std::uint8_t kLowSpeed = 0;
constexpr std::uint8_t kFullSpeed = 1;

// Fills a pattern with one decimal port number.
std::string FormatPort(const char* pattern, std::uint32_t port) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), pattern, static_cast<int>(port));
    return text.data();
}

// The older connection reply in the extended form: a low-speed flag becomes the speed 0 or 1.
platform::UsbConnectionInfoEx ToExtended(const platform::UsbConnectionInfo& info) {
    platform::UsbConnectionInfoEx ex;
    ex.connectionIndex = info.connectionIndex;
    ex.descriptor = info.descriptor;
    ex.currentConfigurationValue = info.currentConfigurationValue;
    ex.speed = info.lowSpeed ? kLowSpeed : kFullSpeed;
    ex.deviceIsHub = info.deviceIsHub;
    ex.deviceAddress = info.deviceAddress;
    ex.numberOfOpenPipes = info.numberOfOpenPipes;
    ex.connectionStatus = info.connectionStatus;
    return ex;
}

TreeItem& Insert(std::vector<TreeItem>& parent, std::string text, ItemRecord record) {
    TreeItem item;
    item.text = std::move(text);
    item.record = std::move(record);
    parent.push_back(std::move(item));
    return parent.back();
}

}  // namespace

std::string ConnectionStatusName(std::uint32_t status) {
    if (status < kConnectionStatusNames.size()) {
        return kConnectionStatusNames[status];
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "UnknownStatus%u", static_cast<unsigned>(status));
    return text.data();
}

std::string ExternalHubText(std::uint32_t port, std::uint32_t status, std::string_view descriptionOrHubName) {
    return FormatPort(kExternalHubPattern, port) + ConnectionStatusName(status) + kDescriptionSeparator +
           std::string(descriptionOrHubName);
}

std::string PortText(std::uint32_t port, std::uint32_t status,
                     const std::optional<std::string>& description) {
    std::string text = FormatPort(kPortPattern, port) + ConnectionStatusName(status);
    if (description) {
        text += kDescriptionSeparator + *description;
    }
    return text;
}

void TopologyWalk::EnumerateHostControllers(UsbTree& tree) {
    const auto paths = usb_.HostControllerPaths();
    if (!paths) {
        return;
    }
    for (const std::string& path : *paths) {
        if (auto controller = usb_.OpenHostController(path)) {
            EnumerateHostController(tree.topLevel, *controller, path);
        }
    }
}

void TopologyWalk::EnumerateHostController(std::vector<TreeItem>& parent,
                                           platform::UsbHostController& controller, const std::string& path) {
    const auto driverKey = controller.DriverKeyName();
    if (!driverKey) {
        return;
    }
    if (std::find(shownControllers_.begin(), shownControllers_.end(), *driverKey) !=
        shownControllers_.end()) {
        return;
    }
    ItemRecord record;
    record.kind = ItemKind::HostController;
    record.driverKeyName = driverKey;
    TreeItem& item = Insert(parent, FindDeviceByDriverKey(*driverKey).value_or(path), std::move(record));
    shownControllers_.push_back(*driverKey);
    if (const auto rootHub = controller.RootHubName()) {
        EnumerateHub(item.children, *rootHub, std::nullopt, kRootHubText);
    }
}

void TopologyWalk::EnumerateHub(std::vector<TreeItem>& parent, const std::string& hubName,
                                const std::optional<platform::UsbConnectionInfoEx>& connection,
                                const std::string& text) {
    const auto hub = usb_.OpenHub(hubName);
    if (!hub) {
        return;
    }
    const auto node = hub->NodeInformation();
    if (!node) {
        return;
    }
    ItemRecord record;
    record.node = node;
    record.hubName = hubName;
    std::string itemText = text;
    if (connection) {
        record.kind = ItemKind::ExternalHub;
        record.connection = connection;
        itemText = ExternalHubText(connection->connectionIndex, connection->connectionStatus,
                                   text.empty() ? hubName : text);
    } else {
        record.kind = ItemKind::RootHub;
    }
    TreeItem& item = Insert(parent, std::move(itemText), std::move(record));
    EnumerateHubPorts(item, *hub, node->numberOfPorts);
}

void TopologyWalk::EnumerateHubPorts(TreeItem& hubItem, platform::UsbHub& hub, std::uint32_t portCount) {
    for (std::uint32_t port = 1; port <= portCount; ++port) {
        std::optional<platform::UsbConnectionInfoEx> info = hub.ConnectionInformationEx(port);
        if (!info) {
            if (const auto older = hub.ConnectionInformation(port)) {
                info = ToExtended(*older);
            }
        }
        if (!info) {
            continue;
        }
        std::optional<std::string> driverKey;
        std::optional<std::string> description;
        if (info->connectionStatus != kNoDeviceConnected) {
            driverKey = hub.ConnectionDriverKeyName(port);
            if (driverKey) {
                description = FindDeviceByDriverKey(*driverKey);
            }
        }
        if (info->deviceIsHub) {
            if (const auto name = hub.ConnectionName(port)) {
                EnumerateHub(hubItem.children, *name, info, description.value_or(std::string()));
            }
            continue;
        }
        ItemRecord record;
        record.kind = ItemKind::Port;
        record.connection = info;
        record.driverKeyName = driverKey;
        Insert(hubItem.children, PortText(port, info->connectionStatus, description), std::move(record));
    }
}

std::optional<std::string> TopologyWalk::FindDeviceByDriverKey(const std::string& driverKey) {
    std::optional<platform::DevInst> node = tree_.Root();
    while (node) {
        const auto driver = tree_.Property(*node, platform::DeviceProperty::Driver);
        if (driver && *driver == driverKey) {
            return tree_.Property(*node, platform::DeviceProperty::DeviceDesc);
        }
        // Depth-first: the first child, else the next sibling, else the next sibling of the
        // nearest ancestor that has one.
        if (auto child = tree_.Child(*node)) {
            node = child;
            continue;
        }
        std::optional<platform::DevInst> next;
        for (std::optional<platform::DevInst> at = node; at && !next; at = tree_.Parent(*at)) {
            next = tree_.Sibling(*at);
        }
        node = next;
    }
    return std::nullopt;
}

UsbTree BuildUsbTree(platform::UsbBus& usb, platform::DeviceTree& tree) {
    UsbTree result;
    TopologyWalk(usb, tree).EnumerateHostControllers(result);
    return result;
}

}  // namespace quenview::usbtree
