// USB host controllers and hubs through their device interfaces and the hub I/O controls.
#include <windows.h>
// needs windows.h first
#include <usbioctl.h>

#include <cstddef>
#include <vector>

#include "platform/windows/usb_win_interfaces.h"
#include "platform/windows/usb_win_parts.h"
#include "platform/windows/usb_win_text.h"

namespace platform::windows_host {

namespace {

constexpr std::uint32_t kMaxControllerInterfaces = 256;
constexpr std::size_t kPipeRoom = 30;  // connection replies are asked with room for 30 pipes
constexpr ULONG kMaxNameBytes = 64 * 1024;

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (Valid()) {
            CloseHandle(h_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }

  private:
    HANDLE h_;
};

std::unique_ptr<Handle> OpenForWrite(const std::wstring& path) {
    auto h = std::make_unique<Handle>(
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    return h->Valid() ? std::move(h) : nullptr;
}

bool Control(HANDLE h, DWORD code, void* buffer, DWORD size) {
    DWORD returned = 0;
    return DeviceIoControl(h, code, buffer, size, buffer, size, &returned, nullptr) != FALSE;
}

// The two-step name query: the fixed structure tells the length, a buffer of that length the name.
// `Fixed` has ActualLength and the name at `nameOffset`; `connection` is 0 for the controls
// without a connection index.
template <typename Fixed>
std::optional<std::string> QueryName(HANDLE h, DWORD code, ULONG connection, std::size_t nameOffset) {
    Fixed fixed{};
    if constexpr (requires { fixed.ConnectionIndex; }) {
        fixed.ConnectionIndex = connection;
    }
    if (!Control(h, code, &fixed, sizeof fixed) || fixed.ActualLength <= sizeof fixed ||
        fixed.ActualLength > kMaxNameBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> buffer(fixed.ActualLength + sizeof(wchar_t), 0);
    auto* full = reinterpret_cast<Fixed*>(buffer.data());
    if constexpr (requires { full->ConnectionIndex; }) {
        full->ConnectionIndex = connection;
    }
    if (!Control(h, code, buffer.data(), fixed.ActualLength)) {
        return std::nullopt;
    }
    const auto* name = reinterpret_cast<const wchar_t*>(buffer.data() + nameOffset);
    const std::size_t capacity = (fixed.ActualLength - nameOffset) / sizeof(wchar_t);
    std::size_t n = 0;
    while (n < capacity && name[n] != L'\0') {
        ++n;
    }
    return ToUtf8(name, n);
}

UsbDeviceDescriptor FromDescriptor(const USB_DEVICE_DESCRIPTOR& d) {
    UsbDeviceDescriptor out;
    out.bLength = d.bLength;
    out.bDescriptorType = d.bDescriptorType;
    out.bcdUSB = d.bcdUSB;
    out.bDeviceClass = d.bDeviceClass;
    out.bDeviceSubClass = d.bDeviceSubClass;
    out.bDeviceProtocol = d.bDeviceProtocol;
    out.bMaxPacketSize0 = d.bMaxPacketSize0;
    out.idVendor = d.idVendor;
    out.idProduct = d.idProduct;
    out.bcdDevice = d.bcdDevice;
    out.iManufacturer = d.iManufacturer;
    out.iProduct = d.iProduct;
    out.iSerialNumber = d.iSerialNumber;
    out.bNumConfigurations = d.bNumConfigurations;
    return out;
}

class WinController : public UsbHostController {
  public:
    explicit WinController(std::unique_ptr<Handle> h) : h_(std::move(h)) {}
    std::optional<std::string> DriverKeyName() override {
        return QueryName<USB_HCD_DRIVERKEY_NAME>(h_->Get(), IOCTL_GET_HCD_DRIVERKEY_NAME, 0,
                                                 offsetof(USB_HCD_DRIVERKEY_NAME, DriverKeyName));
    }
    std::optional<std::string> RootHubName() override {
        return QueryName<USB_ROOT_HUB_NAME>(h_->Get(), IOCTL_USB_GET_ROOT_HUB_NAME, 0,
                                            offsetof(USB_ROOT_HUB_NAME, RootHubName));
    }

  private:
    std::unique_ptr<Handle> h_;
};

class WinHub : public UsbHub {
  public:
    explicit WinHub(std::unique_ptr<Handle> h) : h_(std::move(h)) {}

    std::optional<UsbNodeInformation> NodeInformation() override {
        USB_NODE_INFORMATION node{};
        if (!Control(h_->Get(), IOCTL_USB_GET_NODE_INFORMATION, &node, sizeof node)) {
            return std::nullopt;
        }
        UsbNodeInformation out;
        out.nodeType = static_cast<std::uint32_t>(node.NodeType);
        out.numberOfPorts = node.u.HubInformation.HubDescriptor.bNumberOfPorts;
        out.hubCharacteristics = node.u.HubInformation.HubDescriptor.wHubCharacteristics;
        out.busPowered = node.u.HubInformation.HubIsBusPowered != FALSE;
        return out;
    }

    std::optional<UsbConnectionInfoEx> ConnectionInformationEx(std::uint32_t port) override {
        std::vector<std::uint8_t> buffer(
            sizeof(USB_NODE_CONNECTION_INFORMATION_EX) + kPipeRoom * sizeof(USB_PIPE_INFO), 0);
        auto* info = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION_EX*>(buffer.data());
        info->ConnectionIndex = port;
        if (!Control(h_->Get(), IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, buffer.data(),
                     static_cast<DWORD>(buffer.size()))) {
            return std::nullopt;
        }
        UsbConnectionInfoEx out;
        out.connectionIndex = info->ConnectionIndex;
        out.descriptor = FromDescriptor(info->DeviceDescriptor);
        out.currentConfigurationValue = info->CurrentConfigurationValue;
        out.speed = info->Speed;
        out.deviceIsHub = info->DeviceIsHub != FALSE;
        out.deviceAddress = info->DeviceAddress;
        out.numberOfOpenPipes = info->NumberOfOpenPipes;
        out.connectionStatus = static_cast<std::uint32_t>(info->ConnectionStatus);
        return out;
    }

    std::optional<UsbConnectionInfo> ConnectionInformation(std::uint32_t port) override {
        std::vector<std::uint8_t> buffer(
            sizeof(USB_NODE_CONNECTION_INFORMATION) + kPipeRoom * sizeof(USB_PIPE_INFO), 0);
        auto* info = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION*>(buffer.data());
        info->ConnectionIndex = port;
        if (!Control(h_->Get(), IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, buffer.data(),
                     static_cast<DWORD>(buffer.size()))) {
            return std::nullopt;
        }
        UsbConnectionInfo out;
        out.connectionIndex = info->ConnectionIndex;
        out.descriptor = FromDescriptor(info->DeviceDescriptor);
        out.currentConfigurationValue = info->CurrentConfigurationValue;
        out.lowSpeed = info->LowSpeed != FALSE;
        out.deviceIsHub = info->DeviceIsHub != FALSE;
        out.deviceAddress = info->DeviceAddress;
        out.numberOfOpenPipes = info->NumberOfOpenPipes;
        out.connectionStatus = static_cast<std::uint32_t>(info->ConnectionStatus);
        return out;
    }

    std::optional<std::string> ConnectionName(std::uint32_t port) override {
        return QueryName<USB_NODE_CONNECTION_NAME>(h_->Get(), IOCTL_USB_GET_NODE_CONNECTION_NAME, port,
                                                   offsetof(USB_NODE_CONNECTION_NAME, NodeName));
    }

    std::optional<std::string> ConnectionDriverKeyName(std::uint32_t port) override {
        return QueryName<USB_NODE_CONNECTION_DRIVERKEY_NAME>(
            h_->Get(), IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, port,
            offsetof(USB_NODE_CONNECTION_DRIVERKEY_NAME, DriverKeyName));
    }

  private:
    std::unique_ptr<Handle> h_;
};

class WinBus : public UsbBus {
  public:
    std::optional<std::vector<std::string>> HostControllerPaths() override {
        std::vector<std::string> paths;
        for (const auto& [path, node] :
             ListInterfaces(HostControllerInterfaceGuid(), kMaxControllerInterfaces)) {
            paths.push_back(ToUtf8(path));
        }
        return paths;
    }
    std::unique_ptr<UsbHostController> OpenHostController(const std::string& path) override {
        auto h = OpenForWrite(ToWide(path));
        return h ? std::make_unique<WinController>(std::move(h)) : nullptr;
    }
    std::unique_ptr<UsbHub> OpenHub(const std::string& hubName) override {
        // Hub names come from the hub controls; they never carry a path of their own.
        if (hubName.empty() || hubName.find_first_of("\\/") != std::string::npos) {
            return nullptr;
        }
        auto h = OpenForWrite(L"\\\\.\\" + ToWide(hubName));
        return h ? std::make_unique<WinHub>(std::move(h)) : nullptr;
    }
};

}  // namespace

std::unique_ptr<UsbBus> MakeUsbBus() {
    return std::make_unique<WinBus>();
}

}  // namespace platform::windows_host
