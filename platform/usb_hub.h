#pragma once
// USB host controllers and hubs as the hub I/O controls show them: the controller's driver key
// and root hub, a hub's node information and per-port connection information and names.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// USB_DEVICE_DESCRIPTOR, fields in host order.
struct UsbDeviceDescriptor {
    std::uint8_t bLength = 0;
    std::uint8_t bDescriptorType = 0;
    std::uint16_t bcdUSB = 0;
    std::uint8_t bDeviceClass = 0;
    std::uint8_t bDeviceSubClass = 0;
    std::uint8_t bDeviceProtocol = 0;
    std::uint8_t bMaxPacketSize0 = 0;
    std::uint16_t idVendor = 0;
    std::uint16_t idProduct = 0;
    std::uint16_t bcdDevice = 0;
    std::uint8_t iManufacturer = 0;
    std::uint8_t iProduct = 0;
    std::uint8_t iSerialNumber = 0;
    std::uint8_t bNumConfigurations = 0;
};

// USB_NODE_INFORMATION of a hub (the parts the walk reads).
struct UsbNodeInformation {
    std::uint32_t nodeType = 0;      // 0 = hub, 1 = composite parent
    std::uint8_t numberOfPorts = 0;  // the hub descriptor's bNumberOfPorts
    std::uint16_t hubCharacteristics = 0;
    bool busPowered = false;
};

// USB_CONNECTION_STATUS values have names 0..5; anything else is passed through as a number.
struct UsbConnectionInfoEx {
    std::uint32_t connectionIndex = 0;
    UsbDeviceDescriptor descriptor;
    std::uint8_t currentConfigurationValue = 0;
    std::uint8_t speed = 0;  // 0 low, 1 full, 2 high, 3 super
    bool deviceIsHub = false;
    std::uint16_t deviceAddress = 0;
    std::uint32_t numberOfOpenPipes = 0;
    std::uint32_t connectionStatus = 0;
};

// The older USB_NODE_CONNECTION_INFORMATION: a low-speed flag where the extended form has a speed.
struct UsbConnectionInfo {
    std::uint32_t connectionIndex = 0;
    UsbDeviceDescriptor descriptor;
    std::uint8_t currentConfigurationValue = 0;
    bool lowSpeed = false;
    bool deviceIsHub = false;
    std::uint16_t deviceAddress = 0;
    std::uint32_t numberOfOpenPipes = 0;
    std::uint32_t connectionStatus = 0;
};

class UsbHub {
  public:
    virtual ~UsbHub() = default;
    virtual std::optional<UsbNodeInformation> NodeInformation() = 0;
    virtual std::optional<UsbConnectionInfoEx> ConnectionInformationEx(std::uint32_t port) = 0;
    virtual std::optional<UsbConnectionInfo> ConnectionInformation(std::uint32_t port) = 0;
    // The hub name of a hub attached to the port (opened with UsbBus::OpenHub).
    virtual std::optional<std::string> ConnectionName(std::uint32_t port) = 0;
    // The driver key name of the device attached to the port.
    virtual std::optional<std::string> ConnectionDriverKeyName(std::uint32_t port) = 0;
};

class UsbHostController {
  public:
    virtual ~UsbHostController() = default;
    virtual std::optional<std::string> DriverKeyName() = 0;
    virtual std::optional<std::string> RootHubName() = 0;
};

class UsbBus {
  public:
    virtual ~UsbBus() = default;
    // Device paths of the present host controller interfaces, in enumeration order; nothing
    // when the list cannot be created.
    virtual std::optional<std::vector<std::string>> HostControllerPaths() = 0;
    // Null when the controller cannot be opened.
    virtual std::unique_ptr<UsbHostController> OpenHostController(const std::string& path) = 0;
    // Opens a hub by its hub name; null when it cannot be opened.
    virtual std::unique_ptr<UsbHub> OpenHub(const std::string& hubName) = 0;
};

}  // namespace platform
