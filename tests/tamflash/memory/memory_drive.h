#pragma once
// A console-tool context on the bench's drive in this process, for the memory, stress and NOR
// command tests: the controller, its XDATA, code memory, NOR and cards are the bench's; every
// request is recorded by the fake volume in front, which can also script what the bench cannot
// answer (an odd capacity, a byte that reads back wrong).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "devcmd/output.h"
#include "sim/drive_config.h"
#include "tamflash/context.h"
#include "tests/support/bench_drive_fixture.h"
#include "tests/support/console_doubles.h"
#include "tests/support/fake_volume.h"
#include "tests/support/request_names.h"
#include "tests/tamflash/memory/memory_test_support.h"

namespace memtest {

class MemoryDrive {
  public:
    explicit MemoryDrive(std::vector<std::string> words = {}, sim::DriveConfig config = {})
        : bench(std::move(config)), ctx(out, in, clock) {
        bench.Sim().Control().EnsurePoweredUp();
        xdata = std::span<std::uint8_t>(bench.Sim().Memory().xdata, 0x10000);
        volume.drive = &bench.volume;
        // The tool holds the write keys and login constants of the drive's firmware.
        const sim::DriveKeys& keys = bench.Sim().Config().keys;
        settings.writeKeyMaker07 = keys.writeKeyMaker07;
        settings.writeKeyOther = keys.writeKeyOther;
        settings.loginTable = keys.loginTable;
        settings.loginPlan = keys.loginPlan;
        settings.loginCheckAddend = keys.loginCheckAddend;
        ctx.words = std::move(words);
        ctx.dev.volume = &volume;
        ctx.dev.settings = &settings;
        ctx.dev.sectorSize = 8192;
        ctx.Reallocate(ctx.WriteBuffer, 0x20000);
        ctx.Reallocate(ctx.ReadBuffer, 0x20000);
        std::memset(ctx.WriteBuffer.data, 0, ctx.WriteBuffer.size);
        std::memset(ctx.ReadBuffer.data, 0, ctx.ReadBuffer.size);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : volume.sent) names.push_back(testsupport::RequestLine(r));
        return names;
    }
    std::size_t Count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& r : volume.sent) n += testsupport::RequestLine(r).starts_with(prefix) ? 1 : 0;
        return n;
    }
    const std::string& Text() const { return out.Text(); }

    testsupport::BenchDrive bench;
    std::span<std::uint8_t> xdata;  // the bench's XDATA, bank 0
    testsupport::FakeVolume volume;
    devcmd::StringSink out;
    testsupport::ScriptedInput in;  // no answers unless a test types them
    TestClock clock;
    devcmd::DeviceSettings settings;
    tamflash::Context ctx;
};

}  // namespace memtest
