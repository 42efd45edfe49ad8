// Which command entry each switch reaches, and which requests the cascade itself sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "spine_harness.h"
#include "tests/support/failing_requests.h"

namespace {

using spinetest::EntryResults;
using spinetest::SpineRun;
using ::testing::ElementsAreArray;
using Names = std::vector<std::string>;

// Requests sent before each stage of the cascade.
const Names kAfterStartup = {"Inquiry"};
const Names kAfterReadiness = {"Inquiry", "TestUnitReady"};
const char* const kWriteTestQuestion =
    "\nThe write test overwrites LBA 0-7 (4096 bytes) of the drive, its partition table included. Go on "
    "(Y/N)?";
const Names kAfterIdentification = {"Inquiry", "TestUnitReady", "Inquiry", "ReadXdata 1071"};

Names Plus(Names base, const Names& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

struct CascadeCase {
    std::string sw;
    Names entries;
    Names requests;
    EntryResults results{};
    std::string input{};  // the answers typed at the run's questions
};

void PrintTo(const CascadeCase& c, std::ostream* os) {
    *os << c.sw;
}

class CascadeTest : public ::testing::TestWithParam<CascadeCase> {};

TEST_P(CascadeTest, ReachesItsEntryAndSendsItsRequests) {
    const CascadeCase& c = GetParam();
    SpineRun run(c.input);
    run.results = c.results;
    // The verdict is the entries' (stand-ins here, some reporting success); the exit status
    // table itself is checked on the bench.
    EXPECT_THAT(run.RunSwitch(c.sw), ::testing::AnyOf(tamflash::kExitSuccess, tamflash::kExitFailed));
    EXPECT_THAT(run.entries, ElementsAreArray(c.entries)) << c.sw;
    EXPECT_THAT(run.RequestNames(), ElementsAreArray(c.requests)) << c.sw;
}

EntryResults NorFails() {
    EntryResults r;
    r.norFlashSucceeds = false;
    return r;
}
EntryResults InformationGoesOn() {
    EntryResults r;
    r.informationPathGoesOn = true;
    return r;
}
EntryResults SdTestEnds() {
    EntryResults r;
    r.sdTestGoesOn = false;
    return r;
}
EntryResults PreparationFails() {
    EntryResults r;
    r.flashPreparationGoesOn = false;
    return r;
}

const Names kDefaultPath = Plus(kAfterIdentification, {"TurnOffISP"});

INSTANTIATE_TEST_SUITE_P(
    SwitchOrder, CascadeTest,
    ::testing::Values(
        // Before the readiness poll.
        CascadeCase{"-T1", {"counterMonitor"}, kAfterStartup},
        CascadeCase{"-T10", {"counterMonitor"}, kAfterStartup},  // "-T1" wins over the "0"
        CascadeCase{"-T2", {"codeMemoryCompare"}, kAfterStartup},
        CascadeCase{"-on", {}, Plus(kAfterStartup, {"TurnOnISP"})},
        CascadeCase{"-5", {"xdataDump"}, kAfterStartup}, CascadeCase{"-WFIFO", {"writeFifo"}, kAfterStartup},
        CascadeCase{"-LTT", {"loopTransferTest"}, kAfterStartup},
        // After the readiness poll.
        CascadeCase{"-test", {}, Plus(kAfterReadiness, {"VendorWriteTest"}), {}, "Y"},
        CascadeCase{"-login", {"login"}, kAfterReadiness},
        CascadeCase{"-1", {"timingRefresh"}, kAfterReadiness},
        CascadeCase{"-rc", {"readCapacity"}, kAfterReadiness},
        // After the second identification.
        CascadeCase{"-TSD", {"sdTest"}, kAfterIdentification, SdTestEnds()},
        CascadeCase{"-TSD", {"sdTest", "flashPreparation"}, kDefaultPath},
        CascadeCase{"-checkram", {"checkRam"}, kAfterIdentification},
        CascadeCase{"-RR", {"repeatedRead"}, kAfterIdentification},
        CascadeCase{"-P3", {"autoRunAndPortStatus"}, kAfterIdentification},
        CascadeCase{"-swwp", {"writeProtectSwitch"}, kAfterIdentification},
        CascadeCase{"-dump1", {"dump1"}, kAfterIdentification},
        CascadeCase{"-restore", {"blockRestore"}, kAfterIdentification},
        // The information path; only a going-on "-wisp" reaches the preparation and the write,
        // and it skips the default path.
        CascadeCase{"-rinfo", {"informationPath"}, kAfterIdentification},
        CascadeCase{"-dumpp", {"informationPath"}, kAfterIdentification},
        CascadeCase{"-dumpr", {"informationPath"}, kAfterIdentification},
        CascadeCase{"-markbad", {"informationPath"}, kAfterIdentification},
        CascadeCase{"-wisp", {"informationPath"}, kAfterIdentification},
        CascadeCase{"-wisp",
                    {"informationPath", "flashPreparation", "firmwareWrite"},
                    kAfterIdentification,
                    InformationGoesOn()},
        // The default path.
        CascadeCase{"-res", {}, Plus(kDefaultPath, {"ISPControl 3 10"})},
        CascadeCase{"-nore", {"norFlash 1"}, Plus(kDefaultPath, {"TurnOnISP"})},
        CascadeCase{"-norr", {"norFlash 2"}, Plus(kDefaultPath, {"TurnOnISP"})},
        CascadeCase{
            "-nor", {"norFlash 0", "flashPreparation"}, Plus(kDefaultPath, {"TurnOnISP", "TurnOffISP"})},
        CascadeCase{"-nor", {"norFlash 0"}, kDefaultPath, NorFails()},
        // After the flash preparation.
        CascadeCase{"-er3", {"flashPreparation", "eraseRange"}, kDefaultPath},
        CascadeCase{"-er1", {"flashPreparation", "eraseRange"}, kDefaultPath},
        CascadeCase{"-er30", {"flashPreparation", "eraseRange"}, kDefaultPath},  // erase before "0"
        CascadeCase{"-revert", {"flashPreparation", "revert"}, kDefaultPath},
        CascadeCase{"-chkblk", {"flashPreparation", "checkBlocks"}, kDefaultPath},
        CascadeCase{"-chkblk1", {"flashPreparation", "checkBlocks"}, kDefaultPath},
        CascadeCase{"-winfo", {"flashPreparation", "firmwareWrite"}, kDefaultPath},
        CascadeCase{"-x0", {"flashPreparation", "firmwareWrite"}, kDefaultPath},
        CascadeCase{"-winfo", {"flashPreparation"}, kDefaultPath, PreparationFails()},
        // Nothing matches: the default path and the preparation run, then the run ends.
        CascadeCase{"-zzz", {"flashPreparation"}, kDefaultPath},
        CascadeCase{"-rr", {"flashPreparation"}, kDefaultPath},  // case matters
        CascadeCase{"-ON", {"flashPreparation"}, kDefaultPath}));

TEST(CascadeCommands, WriteTestSendsEightZeroSectorsOf512BytesWithOperationAA) {
    SpineRun run("Y");
    run.RunSwitch("-test");
    ASSERT_EQ(run.fake->sent.size(), 3u);
    const auto& r = run.fake->sent.back();
    EXPECT_THAT(r.cdb, ElementsAreArray(std::vector<std::uint8_t>{0xAA, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0}));
    EXPECT_FALSE(r.dataIn);
    EXPECT_EQ(r.length, 8u * 512u);
    EXPECT_EQ(r.dataOut, std::vector<std::uint8_t>(4096, 0));
    EXPECT_EQ(run.ctx.dev.sectorSize, 512u);
    EXPECT_TRUE(run.Output().ends_with("\nTestUnitReady,time=0\ntest" + std::string(kWriteTestQuestion)))
        << run.Output();
}

TEST(CascadeCommands, WriteTestWritesNothingUnlessAnsweredUpperCaseY) {
    for (const char* answer : {"N", "y", ""}) {
        SpineRun run(answer);
        run.RunSwitch("-test");
        EXPECT_THAT(run.RequestNames(), ElementsAreArray(kAfterReadiness)) << answer;
        EXPECT_TRUE(run.Output().ends_with(std::string(kWriteTestQuestion) +
                                           "\nThe write test was not run: nothing written.\n"))
            << run.Output();
    }
}

TEST(CascadeCommands, CheckBlockSwitchWithSuffixSeesTheSameWordsAsThePlainOne) {
    // "-chkblk1 2" runs as "-chkblk 2": the check reads its mode from word 3 itself.
    for (const std::string sw : {"-chkblk", "-chkblk1"}) {
        SpineRun run;
        std::string modeWord;
        run.env.commands.checkBlocks = [&](tamflash::Context& ctx) { modeWord = ctx.words.at(3); };
        run.Run({"tf", "f:", sw, "2"});
        EXPECT_EQ(modeWord, "2") << sw;
    }
}

// A failed request of the cascade's own switches leaves a line; a good run does not.
struct CascadeFailureCase {
    std::string sw;
    std::string failingRequest;  // RequestLine of the request that fails
    std::string line;            // what the run must say
};

void PrintTo(const CascadeFailureCase& c, std::ostream* os) {
    *os << c.sw << " " << c.failingRequest;
}

class CascadeFailureTest : public ::testing::TestWithParam<CascadeFailureCase> {};

TEST_P(CascadeFailureTest, SaysWhatWasNotDone) {
    const CascadeFailureCase& c = GetParam();
    for (const auto how : {testsupport::Failure::Platform, testsupport::Failure::CheckCondition}) {
        SpineRun run;
        testsupport::FailRequestsWhere(
            *run.fake,
            [&](const testsupport::SentRequest& r) {
                return testsupport::RequestLine(r) == c.failingRequest;
            },
            how);
        run.RunSwitch(c.sw);
        EXPECT_THAT(run.Output(), ::testing::HasSubstr(c.line)) << c.sw << " " << static_cast<int>(how);
    }
    SpineRun good;
    good.RunSwitch(c.sw);
    EXPECT_THAT(good.Output(), ::testing::Not(::testing::HasSubstr(c.line))) << c.sw;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CascadeFailureTest,
    ::testing::Values(CascadeFailureCase{"-res", "ISPControl 3 10",
                                         "\nThe reset request failed: the controller was not reset"},
                      CascadeFailureCase{"-nore", "TurnOnISP",
                                         "\nTurnOnISP failed: the drive did not return to its firmware"},
                      CascadeFailureCase{"-on", "TurnOnISP",
                                         "\nTurnOnISP failed: the drive did not return to its firmware"}));

TEST(CascadeCommands, AFailedIdentificationInquiryEndsTheRunBeforeAnyCommand) {
    for (const auto how : {testsupport::Failure::Platform, testsupport::Failure::CheckCondition}) {
        SpineRun run;
        testsupport::FailRequest(*run.fake, {0x12}, 2, how);  // the second INQUIRY, after readiness
        run.Run({"tf", "f:", "-swwp", "1"});
        EXPECT_TRUE(run.entries.empty()) << static_cast<int>(how);
        EXPECT_THAT(run.Output(), ::testing::HasSubstr("\nInquiry failed: the drive was not identified"));
        EXPECT_THAT(run.Output(), ::testing::Not(::testing::HasSubstr("Vendor Name =")));
    }
}

}  // namespace
