#include "sim/transport/bench_choice.h"

#include <cstdlib>

namespace sim::transport {

std::optional<std::filesystem::path> BenchFromEnvironment() {
    const char* bench = std::getenv(kBenchVariable);
    if (bench == nullptr || *bench == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(bench);
}

}  // namespace sim::transport
