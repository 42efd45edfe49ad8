#pragma once
// What the machine looks like to the operating system's queries: the device tree with IDs,
// driver keys and descriptions, the disk interfaces with device numbers, the host controller
// interfaces and every hub with its ports.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/machine/machine_model.h"

namespace sim::machine {

// The USB identity every bench drive shows.
inline constexpr std::uint16_t kDriveVendor = 0x13FE;
inline constexpr std::uint16_t kDriveProduct = 0x4200;

struct LayoutNode {
    std::optional<std::uint32_t> parent;
    std::vector<std::uint32_t> children;
    std::string id;
    std::optional<std::string> driver;
    std::optional<std::string> description;
};

struct LayoutPort {
    std::uint32_t status = 0;
    bool isHub = false;
    std::string hubName;
    std::optional<std::string> driverKey;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

struct LayoutController {
    std::vector<std::string> paths;  // one per interface
    std::string driverKey;
    std::string rootHub;
};

struct LayoutDisk {
    std::string path;
    std::uint32_t node = 0;
    std::uint32_t number = 0;
    char letter = 0;  // 0 for a disk without a volume
};

struct Layout {
    std::vector<LayoutNode> nodes;  // node 0 is the root
    std::vector<LayoutController> controllers;
    std::map<std::string, std::vector<LayoutPort>> hubs;  // by hub name
    std::vector<LayoutDisk> disks;
    std::map<std::string, std::string> registryDriver;  // instance ID -> "Driver"
    // Every device's driver key: the machine's own, and new ones for devices seen first now.
    std::map<std::string, std::string> driverKeys;
};

Layout BuildLayout(const Machine& machine);

// Gives every device on the machine that has none yet its driver key, to be kept from now on.
void AssignDriverKeys(Machine& machine);

}  // namespace sim::machine
