#include "quenview/discovery/open_machine.h"

#include <cstdlib>
#include <system_error>

namespace quenview {

namespace {

// Every bench directory has the description of its drives.
constexpr char kBenchFile[] = "drives.json";

}  // namespace

std::unique_ptr<platform::UsbMachine> OpenViewerMachine(const std::optional<std::filesystem::path>& bench,
                                                        const BenchMachineOpener& openBench,
                                                        std::string& error) {
    std::optional<std::filesystem::path> dir = bench;
    if (!dir) {
        if (const char* env = std::getenv("DRIVESIM_BENCH"); env != nullptr && *env != '\0') {
            dir = env;
        }
    }
    if (!dir) {
        return platform::OpenHostUsbMachine();
    }
    if (!openBench) {
        error = "this build has no simulated bench";
        return nullptr;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*dir / kBenchFile, ec)) {
        // An empty machine would list no drive and look like a bench with nothing plugged in.
        error = dir->string() + " is not a simulated bench (it has no " + kBenchFile +
                "); create one with \"drivesim init " + dir->string() + "\"";
        return nullptr;
    }
    auto machine = openBench(*dir);
    if (!machine) {
        error = "the simulated bench in " + dir->string() + " could not be opened";
    }
    return machine;
}

}  // namespace quenview
