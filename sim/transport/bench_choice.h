#pragma once
// DRIVESIM_BENCH names a bench directory: the programs then work on its simulated drives and
// machine instead of the host's.
#include <filesystem>
#include <optional>

namespace sim::transport {

inline constexpr const char* kBenchVariable = "DRIVESIM_BENCH";

// The directory DRIVESIM_BENCH names; nothing when it is unset or empty.
std::optional<std::filesystem::path> BenchFromEnvironment();

}  // namespace sim::transport
