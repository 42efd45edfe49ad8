#include "quenview/discovery/open_machine.h"

#include <cstdlib>

namespace quenview {

std::unique_ptr<platform::UsbMachine> OpenViewerMachine(const std::optional<std::filesystem::path>& bench,
                                                        const BenchMachineOpener& openBench) {
    std::optional<std::filesystem::path> dir = bench;
    if (!dir) {
        if (const char* env = std::getenv("DRIVESIM_BENCH"); env != nullptr && *env != '\0') {
            dir = env;
        }
    }
    if (dir) {
        return openBench ? openBench(*dir) : nullptr;
    }
    return platform::OpenHostUsbMachine();
}

}  // namespace quenview
