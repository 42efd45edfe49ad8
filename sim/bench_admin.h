#pragma once
// Adding and removing bench drives: the description, the drive's directory and the machine
// change together or not at all.
#include <filesystem>
#include <string>

#include "sim/drive_config.h"

namespace sim {

struct AddDriveRequest {
    char letter = 0;
    DriveConfig config;
    std::string port;
    std::string serial;  // generated when empty
};

bool AddBenchDrive(const std::filesystem::path& bench, const AddDriveRequest& request, std::string& error);
bool RemoveBenchDrive(const std::filesystem::path& bench, char letter, std::string& error);

}  // namespace sim
