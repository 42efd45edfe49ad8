#pragma once
// What the bench's USB machine reads about the drives (letters, model, port, serial, plug
// state, units), and the call it makes when a drive is plugged in or pulled out.
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

struct DriveListing {
    char letter = 0;                // the drive's first unit
    std::vector<char> unitLetters;  // every unit, disk units first (R740 shows several)
    std::string model;              // "R712", "R713", "R715", "R740"
    std::string flash;              // flash profile name
    std::string port;               // port path asked for when added ("" = the machine chose)
    std::string serial;
    bool plugged = true;
    int unitCount = 1;
};

// The bench's drives; empty with a message in `error` when the bench cannot be read.
std::vector<DriveListing> ListDrives(const std::filesystem::path& bench, std::string& error);

// Tells the drive it was plugged in or pulled out: either way its controller memory is lost
// and the next request starts it cold; plugging in also ends a removal fault.
bool SetDrivePlugged(const std::filesystem::path& bench, char letter, bool plugged, std::string& error);

}  // namespace sim
