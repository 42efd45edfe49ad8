// The shipped programs as a user starts them: each names the project's version, and the viewer
// started where no display is says what to do instead of crashing.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quenview/display_check.h"
#include "tamtools_version.h"
#include "tests/support/process_runner.h"

namespace {

struct VersionCase {
    const char* program;
    const char* path;
    std::string expected;
};

std::vector<VersionCase> ProgramsWithVersion() {
    std::vector<VersionCase> cases;
#ifdef TAMLINE_PATH
    cases.push_back({"tamline", TAMLINE_PATH, "tamline " TAM_VERSION_TEXT "\n"});
#endif
#ifdef DRIVESIM_PATH
    cases.push_back({"drivesim", DRIVESIM_PATH, "drivesim " TAM_VERSION_TEXT "\n"});
#endif
#ifdef QUENVIEW_PATH
    cases.push_back(
        {"quenview", QUENVIEW_PATH, "Quenview Version " TAM_VERSION_SHORT_TEXT " (" TAM_VERSION_TEXT ")\n"});
#endif
    return cases;
}

TEST(ProgramVersion, EachProgramPrintsTheProjectVersionAndEndsWell) {
    const auto cases = ProgramsWithVersion();
    ASSERT_FALSE(cases.empty());
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.program);
        testsupport::ProcessRun run(c.path, {"--version"});
        run.errorsApart = true;
        const auto result = testsupport::RunProcess(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, c.expected);
        EXPECT_EQ(result.errors, "");
    }
}

#ifdef CONSOLE_PROBE_PATH
// A windowed program whose parent reads its output through pipes keeps writing there.
TEST(ParentConsole, AWindowedProgramsRedirectedStreamsStayWhereTheParentSentThem) {
    testsupport::ProcessRun run(CONSOLE_PROBE_PATH, {});
    run.errorsApart = true;
    const auto result = testsupport::RunProcess(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "console-probe-output\n");
    EXPECT_EQ(result.errors, "console-probe-errors\n");
}
#endif

// Each variable is unset unless the case gives it a value.
struct DisplayCase {
    const char* name;
    std::map<std::string, std::string> env;
    bool windowOpens;
};

TEST(NoDisplayMessage, OnlyWhenNoDisplayServerAndNoOtherQtPlatformIsNamed) {
    const std::vector<DisplayCase> cases = {
        {"nothing set", {}, false},
        {"all empty", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false},
        {"X11", {{"DISPLAY", ":0"}}, true},
        {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, true},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const quenview::EnvironmentLookup env = [&c](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        const auto message = quenview::NoDisplayMessage(env, true);
        EXPECT_EQ(message.has_value(), !c.windowOpens);
        if (message) {
            EXPECT_NE(message->find("--list"), std::string::npos) << *message;
            EXPECT_EQ(message->find('\n'), std::string::npos) << "one line";
        }
        // Where the window system is always there nothing is in the way.
        EXPECT_FALSE(quenview::NoDisplayMessage(env, false));
    }
}

#if defined(QUENVIEW_PATH) && !defined(_WIN32)
// The real program with the display variables removed from its environment (not emptied): Qt
// would abort it (status 134).
TEST(NoDisplayMessage, TheViewerEndsWithOneLineNamingListInsteadOfAborting) {
    testsupport::ProcessRun run("/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                                 "QT_QPA_PLATFORM", "-u", "DRIVESIM_BENCH", QUENVIEW_PATH});
    run.errorsApart = true;
    const auto result = testsupport::RunProcess(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    const auto message = quenview::NoDisplayMessage([](const char*) { return std::nullopt; }, true);
    ASSERT_TRUE(message);
    EXPECT_EQ(result.errors, *message + "\n");
}
#endif

}  // namespace
