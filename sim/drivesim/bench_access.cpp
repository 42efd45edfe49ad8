#include "sim/drivesim/bench_access.h"

#include "sim/drivesim/commands.h"

namespace drivesim {

char ParseDriveLetter(const std::string& text) {
    std::string t = text;
    if (t.size() == 2 && t[1] == ':') {
        t.pop_back();
    }
    const char letter = t.size() == 1 ? sim::NormalizeLetter(t[0]) : 0;
    if (letter == 0) {
        Fail("\"" + text + "\" is not a drive letter");
    }
    return letter;
}

OpenedDrive OpenDriveOrFail(const std::filesystem::path& bench, const std::string& letterText) {
    const char letter = ParseDriveLetter(letterText);
    std::string error;
    const auto description = sim::LoadBench(bench, error);
    if (!description) {
        Fail(error);
    }
    const sim::BenchDriveEntry* entry = description->FindByUnitLetter(letter);
    if (entry == nullptr) {
        Fail(std::string("no bench drive ") + letter + ":");
    }
    OpenedDrive opened;
    opened.entry = *entry;
    opened.lock = std::make_unique<sim::FileLock>(sim::DriveLockPath(bench, *entry));
    opened.drive = sim::OpenBenchDrive(bench, *entry, error);
    if (!opened.drive) {
        Fail(error);
    }
    return opened;
}

std::uint32_t ParseNumber(const std::string& text, const char* what) {
    try {
        std::size_t used = 0;
        const unsigned long v = std::stoul(text, &used, 0);
        if (used == text.size() && v <= 0xFFFFFFFFul) {
            return static_cast<std::uint32_t>(v);
        }
    } catch (const std::exception&) {
    }
    Fail(std::string("\"") + text + "\" is not a number (" + what + ")");
}

}  // namespace drivesim
