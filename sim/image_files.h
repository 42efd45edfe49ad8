#pragma once
// `drivesim images`: every image file the tools open, in the form the simulated controller
// recognises.
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// Writes the files into `dir`; returns the names written, or false with a message.
bool WriteImageFiles(const std::filesystem::path& dir, std::vector<std::string>& written, std::string& error);

}  // namespace sim
