#pragma once
// A console-tool context for unit tests: captured output, no input, a fixed clock, transfer
// buffers owned by the fixture and a recording fake volume.
#include <ctime>
#include <vector>

#include "devcmd/output.h"
#include "platform/clock.h"
#include "tamflash/context.h"
#include "tests/support/console_doubles.h"
#include "tests/support/fake_volume.h"

namespace recordstest {

using NoInput = testsupport::ScriptedInput;
using FixedClock = testsupport::StillClock;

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
