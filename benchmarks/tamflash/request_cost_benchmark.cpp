// What tamflash itself spends per request, against what the request costs on a drive: the CPU
// time of a whole command run in this process (a blank slc2k bench drive, timing off), split
// into the bench's part (opening the drive and answering) and the rest (the tool: start-up,
// commands, device layer, trace),
// divided by the requests the drive counted and compared with their modelled time. Target:
// the tool's share ("tool_share_pct") below 2 % of the modelled time. Process start-up (loading
// the program) is not in it; benchmarks/tamline_line.sh measures whole processes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devcmd/output.h"
#include "platform/clock.h"
#include "sim/bench.h"
#include "sim/bench_admin.h"
#include "sim/drive.h"
#include "sim/image_files.h"
#include "sim/transport/sim_volume.h"
#include "tamflash/run.h"

namespace {

namespace fs = std::filesystem;

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The bench's volume, counting the CPU time spent in its answers.
class CountingVolume : public platform::Volume {
  public:
    CountingVolume(std::unique_ptr<platform::Volume> inner, double& benchCpu)
        : inner_(std::move(inner)), benchCpu_(benchCpu) {}
    platform::IoResult Send(platform::RecordKind kind, std::uint8_t* record, std::uint8_t* data) override {
        const double start = CpuSeconds();
        const platform::IoResult io = inner_->Send(kind, record, data);
        benchCpu_ += CpuSeconds() - start;
        return io;
    }

  private:
    std::unique_ptr<platform::Volume> inner_;
    double& benchCpu_;
};

class NoInput : public tamflash::InputSource {
  public:
    int ReadChar() override { return 'N'; }
};

struct Totals {
    double toolCpu = 0;
    double benchCpu = 0;
    std::uint64_t requests = 0;
    std::uint64_t modelledNs = 0;
};

class Bench {
  public:
    Bench()
        : dir_(fs::temp_directory_path() /
               ("tamflash-request-benchmark-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        std::string error;
        std::vector<std::string> written;
        fs::create_directories(dir_ / "files");
        if (!sim::InitBench(dir_ / "bench", error) || !sim::WriteImageFiles(dir_ / "files", written, error)) {
            throw std::runtime_error(error);
        }
        for (const char* name : {"flash_S.dat", "Card_S.dat"}) {
            fs::copy_file(fs::path(TAM_EXAMPLES_DIR) / name, dir_ / "files" / name);
        }
        previous_ = fs::current_path();
        fs::current_path(dir_ / "files");
    }
    ~Bench() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(dir_, ec);
    }

    // A blank drive F, in place of the one before.
    void FreshDrive() {
        std::string error;
        sim::RemoveBenchDrive(dir_ / "bench", 'F', error);  // none the first time
        error.clear();
        sim::AddDriveRequest request;
        request.letter = 'F';
        request.config.flashProfile = "slc2k";
        if (!sim::AddBenchDrive(dir_ / "bench", request, error)) {
            throw std::runtime_error(error);
        }
    }

    // The drive's request count and modelled time so far.
    std::pair<std::uint64_t, std::uint64_t> Counted() {
        std::string error;
        auto description = sim::LoadBench(dir_ / "bench", error);
        auto drive = sim::OpenBenchDrive(dir_ / "bench", *description->FindByLetter('F'), error);
        return {drive->Media().timedRequests, drive->Media().modelledNs};
    }

    void Run(std::vector<std::string> words, Totals& totals) {
        const auto [requestsBefore, nsBefore] = Counted();
        devcmd::NullSink out;
        NoInput in;
        tamflash::Context ctx(out, in, platform::SystemClock());
        ctx.words = std::move(words);
        tamflash::RunEnvironment env = tamflash::HostEnvironment();
        double benchCpu = 0;
        const std::string bench = (dir_ / "bench").string();
        // Opening the bench drive (its description, machine, keys and files) is the bench's work too.
        env.openVolume = [&](std::string_view name) {
            const double start = CpuSeconds();
            platform::OpenResult opened = sim::transport::OpenBenchVolume(bench, name);
            if (opened.volume) {
                opened.volume = std::make_unique<CountingVolume>(std::move(opened.volume), benchCpu);
            }
            benchCpu += CpuSeconds() - start;
            return opened;
        };
        env.lockDrive = [&](std::string_view name) {
            const double start = CpuSeconds();
            platform::DriveLockResult locked = sim::transport::LockBenchDrive(bench, name);
            benchCpu += CpuSeconds() - start;
            return locked;
        };
        const double start = CpuSeconds();
        benchmark::DoNotOptimize(tamflash::Run(ctx, env));
        const double all = CpuSeconds() - start;
        const auto [requestsAfter, nsAfter] = Counted();
        totals.toolCpu += all - benchCpu;
        totals.benchCpu += benchCpu;
        totals.requests += requestsAfter - requestsBefore;
        totals.modelledNs += nsAfter - nsBefore;
    }

  private:
    fs::path dir_;
    fs::path previous_;
};

void Report(benchmark::State& state, const Totals& t) {
    const double requests = static_cast<double>(t.requests);
    const double modelledUs = static_cast<double>(t.modelledNs) / 1000 / requests;
    state.counters["requests"] = requests / static_cast<double>(state.iterations());
    state.counters["modelled_us_per_request"] = modelledUs;
    state.counters["tool_cpu_us_per_request"] = t.toolCpu * 1e6 / requests;
    state.counters["bench_cpu_us_per_request"] = t.benchCpu * 1e6 / requests;
    state.counters["tool_share_pct"] = t.toolCpu * 1e6 / requests / modelledUs * 100;
    state.counters["tool_and_bench_share_pct"] = (t.toolCpu + t.benchCpu) * 1e6 / requests / modelledUs * 100;
}

// "-winfo" on a blank drive: start-up, preparation, firmware and information block.
void BM_WinfoOnBlankDrive(benchmark::State& state) {
    Bench bench;
    Totals totals;
    for (auto _ : state) {
        state.PauseTiming();
        bench.FreshDrive();
        state.ResumeTiming();
        bench.Run({"tamflash", "f:", "-winfo"}, totals);
    }
    Report(state, totals);
}

// "-er3" of 64 blocks: many short requests after the preparation.
void BM_EraseSixtyFourBlocks(benchmark::State& state) {
    Bench bench;
    bench.FreshDrive();
    Totals totals;
    for (auto _ : state) {
        bench.Run({"tamflash", "f:", "-er3", "100", "40"}, totals);
    }
    Report(state, totals);
}

// "-revert" of the last 8 blocks: every page written and read back.
void BM_RevertEightBlocks(benchmark::State& state) {
    Bench bench;
    bench.FreshDrive();
    Totals totals;
    for (auto _ : state) {
        bench.Run({"tamflash", "f:", "-revert", "3F8"}, totals);
    }
    Report(state, totals);
}

BENCHMARK(BM_WinfoOnBlankDrive)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EraseSixtyFourBlocks)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RevertEightBlocks)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
