#include "sim/bench_drives.h"

#include "sim/bench.h"
#include "sim/machine/machine_model.h"

namespace sim {

std::vector<DriveListing> ListDrives(const std::filesystem::path& bench, std::string& error) {
    std::vector<DriveListing> list;
    const auto description = LoadBench(bench, error);
    if (!description) {
        return list;
    }
    std::string machineError;
    const auto machine = machine::LoadMachine(bench, machineError);
    for (const BenchDriveEntry& e : description->drives) {
        DriveListing l;
        l.letter = e.letter;
        l.unitLetters = e.units;
        l.model = std::string(ModelName(e.config.model));
        l.flash = e.config.flashProfile;
        l.port = e.port;
        l.serial = e.serial;
        l.plugged = !machine || machine::LetterAttached(*machine, e.letter);
        l.unitCount = static_cast<int>(e.units.size());
        list.push_back(std::move(l));
    }
    return list;
}

bool SetDrivePlugged(const std::filesystem::path& bench, char letter, bool plugged, std::string& error) {
    const auto description = LoadBench(bench, error);
    if (!description) {
        return false;
    }
    const BenchDriveEntry* entry = description->FindByUnitLetter(NormalizeLetter(letter));
    if (entry == nullptr) {
        error = std::string("no bench drive ") + letter + ":";
        return false;
    }
    FileLock lock(DriveLockPath(bench, *entry));
    auto drive = OpenBenchDrive(bench, *entry, error);
    if (!drive) {
        return false;
    }
    drive->PowerOff();
    // A program that still has the drive open gets no answer any more, as from a pulled drive.
    drive->Media().removed = plugged ? 0 : 1;
    if (plugged) {
        drive->Media().removeAfter = 0;
    }
    return true;
}

}  // namespace sim
