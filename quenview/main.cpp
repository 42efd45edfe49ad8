// quenview: the drive information viewer. "--list" prints the drive table on the console
// without a window; "--bench DIR" looks at a simulated bench instead of this machine.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "quenview/console_list.h"
#include "quenview/discovery/open_machine.h"
#include "quenview/ui/snapshot.h"
#include "quenview/ui/viewer_app.h"
#if TAM_HAVE_BENCH
#include "sim/transport/machine_provider.h"
#endif

namespace {

struct Options {
    bool list = false;
    std::optional<std::string> bench;
    // Hidden: write a picture of one scene and end (scripts/screenshots).
    std::optional<std::string> snapshotFile;
    std::string snapshotScene = "drive";
    bool valid = true;
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0) {
            options.list = true;
        } else if (std::strcmp(argv[i], "--bench") == 0) {
            if (i + 1 >= argc) {
                options.valid = false;
                break;
            }
            options.bench = argv[++i];
        } else if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc) {
            options.snapshotFile = argv[++i];
        } else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
            options.snapshotScene = argv[++i];
        }
    }
    return options;
}

// The simulated bench's machine, when this build has the bench.
quenview::BenchMachineOpener BenchOpener() {
#if TAM_HAVE_BENCH
    return sim::transport::OpenBenchUsbMachine;
#else
    return {};
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    if (!options.valid) {
        std::fprintf(stderr, "quenview: --bench needs the bench directory\n");
        return 2;
    }
    if (options.bench) {
        qputenv("DRIVESIM_BENCH", QByteArray::fromStdString(*options.bench));
    }
    if (options.list) {
        return quenview::RunConsoleList(argc, argv, BenchOpener());
    }

    QApplication app(argc, argv);
    std::optional<std::filesystem::path> bench;
    if (const QByteArray dir = qgetenv("DRIVESIM_BENCH"); !dir.isEmpty()) {
        bench = std::filesystem::path(dir.toStdString());
    }
    auto machine = quenview::OpenViewerMachine(bench, BenchOpener());
    if (!machine) {
        std::fprintf(stderr, "quenview: this build cannot open a simulated bench\n");
        return 1;
    }
    quenview::ViewerApp viewer(std::move(machine));
    if (options.snapshotFile) {
        quenview::SnapshotRequest request;
        request.file = QString::fromStdString(*options.snapshotFile);
        if (!quenview::ParseSnapshotScene(QString::fromStdString(options.snapshotScene), request.scene)) {
            std::fprintf(stderr, "quenview: unknown scene %s\n", options.snapshotScene.c_str());
            return 2;
        }
        quenview::ArmSnapshot(viewer, request);
    }
    return viewer.Run();
}
