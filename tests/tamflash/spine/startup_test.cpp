// Start-up: word count, buffers, offline utilities, the open error, the generation lines, the
// readiness poll and the second identification.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include <cstdlib>

#include "platform/system_error.h"
#include "spine_harness.h"

namespace {

using spinetest::InquiryReply;
using spinetest::SpineRun;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(StartUp, TooFewWordsPrintTheUsageAndTouchNoDrive) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"tf"}, std::vector<std::string>{"tf", "f:"}, std::vector<std::string>{}}) {
        SpineRun run;
        EXPECT_EQ(run.Run(words), tamflash::kExitUsage);
        EXPECT_THAT(run.openedNames, IsEmpty());
        EXPECT_THAT(run.entries, IsEmpty());
        EXPECT_NE(run.Output().find("Usage:  "), std::string::npos);
    }
}

TEST(StartUp, AllocatesTheStartUpBuffersBeforeAnyCommand) {
    SpineRun run;
    run.RunSwitch("-T1");
    EXPECT_EQ(run.ctx.dev.sectorSize, 8192u);
    EXPECT_EQ(run.ctx.WriteBuffer.size, 0x20000u);
    EXPECT_EQ(run.ctx.ReadBuffer.size, 0x20000u);
    EXPECT_EQ(run.ctx.VerifyBuffer.size, 8192u);
    EXPECT_NE(run.ctx.WriteBuffer.data, nullptr);
    EXPECT_NE(run.ctx.ReadBuffer.data, nullptr);
    EXPECT_NE(run.ctx.VerifyBuffer.data, nullptr);
}

TEST(StartUp, OfflineUtilitiesRunWithoutOpeningADrive) {
    struct Case {
        const char* word1;
        const char* entry;
    };
    for (const Case& c : {Case{"fill128k", "fill128k"}, Case{"ChkSum", "chkSum"},
                          Case{"xfill128kx", "fill128k"}, Case{"myChkSum", "chkSum"}}) {
        SpineRun run;
        EXPECT_EQ(run.Run({"tf", c.word1, "1.bin"}), tamflash::kExitFailed);  // stand-ins: no success
        EXPECT_THAT(run.entries, ElementsAre(c.entry)) << c.word1;
        EXPECT_THAT(run.openedNames, IsEmpty()) << c.word1;
        EXPECT_EQ(run.ctx.ReadBuffer.size, 0x20000u);  // the buffers come first
    }
}

TEST(StartUp, AFailedOpenPrintsTheErrorWithTheSystemTextAndEndsTheRun) {
    SpineRun run;
    run.env.openVolume = [&](std::string_view name) {
        run.openedNames.emplace_back(name);
        return platform::OpenResult{nullptr, 2};
    };
    EXPECT_EQ(run.Run({"tf", "q:", "-winfo"}), tamflash::kExitOpenFailed);
    const auto text = platform::LookUpSystemError(2);
    ASSERT_TRUE(text.text.has_value());
    EXPECT_EQ(run.Output(), "Error opening q:. Error: 2\n" + *text.text + "\n");
    EXPECT_THAT(run.openedNames, ElementsAre("q:"));
    EXPECT_THAT(run.entries, IsEmpty());
    EXPECT_THAT(run.fake->sent, IsEmpty());
}

// Access denied says what to do, in each system's terms; the system's text is one line (Windows
// ends its own with CR LF, which would give "\r\r\n" on the console).
TEST(StartUp, AnOpenDeniedForRightsSaysHowToGetThem) {
#ifdef _WIN32
    const std::uint32_t denied = 5;
    const std::string advice =
        "Pass-through to q: needs administrator rights: open the console with \"Run as administrator\" and "
        "run "
        "again.\n";
#else
    const std::uint32_t denied = EACCES;
    const std::string advice =
        "Pass-through to q: needs read-write access to it: run as root or give your user access to the node "
        "(README, Linux).\n";
#endif
    SpineRun run;
    run.env.openVolume = [&](std::string_view) { return platform::OpenResult{nullptr, denied}; };
    EXPECT_EQ(run.Run({"tf", "q:", "-rinfo"}), tamflash::kExitOpenFailed);
    const std::string system = *platform::LookUpSystemError(denied).text;
    EXPECT_EQ(system.find_first_of("\r\n"), system.size() - 1) << system;  // one line, its own "\n"
    EXPECT_TRUE(system.ends_with("\n")) << system;
    EXPECT_EQ(run.Output(),
              "Error opening q:. Error: " + std::to_string(denied) + "\n" + system + "\n" + advice);
}

// The opener knows better than the code (a bench folder that is no bench): its line replaces the
// system's text, and no host advice follows.
TEST(StartUp, AnOpenersOwnLineReplacesTheSystemText) {
    SpineRun run;
    run.env.openVolume = [&](std::string_view) {
        return platform::OpenResult{nullptr, EACCES, "/nowhere is not a bench (no drives.json)"};
    };
    EXPECT_EQ(run.Run({"tf", "f:", "-rinfo"}), tamflash::kExitOpenFailed);
    EXPECT_EQ(run.Output(), "Error opening f:. Error: " + std::to_string(EACCES) +
                                "\n/nowhere is not a bench (no drives.json)\n");
}

TEST(StartUp, ADriveThatDoesNotExistOnTheHostGivesTheOpenError) {
    SpineRun run;
    run.env.openVolume = tamflash::HostEnvironment().openVolume;
    EXPECT_EQ(run.Run({"tf", "/nonexistent/drive", "-rinfo"}), tamflash::kExitOpenFailed);
    EXPECT_TRUE(run.Output().starts_with("Error opening /nonexistent/drive. Error: ")) << run.Output();
    EXPECT_THAT(run.entries, IsEmpty());
}

struct GenerationCase {
    char byte43;
    char byte45;
    std::uint8_t version;
    std::string lines;
};

class GenerationTest : public ::testing::TestWithParam<GenerationCase> {};

TEST_P(GenerationTest, InquiryBytes43And45SelectTheGeneration) {
    const GenerationCase& c = GetParam();
    SpineRun run;
    run.inquiry = InquiryReply(c.byte43, c.byte45);
    run.RunSwitch("-T1");
    EXPECT_EQ(run.ctx.dev.bFW_Version, c.version);
    EXPECT_EQ(run.Output(), c.lines + "VENDOR01");
    ASSERT_FALSE(run.fake->sent.empty());
    EXPECT_EQ(run.fake->sent[0].cdb, (std::vector<std::uint8_t>{0x12, 0, 0, 0, 0x50, 0}));
}

INSTANTIATE_TEST_SUITE_P(StartUp, GenerationTest,
                         ::testing::Values(GenerationCase{'3', '1', 1, "\nFW_R713_A1BA,bFW_Version=1\n"},
                                           GenerationCase{'5', '0', 4, "\nFW_R715_A0AA,bFW_Version=4\n"},
                                           GenerationCase{'3', '0', 0, ",bFW_Version=0\n"},
                                           GenerationCase{'5', '1', 0, ",bFW_Version=0\n"},
                                           GenerationCase{'\0', '\0', 0, ",bFW_Version=0\n"}));

TEST(StartUp, AFailedInquiryIsNotReportedAndTheCascadeRuns) {
    SpineRun run;
    testsupport::Reply failure;
    failure.ok = false;
    failure.lastError = 31;
    run.fake->replies.push_back(failure);
    run.RunSwitch("-T1");
    EXPECT_EQ(run.ctx.dev.bFW_Version, 0);
    EXPECT_EQ(run.Output(), ",bFW_Version=0\n" + std::string(8, '\0'));
    EXPECT_THAT(run.entries, ElementsAre("counterMonitor"));
}

class ReadinessPollTest : public ::testing::TestWithParam<int> {};

TEST_P(ReadinessPollTest, RetriesUntilSuccessAtMostTenTimesAndPrintsTheFailures) {
    const int failures = GetParam();
    SpineRun run;
    run.testUnitReadyFailures = failures;
    run.RunSwitch("-login");
    const int printed = std::min(failures, 10);
    const auto sent = run.RequestNames();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "TestUnitReady"), std::min(failures + 1, 10));
    char expected[40];
    std::snprintf(expected, sizeof expected, "\nTestUnitReady,time=%x", static_cast<unsigned>(printed));
    EXPECT_TRUE(run.Output().ends_with(expected)) << run.Output();
    EXPECT_THAT(run.entries, ElementsAre("login"));  // the cascade goes on after giving up
}

INSTANTIATE_TEST_SUITE_P(StartUp, ReadinessPollTest, ::testing::Values(0, 1, 2, 9, 10, 11));

struct IdentifyCase {
    const char* name;
    char first43, first45, second43, second45;
    std::uint8_t romByte;
    bool romReadFails;
    std::uint8_t version;
    std::string tail;  // printed after the product and version strings
};

void PrintTo(const IdentifyCase& c, std::ostream* os) {
    *os << c.name;
}

class SecondIdentificationTest : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(SecondIdentificationTest, PrintsTheStringsTheGenerationAndTheRomMode) {
    const IdentifyCase& c = GetParam();
    SpineRun run;
    run.inquiry = InquiryReply(c.first43, c.first45);
    run.secondInquiry = InquiryReply(c.second43, c.second45);
    run.romModeByte = c.romByte;
    run.romModeReadFails = c.romReadFails;
    run.RunSwitch("-checkram");
    const std::string expected =
        "\nTestUnitReady,time=0"
        "\nVendor Name = VENDOR01"
        "\nProduct Name = PRODUCT NAME 123"
        "\nVersion0 = 1.00"
        "\nVersion1 = " +
        std::string(run.secondInquiry.begin() + 40, run.secondInquiry.begin() + 44) + " " +
        std::string(run.secondInquiry.begin() + 44, run.secondInquiry.begin() + 48) + " " +
        std::string(run.secondInquiry.begin() + 48, run.secondInquiry.begin() + 52) + c.tail;
    const std::string& out = run.Output();
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(out.substr(out.size() - expected.size()), expected);
    EXPECT_EQ(run.ctx.dev.bFW_Version, c.version);
    EXPECT_EQ(run.ctx.ReadBuffer.size, 0x10000u);
    EXPECT_THAT(run.entries, ElementsAre("checkRam"));
    const auto& xdata = run.fake->sent.back();
    EXPECT_EQ(xdata.cdb, (std::vector<std::uint8_t>{0xFD, 0, 0, 0x10, 0x71, 0, 0, 0, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, SecondIdentificationTest,
    ::testing::Values(
        IdentifyCase{"extern", '5', '0', '5', '0', 0x04, false, 4, "\n bFW_Version=4,Extern ROM Mode\n"},
        IdentifyCase{"internal", '5', '0', '5', '0', 0xFB, false, 4, "\n bFW_Version=4,Internal ROM Mode\n"},
        IdentifyCase{"becomes1", '0', '0', '3', '1', 0x00, false, 1, "\n bFW_Version=1,Internal ROM Mode\n"},
        IdentifyCase{"keeps4", '5', '0', 'x', 'x', 0x04, false, 4, "\n bFW_Version=4,Extern ROM Mode\n"},
        IdentifyCase{"readFails", '3', '1', '3', '1', 0x04, true, 1,
                     "\n bFW_Version=1Error: 31  " + *platform::LookUpSystemError(31).text +
                         "\n,ROM Mode unknown (XDATA read failed)\n"}));

}  // namespace
