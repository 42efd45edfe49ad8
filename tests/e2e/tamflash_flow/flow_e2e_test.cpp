// The real tamflash on a simulated bench: start-up lines, the readiness poll, the second
// identification, an open error, and the production flow read back by tamflash and the viewer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/bench_session.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using FlowBench = e2e::BenchSession;

TEST_F(FlowBench, StartUpIdentifiesTheGenerationAndPollsReadiness) {
    const std::string out = Tamflash("f: -rc");
    EXPECT_THAT(out, StartsWith("\nFW_R715_A0AA,bFW_Version=4\n"));
    EXPECT_THAT(out, HasSubstr("\nTestUnitReady,time=0"));

    ASSERT_EQ(Drivesim("fault " + bench_.string() + " F --not-ready 3"), 0);
    EXPECT_THAT(Tamflash("f: -rc"), HasSubstr("\nTestUnitReady,time=3"));
}

TEST_F(FlowBench, SecondIdentificationPrintsTheInquiryFields) {
    const std::string out = Tamflash("f: -swwp 0");
    EXPECT_THAT(out, HasSubstr("\nVendor Name = "));
    EXPECT_THAT(out, HasSubstr("\nProduct Name = "));
    EXPECT_THAT(out, HasSubstr("\nVersion0 = "));
    EXPECT_THAT(out, HasSubstr("\n bFW_Version=4"));
    EXPECT_THAT(out, HasSubstr(" ROM Mode\n"));
}

TEST_F(FlowBench, ADriveThatDoesNotExistGivesTheOpenError) {
    const std::string out = Tamflash("q: -rc");
    EXPECT_THAT(out, StartsWith("Error opening q:. Error: "));
    EXPECT_THAT(out, Not(HasSubstr("TestUnitReady")));
}

TEST_F(FlowBench, ProgrammedDriveReadsBackInTamflashAndTheViewer) {
    const std::string written = Tamflash("f: -winfo");
    EXPECT_THAT(written, HasSubstr("SUCCESS TurnOnISP2"));
    EXPECT_THAT(written, Not(HasSubstr("Scsi status")));

    const std::string read = Tamflash("f: -rinfo", "N");
    EXPECT_THAT(read, HasSubstr("DemoFlashDisk"));
    EXPECT_THAT(read, Not(HasSubstr("CIS not find")));

    if (std::string(QUENVIEW_PATH).empty()) {
        GTEST_SKIP() << "the viewer is not built";
    }
    const std::string listed = Capture(QUENVIEW_PATH, "--list --bench '" + bench_.string() + "'");
    EXPECT_THAT(listed, HasSubstr("[F], TAMDEMO  DemoFlashDisk"));
    EXPECT_THAT(listed, Not(HasSubstr("(No CIS)")));
}

}  // namespace
