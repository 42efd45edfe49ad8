#pragma once
// The walk over host controllers, hubs and ports that builds the USB tree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_tree.h"
#include "platform/usb_hub.h"
#include "quenview/usbtree/usb_tree.h"

namespace quenview::usbtree {

// The name of a USB_CONNECTION_STATUS value; values without a name read "UnknownStatus%u".
std::string ConnectionStatusName(std::uint32_t status);

// Item texts.
std::string ExternalHubText(std::uint32_t port, std::uint32_t status, std::string_view descriptionOrHubName);
std::string PortText(std::uint32_t port, std::uint32_t status, const std::optional<std::string>& description);

class TopologyWalk {
  public:
    TopologyWalk(platform::UsbBus& usb, platform::DeviceTree& tree) : usb_(usb), tree_(tree) {}

    // The whole walk: every host controller at the top level of `tree`.
    void EnumerateHostControllers(UsbTree& tree);
    void EnumerateHostController(std::vector<TreeItem>& parent, platform::UsbHostController& controller,
                                 const std::string& path);
    void EnumerateHub(std::vector<TreeItem>& parent, const std::string& hubName,
                      const std::optional<platform::UsbConnectionInfoEx>& connection,
                      const std::string& text);
    void EnumerateHubPorts(TreeItem& hubItem, platform::UsbHub& hub, std::uint32_t portCount);
    // The device description of the node whose driver key equals `driverKey` (case-sensitive).
    std::optional<std::string> FindDeviceByDriverKey(const std::string& driverKey);

  private:
    platform::UsbBus& usb_;
    platform::DeviceTree& tree_;
    // Driver keys of the controllers already shown (one controller with two interfaces is shown once).
    std::vector<std::string> shownControllers_;
};

// The convenience the viewer calls: a new tree of the machine's USB topology.
UsbTree BuildUsbTree(platform::UsbBus& usb, platform::DeviceTree& tree);

}  // namespace quenview::usbtree
