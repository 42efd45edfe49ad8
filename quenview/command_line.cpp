#include "quenview/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

#include "quenview/version_text.h"

namespace quenview {
namespace {

constexpr char kDescription[] =
    "quenview: shows the production settings stored on the attached flash drives.\n"
    "Without --list it opens the viewer's window.";

}  // namespace

std::optional<ViewerOptions> ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                              std::ostream& err, int& exitCode) {
    ViewerOptions options;
    CLI::App app{kDescription, "quenview"};
    app.option_defaults()->always_capture_default(false);
    app.set_version_flag("--version", kVersionLine, "Print the version (as the About box shows it) and end");
    app.add_option("--bench", options.bench, "Look at the simulated bench in DIR instead of this machine")
        ->option_text("DIR");
    CLI::Option* list =
        app.add_flag("--list", options.list, "Print the drive table instead of opening the window");
    app.add_flag("--json", options.json, "With --list: every drive's record as JSON")->needs(list);
    CLI::Option* pcf =
        app.add_option("--pcf", options.pcf, "With --list: label the drives with the ports of FILE")
            ->option_text("FILE")
            ->needs(list);
    app.add_option("--save", options.save, "With --pcf: write the port map, as collected now, to FILE (.pcf)")
        ->option_text("FILE")
        ->needs(pcf);

    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        exitCode = kExitOk;
        return std::nullopt;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        exitCode = kExitOk;
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        err << "quenview: " << e.what() << "\n\n" << app.help();
        exitCode = kExitUsage;
        return std::nullopt;
    }
    exitCode = kExitOk;
    return options;
}

}  // namespace quenview
