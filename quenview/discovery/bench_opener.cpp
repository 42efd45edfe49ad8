#include "quenview/discovery/bench_opener.h"

#if TAM_HAVE_BENCH
#include "sim/transport/machine_provider.h"
#endif

namespace quenview {

BenchMachineOpener BuiltInBenchOpener() {
#if TAM_HAVE_BENCH
    return sim::transport::OpenBenchUsbMachine;
#else
    return {};
#endif
}

}  // namespace quenview
