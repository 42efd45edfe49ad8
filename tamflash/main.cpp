// The console tool: one drive, one command switch, one run.
#include "devcmd/output.h"
#include "platform/clock.h"
#include "tamflash/console_io.h"
#include "tamflash/run.h"
#if TAM_HAVE_BENCH
#include "sim/transport/bench_choice.h"
#include "sim/transport/sim_volume.h"
#endif

namespace {

// The host's drives, or the simulated drives of the bench DRIVESIM_BENCH names.
tamflash::RunEnvironment ChosenEnvironment() {
    tamflash::RunEnvironment env = tamflash::HostEnvironment();
#if TAM_HAVE_BENCH
    if (const auto bench = sim::transport::BenchFromEnvironment()) {
        env.openVolume = [dir = bench->string()](std::string_view name) {
            return sim::transport::OpenBenchVolume(dir, name);
        };
        env.lockDrive = [dir = bench->string()](std::string_view name) {
            return sim::transport::LockBenchDrive(dir, name);
        };
    }
#endif
    return env;
}

}  // namespace

int main(int argc, char** argv) {
    tamflash::StdinSource input;
    tamflash::Context ctx(devcmd::StdoutSink(), input, platform::SystemClock());
    ctx.words.assign(argv, argv + argc);
    const int status = tamflash::Run(ctx, ChosenEnvironment());
    ctx.out.Flush();
    return status;
}
