// The viewer's drive scan over 16 drives: without information blocks (one sector read per block
// of every drive, the worst case) and with them. Counts requests per second.
#include <benchmark/benchmark.h>

#include "quenview/discovery/drive_table.h"
#include "tests/quenview/discovery/fake_usb_drives.h"

namespace {

constexpr std::uint16_t kBlocks = 1024;

void ScanSixteen(benchmark::State& state, bool withInfo) {
    qtest::FakeUsbDrives fakes;
    for (char letter = 'C'; letter < 'C' + 16; ++letter) {
        qtest::FakeDrive& drive = fakes.AddUsbDrive(std::string(1, letter));
        drive.MAXBlock = kBlocks;
        if (withInfo) {
            drive.sectors[8] = qtest::MakeInfoBlock("VENDOR", "PRODUCT", "SERIAL", 0x33, 0x11, 0x40);
        }
    }
    quenview::DriveTable table(fakes.machine);
    std::size_t requests = 0;
    for (auto _ : state) {
        for (auto& drive : fakes.drives) {
            drive.log.clear();
        }
        benchmark::DoNotOptimize(table.RescanDrives());
        for (const auto& drive : fakes.drives) {
            requests += drive.log.size();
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
