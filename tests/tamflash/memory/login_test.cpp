// "-login": status report, logout, login and the code exchange.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "tamflash/memory/memory_testable.h"
#include "tests/tamflash/memory/memory_drive.h"

namespace {

using Bench = memtest::MemoryDrive;
using ::testing::EndsWith;
using ::testing::HasSubstr;

using memtest::CountingFill;

// Write protection and ISP mode on: the status the drive reports is 0x82.
void WithStatusBits(Bench& bench) {
    bench.bench.Sim().Memory().writeProtect = 1;
    bench.bench.Sim().Memory().ispMode = 1;
}

TEST(Login, WithoutAModeOnlyReportsTheStatus) {
    Bench bench({"tf", "f:", "-login"});
    WithStatusBits(bench);
    tamflash::RunLogin(bench.ctx, CountingFill());
    EXPECT_EQ(bench.Names(), (std::vector<std::string>{"ReadSpace2 0", "ReportStatus"}));
    EXPECT_EQ(bench.Text(), "\nReportStatus\nReportStatus=82");
    EXPECT_EQ(bench.ctx.ReadBuffer.size, 0x10000u);
}

struct ModeCase {
    const char* word;
    int mode;
};

class LoginMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(LoginMode, SendsTheModeInBothBytes) {
    Bench bench({"tf", "f:", "-login", GetParam().word});
    WithStatusBits(bench);
    tamflash::RunLogin(bench.ctx, CountingFill());
    const auto& login = bench.volume.sent.back();
    EXPECT_EQ(login.cdb[0], 0xFC);
    EXPECT_EQ(login.cdb[7], GetParam().mode);
    EXPECT_EQ(login.cdb[8], GetParam().mode);
    EXPECT_THAT(bench.Text(), EndsWith("\nReportStatus=82\nSuccess"));
}

// "10" holds a "0", which is tested first: it logs out.
INSTANTIATE_TEST_SUITE_P(Modes, LoginMode,
                         ::testing::Values(ModeCase{"0", 0}, ModeCase{"1", 1}, ModeCase{"10", 0}),
                         [](const auto& p) { return "Word" + std::string(p.param.word); });

TEST(Login, AnUnknownModeSendsNoLogin) {
    Bench bench({"tf", "f:", "-login", "7"});
    tamflash::RunLogin(bench.ctx, CountingFill());
    EXPECT_EQ(bench.Count("Login"), 0u);
    EXPECT_THAT(bench.Text(), EndsWith("\nSuccess"));
}

TEST(LoginExchange, AMatchingResponseLogsIn) {
    Bench bench({"tf", "f:", "-login", "2"});
    tamflash::RunLogin(bench.ctx, CountingFill());

    EXPECT_EQ(bench.Names(),
              (std::vector<std::string>{"ReadSpace2 0", "ReportStatus", "WriteFIFO 8E00", "ReadXdata 8E00",
                                        "WriteFIFO 8C00", "Login 1", "ReadXdata 8E00", "ReadXdata 8A00",
                                        "ReadXdata 8C00", "ReadXdata 8800"}));
    // The challenge block closes with its check byte: the sum of bytes 0-510 plus the addend.
    const auto& challenge = bench.volume.sent[2].dataOut;
    unsigned sum = bench.settings.loginCheckAddend;
    for (std::size_t i = 0; i < 511; ++i) sum += challenge[i];
    EXPECT_EQ(challenge[511], static_cast<std::uint8_t>(sum));
    EXPECT_EQ(challenge[0], 0x10);
    // The answer went with random filler after its 23 shown bytes.
    const auto& answer = bench.volume.sent[4].dataOut;
    EXPECT_NE(answer[100], 0);
    const std::string& text = bench.Text();
    EXPECT_THAT(text, HasSubstr("\nSPTI CCode index=10\n"));
    // The code index is the one the controller placed after the challenge.
    char codeIndex[48];
    std::snprintf(codeIndex, sizeof codeIndex, "\nM51_CCode=%x\nSPTI AP DeCCode=\n",
                  bench.xdata[0x8E00 + 32]);
    EXPECT_THAT(text, HasSubstr(codeIndex));
    EXPECT_EQ(bench.xdata[0x8800 + 22], 0);  // the controller's outcome: the answers matched
    EXPECT_THAT(text, HasSubstr("\n0x8E00 CCode=\n"));
    EXPECT_THAT(text, HasSubstr("\n0x8A00 EncryptFW=\n"));
    EXPECT_THAT(text, HasSubstr("\n0x8C00 AP_DeCCode=\n"));
    EXPECT_THAT(text, HasSubstr("\n0x8800 DeCCode=\n"));
    EXPECT_THAT(text, EndsWith("\nSuccess"));
}

TEST(LoginExchange, AResponseTheControllerDoesNotShareFails) {
    Bench bench({"tf", "f:", "-login", "2"});
    // A tool holding another table than the drive's firmware.
    for (auto& b : bench.settings.loginTable) b ^= 0x01;
    tamflash::RunLogin(bench.ctx, CountingFill());
    EXPECT_THAT(bench.Text(), EndsWith("\n****Error"));
}

TEST(LoginExchange, TheSystemRandomSourceGivesFreshChallenges) {
    std::array<std::uint8_t, 64> a{};
    std::array<std::uint8_t, 64> b{};
    const auto fill = tamflash::SystemRandomFill();
    fill(a);
    fill(b);
    EXPECT_NE(a, b);
}

}  // namespace
