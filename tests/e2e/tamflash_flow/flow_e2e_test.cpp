// The real tamflash on a simulated bench: start-up lines, the readiness poll, the second
// identification, an open error, and the production flow read back by tamflash and the viewer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

TEST_F(FlowBench, ABenchVariableNamingNoBenchSaysSo) {
    for (const std::filesystem::path& named : {root_ / "missing", work_}) {
        testsupport::ProcessRun run(TAMFLASH_PATH, {"f:", "-rinfo"});
        run.workDir = work_;
        run.env = {{"DRIVESIM_BENCH", named.string()}};
        const testsupport::ProcessResult result = testsupport::RunProcess(run);
        const std::string& out = result.output;
        EXPECT_EQ(result.status, 3) << out;
        EXPECT_THAT(out, StartsWith("Error opening f:. Error: "));
        EXPECT_THAT(
            out, HasSubstr("\n" + named.string() + " is not a bench (no drives.json; run: drivesim init "));
        EXPECT_THAT(out, Not(HasSubstr("TestUnitReady")));
    }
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

// A bench the user may read but not write: each program names the file it could not open and
// why, and fails instead of crashing or listing nothing. Root may write anywhere, so a directory
// where a file belongs stands in for the denied file when the permissions do not bite.
TEST_F(FlowBench, ABenchDriveWhoseFilesCannotBeOpenedIsNamed) {
    namespace fs = std::filesystem;
    const fs::path drive = bench_ / "drives" / "F-1";
    ASSERT_EQ(Drivesim("show '" + bench_.string() + "'"), 0);  // sets the drive's files up
    struct Case {
        const char* file;
        bool byPermission;
        bool showFails;  // "show" only reads: without the lock it still shows
    };
    for (const Case c :
         {Case{"flash.blocks", true, true}, Case{"flash.blocks", false, true}, Case{"lock", false, false}}) {
        const fs::path denied = drive / c.file;
#ifdef _WIN32
        if (c.byPermission) {
            continue;  // Windows has a read-only attribute, no write permission: the stand-in covers it
        }
#endif
        if (c.byPermission) {
            for (const auto& e : fs::directory_iterator(drive)) {
                fs::permissions(e.path(),
                                fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
            }
            fs::permissions(drive, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
            if (std::ofstream(denied, std::ios::app)) {
                fs::permissions(drive, fs::perms::owner_write, fs::perm_options::add);
                continue;  // root: the permissions do not bite
            }
        } else {
            fs::remove(denied);
            fs::create_directory(denied);
        }
        SCOPED_TRACE(denied.string());
        const std::string shown = DrivesimOutput("show '" + bench_.string() + "'");
        if (c.showFails) {
            EXPECT_EQ(status_, 1) << shown;
            // The drive folder is named with the host's own separator.
            EXPECT_THAT(shown, HasSubstr("drivesim: cannot open "));
            EXPECT_THAT(shown,
                        HasSubstr("F-1" + std::string(1, fs::path::preferred_separator) + c.file + ": "));
        } else {
            EXPECT_EQ(status_, 0) << shown;
        }

        if (!std::string(QUENVIEW_PATH).empty()) {
            const std::string listed = Capture(QUENVIEW_PATH, "--list --bench '" + bench_.string() + "'");
            EXPECT_EQ(status_, 1) << listed;
            EXPECT_THAT(listed, HasSubstr("quenview: cannot open " + denied.string() + ": "));
        }
        if (c.byPermission) {
            fs::permissions(drive, fs::perms::owner_write, fs::perm_options::add);
            for (const auto& e : fs::directory_iterator(drive)) {
                fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
            }
        } else {
            fs::remove(denied);
        }
    }
}

}  // namespace
