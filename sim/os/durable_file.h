#pragma once
// Pushes a file's written bytes to the disk (fsync, FlushFileBuffers), so that a rename that
// follows never leaves an empty file after a crash. Best effort: a failure is not reported.
#include <filesystem>

namespace sim::os {

void FlushToDisk(const std::filesystem::path& file);

}  // namespace sim::os
