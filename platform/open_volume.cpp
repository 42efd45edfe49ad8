#include <cstdlib>

#include "platform/host_volume.h"
#include "platform/volume.h"
#if TAM_HAVE_BENCH
#include "platform/sim/sim_volume.h"
#endif

namespace platform {

OpenResult OpenVolume(std::string_view name) {
#if TAM_HAVE_BENCH
    // A bench directory in the environment sends every request to the simulated drives.
    if (const char* bench = std::getenv("DRIVESIM_BENCH"); bench != nullptr && *bench != '\0') {
        return sim::OpenBenchVolume(bench, name);
    }
#endif
    return OpenHostVolume(name);
}

}  // namespace platform
