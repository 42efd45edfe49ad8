#pragma once
// Which disk a volume lives on: the volume names a scan tries, the volume's device number and
// the present disk interfaces with their device number and device-tree node.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_tree.h"
#include "platform/volume.h"

namespace platform {

// STORAGE_DEVICE_NUMBER: type, number and partition of the disk behind a volume or interface.
struct StorageDeviceNumber {
    std::uint32_t deviceType = 0;
    std::uint32_t deviceNumber = 0;
    std::uint32_t partitionNumber = 0;
};

struct DiskInterface {
    std::string path;  // the interface's device path (opened to read its device number)
    DevInst device{};  // the disk's node in the device tree
};

// The present disk interfaces, listed once per identity lookup and released with the object.
class DiskInterfaceList {
  public:
    virtual ~DiskInterfaceList() = default;
    // Interface `index`; nothing when the index does not exist or its details cannot be read.
    virtual std::optional<DiskInterface> At(std::uint32_t index) = 0;
};

class DiskIdentity {
  public:
    virtual ~DiskIdentity() = default;
    // True when volumes are named by drive letter ("E"); false when by device name ("sdb").
    virtual bool NamesVolumesByLetter() const = 0;
    // Volumes named by device: the candidates in the order a scan tries them.
    virtual std::vector<std::string> DeviceNameVolumes() = 0;
    // Opens a volume for reading and writing (pass-through) by the scan's name ("E" or "sdb").
    virtual OpenResult OpenVolume(std::string_view name) = 0;
    // The node OpenVolume opens for `name`, as a user would name it ("/dev/sg1"); for messages.
    virtual std::string VolumeNode(std::string_view name) { return std::string(name); }
    // The device number of a volume, read with a read-only open; nothing when it fails.
    virtual std::optional<StorageDeviceNumber> VolumeDeviceNumber(std::string_view name) = 0;
    // The device number behind a disk interface path.
    virtual std::optional<StorageDeviceNumber> InterfaceDeviceNumber(const std::string& path) = 0;
    // The present disk interfaces; null when the list cannot be created.
    virtual std::unique_ptr<DiskInterfaceList> ListDiskInterfaces() = 0;
};

}  // namespace platform
