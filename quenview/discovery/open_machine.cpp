#include "quenview/discovery/open_machine.h"

#include <cstdlib>

#if TAM_HAVE_BENCH
#include "platform/sim/machine_provider.h"
#endif

namespace quenview {

std::unique_ptr<platform::UsbMachine> OpenViewerMachine(const std::optional<std::filesystem::path>& bench) {
    std::optional<std::filesystem::path> dir = bench;
    if (!dir) {
        if (const char* env = std::getenv("DRIVESIM_BENCH"); env != nullptr && *env != '\0') {
            dir = env;
        }
    }
    if (dir) {
#if TAM_HAVE_BENCH
        return platform::sim::OpenBenchUsbMachine(*dir);
#else
        return nullptr;
#endif
    }
    return platform::OpenHostUsbMachine();
}

}  // namespace quenview
