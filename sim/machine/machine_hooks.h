#pragma once
// The bench's USB machine (host controllers, hubs, ports, drive letters) as the drive commands
// of drivesim see it: a drive joins the machine when added and leaves it when removed.
#include <filesystem>
#include <string>

namespace sim::machine {

// Called by `drivesim add` after the drive's own state exists. `portPath` may be empty (the
// next free port is chosen). Returns false with a message in `error` when the port is unknown
// or taken; the caller then undoes the add.
bool OnDriveAdded(const std::filesystem::path& bench, char letter, const std::string& portPath,
                  const std::string& serial, std::string& error);

// Called by `drivesim remove`.
void OnDriveRemoved(const std::filesystem::path& bench, char letter);

}  // namespace sim::machine
