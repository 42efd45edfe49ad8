// The commands that poll until Ctrl-C: "-T1" and "-P3", and the interrupt watch behind them.
#include <csignal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/interrupt.h"
#include "tamflash/memory/memory_testable.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/memory/memory_drive.h"

namespace {

using Bench = memtest::MemoryDrive;
using ::testing::HasSubstr;

// Asks to stop once the drive has answered `limit` requests.
class StopAfterRequests : public platform::StopRequest {
  public:
    StopAfterRequests(const Bench& bench, std::size_t limit) : bench_(bench), limit_(limit) {}
    bool Requested() override { return bench_.volume.sent.size() >= limit_; }

  private:
    const Bench& bench_;
    std::size_t limit_;
};

struct CounterCase {
    std::uint8_t generation;
    std::uint16_t address;
};

std::string Hex(unsigned v, const char* format) {
    char text[16];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

class CounterMonitor : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterMonitor, ReadsTheGenerationsCounterOncePerPassUntilStopped) {
    const CounterCase& c = GetParam();
    Bench bench({"tf", "f:", "-T1"});
    bench.ctx.dev.bFW_Version = c.generation;
    devcmd::PutBe16(&bench.xdata[c.address], 0x1234);
    std::vector<std::uint32_t> readTimes;
    bench.volume.responder = [&](const testsupport::SentRequest&) {
        readTimes.push_back(bench.clock.now);
        return testsupport::Reply::PassOn();
    };
    const std::uint32_t start = bench.clock.now;
    StopAfterRequests stop(bench, 3);

    tamflash::RunCounterMonitor(bench.ctx, stop);

    ASSERT_EQ(bench.Names(), std::vector<std::string>(3, "ReadXdata " + Hex(c.address, "%X")));
    // Each pass waits more than 256 ms from its start, across the wrap of the tick counter.
    std::uint32_t previous = start;
    for (const std::uint32_t t : readTimes) {
        EXPECT_GT(t - previous, tamflash::kCounterPassMs);
        previous = t;
    }
    EXPECT_THAT(bench.Text(), HasSubstr("\rBackUp_ISP counter(" + Hex(c.address, "%x") + ")=1234H(4660)"));
    EXPECT_THAT(bench.Text(), ::testing::EndsWith("\nStopped by Ctrl-C.\n"));
}

INSTANTIATE_TEST_SUITE_P(Generations, CounterMonitor,
                         ::testing::Values(CounterCase{4, 0x47D6}, CounterCase{1, 0x46EC},
                                           CounterCase{0, 0x47D6}),
                         [](const auto& p) { return "Generation" + std::to_string(p.param.generation); });

TEST(CounterMonitorLine, ShowsTheValueTwiceAndKeepsHighValuesOnTheirOwnLine) {
    Bench bench({"tf", "f:", "-T1"});
    bench.ctx.dev.bFW_Version = 4;
    std::uint16_t value = 0x0010;
    // A counter that moves between the two passes.
    bench.volume.alterReply = [&](const testsupport::SentRequest&, std::span<std::uint8_t> page) {
        devcmd::PutBe16(page.data(), value);
        value = 0xEFF1;
    };
    StopAfterRequests stop(bench, 2);
    tamflash::RunCounterMonitor(bench.ctx, stop);
    EXPECT_EQ(bench.Text(),
              "\rBackUp_ISP counter(47d6)=  10H(  16)\rBackUp_ISP counter(47d6)=eff1H(61425)\n"
              "\nStopped by Ctrl-C.\n");
}

TEST(CounterMonitorLine, StopsDuringTheWaitWithoutReading) {
    Bench bench({"tf", "f:", "-T1"});
    StopAfterRequests stop(bench, 0);
    tamflash::RunCounterMonitor(bench.ctx, stop);
    EXPECT_TRUE(bench.volume.sent.empty());
    EXPECT_EQ(bench.Text(), "\nStopped by Ctrl-C.\n");
}

TEST(PortStatus, SetsHideAutoRunWithTheFlagAndShowsTheReturnedValue) {
    Bench bench({"tf", "f:", "-P3", "1", "1"});
    StopAfterRequests stop(bench, 100);
    tamflash::RunAutoRunAndPortStatus(bench.ctx, stop);
    ASSERT_EQ(bench.Names(), std::vector<std::string>{"SetHideAutoRun"});
    EXPECT_EQ(bench.volume.sent[0].cdb[2], 0x01);
    EXPECT_EQ(bench.Text(), "\nbMediaChange set bHide_AutoRun=1,return bHide_AutoRun=1\n");
}

TEST(PortStatus, AFailedSettingShowsNoReturnedValue) {
    for (const auto how : {testsupport::Failure::Platform, testsupport::Failure::CheckCondition}) {
        Bench bench({"tf", "f:", "-P3", "1", "5"});
        testsupport::FailRequest(bench.volume, {0xFD, 0x0B}, 1, how);
        StopAfterRequests stop(bench, 100);
        tamflash::RunAutoRunAndPortStatus(bench.ctx, stop);
        EXPECT_EQ(bench.Text().find(",return bHide_AutoRun"), std::string::npos) << bench.Text();
        EXPECT_NE(bench.Text().find("SetHideAutoRun failed"), std::string::npos);
    }
}

TEST(PortStatus, PollsWithARunningCountUntilStopped) {
    Bench bench({"tf", "f:", "-P3", "0"});
    // Four different port bytes, so that each shows under its own name (the bench's lines are high).
    bench.volume.alterReply = [](const testsupport::SentRequest&, std::span<std::uint8_t> reply) {
        const std::uint8_t ports[] = {0x11, 0x22, 0x33, 0x44};
        std::copy(std::begin(ports), std::end(ports), reply.begin());
    };
    StopAfterRequests stop(bench, 2);
    const std::uint32_t start = bench.clock.now;
    tamflash::RunAutoRunAndPortStatus(bench.ctx, stop);
    EXPECT_EQ(bench.Names(), std::vector<std::string>(2, "GetPortStatus"));
    EXPECT_EQ(bench.Text(), "\r 0 P3=11,P0=22,P1=33,P2=44\r 1 P3=11,P0=22,P1=33,P2=44\nStopped by Ctrl-C.\n");
    EXPECT_GT(bench.clock.now - start, tamflash::kPortPollPauseMs);
}

TEST(PortStatus, RefusesMissingValuesWithoutSendingAnything) {
    for (const auto& words : {std::vector<std::string>{"tf", "f:", "-P3"}, {"tf", "f:", "-P3", "1"}}) {
        Bench bench(words);
        StopAfterRequests stop(bench, 1);
        tamflash::RunAutoRunAndPortStatus(bench.ctx, stop);
        EXPECT_TRUE(bench.volume.sent.empty());
        EXPECT_THAT(bench.Text(), HasSubstr("Missing argument"));
    }
}

TEST(InterruptWatch, AnInterruptOnlyRaisesTheFlagWhileTheWatchLives) {
    bool handledAfter = false;
    {
        platform::InterruptWatch watch;
        EXPECT_FALSE(watch.Requested());
        std::raise(SIGINT);
        EXPECT_TRUE(watch.Requested());
        std::raise(SIGINT);  // still caught
        EXPECT_TRUE(watch.Requested());
    }
    // The handling before the watch is back in force.
    static bool seen = false;
    auto previous = std::signal(SIGINT, [](int) { seen = true; });
    {
        platform::InterruptWatch watch;
        EXPECT_FALSE(watch.Requested());
    }
    std::raise(SIGINT);
    handledAfter = seen;
    std::signal(SIGINT, previous);
    EXPECT_TRUE(handledAfter);
}

}  // namespace
