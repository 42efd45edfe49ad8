#pragma once
// The device tree of the configuration manager: nodes with parent, first child and next
// sibling, their instance IDs and registry properties, and the "Driver" value of an instance's
// registry key. Texts are UTF-8.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using DevInst = std::uint32_t;

enum class DeviceProperty {
    Driver,      // the driver key name ("{class guid}\0007")
    DeviceDesc,  // the device description
};

class DeviceTree {
  public:
    virtual ~DeviceTree() = default;
    virtual std::optional<DevInst> Root() = 0;
    virtual std::optional<DevInst> Parent(DevInst node) = 0;
    virtual std::optional<DevInst> Child(DevInst node) = 0;
    virtual std::optional<DevInst> Sibling(DevInst node) = 0;
    // The device instance ID, for example USB\VID_xxxx&PID_yyyy\serial.
    virtual std::optional<std::string> DeviceId(DevInst node) = 0;
    virtual std::optional<std::string> Property(DevInst node, DeviceProperty property) = 0;
    // The value "Driver" under the instance's key of the enumeration tree in the registry.
    virtual std::optional<std::string> InstanceDriverValue(const std::string& instanceId) = 0;
};

}  // namespace platform
