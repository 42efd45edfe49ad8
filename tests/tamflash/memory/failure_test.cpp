// Controller commands whose request fails: no answer that never came is printed as the drive's,
// and no success line follows a failed step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tamflash/memory/memory_commands.h"
#include "tamflash/memory/memory_testable.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/memory/memory_drive.h"

namespace {

using Bench = memtest::MemoryDrive;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::FailRequest;
using testsupport::Failure;

constexpr Failure kBothFailures[] = {Failure::Platform, Failure::CheckCondition};

using memtest::CountingFill;

TEST(LoginFailure, NoStepThatFailedEndsInSuccess) {
    struct Case {
        const char* mode;
        std::vector<std::uint8_t> cdb;  // the failing request
        int nth;
        const char* step;
    };
    const std::vector<std::uint8_t> writeFifo{0xFD, 0x19}, readXdata{0xFD, 0x00, 0x00}, login{0xFC};
    const Case cases[] = {
        {"0", login, 1, "Login"},
        {"1", login, 1, "Login"},
        {"2", writeFifo, 1, "the challenge write"},
        {"2", readXdata, 1, "the challenge read"},
        {"2", writeFifo, 2, "the answer write"},
        {"2", login, 1, "Login"},
        {"2", readXdata, 5, "the outcome read"},
    };
    for (const Case& c : cases) {
        for (const Failure how : kBothFailures) {
            SCOPED_TRACE(std::string(c.mode) + " " + c.step +
                         (how == Failure::Platform ? " platform" : " check"));
            Bench bench({"tf", "f:", "-login", c.mode});
            FailRequest(bench.volume, c.cdb, c.nth, how);
            tamflash::RunLogin(bench.ctx, CountingFill());
            EXPECT_THAT(bench.Text(), Not(HasSubstr("\nSuccess")));
            EXPECT_THAT(bench.Text(), HasSubstr(std::string("\n****Error: ") + c.step + " failed"));
        }
    }
}

TEST(LoginFailure, AnUnansweredStatusRequestEndsBeforeTheLogin) {
    Bench bench({"tf", "f:", "-login", "1"});
    FailRequest(bench.volume, {0xF6}, 1, Failure::Platform);
    tamflash::RunLogin(bench.ctx, CountingFill());
    EXPECT_EQ(bench.Count("Login"), 0u);
    EXPECT_THAT(bench.Text(), Not(HasSubstr("ReportStatus=")));
    EXPECT_THAT(bench.Text(), Not(HasSubstr("Success")));
}

TEST(CapacityFailure, NoCapacityIsShownWithoutAnAnswer) {
    for (const Failure how : kBothFailures) {
        Bench bench({"tf", "f:", "-rc"});
        FailRequest(bench.volume, {0x25}, 1, how);
        tamflash::RunReadCapacity(bench.ctx);
        EXPECT_THAT(bench.Text(), Not(HasSubstr("Total Capacity")));
        EXPECT_THAT(bench.Text(), Not(HasSubstr("Sector Size")));
        EXPECT_THAT(bench.Text(), HasSubstr("ReadCapacity failed"));
    }
}

TEST(WriteProtectFailure, AFailedSettingIsReported) {
    Bench bench({"tf", "f:", "-swwp", "1"});
    FailRequest(bench.volume, {0xF1}, 1, Failure::Platform);
    tamflash::RunWriteProtectSwitch(bench.ctx);
    EXPECT_THAT(bench.Text(), HasSubstr("SetWriteProtect failed"));
}

}  // namespace
