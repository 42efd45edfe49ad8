#pragma once
// The bench's USB machine: host controllers with root hubs, hubs and ports, the devices on the
// ports (bench drives with their letters, other devices), drives on no USB bus at all and plain
// disks. Kept in the bench directory as "machine.json".
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/time_model.h"

namespace sim::machine {

struct Port;

struct Device {
    enum class Kind { Drive, Hub, Other };
    Kind kind = Kind::Other;
    std::vector<char> letters;  // a drive's volumes; further letters are further logical units
    std::string serial;
    std::string description;
    std::uint32_t status = 1;  // the hub's connection status for the port
    bool hasDriverKey = true;  // the hub reports a driver key name for the device
    int levels = 0;            // extra device-tree nodes between the USB device and its disks
    bool fullSpeed = false;    // a USB 1.1 device: it and everything behind it run at full speed
    std::vector<Port> ports;   // a hub's ports
};

struct Port {
    std::optional<Device> device;
};

// A USB host controller with its root hub (not the flash controller, sim::Controller).
struct HostController {
    std::string description;
    int interfaces = 1;       // a controller reachable through two interfaces is still one controller
    std::vector<Port> ports;  // the root hub's ports
};

struct Unplugged {
    char letter = 0;
    std::string port;
    std::string serial;
};

struct Machine {
    std::uint64_t generation = 0;  // counts changes; a change is a device arrival or removal
    std::vector<HostController> controllers;
    std::vector<char> looseDrives;  // drives on a disk controller without USB
    int otherDisks = 0;             // disks without a letter, listed before every drive
    std::vector<Unplugged> unplugged;
    // Device instance ID -> driver key. A device keeps its key for life, as in the registry, so
    // unplugging one device never renumbers the others.
    std::map<std::string, std::string> driverKeys;
    // How the bench's drives spend the time model's figures (not a device change).
    TimingMode timing;
};

inline constexpr char kMachineFile[] = "machine.json";
inline constexpr int kDefaultRootPorts = 8;

// A new machine: one host controller with an eight-port root hub.
Machine DefaultMachine();

// Reads the bench's machine; the default machine when the file does not exist yet. Nothing
// (with a message) when the file cannot be read or parsed.
std::optional<Machine> LoadMachine(const std::filesystem::path& bench, std::string& error);
// Writes the machine atomically (a new file renamed over the old one).
bool SaveMachine(const std::filesystem::path& bench, const Machine& machine, std::string& error);

// Port paths name a port by controller and port numbers: "1-2" is port 2 of controller 1's
// root hub, "1-2.4" port 4 of the hub on that port.
Port* FindPort(Machine& machine, const std::string& path);
// The first empty port in walk order, as a path; nothing when every port is taken.
std::optional<std::string> FirstFreePort(const Machine& machine);
// The port path of the device that carries `letter`, or "" for a drive without USB.
std::optional<std::string> LocateLetter(const Machine& machine, char letter);
bool LetterAttached(const Machine& machine, char letter);
// Full speed when the drive or a hub on its way to the root hub is a full-speed device; high
// speed otherwise (drives without USB too).
LinkSpeed LinkSpeedOf(const Machine& machine, char letter);
// Removes a letter from wherever it is; a drive device left without letters leaves its port.
void DetachLetter(Machine& machine, char letter);

}  // namespace sim::machine
