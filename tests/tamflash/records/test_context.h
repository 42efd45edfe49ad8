#pragma once
// A console-tool context for unit tests: captured output, no input, a fixed clock, transfer
// buffers owned by the fixture and a recording fake volume.
#include <ctime>
#include <vector>

#include "devcmd/output.h"
#include "platform/clock.h"
#include "tamflash/context.h"
#include "tests/support/fake_volume.h"

namespace recordstest {

class NoInput : public tamflash::InputSource {
  public:
    int ReadChar() override { return -1; }
};

class FixedClock : public platform::Clock {
  public:
    std::uint32_t TickMs() override { return 0; }
    std::time_t Now() override { return 0; }
    void SleepMs(std::uint32_t) override {}
};

struct TestContext {
    devcmd::StringSink out;
    NoInput in;
    FixedClock clock;
    testsupport::FakeVolume volume;
    std::vector<std::uint8_t> writeStore;
    std::vector<std::uint8_t> readStore;
    tamflash::Context ctx{out, in, clock};

    explicit TestContext(std::size_t bufferSize = 0x10000) : writeStore(bufferSize), readStore(bufferSize) {
        ctx.dev.volume = &volume;
        ctx.WriteBuffer = {writeStore.data(), writeStore.size()};
        ctx.ReadBuffer = {readStore.data(), readStore.size()};
    }
    const std::string& Text() const { return out.Text(); }
};

}  // namespace recordstest
