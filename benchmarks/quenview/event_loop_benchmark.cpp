// The viewer's window stays responsive while it scans: sixteen blank bench drives with timing
// "real" (each request takes its modelled time), the main dialog started as the application
// starts it (and then rescanned as after a device change), and a timer ticking every 5 ms on
// the window's thread meanwhile. "max_gap_ms" is the longest time between two ticks (target at
// most 50 ms); "scan_s" how long the scan took; "first_show_ms" the window's first showing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "quenview/discovery/drive_table.h"
#include "quenview/ui/drive_info_dlg.h"
#include "quenview/ui/interval_timer.h"
#include "sim/bench.h"
#include "sim/bench_admin.h"
#include "sim/machine/machine_edits.h"
#include "sim/time_model.h"
#include "sim/transport/machine_provider.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTickMs = 5;

// A bench of sixteen blank slc2k drives (E to T) that keeps time.
class TimedBench {
  public:
    TimedBench()
        : dir_(fs::temp_directory_path() /
               ("quenview-event-loop-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        std::string error;
        bool ok = sim::InitBench(dir_, error);
        for (char letter = 'E'; ok && letter <= 'T'; ++letter) {
            sim::AddDriveRequest request;
            request.letter = letter;
            ok = sim::AddBenchDrive(dir_, request, error);
        }
        std::string parseError;
        const auto real = sim::ParseTimingMode("real", parseError);
        if (!ok || !real || !sim::machine::SetTiming(dir_, *real, error)) {
            throw std::runtime_error(error);
        }
    }
    ~TimedBench() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& Dir() const { return dir_; }

  private:
    fs::path dir_;
};

// Runs the window's event loop until the dialog's scan has ended; the longest gap between ticks.
double LongestGapWhileScanning(quenview::DriveInfoDlg& dialog) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (!dialog.Scanning()) {
            loop.quit();
        }
    });
    ticks.start(kTickMs);
    loop.exec();
    return static_cast<double>(longest) / 1e6;
}

void BM_EventLoopWhileScanningSixteenBlankDrives(benchmark::State& state) {
    TimedBench bench;
    double longest = 0;
    double scanSeconds = 0;
    double firstShow = 0;
    for (auto _ : state) {
        auto machine = sim::transport::OpenBenchUsbMachine(bench.Dir());
        quenview::DriveTable table(*machine);
        quenview::DriveInfoDlg dialog(table, *machine, quenview::QtTimers());
        dialog.show();
        // The window's first showing (Qt's first fonts and styles, about 40 ms once per process
        // on the build machine) blocks its loop whether or not a scan runs: counted apart.
        QElapsedTimer shown;
        shown.start();
        QCoreApplication::processEvents();
        firstShow = std::max(firstShow, static_cast<double>(shown.nsecsElapsed()) / 1e6);
        QElapsedTimer scan;
        scan.start();
        dialog.StartScan();  // as the application starts it
        longest = std::max(longest, LongestGapWhileScanning(dialog));
        dialog.Rescan();  // as after a device change
        longest = std::max(longest, LongestGapWhileScanning(dialog));
        scanSeconds += static_cast<double>(scan.nsecsElapsed()) / 1e9 / 2;
        if (table.driveCount != 16) {
            state.SkipWithError("the scan did not find the sixteen drives");
        }
    }
    state.counters["max_gap_ms"] = longest;
    state.counters["first_show_ms"] = firstShow;
    state.counters["scan_s"] = benchmark::Counter(scanSeconds, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_EventLoopWhileScanningSixteenBlankDrives)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
