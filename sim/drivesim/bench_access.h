#pragma once
// Opening one drive of a bench for a drivesim command, under the drive's lock.
#include <filesystem>
#include <memory>
#include <string>

#include "sim/bench.h"
#include "sim/drive.h"

namespace drivesim {

struct OpenedDrive {
    sim::BenchDriveEntry entry;
    std::unique_ptr<sim::FileLock> lock;
    std::unique_ptr<sim::Drive> drive;
};

char ParseDriveLetter(const std::string& text);
// Fails the command with a message when the bench or the drive cannot be opened.
OpenedDrive OpenDriveOrFail(const std::filesystem::path& bench, const std::string& letterText);
std::uint32_t ParseNumber(const std::string& text, const char* what);

}  // namespace drivesim
