// Benchmarks of the simulated bench: in-process ReadXdata requests, a whole-flash erase of a
// 16384-block drive (in memory and in a bench directory), and creating a 64 GiB drive.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "devcmd/commands.h"
#include "devcmd/device.h"
#include "devcmd/output.h"
#include "sim/drive.h"
#include "sim/drive_volume.h"

namespace {

struct Session {
    std::unique_ptr<sim::Drive> drive;
    std::unique_ptr<sim::DriveVolume> volume;
    devcmd::StringSink out;
    devcmd::Device dev;
    explicit Session(std::unique_ptr<sim::Drive> d) : drive(std::move(d)) {
        volume = std::make_unique<sim::DriveVolume>(*drive, 0);
        dev.volume = volume.get();
        dev.out = &out;
        dev.settings = &devcmd::DefaultDeviceSettings();
        dev.sectorSize = drive->Profile().sectorSize;
    }
};

std::unique_ptr<sim::Drive> MemoryDrive(const char* profile) {
    sim::DriveConfig config;
    config.flashProfile = profile;
    std::string error;
    return sim::Drive::InMemory(config, error);
}

std::filesystem::path TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

std::uint64_t DiskUse(const std::filesystem::path& dir) {
    std::uint64_t bytes = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st {};
        if (e.is_regular_file() && stat(e.path().c_str(), &st) == 0) {
            bytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
        }
    }
    return bytes;
}

void BM_ReadXdata512(benchmark::State& state) {
    Session s(MemoryDrive("slc2k"));
    std::vector<std::uint8_t> buf(512);
    for (auto _ : state) {
        benchmark::DoNotOptimize(devcmd::ReadXdata(s.dev, 0x6000, buf, 0, false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadXdata512);

// Programs one page in every block, then erases the whole flash with PHYEraseWithReturn.
void EraseWholeFlash(benchmark::State& state, Session& s) {
    const auto& p = s.drive->Profile();
    std::vector<std::uint8_t> page(p.sectorSize, 0x00);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint32_t b = 0; b < p.TotalBlocks(); ++b) {
            devcmd::ContinueRegardless(devcmd::WritePHYSectors(s.dev, b * p.maxLogSectors, 1, page),
                                       "setup; the bench answers");
        }
        state.ResumeTiming();
        for (std::uint32_t b = 0; b < p.TotalBlocks(); ++b) {
            benchmark::DoNotOptimize(devcmd::PHYEraseWithReturn(s.dev, b * p.maxLogSectors));
        }
    }
    state.counters["blocks"] = p.TotalBlocks();
}

void BM_EraseWholeFlash16384InMemory(benchmark::State& state) {
    Session s(MemoryDrive("interleave-k8g"));
    EraseWholeFlash(state, s);
}
BENCHMARK(BM_EraseWholeFlash16384InMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EraseWholeFlash16384InBench(benchmark::State& state) {
    const auto dir = TempDir("sim-bench-erase");
    sim::DriveConfig config;
    config.flashProfile = "interleave-k8g";
    std::string error;
    {
        Session s(sim::Drive::InDirectory(dir, config, error));
        EraseWholeFlash(state, s);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EraseWholeFlash16384InBench)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Create64GiBDrive(benchmark::State& state) {
    const auto dir = TempDir("sim-bench-create");
    sim::DriveConfig config;
    config.flashProfile = "mlc8k-64g";
    std::uint64_t use = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
        std::string error;
        auto drive = sim::Drive::InDirectory(dir, config, error);
        benchmark::DoNotOptimize(drive.get());
        state.PauseTiming();
        use = DiskUse(dir);
        state.ResumeTiming();
    }
    state.counters["diskBytes"] = static_cast<double>(use);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Create64GiBDrive)->Unit(benchmark::kMillisecond);

}  // namespace
