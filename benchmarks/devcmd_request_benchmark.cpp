// Host cost of building and sending one request through a transport that does nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "devcmd/commands.h"
#include "devcmd/device_layout.h"
#include "devcmd/viewer_io.h"

namespace {

class NullVolume : public platform::Volume {
  public:
    platform::IoResult Send(platform::RecordKind, std::uint8_t* record, std::uint8_t*) override {
        benchmark::DoNotOptimize(record);
        return {true, 80, 0};
    }
};

struct Setup {
    NullVolume volume;
    devcmd::NullSink out;
    devcmd::Device d;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(0x10000);
    Setup() {
        d.volume = &volume;
        d.out = &out;
        d.settings = &devcmd::DefaultDeviceSettings();
    }
};

void BM_BufferedRequest(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(devcmd::GetChipID(s.d, 0, 0, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BufferedRequest);

void BM_DirectRequest(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            devcmd::ReadXdata(s.d, devcmd::xdata::kCodeBlockAddress, s.buffer, 0, false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectRequest);

void BM_ViewerBufferedRead(benchmark::State& state) {
    Setup s;
    const auto request = devcmd::viewer::Inquiry();
    for (auto _ : state) {
        benchmark::DoNotOptimize(devcmd::Send(request, s.buffer.data(), s.volume));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewerBufferedRead);

}  // namespace
