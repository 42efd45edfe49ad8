#pragma once
// A whole small file as text, read at once: JSON parses several times faster from a string than
// from a stream.
#include <filesystem>
#include <optional>
#include <string>

namespace sim {

// The file's text; nullopt when it cannot be opened (what is read before an error is kept).
std::optional<std::string> ReadTextFile(const std::filesystem::path& file);

}  // namespace sim
