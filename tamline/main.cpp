// The production line: one console tool command on every drive of the bench PC at once, with a
// verdict per port. Drives are found as the viewer finds them.
#include <CLI/CLI.hpp>
#include <iostream>

#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"
#include "quenview/discovery/bench_opener.h"
#include "quenview/discovery/open_machine.h"
#include "tamline/line_run.h"
#include "tamtools_version.h"

namespace {

// The console tool next to this program.
std::filesystem::path ToolNextTo(const char* self) {
    const std::filesystem::path dir = std::filesystem::absolute(self).parent_path();
#ifdef _WIN32
    return dir / "tamflash.exe";
#else
    return dir / "tamflash";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Runs one tamflash command on every drive of the controller family at once, each in its own "
        "process, and gives one verdict per port.\nExample: tamline --pcf line.pcf --log logs --json "
        "line.json -- -winfo"};
    tamline::LineOptions options;
    std::string bench, pcf, json, tool, log = "tamline-logs";
    app.add_option("--bench", bench, "a simulated bench directory instead of this machine's drives");
    app.add_option("--pcf", pcf,
                   "port configuration file of the viewer: number the drives by its ports, skip "
                   "drives on other ports");
    app.add_option("--jobs", options.jobs, "at most this many drives at once (default: all)")
        ->check(CLI::Range(1u, 64u));
    app.add_option("--timeout", options.timeout,
                   "end a drive's tool after this many seconds (TIMEOUT); 0: never")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--yes", options.yes, "answer \"Y\" to the command's question (Y/N)?");
    app.add_option("--log", log, "folder of the drives' console logs")->capture_default_str();
    app.add_option("--json", json, "write the verdicts to this file as JSON");
    app.add_option("--tamflash", tool, "the console tool (default: the one next to this program)");
    app.set_version_flag("--version", "tamline " TAM_VERSION_TEXT, "print the version and end");
    app.add_option("switch", options.words, "the tamflash switch and its values, after --")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : tamline::kLineUsage;
    }
    options.logDir = log;

    if (!bench.empty()) {
        options.bench = bench;
    }
    if (!pcf.empty()) {
        options.pcf = pcf;
    }
    if (!json.empty()) {
        options.json = json;
    }
    options.tamflash = tool.empty() ? ToolNextTo(argv[0]) : std::filesystem::path(tool);

    std::string error;
    const auto machine = quenview::OpenViewerMachine(options.bench, quenview::BuiltInBenchOpener(), error);
    if (!machine) {
        std::cerr << "tamline: " << error << '\n';
        return tamline::kLineUsage;
    }
    platform::InterruptWatch stop;
    tamline::LineIo io{std::cout, std::cerr, platform::StandardOutputIsTerminal(), platform::SystemClock(),
                       stop};
    return tamline::RunLine(options, *machine, io);
}
