// The Linux machine: disks, device tree and USB bus read from sysfs.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/host_volume.h"
#include "platform/linux/usb_sysfs.h"

namespace platform::linux_host {

std::unique_ptr<DeviceEvents> OpenUdevEvents(bool live);

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kDiskDeviceType = 7;
constexpr int kMaxGroupDepth = 3;  // directories such as "block" that group devices without being one

bool HasUevent(const fs::path& dir) {
    std::error_code ec;
    return fs::exists(dir / "uevent", ec);
}

std::vector<std::string> SortedNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), sysfs::NaturalLess);
    return names;
}

// A name that stays one entry of its directory.
bool PlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::optional<StorageDeviceNumber> DeviceNumberIn(const fs::path& dir) {
    const auto text = sysfs::ReadAttribute(dir / "dev");
    unsigned major = 0;
    unsigned minor = 0;
    if (!text || std::sscanf(text->c_str(), "%u:%u", &major, &minor) != 2) {
        return std::nullopt;
    }
    StorageDeviceNumber number;
    number.deviceType = kDiskDeviceType;
    number.deviceNumber = major << 20 | (minor & 0xFFFFF);
    number.partitionNumber = static_cast<std::uint32_t>(sysfs::ReadDecimal(dir / "partition").value_or(0));
    return number;
}

// The "version" attribute (" 2.00") as the descriptor's BCD value (0x0200).
std::uint16_t UsbVersion(const fs::path& device) {
    unsigned major = 0;
    unsigned minor = 0;
    const auto text = sysfs::ReadAttribute(device / "version");
    if (!text || std::sscanf(text->c_str(), "%u.%2x", &major, &minor) < 1) {
        return 0;
    }
    return static_cast<std::uint16_t>((major & 0xFF) << 8 | (minor & 0xFF));
}

class SysfsInterfaces : public DiskInterfaceList {
  public:
    explicit SysfsInterfaces(std::vector<DiskInterface> list) : list_(std::move(list)) {}
    std::optional<DiskInterface> At(std::uint32_t index) override {
        return index < list_.size() ? std::optional(list_[index]) : std::nullopt;
    }

  private:
    std::vector<DiskInterface> list_;
};

class SysfsController : public UsbHostController {
  public:
    explicit SysfsController(std::string name) : name_(std::move(name)) {}
    // Each root hub stands for its controller; its name is the key of both.
    std::optional<std::string> DriverKeyName() override { return name_; }
    std::optional<std::string> RootHubName() override { return name_; }

  private:
    std::string name_;
};

class SysfsHub : public UsbHub {
  public:
    SysfsHub(fs::path devices, std::string name) : devices_(std::move(devices)), name_(std::move(name)) {}

    std::optional<UsbNodeInformation> NodeInformation() override {
        const auto ports = sysfs::ReadDecimal(devices_ / name_ / "maxchild");
        if (!ports) {
            return std::nullopt;
        }
        UsbNodeInformation info;
        info.numberOfPorts = static_cast<std::uint8_t>(std::min(*ports, 255ul));
        return info;
    }

    std::optional<UsbConnectionInfoEx> ConnectionInformationEx(std::uint32_t port) override {
        if (!PortExists(port)) {
            return std::nullopt;
        }
        UsbConnectionInfoEx info;
        info.connectionIndex = port;
        const fs::path child = Child(port);
        if (!sysfs::IsUsbDevice(child)) {
            return info;  // NoDeviceConnected
        }
        info.connectionStatus = 1;  // DeviceConnected
        auto hex = [&](const char* attribute) { return sysfs::ReadHex(child / attribute).value_or(0); };
        info.descriptor.bLength = 18;
        info.descriptor.bDescriptorType = 1;
        info.descriptor.bcdUSB = UsbVersion(child);
        info.descriptor.bDeviceClass = static_cast<std::uint8_t>(hex("bDeviceClass"));
        info.descriptor.bDeviceSubClass = static_cast<std::uint8_t>(hex("bDeviceSubClass"));
        info.descriptor.bDeviceProtocol = static_cast<std::uint8_t>(hex("bDeviceProtocol"));
        info.descriptor.bMaxPacketSize0 = static_cast<std::uint8_t>(hex("bMaxPacketSize0"));
        info.descriptor.idVendor = static_cast<std::uint16_t>(hex("idVendor"));
        info.descriptor.idProduct = static_cast<std::uint16_t>(hex("idProduct"));
        info.descriptor.bcdDevice = static_cast<std::uint16_t>(hex("bcdDevice"));
        info.descriptor.bNumConfigurations = static_cast<std::uint8_t>(hex("bNumConfigurations"));
        info.currentConfigurationValue =
            static_cast<std::uint8_t>(sysfs::ReadDecimal(child / "bConfigurationValue").value_or(0));
        info.deviceIsHub = info.descriptor.bDeviceClass == 9;
        info.deviceAddress = static_cast<std::uint16_t>(sysfs::ReadDecimal(child / "devnum").value_or(0));
        const auto speed = sysfs::ReadAttribute(child / "speed").value_or("");
        info.speed = speed == "1.5" ? 0 : speed == "12" ? 1 : speed == "480" ? 2 : 3;
        return info;
    }

    std::optional<UsbConnectionInfo> ConnectionInformation(std::uint32_t port) override {
        const auto ex = ConnectionInformationEx(port);
        if (!ex) {
            return std::nullopt;
        }
        UsbConnectionInfo info;
        info.connectionIndex = ex->connectionIndex;
        info.descriptor = ex->descriptor;
        info.currentConfigurationValue = ex->currentConfigurationValue;
        info.lowSpeed = ex->speed == 0 && ex->connectionStatus != 0;
        info.deviceIsHub = ex->deviceIsHub;
        info.deviceAddress = ex->deviceAddress;
        info.connectionStatus = ex->connectionStatus;
        return info;
    }

    std::optional<std::string> ConnectionName(std::uint32_t port) override {
        return PortExists(port) && sysfs::IsHub(Child(port)) ? std::optional(ChildName(port)) : std::nullopt;
    }

    std::optional<std::string> ConnectionDriverKeyName(std::uint32_t port) override {
        return PortExists(port) && sysfs::IsUsbDevice(Child(port)) ? std::optional(ChildName(port))
                                                                   : std::nullopt;
    }

  private:
    bool PortExists(std::uint32_t port) {
        const auto node = NodeInformation();
        return node && port >= 1 && port <= node->numberOfPorts;
    }
    // Root hub usb2 names its port 3 device "2-3"; hub 2-3 names its port 1 device "2-3.1".
    std::string ChildName(std::uint32_t port) const {
        if (name_.rfind("usb", 0) == 0) {
            return name_.substr(3) + "-" + std::to_string(port);
        }
        return name_ + "." + std::to_string(port);
    }
    fs::path Child(std::uint32_t port) const { return devices_ / ChildName(port); }

    fs::path devices_;
    std::string name_;
};

class SysfsMachine : public UsbMachine, DiskIdentity, DeviceTree, UsbBus {
  public:
    SysfsMachine(fs::path sysRoot, fs::path devRoot, bool live)
        : sys_(std::move(sysRoot)), dev_(std::move(devRoot)), live_(live), events_(OpenUdevEvents(live)) {
        std::error_code ec;
        root_ = fs::canonical(sys_ / "devices", ec);
        if (ec) {
            root_ = sys_ / "devices";
        }
    }

    DiskIdentity& Disks() override { return *this; }
    DeviceTree& Tree() override { return *this; }
    UsbBus& Usb() override { return *this; }
    DeviceEvents& Events() override { return *events_; }

  private:
    fs::path UsbDevices() const { return sys_ / "bus" / "usb" / "devices"; }

    DevInst Intern(const fs::path& path) {
        const auto it = index_.find(path);
        if (it != index_.end()) {
            return it->second;
        }
        const auto id = static_cast<DevInst>(nodes_.size());
        nodes_.push_back(path);
        index_.emplace(path, id);
        return id;
    }

    const fs::path* PathOf(DevInst node) const { return node < nodes_.size() ? &nodes_[node] : nullptr; }

    bool UnderRoot(const fs::path& path) const {
        const auto rel = path.lexically_relative(root_);
        return !rel.empty() && *rel.begin() != "..";
    }

    bool HasUsbAncestor(const fs::path& start) const {
        for (fs::path p = start; UnderRoot(p) && p != root_; p = p.parent_path()) {
            if (sysfs::IsUsbDevice(p)) {
                return true;
            }
        }
        return false;
    }

    std::vector<DiskInterface> BlockInterfaces() {
        std::vector<DiskInterface> list;
        for (const std::string& name : SortedNames(sys_ / "block")) {
            std::error_code ec;
            const fs::path real = fs::canonical(sys_ / "block" / name, ec);
            if (!ec) {
                list.push_back({(sys_ / "block" / name).string(), Intern(real)});
            }
        }
        return list;
    }

    // DiskIdentity
    bool NamesVolumesByLetter() const override { return false; }
    std::vector<std::string> DeviceNameVolumes() override {
        std::vector<std::string> names;
        for (const std::string& name : SortedNames(sys_ / "block")) {
            std::error_code ec;
            const fs::path real = fs::canonical(sys_ / "block" / name, ec);
            if (!ec && HasUsbAncestor(real)) {
                names.push_back(name);
            }
        }
        return names;
    }
    // Vendor commands pass a block device's SG_IO only for root, the sg node's for whoever may
    // open it read-write: the disk's sg node when it has one.
    OpenResult OpenVolume(std::string_view name) override {
        if (!PlainName(name)) {
            return {nullptr, ENOENT};
        }
        return OpenHostVolume(VolumeNode(name));
    }
    std::string VolumeNode(std::string_view name) override {
        const std::string disk(name);
        std::error_code ec;
        for (const auto& entry :
             fs::directory_iterator(sys_ / "block" / disk / "device" / "scsi_generic", ec)) {
            return (dev_ / entry.path().filename()).string();
        }
        return (dev_ / disk).string();
    }
    std::optional<StorageDeviceNumber> VolumeDeviceNumber(std::string_view name) override {
        if (!PlainName(name)) {
            return std::nullopt;
        }
        return DeviceNumberIn(sys_ / "class" / "block" / std::string(name));
    }
    std::optional<StorageDeviceNumber> InterfaceDeviceNumber(const std::string& path) override {
        return DeviceNumberIn(path);
    }
    std::unique_ptr<DiskInterfaceList> ListDiskInterfaces() override {
        return std::make_unique<SysfsInterfaces>(BlockInterfaces());
    }

    // DeviceTree
    std::optional<DevInst> Root() override { return Intern(root_); }
    std::optional<DevInst> Parent(DevInst node) override {
        const fs::path* path = PathOf(node);
        if (path == nullptr || *path == root_ || !UnderRoot(*path)) {
            return std::nullopt;
        }
        fs::path p = path->parent_path();
        while (p != root_ && UnderRoot(p) && !HasUevent(p)) {
            p = p.parent_path();
        }
        return p == root_ || UnderRoot(p) ? std::optional(Intern(p)) : std::nullopt;
    }
    std::optional<DevInst> Child(DevInst node) override {
        const auto& children = ChildrenOf(node);
        return children.empty() ? std::nullopt : std::optional(children.front());
    }
    std::optional<DevInst> Sibling(DevInst node) override {
        const auto parent = Parent(node);
        if (!parent) {
            return std::nullopt;
        }
        const auto& siblings = ChildrenOf(*parent);
        const auto it = std::find(siblings.begin(), siblings.end(), node);
        return it != siblings.end() && it + 1 != siblings.end() ? std::optional(*(it + 1)) : std::nullopt;
    }
    std::optional<std::string> DeviceId(DevInst node) override {
        const fs::path* path = PathOf(node);
        if (path == nullptr) {
            return std::nullopt;
        }
        if (*path == root_) {
            return "HTREE\\ROOT\\0";
        }
        if (sysfs::IsUsbDevice(*path)) {
            char prefix[40];
            std::snprintf(prefix, sizeof prefix, "USB\\VID_%04lX&PID_%04lX\\",
                          sysfs::ReadHex(*path / "idVendor").value_or(0) & 0xFFFF,
                          sysfs::ReadHex(*path / "idProduct").value_or(0) & 0xFFFF);
            return prefix + path->filename().string();
        }
        return path->filename().string();
    }
    std::optional<std::string> Property(DevInst node, DeviceProperty property) override {
        const fs::path* path = PathOf(node);
        if (path == nullptr || *path == root_ || !sysfs::IsUsbDevice(*path)) {
            return std::nullopt;
        }
        if (property == DeviceProperty::Driver) {
            return path->filename().string();
        }
        if (auto product = sysfs::ReadAttribute(*path / "product"); product && !product->empty()) {
            return product;
        }
        if (!live_) {
            return std::nullopt;
        }
        return sysfs::HardwareDatabaseModel(
            static_cast<unsigned>(sysfs::ReadHex(*path / "idVendor").value_or(0)),
            static_cast<unsigned>(sysfs::ReadHex(*path / "idProduct").value_or(0)));
    }
    std::optional<std::string> InstanceDriverValue(const std::string& instanceId) override {
        const std::string name = instanceId.substr(instanceId.find_last_of('\\') + 1);
        if (!PlainName(name) || !sysfs::IsUsbDevice(UsbDevices() / name)) {
            return std::nullopt;
        }
        return name;
    }

    const std::vector<DevInst>& ChildrenOf(DevInst node) {
        if (const auto it = children_.find(node); it != children_.end()) {
            return it->second;
        }
        std::vector<DevInst> children;
        if (const fs::path* path = PathOf(node)) {
            Collect(fs::path(*path), 0, children);
        }
        return children_[node] = std::move(children);
    }

    void Collect(const fs::path& dir, int depth, std::vector<DevInst>& out) {
        for (const std::string& name : SortedNames(dir)) {
            const fs::path entry = dir / name;
            std::error_code ec;
            if (fs::is_symlink(entry, ec) || !fs::is_directory(entry, ec)) {
                continue;
            }
            if (HasUevent(entry)) {
                out.push_back(Intern(entry));
            } else if (depth < kMaxGroupDepth) {
                Collect(entry, depth + 1, out);
            }
        }
    }

    // UsbBus
    std::optional<std::vector<std::string>> HostControllerPaths() override {
        std::vector<std::string> paths;
        for (const std::string& name : SortedNames(UsbDevices())) {
            if (name.rfind("usb", 0) == 0) {
                paths.push_back((UsbDevices() / name).string());
            }
        }
        return paths;
    }
    std::unique_ptr<UsbHostController> OpenHostController(const std::string& path) override {
        if (!sysfs::IsUsbDevice(path)) {
            return nullptr;
        }
        return std::make_unique<SysfsController>(fs::path(path).filename().string());
    }
    std::unique_ptr<UsbHub> OpenHub(const std::string& hubName) override {
        if (!PlainName(hubName) || !sysfs::IsHub(UsbDevices() / hubName)) {
            return nullptr;
        }
        return std::make_unique<SysfsHub>(UsbDevices(), hubName);
    }

    fs::path sys_;
    fs::path dev_;
    bool live_;
    std::unique_ptr<DeviceEvents> events_;
    fs::path root_;
    std::vector<fs::path> nodes_;
    std::map<fs::path, DevInst> index_;
    std::map<DevInst, std::vector<DevInst>> children_;
};

}  // namespace

std::unique_ptr<UsbMachine> OpenSysfsUsbMachine(const std::filesystem::path& sysRoot,
                                                const std::filesystem::path& devRoot) {
    return std::make_unique<SysfsMachine>(sysRoot, devRoot, sysRoot == "/sys");
}

}  // namespace platform::linux_host

namespace platform {

std::unique_ptr<UsbMachine> OpenHostUsbMachine() {
    return linux_host::OpenSysfsUsbMachine("/sys", "/dev");
}

}  // namespace platform
