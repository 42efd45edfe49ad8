#pragma once
// The bench directory: a human-readable description of its drives ("drives.json", written by
// a new file renamed over the old one under the bench lock) and one directory per drive with
// its media and controller memory (under "drives/"), locked per drive while a request runs.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "sim/drive_config.h"
#include "sim/file_lock.h"

namespace sim {

inline constexpr char kBenchFile[] = "drives.json";
inline constexpr char kBenchLockFile[] = "bench.lock";
inline constexpr char kBenchFormat[] = "drivesim-bench 1";

struct BenchDriveEntry {
    char letter = 0;          // the first unit's letter names the drive
    std::vector<char> units;  // every unit's letter, disk units first
    DriveConfig config;
    std::string port;  // the port path asked for ("" lets the machine choose)
    std::string serial;
    std::string dir;  // relative to the bench
};

struct BenchDescription {
    std::vector<BenchDriveEntry> drives;

    const BenchDriveEntry* FindByUnitLetter(char letter, std::uint8_t* unit = nullptr) const;
    BenchDriveEntry* FindByLetter(char letter);
    bool LetterInUse(char letter) const;
};

char NormalizeLetter(char c);  // upper case, or 0 when not a letter

bool IsBench(const std::filesystem::path& bench);
bool InitBench(const std::filesystem::path& bench, std::string& error);
std::optional<BenchDescription> LoadBench(const std::filesystem::path& bench, std::string& error);
bool SaveBench(const std::filesystem::path& bench, const BenchDescription& d, std::string& error);

// Opens the state of a drive of the bench, with the keys kept in its directory.
std::unique_ptr<Drive> OpenBenchDrive(const std::filesystem::path& bench, const BenchDriveEntry& entry,
                                      std::string& error);
// The drive's folder. `dir` is kept with '/' in drives.json on every host; the path uses the
// host's own separator, so that a message names the folder as the user's system writes it.
std::filesystem::path DriveDirectory(const std::filesystem::path& bench, const BenchDriveEntry& entry);

std::filesystem::path DriveLockPath(const std::filesystem::path& bench, const BenchDriveEntry& entry);

}  // namespace sim
