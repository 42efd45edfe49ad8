// The bench machine behind the platform interfaces: every query is answered from the layout of
// the bench's machine file, reloaded whenever the file changes.
#include "sim/transport/machine_provider.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <set>

#include "sim/machine/machine_layout.h"
#include "sim/os/file_stamp.h"
#include "sim/transport/sim_volume.h"

namespace sim::transport {

using namespace platform;

namespace {

namespace sm = ::sim::machine;

constexpr std::uint32_t kDiskDeviceType = 7;  // FILE_DEVICE_DISK
constexpr std::uint8_t kHubClass = 9;

std::optional<char> LetterOf(std::string_view name) {
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return std::nullopt;
}

class BenchMachine;

class BenchInterfaces : public DiskInterfaceList {
  public:
    explicit BenchInterfaces(std::vector<sm::LayoutDisk> disks) : disks_(std::move(disks)) {}
    std::optional<DiskInterface> At(std::uint32_t index) override {
        if (index >= disks_.size()) {
            return std::nullopt;
        }
        return DiskInterface{disks_[index].path, disks_[index].node};
    }

  private:
    std::vector<sm::LayoutDisk> disks_;
};

class BenchController : public UsbHostController {
  public:
    explicit BenchController(sm::LayoutController c) : c_(std::move(c)) {}
    std::optional<std::string> DriverKeyName() override { return c_.driverKey; }
    std::optional<std::string> RootHubName() override { return c_.rootHub; }

  private:
    sm::LayoutController c_;
};

class BenchHub : public UsbHub {
  public:
    explicit BenchHub(std::vector<sm::LayoutPort> ports) : ports_(std::move(ports)) {}
    std::optional<UsbNodeInformation> NodeInformation() override {
        UsbNodeInformation info;
        info.numberOfPorts = static_cast<std::uint8_t>(std::min<std::size_t>(ports_.size(), 255));
        return info;
    }
    std::optional<UsbConnectionInfoEx> ConnectionInformationEx(std::uint32_t port) override {
        const sm::LayoutPort* p = At(port);
        if (p == nullptr) {
            return std::nullopt;
        }
        UsbConnectionInfoEx info;
        info.connectionIndex = port;
        info.connectionStatus = p->status;
        if (p->status != 0) {
            info.deviceIsHub = p->isHub;
            info.speed = 2;
            info.deviceAddress = static_cast<std::uint16_t>(port + 1);
            info.descriptor.bLength = 18;
            info.descriptor.bDescriptorType = 1;
            info.descriptor.bcdUSB = 0x0200;
            info.descriptor.bDeviceClass = p->isHub ? kHubClass : 0;
            info.descriptor.bMaxPacketSize0 = 64;
            info.descriptor.idVendor = p->vendorId;
            info.descriptor.idProduct = p->productId;
            info.descriptor.bNumConfigurations = 1;
            info.currentConfigurationValue = 1;
        }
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
        info.lowSpeed = false;
        info.deviceIsHub = ex->deviceIsHub;
        info.deviceAddress = ex->deviceAddress;
        info.connectionStatus = ex->connectionStatus;
        return info;
    }
    std::optional<std::string> ConnectionName(std::uint32_t port) override {
        const sm::LayoutPort* p = At(port);
        return p != nullptr && p->isHub ? std::optional(p->hubName) : std::nullopt;
    }
    std::optional<std::string> ConnectionDriverKeyName(std::uint32_t port) override {
        const sm::LayoutPort* p = At(port);
        return p != nullptr && p->status != 0 ? p->driverKey : std::nullopt;
    }

  private:
    const sm::LayoutPort* At(std::uint32_t port) const {
        return port >= 1 && port <= ports_.size() ? &ports_[port - 1] : nullptr;
    }
    std::vector<sm::LayoutPort> ports_;
};

class BenchMachine : public UsbMachine, DiskIdentity, DeviceTree, UsbBus, DeviceEvents {
  public:
    explicit BenchMachine(std::filesystem::path bench) : bench_(std::move(bench)) {
        Sync();
        seenLetters_ = Letters();
    }

    DiskIdentity& Disks() override { return *this; }
    DeviceTree& Tree() override { return *this; }
    UsbBus& Usb() override { return *this; }
    DeviceEvents& Events() override { return *this; }

  private:
    // Reloads the layout when the machine file changed since the last look. Every save
    // renames a new file over the old one, so a new inode means a new machine.
    void Sync() {
        const ::sim::os::FileStamp stamp =
            ::sim::os::StampOf(bench_ / sm::kMachineFile).value_or(::sim::os::FileStamp{});
        if (loaded_ && stamp == stamp_) {
            return;
        }
        std::string error;
        const auto machine = sm::LoadMachine(bench_, error);
        layout_ = sm::BuildLayout(machine ? *machine : sm::DefaultMachine());
        generation_ = machine ? machine->generation : 0;
        stamp_ = stamp;
        loaded_ = true;
    }

    std::set<char> Letters() const {
        std::set<char> letters;
        for (const auto& d : layout_.disks) {
            if (d.letter != 0) {
                letters.insert(d.letter);
            }
        }
        return letters;
    }

    const sm::LayoutDisk* DiskOfLetter(std::string_view name) {
        Sync();
        const auto letter = LetterOf(name);
        if (!letter) {
            return nullptr;
        }
        for (const auto& d : layout_.disks) {
            if (d.letter == *letter) {
                return &d;
            }
        }
        return nullptr;
    }

    // DiskIdentity
    bool NamesVolumesByLetter() const override { return true; }
    std::vector<std::string> DeviceNameVolumes() override { return {}; }
    OpenResult OpenVolume(std::string_view name) override {
        {
            const std::lock_guard lock(mutex_);
            if (DiskOfLetter(name) == nullptr) {
                return {nullptr, ENOENT};  // not plugged into the machine
            }
        }
        const char drive[] = {static_cast<char>(std::tolower(static_cast<unsigned char>(name[0]))), ':',
                              '\0'};
        return OpenBenchVolume(bench_.string(), drive);
    }
    std::optional<StorageDeviceNumber> VolumeDeviceNumber(std::string_view name) override {
        const std::lock_guard lock(mutex_);
        const sm::LayoutDisk* disk = DiskOfLetter(name);
        if (disk == nullptr) {
            return std::nullopt;
        }
        return StorageDeviceNumber{kDiskDeviceType, disk->number, 1};
    }
    std::optional<StorageDeviceNumber> InterfaceDeviceNumber(const std::string& path) override {
        const std::lock_guard lock(mutex_);
        Sync();
        for (const auto& d : layout_.disks) {
            if (d.path == path) {
                return StorageDeviceNumber{kDiskDeviceType, d.number, 0};
            }
        }
        return std::nullopt;
    }
    std::unique_ptr<DiskInterfaceList> ListDiskInterfaces() override {
        const std::lock_guard lock(mutex_);
        Sync();
        return std::make_unique<BenchInterfaces>(layout_.disks);
    }

    // DeviceTree
    const sm::LayoutNode* Node(DevInst node) {
        Sync();
        return node < layout_.nodes.size() ? &layout_.nodes[node] : nullptr;
    }
    std::optional<DevInst> Root() override {
        const std::lock_guard lock(mutex_);
        return Node(0) ? std::optional<DevInst>(0) : std::nullopt;
    }
    std::optional<DevInst> Parent(DevInst node) override {
        const std::lock_guard lock(mutex_);
        const auto* n = Node(node);
        return n ? n->parent : std::nullopt;
    }
    std::optional<DevInst> Child(DevInst node) override {
        const std::lock_guard lock(mutex_);
        const auto* n = Node(node);
        return n && !n->children.empty() ? std::optional(n->children.front()) : std::nullopt;
    }
    std::optional<DevInst> Sibling(DevInst node) override {
        const std::lock_guard lock(mutex_);
        const auto parent = Parent(node);
        if (!parent) {
            return std::nullopt;
        }
        const auto& siblings = layout_.nodes[*parent].children;
        const auto it = std::find(siblings.begin(), siblings.end(), node);
        return it != siblings.end() && it + 1 != siblings.end() ? std::optional(*(it + 1)) : std::nullopt;
    }
    std::optional<std::string> DeviceId(DevInst node) override {
        const std::lock_guard lock(mutex_);
        const auto* n = Node(node);
        return n ? std::optional(n->id) : std::nullopt;
    }
    std::optional<std::string> Property(DevInst node, DeviceProperty property) override {
        const std::lock_guard lock(mutex_);
        const auto* n = Node(node);
        if (n == nullptr) {
            return std::nullopt;
        }
        return property == DeviceProperty::Driver ? n->driver : n->description;
    }
    std::optional<std::string> InstanceDriverValue(const std::string& instanceId) override {
        const std::lock_guard lock(mutex_);
        Sync();
        // Instance IDs are not case-sensitive in the registry.
        for (const auto& [id, driver] : layout_.registryDriver) {
            if (std::equal(id.begin(), id.end(), instanceId.begin(), instanceId.end(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                return driver;
            }
        }
        return std::nullopt;
    }

    // UsbBus
    std::optional<std::vector<std::string>> HostControllerPaths() override {
        const std::lock_guard lock(mutex_);
        Sync();
        std::vector<std::string> paths;
        for (const auto& c : layout_.controllers) {
            paths.insert(paths.end(), c.paths.begin(), c.paths.end());
        }
        return paths;
    }
    std::unique_ptr<UsbHostController> OpenHostController(const std::string& path) override {
        const std::lock_guard lock(mutex_);
        Sync();
        for (const auto& c : layout_.controllers) {
            if (std::find(c.paths.begin(), c.paths.end(), path) != c.paths.end()) {
                return std::make_unique<BenchController>(c);
            }
        }
        return nullptr;
    }
    std::unique_ptr<UsbHub> OpenHub(const std::string& hubName) override {
        const std::lock_guard lock(mutex_);
        Sync();
        const auto it = layout_.hubs.find(hubName);
        return it == layout_.hubs.end() ? nullptr : std::make_unique<BenchHub>(it->second);
    }

    // DeviceEvents: letters that appeared are arrivals, letters that went are removals.
    std::vector<DeviceChange> Poll() override {
        const std::lock_guard lock(mutex_);
        const std::uint64_t before = generation_;
        Sync();
        std::vector<DeviceChange> changes;
        if (generation_ == before) {
            return changes;
        }
        const std::set<char> now = Letters();
        for (char l : now) {
            if (!seenLetters_.count(l)) {
                changes.push_back(DeviceChange::Arrival);
            }
        }
        for (char l : seenLetters_) {
            if (!now.count(l)) {
                changes.push_back(DeviceChange::RemoveComplete);
            }
        }
        if (changes.empty()) {
            changes.push_back(DeviceChange::Arrival);  // a hub or another device came or went
        }
        seenLetters_ = now;
        return changes;
    }

    std::filesystem::path bench_;
    sm::Layout layout_;
    std::uint64_t generation_ = 0;
    ::sim::os::FileStamp stamp_{};
    bool loaded_ = false;
    std::set<char> seenLetters_;
    // The viewer's scan opens volumes on worker threads while its window asks about the tree
    // and polls for events: every look at the layout holds this.
    std::recursive_mutex mutex_;
};

}  // namespace

std::unique_ptr<UsbMachine> OpenBenchUsbMachine(const std::filesystem::path& benchDir) {
    return std::make_unique<BenchMachine>(benchDir);
}

}  // namespace sim::transport
