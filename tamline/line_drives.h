#pragma once
// The drives of one line run, found as the viewer finds them: its scan, its controller-family
// test, its names, and with a port configuration file its port numbers, in its list's order.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/usb_machine.h"

namespace tamline {

struct LineDrive {
    int number = 0;          // the port number of the viewer's list (1-16), or its place without a map
    std::string letter;      // the drive as the viewer names it ("F")
    std::string serial;      // the USB serial number; "-" when the drive has none
    std::string skipReason;  // empty: the drive is programmed
    bool Attempted() const { return skipReason.empty(); }
};

inline constexpr const char* kNotOfTheFamily = "not a drive of this controller family";
inline constexpr const char* kNotOnAMappedPort = "not on a mapped port";

// Scans the machine (requests only the viewer's own probe sends) and, with `pcf`, ties the
// drives to its ports. Drives the viewer does not list as of the family, and with `pcf` drives
// on no mapped port, come back skipped. False with the reason in `error`.
bool FindLineDrives(platform::UsbMachine& machine, const std::optional<std::filesystem::path>& pcf,
                    std::vector<LineDrive>& drives, std::string& error);

// The volumes present now, by the scan's names, without sending a request.
std::vector<std::string> PresentVolumes(platform::UsbMachine& machine);

}  // namespace tamline
