#include "tamflash/records/login_response.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "tests/tamflash/records/test_context.h"

namespace {

using namespace tamflash::records;
using ::testing::HasSubstr;

// Test constants of our own (not the product's): a table and a plan that reads earlier
// response bytes.
devcmd::DeviceSettings TestSettings() {
    devcmd::DeviceSettings s;
    for (std::size_t i = 0; i < 256; ++i) {
        s.loginTable[i] = static_cast<std::uint8_t>((i * 167 + 13) & 0xFF);
    }
    for (std::size_t k = 0; k < 22; ++k) {
        const auto a = static_cast<std::uint8_t>(k % 21);
        const auto b = static_cast<std::uint8_t>((k * 5 + 3) % 21);
        const auto c = static_cast<std::uint8_t>(k == 0 ? 20 : 21 + (k - 1));  // the previous response byte
        s.loginPlan[k] = {a, b, c};
    }
    s.loginCheckAddend = 0x5A;
    return s;
}

std::array<std::uint8_t, 21> Challenge() {
    std::array<std::uint8_t, 21> c{};
    for (std::size_t i = 0; i < c.size(); ++i) {
        c[i] = static_cast<std::uint8_t>(i * 29 + 7);
    }
    return c;
}

TEST(LoginResponse, FollowsThePlanThenWhitens) {
    const auto s = TestSettings();
    const auto c = Challenge();
    const LoginResponse r = ComputeLoginResponse(c, 0x10, s);
    // Recompute byte by byte as the plan reads: challenge bytes and earlier unwhitened bytes.
    std::array<std::uint8_t, 22> mixed{};
    auto src = [&](std::uint8_t i) { return i < 21 ? c[i] : mixed[i - 21]; };
    for (std::size_t k = 0; k < 22; ++k) {
        const auto& t = s.loginPlan[k];
        mixed[k] = static_cast<std::uint8_t>(s.loginTable[src(t[0])] + s.loginTable[src(t[1])] -
                                             s.loginTable[src(t[2])]);
    }
    for (std::size_t k = 0; k < 21; ++k) {
        EXPECT_EQ(r[k], static_cast<std::uint8_t>(mixed[k] + s.loginTable[0x10 + k])) << k;
    }
    EXPECT_EQ(r[21], mixed[21]);
}

TEST(LoginResponse, CodeIndexShiftsTheWhiteningOnly) {
    const auto s = TestSettings();
    const auto c = Challenge();
    for (int index : {0x00, 0x7F, 0xEE, 0xFF}) {
        const auto base = ComputeLoginResponse(c, static_cast<std::uint8_t>(index), s);
        const auto next = ComputeLoginResponse(c, static_cast<std::uint8_t>(index + 1), s);
        for (std::size_t i = 0; i < 21; ++i) {
            const std::uint8_t shift = static_cast<std::uint8_t>(s.loginTable[(index + 1 + i) & 0xFF] -
                                                                 s.loginTable[(index + i) & 0xFF]);
            EXPECT_EQ(static_cast<std::uint8_t>(next[i] - base[i]), shift) << index << "/" << i;
        }
        EXPECT_EQ(next[21], base[21]);
    }
}

TEST(LoginResponse, BufferFormIsDeterministicAndClearsTheRestOfTheArea) {
    const auto s = TestSettings();
    std::array<LoginResponse, 2> results{};
    for (auto& result : results) {
        recordstest::TestContext t;
        const auto c = Challenge();
        std::copy(c.begin(), c.end(), t.writeStore.begin());
        std::fill(t.readStore.begin(), t.readStore.begin() + 512, 0xAA);
        t.readStore[32] = 0x3C;
        ComputeLoginResponse(t.ctx.out, t.ctx.ReadBuffer.span(), t.ctx.WriteBuffer.span(), s);
        EXPECT_EQ(t.Text(), "\nM51_CCode=3c");
        EXPECT_TRUE(std::all_of(t.readStore.begin() + 22, t.readStore.begin() + 256,
                                [](std::uint8_t v) { return v == 0; }));
        EXPECT_EQ(t.readStore[256], 0xAA);
        std::copy_n(t.readStore.begin(), 22, result.begin());
        EXPECT_EQ(result, ComputeLoginResponse(c, 0x3C, s));
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(LoginResponse, PlanIndexBeyondTheResponseReadsZero) {
    auto s = TestSettings();
    s.loginPlan[0] = {200, 43, 21};  // no such source bytes (21 is response byte 0, not yet computed)
    const auto r = ComputeLoginResponse(Challenge(), 0, s);
    EXPECT_EQ(r[0], static_cast<std::uint8_t>(s.loginTable[0] + s.loginTable[0] - s.loginTable[0] +
                                              s.loginTable[0]));
}

TEST(LoginCheckByte, LowByteOfSumPlusAddend) {
    std::array<std::uint8_t, 511> bytes{};
    EXPECT_EQ(LoginCheckByte(bytes, 0x5A), 0x5A);
    bytes.fill(1);
    EXPECT_EQ(LoginCheckByte(bytes, 0x5A), static_cast<std::uint8_t>(511 + 0x5A));
}

}  // namespace
