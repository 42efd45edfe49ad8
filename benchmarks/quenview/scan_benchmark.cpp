// The viewer's drive scan over 16 bench drives in this process: without information blocks (one
// sector read per block of every drive, the worst case) and with them. Counts requests per second;
// the time includes the bench's answers. Then the same scan with every drive taking its modelled
// time, against the slowest drive.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "quenview/discovery/drive_table.h"
#include "sim/drive_volume.h"
#include "sim/request_pacer.h"
#include "tests/quenview/discovery/bench_usb_drives.h"
#include "tests/quenview/discovery/stored_blocks.h"

namespace {

void ScanSixteen(benchmark::State& state, bool withInfo) {
    qtest::BenchUsbDrives fakes;
    for (char letter = 'C'; letter < 'C' + 16; ++letter) {
        // slc2k: 1024 blocks of 64 sectors.
        testsupport::BenchDrive& drive = fakes.AddBenchDrive(std::string(1, letter));
        if (withInfo) {
            drive.PutSector(128, qtest::MakeInfoBlock("VENDOR", "PRODUCT", "SERIAL", 0x33, 0x11, 0x40));
        }
    }
    quenview::DriveTable table(fakes.machine);
    std::size_t requests = 0;
    for (auto _ : state) {
        for (auto& drive : fakes.benches) {
            drive.volume.sent.clear();
        }
        benchmark::DoNotOptimize(table.RescanDrives());
        for (const auto& drive : fakes.benches) {
            requests += drive.volume.sent.size();
        }
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
    state.counters["requests/scan"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
}

void BM_ScanWithoutInfoBlocks(benchmark::State& state) {
    ScanSixteen(state, false);
}
void BM_ScanWithInfoBlocks(benchmark::State& state) {
    ScanSixteen(state, true);
}

BENCHMARK(BM_ScanWithoutInfoBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWithInfoBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A bench drive that takes the time model's time for every request, as `drivesim timing real`
// makes a bench drive do.
class RealTimeDrive : public platform::Volume {
  public:
    explicit RealTimeDrive(sim::Drive& drive) : drive_(drive), pacer_(platform::SystemClock()) {}
    platform::IoResult Send(platform::RecordKind kind, std::uint8_t* record, std::uint8_t* data) override {
        const std::uint64_t start = pacer_.StartUs();
        std::uint64_t modelledNs = 0;
        const platform::IoResult io = [&] {
            const std::lock_guard lock(drive_.RequestLock());
            return sim::SendToDrive(drive_, 0, kind, record, data, &modelledNs);
        }();
        pacer_.Finish(start, modelledNs / 1000);
        return io;
    }

  private:
    sim::Drive& drive_;
    sim::RequestPacer pacer_;
};

// Sixteen blank drives in real time: the scan's wall time against the slowest drive's modelled
// time ("ratio", target at most 1.3).
void BM_ScanSixteenBlankInRealTime(benchmark::State& state) {
    qtest::BenchUsbDrives fakes;
    std::vector<std::unique_ptr<RealTimeDrive>> paced;
    for (char letter = 'C'; letter < 'C' + 16; ++letter) {
        testsupport::BenchDrive& drive = fakes.AddBenchDrive(std::string(1, letter));
        paced.push_back(std::make_unique<RealTimeDrive>(drive.Sim()));
        drive.volume.drive = paced.back().get();
    }
    quenview::DriveTable table(fakes.machine);
    double ratioSum = 0;
    for (auto _ : state) {
        std::vector<std::uint64_t> before;
        for (auto& drive : fakes.benches) {
            drive.volume.sent.clear();
            before.push_back(drive.Sim().Media().modelledNs);
        }
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(table.RescanDrives());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::uint64_t slowest = 0;
        for (std::size_t i = 0; i < fakes.benches.size(); ++i) {
            slowest = std::max(slowest, fakes.benches[i].Sim().Media().modelledNs - before[i]);
        }
        ratioSum += wall / (static_cast<double>(slowest) / 1e9);
    }
    state.counters["ratio"] = benchmark::Counter(ratioSum, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ScanSixteenBlankInRealTime)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
