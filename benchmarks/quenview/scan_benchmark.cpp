// The viewer's drive scan over 16 bench drives in this process: without information blocks (one
// sector read per block of every drive, the worst case) and with them. Counts requests per second;
// the time includes the bench's answers.
#include <benchmark/benchmark.h>

#include "quenview/discovery/drive_table.h"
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
