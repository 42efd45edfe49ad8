// The bench's time model: a fixed sequence of requests costs the sum of the figures of the
// drive's flash profile and of its USB speed, counted by the drive whatever the timing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "sim/drive_keys.h"
#include "sim/flash_profile.h"
#include "sim/request_pacer.h"
#include "sim/time_model.h"

namespace {

// A request as the test sends it and the work a real controller does for it.
struct Step {
    std::vector<std::uint8_t> cdb;
    std::uint32_t length = 0;
    bool dataIn = true;
    // Expected: bytes on the bus, NAND operations and the bytes they move, firmware operations.
    std::uint64_t linkBytes = 0;
    std::uint32_t reads = 0, programs = 0, erases = 0;
    std::uint64_t flashBytes = 0;
    std::uint32_t firmwareOps = 0, ispSwitches = 0;
};

std::vector<std::uint8_t> Be32At(std::vector<std::uint8_t> cdb, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        cdb[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
    return cdb;
}

Step ReadSectors(std::uint32_t address, std::uint8_t count, std::uint32_t sectorSize) {
    auto cdb = Be32At({0xF8, 0, 0, 0, 0, 0, 0, 0, count, 0}, 2, address);
    const std::uint32_t bytes = count * sectorSize;
    return {cdb, bytes, true, bytes, count, 0, 0, bytes, 0, 0};
}
Step WriteSectors(std::uint32_t address, std::uint8_t count, std::uint32_t sectorSize) {
    const auto key = sim::FactoryDriveKeys().writeKeyOther;
    auto cdb = Be32At({0xFA, key[0], 0, 0, 0, 0, 0, 0, count, key[1]}, 2, address);
    const std::uint32_t bytes = count * sectorSize;
    return {cdb, bytes, false, bytes, 0, count, 0, bytes, 0, 0};
}
Step EraseBlockAt(std::uint32_t address) {
    auto cdb = Be32At({0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, address);
    return {cdb, 1, true, 1, 0, 0, 1, 0, 0, 0};
}
Step ReadXdata(std::uint16_t count) {
    // The viewer's form: 0xFF in byte 5 and the count in bytes 7-8.
    std::vector<std::uint8_t> cdb = {0xFD, 0x00, 0x00, 0x80, 0x00, 0xFF, 0x00, 0, 0, 0, 0, 0};
    cdb[7] = static_cast<std::uint8_t>(count >> 8);
    cdb[8] = static_cast<std::uint8_t>(count);
    return {cdb, count, true, count, 0, 0, 0, 0, 1, 0};
}
Step PrepareCodeLoad() {
    return {{0xFD, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, false, 0, 0, 0, 0, 0, 0, 1};
}

struct TimedSequence {
    const char* name;
    const char* profile;
    sim::LinkSpeed speed;
    std::vector<Step> steps;
};

// What the steps cost by the figures: the USB 2.0 frame arithmetic written out here, the
// NAND and firmware figures from the profile row.
std::uint64_t ExpectedNs(const sim::FlashProfile& p, sim::LinkSpeed speed, const std::vector<Step>& steps) {
    const bool high = speed == sim::LinkSpeed::High;
    const std::uint64_t commandNs = high ? 375'000 : 2'000'000;
    const std::uint64_t frameNs = high ? 125'000 : 1'000'000;
    const std::uint64_t bytesPerFrame = high ? 13 * 512 : 19 * 64;
    const sim::FlashTimes& t = p.times;
    std::uint64_t total = 0;
    for (const Step& s : steps) {
        total += commandNs + s.linkBytes * frameNs / bytesPerFrame;
        total +=
            1000ull * (s.reads * t.pageReadUs + s.programs * t.pageProgramUs + s.erases * t.blockEraseUs +
                       s.firmwareOps * t.firmwareOpUs + s.ispSwitches * t.ispSwitchUs);
        total += s.flashBytes * t.busNsPerByte;
    }
    return total;
}

TEST(TimeModel, ASequenceCostsTheSumOfItsFigures) {
    const auto slc = sim::FindFlashProfile("slc2k");
    const auto mlc = sim::FindFlashProfile("hynix-mlc");
    const auto small = sim::FindFlashProfile("small512");
    ASSERT_TRUE(slc && mlc && small);
    const TimedSequence cases[] = {
        {"one XDATA read, high speed", "slc2k", sim::LinkSpeed::High, {ReadXdata(16)}},
        {"one XDATA read, full speed", "slc2k", sim::LinkSpeed::Full, {ReadXdata(16)}},
        {"four sectors read", "slc2k", sim::LinkSpeed::High, {ReadSectors(64, 4, slc->sectorSize)}},
        {"erase then program, full speed",
         "slc2k",
         sim::LinkSpeed::Full,
         {EraseBlockAt(64 * 7), WriteSectors(64 * 7, 2, slc->sectorSize)}},
        {"MLC erase, program, read back",
         "hynix-mlc",
         sim::LinkSpeed::High,
         {EraseBlockAt(128 * 3), WriteSectors(128 * 3, 1, mlc->sectorSize),
          ReadSectors(128 * 3, 1, mlc->sectorSize)}},
        {"small pages, ISP switch and XDATA",
         "small512",
         sim::LinkSpeed::Full,
         {PrepareCodeLoad(), ReadXdata(512), ReadSectors(32, 8, small->sectorSize)}},
    };
    for (const TimedSequence& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DriveConfig config;
        config.flashProfile = c.profile;
        std::string error;
        auto drive = sim::Drive::InMemory(config, error);
        ASSERT_NE(drive, nullptr) << error;
        drive->SetLinkSpeed(c.speed);
        drive->Control().EnsurePoweredUp();  // the start-up search is not part of the sequence
        for (const Step& s : c.steps) {
            std::vector<std::uint8_t> data(s.length, 0x5A);
            sim::Request request;
            request.cdb = s.cdb;
            request.dataIn = s.dataIn;
            request.data = data;
            ASSERT_TRUE(drive->Execute(request).Ok());
        }
        EXPECT_EQ(drive->Media().modelledNs, ExpectedNs(drive->Profile(), c.speed, c.steps));
        EXPECT_EQ(drive->Media().timedRequests, c.steps.size());
    }
}

TEST(TimeModel, ModesSpendTheModelledTimeOrNone) {
    std::string error;
    const auto off = sim::ParseTimingMode("off", error);
    const auto real = sim::ParseTimingMode("real", error);
    const auto scaled = sim::ParseTimingMode("scale=0.5", error);
    ASSERT_TRUE(off && real && scaled);
    EXPECT_EQ(off->WallNs(1'000'000), 0u);
    EXPECT_EQ(real->WallNs(1'000'000), 1'000'000u);
    EXPECT_EQ(scaled->WallNs(1'000'000), 500'000u);
    for (const char* bad :
         {"", "Real", "scale", "scale=0", "scale=-1", "scale=2x", "scale=1001", "scale=inf"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sim::ParseTimingMode(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

// A clock that moves only when told: each sleep lasts what was asked plus the overrun the test
// sets for it.
class SteppingClock : public platform::Clock {
  public:
    std::uint32_t TickMs() override { return static_cast<std::uint32_t>(nowUs / 1000); }
    std::time_t Now() override { return 0; }
    void SleepMs(std::uint32_t ms) override { SleepUs(1000ull * ms); }
    std::uint64_t MonotonicUs() override { return nowUs; }
    void SleepUs(std::uint64_t us) override {
        ++sleeps;
        nowUs += us + (sleeps == stallAt ? 50'000 : overrunUs);
    }
    std::uint64_t nowUs = 1'000'000;
    std::uint64_t overrunUs = 0;
    std::uint64_t stallAt = 0;  // the sleep that overruns by 50 ms (0: none)
    std::uint64_t sleeps = 0;
};

TEST(RequestPacer, ARunOfRequestsLastsItsModelledTimeNotItsSleepsOverruns) {
    struct Row {
        const char* what;
        std::uint64_t wallUs;     // of every request
        std::uint64_t overrunUs;  // of every sleep
        std::uint64_t stallAt;    // the sleep that overruns by 50 ms (0: none)
        std::uint64_t benchUs;    // the bench's own work per request
        std::uint64_t toolUs;     // the program's work between requests
        std::uint64_t expectedUs;
        std::uint64_t expectedSleeps;  // short waits add up to one sleep of 2 ms or more
    };
    // 100 requests, then the drive is closed.
    const Row rows[] = {
        {"exact sleeps", 1000, 0, 0, 100, 0, 100'000, 34},
        {"every sleep overruns: the next wait is shorter", 1000, 300, 0, 0, 0, 100'300, 34},
        {"the program's own time is never taken off", 1000, 300, 0, 0, 200, 100 * 1200 + 300, 34},
        {"a long stall is made up by 5 ms at most", 1000, 0, 10, 0, 0, 100'000 + 50'000 - 5'000, 48},
        {"the bench slower than the model: no wait", 1000, 0, 0, 1500, 0, 150'000, 0},
        {"a wait of 2 ms or more is slept at once", 3000, 0, 0, 0, 0, 300'000, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SteppingClock clock;
        clock.overrunUs = row.overrunUs;
        clock.stallAt = row.stallAt;
        sim::RequestPacer pacer(clock);
        const std::uint64_t begin = clock.nowUs;
        for (std::uint64_t i = 1; i <= 100; ++i) {
            const std::uint64_t start = pacer.StartUs();
            clock.nowUs += row.benchUs;
            pacer.Finish(start, row.wallUs);
            clock.nowUs += row.toolUs;
        }
        pacer.Settle();
        EXPECT_EQ(clock.nowUs - begin, row.expectedUs);
        EXPECT_EQ(clock.sleeps, row.expectedSleeps);
    }
}

}  // namespace
