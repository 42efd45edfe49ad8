#include "sim/bench_admin.h"

#include <cstdio>

#include "sim/bench.h"
#include "sim/drive_letters.h"
#include "sim/flash_profile.h"
#include "sim/machine/machine_hooks.h"

namespace sim {

namespace {

constexpr char kSystemDisk = 'C';

// The unit letters: the drive's own, then the next free letters after it.
bool AssignUnitLetters(const BenchDescription& d, char first, int count, std::vector<char>& out,
                       std::string& error) {
    out.clear();
    for (char c = first; c <= 'Z' && static_cast<int>(out.size()) < count; ++c) {
        if (c != kSystemDisk && !d.LetterInUse(c)) {
            out.push_back(c);
        } else if (c == first) {
            error = std::string("letter ") + first + ": is already in use";
            return false;
        }
    }
    if (static_cast<int>(out.size()) < count) {
        error = std::string("not enough free letters after ") + first + ": for " + std::to_string(count) +
                " units";
        return false;
    }
    return true;
}

std::string DefaultSerial(char letter, std::size_t ordinal) {
    char text[24];
    std::snprintf(text, sizeof text, "SIM%c%011zu", letter, ordinal + 1);
    return text;
}

bool CheckConfig(const DriveConfig& c, std::string& error) {
    if (FindFlashProfile(c.flashProfile) == nullptr) {
        error = "unknown flash profile '" + c.flashProfile + "' (see: drivesim profiles)";
        return false;
    }
    if (c.model != ControllerModel::R740 && (c.diskUnits != 1 || !c.cardSectors.empty())) {
        error = "only the R740 has several units or card slots";
        return false;
    }
    if (c.diskUnits < 1 || c.diskUnits > 4 || c.cardSectors.size() > 2) {
        error = "a drive has 1 to 4 disk units and at most two card slots";
        return false;
    }
    for (std::uint32_t b : c.factoryBadBlocks) {
        if (b >= FindFlashProfile(c.flashProfile)->TotalBlocks()) {
            error = "factory bad block " + std::to_string(b) + " lies beyond the flash";
            return false;
        }
    }
    return true;
}

}  // namespace

bool AddBenchDrive(const std::filesystem::path& bench, const AddDriveRequest& request, std::string& error) {
    const char letter = NormalizeLetter(request.letter);
    if (const std::string problem = BenchLetterProblem(letter != 0 ? letter : request.letter);
        !problem.empty()) {
        error = problem;
        return false;
    }
    if (!CheckConfig(request.config, error)) {
        return false;
    }
    FileLock lock(bench / kBenchLockFile);
    auto description = LoadBench(bench, error);
    if (!description) {
        return false;
    }
    const BenchDescription before = *description;
    BenchDriveEntry entry;
    entry.letter = letter;
    entry.config = request.config;
    entry.port = request.port;
    entry.serial =
        request.serial.empty() ? DefaultSerial(letter, description->drives.size()) : request.serial;
    if (!AssignUnitLetters(*description, letter, request.config.UnitCount(), entry.units, error)) {
        return false;
    }
    for (int n = 1;; ++n) {
        entry.dir = std::string("drives/") + letter + "-" + std::to_string(n);
        if (!std::filesystem::exists(DriveDirectory(bench, entry))) {
            break;
        }
    }
    // The keys go into the new directory before anything opens the drive.
    std::error_code ec;
    std::filesystem::create_directories(DriveDirectory(bench, entry), ec);
    if (ec || !SaveDriveKeysFile(DriveDirectory(bench, entry) / kDriveKeysFile, request.config.keys, error) ||
        !OpenBenchDrive(bench, entry, error)) {
        if (ec) {
            error = (DriveDirectory(bench, entry)).string() + ": " + ec.message();
        }
        std::filesystem::remove_all(DriveDirectory(bench, entry), ec);
        return false;
    }
    description->drives.push_back(entry);
    if (!SaveBench(bench, *description, error)) {
        std::filesystem::remove_all(DriveDirectory(bench, entry));
        return false;
    }
    for (char unit : entry.units) {
        if (!machine::OnDriveAdded(bench, unit, request.port, entry.serial, error)) {
            for (char done : entry.units) {
                if (done == unit) {
                    break;
                }
                machine::OnDriveRemoved(bench, done);
            }
            std::string ignored;
            SaveBench(bench, before, ignored);
            std::filesystem::remove_all(DriveDirectory(bench, entry));
            return false;
        }
    }
    return true;
}

bool RemoveBenchDrive(const std::filesystem::path& bench, char letter, std::string& error) {
    letter = NormalizeLetter(letter);
    FileLock lock(bench / kBenchLockFile);
    auto description = LoadBench(bench, error);
    if (!description) {
        return false;
    }
    const BenchDriveEntry* found = description->FindByUnitLetter(letter);
    if (found == nullptr) {
        error = std::string("no bench drive ") + letter + ":";
        return false;
    }
    const BenchDriveEntry entry = *found;
    std::erase_if(description->drives, [&](const BenchDriveEntry& e) { return e.letter == entry.letter; });
    if (!SaveBench(bench, *description, error)) {
        return false;
    }
    for (char unit : entry.units) {
        machine::OnDriveRemoved(bench, unit);
    }
    std::error_code ec;
    {
        // A program with the drive open finishes its request before the files go. The lock file
        // itself goes last: Windows deletes no open file.
        const std::filesystem::path lockPath = DriveLockPath(bench, entry);
        FileLock driveLock(lockPath);
        for (const auto& file : std::filesystem::directory_iterator(DriveDirectory(bench, entry), ec)) {
            if (file.path() != lockPath) {
                std::filesystem::remove_all(file.path(), ec);
            }
        }
    }
    std::filesystem::remove_all(DriveDirectory(bench, entry), ec);
    return true;
}

}  // namespace sim
