#include "tamline/line_run.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "tamline/line_report.h"
#include "tamline/prompting_switches.h"

namespace tamline {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPollMs = 50;  // the logs read and the board redrawn
// A tool's end is noticed this soon: its time and the line's end are not rounded up to kPollMs
// (a short command on the bench takes a few poll periods).
constexpr std::uint32_t kEndCheckMs = 5;
// Enough answers for every question a command asks.
constexpr const char* kYesAnswers = "YYYYYYYY";

std::string PortLabel(const LineDrive& d) {
    char label[16];
    std::snprintf(label, sizeof label, "port%02d", d.number);
    return label;
}

std::string Trimmed(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) {
        text.pop_back();
    }
    std::size_t first = 0;
    while (first < text.size() && blank(text[first])) {
        ++first;
    }
    return text.substr(first);
}

// The text after the last line start ('\n' or the '\r' of a progress line) that is not blank.
std::string LastSegment(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t start = text.find_last_of("\r\n", end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        std::string segment = Trimmed(text.substr(from, end - from));
        if (!segment.empty()) {
            return segment;
        }
        if (start == std::string::npos) {
            break;
        }
        end = start;
    }
    return {};
}

std::string ReadWhole(const fs::path& file) {
    std::uintmax_t offset = 0;
    return platform::ReadFileFrom(file, offset);
}

bool StillPresent(platform::UsbMachine& machine, const std::string& letter) {
    return machine.Disks().VolumeDeviceNumber(letter).has_value();
}

class Line {
  public:
    Line(const LineOptions& options, platform::UsbMachine& machine, LineIo& io, std::vector<DriveRun>& runs)
        : options_(options), machine_(machine), io_(io), runs_(runs), report_(io, runs, options) {}

    // False when Ctrl-C stopped the run.
    bool Run() {
        const fs::path input = options_.logDir / ".answers";
        std::ofstream(input, std::ios::binary) << (options_.yes ? kYesAnswers : "");
        const std::uint32_t started = io_.clock.TickMs();
        std::uint32_t lastLook = started;
        bool stopped = false;
        for (bool first = true;; first = false) {
            if (!stopped && io_.stop.Requested()) {
                stopped = true;
                StopAll();
            }
            if (!stopped) {
                StartWaiting(input);
            }
            const std::uint32_t now = io_.clock.TickMs();
            const bool look = first || now - lastLook >= kPollMs;
            for (DriveRun& run : runs_) {
                if (run.state == DriveState::Running) {
                    Watch(run, look);
                }
            }
            const bool busy = std::any_of(runs_.begin(), runs_.end(), [&](const DriveRun& r) {
                return r.state == DriveState::Running || (!stopped && r.state == DriveState::Waiting);
            });
            if (look || !busy) {
                lastLook = now;
                report_.Show(io_.clock.TickMs() - started);
            }
            if (!busy) {
                break;
            }
            io_.clock.SleepMs(kEndCheckMs);
        }
        report_.Finish();
        std::error_code ignored;
        fs::remove(input, ignored);
        return !stopped;
    }

  private:
    unsigned Running() const {
        return static_cast<unsigned>(std::count_if(
            runs_.begin(), runs_.end(), [](const DriveRun& r) { return r.state == DriveState::Running; }));
    }

    void StartWaiting(const fs::path& input) {
        for (DriveRun& run : runs_) {
            if (run.state != DriveState::Waiting) {
                continue;
            }
            if (options_.jobs != 0 && Running() >= options_.jobs) {
                return;
            }
            platform::ChildSpec spec;
            spec.program = options_.tamflash;
            spec.args.push_back(run.drive.letter + ":");
            spec.args.insert(spec.args.end(), options_.words.begin(), options_.words.end());
            if (options_.bench) {
                spec.env.emplace_back("DRIVESIM_BENCH", fs::absolute(*options_.bench).string());
            }
            spec.input = input;
            spec.output = run.log;
            std::string error;
            run.startMs = io_.clock.TickMs();
            run.child = platform::StartChild(spec, error);
            if (!run.child) {
                End(run, Verdict::Fail, std::nullopt);
                run.failureLine = error;
                continue;
            }
            run.state = DriveState::Running;
            report_.Changed(run);
        }
    }

    // `look`: also read the tool's latest progress line (every kPollMs, and at its end).
    void Watch(DriveRun& run, bool look) {
        const std::optional<int> status = run.child->Poll();
        if (look || status) {
            const std::string fresh = platform::ReadFileFrom(run.log, run.logRead);
            if (!fresh.empty()) {
                const std::string last = LastSegment(fresh);
                if (!last.empty()) {
                    run.progress = last;
                }
            }
        }
        const double elapsed = (io_.clock.TickMs() - run.startMs) / 1000.0;
        if (status) {
            const bool passed = *status == 0;
            // A drive that is gone when its tool gave up was pulled, not failed.
            const Verdict verdict =
                passed ? Verdict::Pass
                       : (StillPresent(machine_, run.drive.letter) ? Verdict::Fail : Verdict::Removed);
            End(run, verdict, *status == platform::kChildKilled ? std::optional<int>() : status);
            return;
        }
        if (options_.timeout > 0 && elapsed > options_.timeout) {
            run.child->Kill();
            run.child->Wait();
            End(run, Verdict::Timeout, std::nullopt);
        }
    }

    void StopAll() {
        for (DriveRun& run : runs_) {
            if (run.state == DriveState::Running) {
                run.child->Kill();
                run.child->Wait();
                End(run, Verdict::Stopped, std::nullopt);
            }
        }
    }

    void End(DriveRun& run, Verdict verdict, std::optional<int> status) {
        run.state = DriveState::Ended;
        run.verdict = verdict;
        run.exitStatus = status;
        run.seconds = (io_.clock.TickMs() - run.startMs) / 1000.0;
        run.child.reset();
        if (verdict != Verdict::Pass) {
            const std::string last = LastLine(ReadWhole(run.log));
            if (!last.empty()) {
                run.failureLine = last;
            }
        }
        report_.Changed(run);
    }

    const LineOptions& options_;
    platform::UsbMachine& machine_;
    LineIo& io_;
    std::vector<DriveRun>& runs_;
    LineReport report_;
};

}  // namespace

const char* VerdictName(Verdict v) {
    switch (v) {
        case Verdict::Pass:
            return "PASS";
        case Verdict::Fail:
            return "FAIL";
        case Verdict::Timeout:
            return "TIMEOUT";
        case Verdict::Removed:
            return "REMOVED";
        case Verdict::Skipped:
            return "SKIPPED";
        case Verdict::Stopped:
            return "STOPPED";
        case Verdict::NotRun:
            return "NOT RUN";
    }
    return "FAIL";
}

std::string LastLine(const std::string& text) {
    return LastSegment(text);
}

int RunLine(const LineOptions& options, platform::UsbMachine& machine, LineIo& io) {
    if (options.words.empty()) {
        io.err << "tamline: no switch given after \"--\" (for example: tamline -- -winfo)\n";
        return kLineUsage;
    }
    if (SwitchPrompts(options.words[0]) && !options.yes) {
        io.err << "tamline: " << options.words[0]
               << " asks (Y/N)? before it writes; no drive was touched. Give --yes to answer Y on every "
                  "drive.\n";
        return kLineUsage;
    }
    std::vector<LineDrive> drives;
    std::string error;
    if (!FindLineDrives(machine, options.pcf, drives, error)) {
        io.err << "tamline: " << error << '\n';
        return kLineUsage;
    }
    const std::vector<std::string> before = PresentVolumes(machine);
    std::error_code ec;
    fs::create_directories(options.logDir, ec);
    if (ec) {
        io.err << "tamline: cannot create the log folder " << options.logDir.string() << ": " << ec.message()
               << '\n';
        return kLineUsage;
    }
    std::vector<DriveRun> runs;
    for (const LineDrive& drive : drives) {
        DriveRun run;
        run.drive = drive;
        if (!drive.Attempted()) {
            run.state = DriveState::Ended;
            run.verdict = Verdict::Skipped;
        } else {
            run.log = options.logDir / (PortLabel(drive) + "-" + drive.letter + "-" + drive.serial + ".log");
        }
        runs.push_back(std::move(run));
    }
    Line line(options, machine, io, runs);
    const bool finished = line.Run();

    // A drive pulled after its tool gave up, before the run ended, was pulled too.
    for (DriveRun& run : runs) {
        if (run.verdict == Verdict::Fail && !StillPresent(machine, run.drive.letter)) {
            run.verdict = Verdict::Removed;
        }
    }
    std::vector<std::string> arrived;
    for (const std::string& name : PresentVolumes(machine)) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            arrived.push_back(name);
        }
    }
    WriteVerdicts(io.out, runs, arrived);
    if (options.json && !WriteJson(*options.json, runs, arrived, options.words)) {
        io.err << "tamline: cannot write " << options.json->string() << '\n';
    }
    if (!finished) {
        return kLineInterrupted;
    }
    const bool anyAttempted =
        std::any_of(runs.begin(), runs.end(), [](const DriveRun& r) { return r.drive.Attempted(); });
    const bool allPassed = std::all_of(runs.begin(), runs.end(), [](const DriveRun& r) {
        return !r.drive.Attempted() || r.verdict == Verdict::Pass;
    });
    if (!anyAttempted) {
        io.err << "tamline: no drive of the controller family to run on\n";
    }
    return anyAttempted && allPassed ? kLineAllPassed : kLineSomeFailed;
}

std::string PortLabelOf(const LineDrive& d) {
    return d.number != 0 ? PortLabel(d) : "-";
}

}  // namespace tamline
