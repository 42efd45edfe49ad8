// Placeholder until the simulated bench is built: no bench drive can be opened yet.
#include "platform/sim/sim_volume.h"

#include <cerrno>

namespace platform::sim {

OpenResult OpenBenchVolume(std::string_view, std::string_view) {
    return {nullptr, ENODEV};
}

}  // namespace platform::sim
