// The Bulk-Only Transport as the kernel's usb-storage driver meets it: command blocks, data in
// both directions, status blocks with the residue, stalls and the reset recovery; and a bench
// drive answering the kernel's standard disk commands through it.
#include "sim/usbbridge/bulk_only.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/drive.h"

namespace {

using sim::usbbridge::BulkOnly;

std::vector<std::uint8_t> Cbw(std::uint32_t tag, std::uint32_t length, bool in, std::vector<std::uint8_t> cdb,
                              std::uint8_t lun = 0) {
    std::vector<std::uint8_t> b(31, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    put(0, sim::usbbridge::kCbwSignature);
    put(4, tag);
    put(8, length);
    b[12] = in ? 0x80 : 0x00;
    b[13] = lun;
    b[14] = static_cast<std::uint8_t>(cdb.size());
    std::copy_n(cdb.begin(), std::min<std::size_t>(cdb.size(), 16), b.begin() + 15);
    return b;
}

struct Csw {
    std::uint32_t signature, tag, residue;
    std::uint8_t status;
};

Csw ReadCsw(BulkOnly& bot) {
    const auto t = bot.In(13);
    EXPECT_FALSE(t.stalled);
    EXPECT_EQ(t.data.size(), 13u);
    if (t.data.size() != 13) {
        return {};
    }
    const auto le = [&](std::size_t at) {
        return static_cast<std::uint32_t>(t.data[at]) | static_cast<std::uint32_t>(t.data[at + 1]) << 8 |
               static_cast<std::uint32_t>(t.data[at + 2]) << 16 |
               static_cast<std::uint32_t>(t.data[at + 3]) << 24;
    };
    return {le(0), le(4), le(8), t.data[12]};
}

// A target that answers with `reply` bytes (or fails) and remembers what it was asked.
struct ScriptedTarget {
    sim::Response answer = sim::Response::Good();
    std::vector<std::uint8_t> reply;
    std::vector<std::uint8_t> cdb, received;
    bool dataIn = false;
    std::uint8_t unit = 0xFF;
    int calls = 0;

    BulkOnly::Target Fn() {
        return [this](const sim::Request& r) {
            ++calls;
            cdb.assign(r.cdb.begin(), r.cdb.end());
            dataIn = r.dataIn;
            unit = r.unit;
            received.assign(r.data.begin(), r.data.end());
            sim::Response out = answer;
            if (out.Ok()) {
                const std::size_t n = std::min(reply.size(), r.data.size());
                std::copy_n(reply.begin(), n, r.data.begin());
                out.bytesReturned = static_cast<std::uint32_t>(n);
            }
            return out;
        };
    }
};

TEST(BulkOnly, DataInEndsWithAStatusCarryingTheTagAndResidue) {
    struct Case {
        std::uint32_t asked;
        std::size_t replied;
        std::uint32_t residue;
    };
    for (const Case c : {Case{36, 36, 0}, Case{36, 10, 26}, Case{96, 36, 60}}) {
        ScriptedTarget target;
        target.reply.assign(c.replied, 0xA5);
        BulkOnly bot(0, target.Fn());
        ASSERT_TRUE(
            bot.Out(Cbw(0x1234, c.asked, true, {0x12, 0, 0, 0, static_cast<std::uint8_t>(c.asked), 0})));
        const auto data = bot.In(c.asked);
        EXPECT_FALSE(data.stalled);
        EXPECT_EQ(data.data, std::vector<std::uint8_t>(c.replied, 0xA5));
        const Csw csw = ReadCsw(bot);
        EXPECT_EQ(csw.signature, sim::usbbridge::kCswSignature);
        EXPECT_EQ(csw.tag, 0x1234u);
        EXPECT_EQ(csw.residue, c.residue) << c.asked << " " << c.replied;
        EXPECT_EQ(csw.status, sim::usbbridge::kCswPassed);
        EXPECT_TRUE(target.dataIn);
    }
}

TEST(BulkOnly, DataInSplitOverSeveralTransfers) {
    ScriptedTarget target;
    for (int i = 0; i < 1024; ++i) {
        target.reply.push_back(static_cast<std::uint8_t>(i));
    }
    BulkOnly bot(0, target.Fn());
    ASSERT_TRUE(bot.Out(Cbw(7, 1024, true, {0x28, 0, 0, 0, 0, 0, 0, 0, 2, 0})));
    auto first = bot.In(512);
    auto second = bot.In(512);
    first.data.insert(first.data.end(), second.data.begin(), second.data.end());
    EXPECT_EQ(first.data, target.reply);
    EXPECT_EQ(ReadCsw(bot).residue, 0u);
}

TEST(BulkOnly, FailedDataInStallsThenReportsTheFailureAfterClearHalt) {
    ScriptedTarget target;
    target.answer = sim::Response::Check(sim::SenseKey::IllegalRequest, sim::kAscInvalidOpcode);
    BulkOnly bot(0, target.Fn());
    ASSERT_TRUE(bot.Out(Cbw(9, 512, true, {0xF8, 0, 0, 0, 0, 0, 0, 0, 1, 0})));
    EXPECT_TRUE(bot.In(512).stalled);
    EXPECT_TRUE(bot.In(13).stalled);  // stays halted until the host clears it
    bot.ClearHalt(true);
    const Csw csw = ReadCsw(bot);
    EXPECT_EQ(csw.tag, 9u);
    EXPECT_EQ(csw.residue, 512u);
    EXPECT_EQ(csw.status, sim::usbbridge::kCswFailed);
}

TEST(BulkOnly, DataOutIsCollectedAcrossPacketsBeforeTheCommandRuns) {
    ScriptedTarget target;
    BulkOnly bot(0, target.Fn());
    ASSERT_TRUE(bot.Out(Cbw(3, 1024, false, {0x2A, 0, 0, 0, 0, 5, 0, 0, 2, 0})));
    std::vector<std::uint8_t> first(512, 0x11), second(512, 0x22);
    ASSERT_TRUE(bot.Out(first));
    EXPECT_EQ(target.calls, 0);  // half the data: nothing runs yet
    ASSERT_TRUE(bot.Out(second));
    ASSERT_EQ(target.calls, 1);
    EXPECT_FALSE(target.dataIn);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(target.received, first);
    const Csw csw = ReadCsw(bot);
    EXPECT_EQ(csw.residue, 0u);
    EXPECT_EQ(csw.status, sim::usbbridge::kCswPassed);
}

TEST(BulkOnly, FailedDataOutAndNoDataCommandsReportTheirStatus) {
    ScriptedTarget target;
    target.answer = sim::Response::Check(sim::SenseKey::DataProtect, sim::kAscWriteProtected);
    BulkOnly bot(0, target.Fn());
    ASSERT_TRUE(bot.Out(Cbw(4, 512, false, {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0})));
    ASSERT_TRUE(bot.Out(std::vector<std::uint8_t>(512, 0)));
    Csw csw = ReadCsw(bot);
    EXPECT_EQ(csw.status, sim::usbbridge::kCswFailed);
    EXPECT_EQ(csw.residue, 512u);

    target.answer = sim::Response::Good();
    ASSERT_TRUE(bot.Out(Cbw(5, 0, false, {0x00, 0, 0, 0, 0, 0})));
    csw = ReadCsw(bot);
    EXPECT_EQ(csw.tag, 5u);
    EXPECT_EQ(csw.status, sim::usbbridge::kCswPassed);
}

TEST(BulkOnly, AFailedPlatformCallFailsTheCommandAndIsKept) {
    ScriptedTarget target;
    target.answer = sim::Response::PlatformFailure(19);
    BulkOnly bot(0, target.Fn());
    ASSERT_TRUE(bot.Out(Cbw(6, 0, false, {0x00, 0, 0, 0, 0, 0})));
    EXPECT_EQ(ReadCsw(bot).status, sim::usbbridge::kCswFailed);
    EXPECT_EQ(bot.LastPlatformError(), 19u);
}

TEST(BulkOnly, TheLogicalUnitOfTheCommandBlockReachesTheTarget) {
    ScriptedTarget target;
    BulkOnly bot(1, target.Fn());
    ASSERT_TRUE(bot.Out(Cbw(1, 0, false, {0x00, 0, 0, 0, 0, 0}, 1)));
    EXPECT_EQ(target.unit, 1);
    ReadCsw(bot);
}

TEST(BulkOnly, InvalidCommandBlocksHaltBothPipesUntilResetRecovery) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
    };
    auto badSignature = Cbw(1, 0, false, {0x00, 0, 0, 0, 0, 0});
    badSignature[0] ^= 1;
    auto shortBlock = Cbw(1, 0, false, {0x00, 0, 0, 0, 0, 0});
    shortBlock.pop_back();
    auto noCdb = Cbw(1, 0, false, {});
    auto longCdb = Cbw(1, 0, false, {0x00, 0, 0, 0, 0, 0});
    longCdb[14] = 17;
    const Case cases[] = {{"signature", badSignature},
                          {"length", shortBlock},
                          {"unit beyond Get Max LUN", Cbw(1, 0, false, {0x00, 0, 0, 0, 0, 0}, 1)},
                          {"empty CDB", noCdb},
                          {"CDB longer than 16", longCdb}};
    for (const Case& c : cases) {
        ScriptedTarget target;
        BulkOnly bot(0, target.Fn());
        EXPECT_FALSE(bot.Out(c.block)) << c.what;
        EXPECT_EQ(target.calls, 0) << c.what;
        EXPECT_TRUE(bot.Halted(true) && bot.Halted(false)) << c.what;
        // Clearing the halts alone is not a reset recovery: the pipes stall again.
        bot.ClearHalt(true);
        bot.ClearHalt(false);
        EXPECT_TRUE(bot.In(13).stalled) << c.what;
        EXPECT_FALSE(bot.Out(Cbw(2, 0, false, {0x00, 0, 0, 0, 0, 0}))) << c.what;
        bot.Reset();
        bot.ClearHalt(true);
        bot.ClearHalt(false);
        ASSERT_TRUE(bot.Out(Cbw(2, 0, false, {0x00, 0, 0, 0, 0, 0}))) << c.what;
        EXPECT_EQ(ReadCsw(bot).tag, 2u) << c.what;
    }
}

TEST(BulkOnly, ReadingWhenACommandBlockIsDueStalls) {
    ScriptedTarget target;
    BulkOnly bot(0, target.Fn());
    EXPECT_TRUE(bot.In(13).stalled);
    bot.ClearHalt(true);
    ASSERT_TRUE(bot.Out(Cbw(8, 0, false, {0x00, 0, 0, 0, 0, 0})));
    EXPECT_EQ(ReadCsw(bot).tag, 8u);
}

// A bench drive behind the transport, as the kernel probes and uses it.
struct DriveBehindBot : ::testing::Test {
    std::unique_ptr<sim::Drive> drive;
    std::unique_ptr<BulkOnly> bot;
    std::uint32_t tag = 0;

    void SetUp() override {
        std::string error;
        drive = sim::Drive::InMemory({}, error);
        ASSERT_NE(drive, nullptr) << error;
        bot = std::make_unique<BulkOnly>(0, [this](const sim::Request& r) { return drive->Execute(r); });
    }
    // Runs a data-in command; the reply (empty when the pipe stalled) and the CSW status.
    std::pair<std::vector<std::uint8_t>, std::uint8_t> In(std::vector<std::uint8_t> cdb,
                                                          std::uint32_t length) {
        EXPECT_TRUE(bot->Out(Cbw(++tag, length, true, std::move(cdb))));
        sim::usbbridge::InTransfer data;
        if (length != 0) {
            data = bot->In(length);
        }
        if (data.stalled) {
            bot->ClearHalt(true);
        }
        return {data.data, ReadCsw(*bot).status};
    }
    std::uint8_t Out(std::vector<std::uint8_t> cdb, const std::vector<std::uint8_t>& data) {
        EXPECT_TRUE(bot->Out(Cbw(++tag, static_cast<std::uint32_t>(data.size()), false, std::move(cdb))));
        if (!data.empty()) {
            EXPECT_TRUE(bot->Out(data));
        }
        return ReadCsw(*bot).status;
    }
};

TEST_F(DriveBehindBot, RequestSenseTellsWhyTheLastCommandFailedOnce) {
    auto [data, status] = In({0xC7, 0, 0, 0, 0, 0}, 0);  // an opcode no controller knows
    EXPECT_EQ(status, sim::usbbridge::kCswFailed);
    auto [sense, ok] = In({0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_EQ(ok, sim::usbbridge::kCswPassed);
    ASSERT_EQ(sense.size(), 18u);
    EXPECT_EQ(sense[0], 0x70);
    EXPECT_EQ(sense[2], 0x05);  // ILLEGAL REQUEST
    EXPECT_EQ(sense[12], sim::kAscInvalidOpcode);
    auto [again, ok2] = In({0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_EQ(again.size(), 18u);
    EXPECT_EQ(again[2], 0x00);  // read once: no sense left
}

TEST_F(DriveBehindBot, TheKernelsHousekeepingCommandsSucceed) {
    auto [mode, status] = In({0x1A, 0, 0x3F, 0, 192, 0}, 192);
    EXPECT_EQ(status, sim::usbbridge::kCswPassed);
    ASSERT_EQ(mode.size(), 4u);
    EXPECT_EQ(mode[0], 3);
    for (const int op : {0x1E, 0x35, 0x00}) {
        std::vector<std::uint8_t> cdb(op == 0x35 ? 10 : 6, 0);
        cdb[0] = static_cast<std::uint8_t>(op);
        EXPECT_EQ(Out(cdb, {}), sim::usbbridge::kCswPassed) << op;
    }
}

TEST_F(DriveBehindBot, LogicalSectorsWrittenReadBackAndWritesStayInRange) {
    std::vector<std::uint8_t> sectors(1024);
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        sectors[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_EQ(Out({0x2A, 0, 0, 0, 0, 4, 0, 0, 2, 0}, sectors), sim::usbbridge::kCswPassed);
    auto [back, status] = In({0x28, 0, 0, 0, 0, 4, 0, 0, 2, 0}, 1024);
    EXPECT_EQ(status, sim::usbbridge::kCswPassed);
    EXPECT_EQ(back, sectors);
    auto [neighbour, status2] = In({0x28, 0, 0, 0, 0, 6, 0, 0, 1, 0}, 512);
    EXPECT_EQ(neighbour, std::vector<std::uint8_t>(512, 0));

    auto [capacity, status3] = In({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    ASSERT_EQ(capacity.size(), 8u);
    const std::uint32_t last =
        static_cast<std::uint32_t>(capacity[0]) << 24 | capacity[1] << 16 | capacity[2] << 8 | capacity[3];
    std::vector<std::uint8_t> beyond = {0x2A,
                                        0,
                                        static_cast<std::uint8_t>(last >> 24),
                                        static_cast<std::uint8_t>(last >> 16),
                                        static_cast<std::uint8_t>(last >> 8),
                                        static_cast<std::uint8_t>(last),
                                        0,
                                        0,
                                        2,
                                        0};
    EXPECT_EQ(Out(beyond, sectors), sim::usbbridge::kCswFailed);
}

}  // namespace
