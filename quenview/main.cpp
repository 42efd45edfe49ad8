// quenview: the drive information viewer. "--list" prints the drive table on the console
// without a window; "--bench DIR" looks at a simulated bench instead of this machine.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_attach.h"
#include "quenview/command_line.h"
#include "quenview/console_list.h"
#include "quenview/discovery/bench_opener.h"
#include "quenview/discovery/open_machine.h"
#include "quenview/display_check.h"
#include "quenview/ui/viewer_app.h"

int main(int argc, char** argv) {
    // A windowed program on Windows: --list and the messages go to the prompt it started from.
    platform::UseParentConsole();
    int status = quenview::kExitOk;
    const auto options = quenview::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                    std::cout, std::cerr, status);
    if (!options) {
        return status;
    }
#if defined(_WIN32)
    // Texts stored on a real drive are read in the system's ANSI code page; a bench keeps the
    // "C" locale, where each byte is its Latin-1 character.
    const char* benchEnv = std::getenv("DRIVESIM_BENCH");
    if (!options->bench && (benchEnv == nullptr || *benchEnv == '\0')) {
        std::setlocale(LC_CTYPE, "");
    }
#endif
    if (options->list) {
        return quenview::RunConsoleList(*options, nullptr, std::cout, std::cerr,
                                        quenview::BuiltInBenchOpener());
    }

    // Without a display Qt would abort the process: say what works instead.
    if (const auto message =
            quenview::NoDisplayMessage(quenview::ProcessEnvironment, quenview::HostNeedsDisplayServer())) {
        std::fprintf(stderr, "%s\n", message->c_str());
        return quenview::kExitFailed;
    }

    std::string error;
    auto machine = quenview::OpenViewerMachine(
        options->bench ? std::optional<std::filesystem::path>(*options->bench) : std::nullopt,
        quenview::BuiltInBenchOpener(), error);
    if (!machine) {
        std::fprintf(stderr, "quenview: %s\n", error.c_str());
        return quenview::kExitFailed;
    }

    QApplication app(argc, argv);
    quenview::ViewerApp viewer(std::move(machine));
    return viewer.Run();
}
