// quenview_snapshot: pictures of the viewer for its documentation (scripts/screenshots). Opens
// the viewer on a machine (normally a simulated bench), sets up one scene once the main dialog is
// up, writes a PNG of the window and ends. A developer's tool: it is not shipped with the viewer.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "quenview/discovery/bench_opener.h"
#include "quenview/discovery/open_machine.h"
#include "quenview/snapshot/snapshot.h"
#include "quenview/ui/viewer_app.h"

int main(int argc, char** argv) {
    std::optional<std::string> bench;
    std::string scene = "drive";
    std::string file;
    CLI::App cli{"quenview_snapshot: writes a picture of one scene of the viewer and ends.",
                 "quenview_snapshot"};
    cli.add_option("--bench", bench, "Look at the simulated bench in DIR instead of this machine")
        ->option_text("DIR");
    cli.add_option("--scene", scene, "drive, nocis, rescan or ports")
        ->check(CLI::IsMember({"drive", "nocis", "rescan", "ports"}));
    cli.add_option("--out", file, "The PNG file to write")->option_text("FILE")->required();
    CLI11_PARSE(cli, argc, argv);

    quenview::SnapshotRequest request;
    request.file = QString::fromStdString(file);
    quenview::ParseSnapshotScene(QString::fromStdString(scene), request.scene);

    std::string error;
    auto machine =
        quenview::OpenViewerMachine(bench ? std::optional<std::filesystem::path>(*bench) : std::nullopt,
                                    quenview::BuiltInBenchOpener(), error);
    if (!machine) {
        std::fprintf(stderr, "quenview_snapshot: %s\n", error.c_str());
        return 1;
    }

    // Success is a new picture, not one left from an earlier run.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    QApplication app(argc, argv);
    quenview::ViewerApp viewer(std::move(machine));
    quenview::ArmSnapshot(viewer, request);
    viewer.Run();
    return std::filesystem::is_regular_file(file, ec) ? 0 : 1;
}
