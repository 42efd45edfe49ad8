#include "tamline/line_report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

namespace tamline {

namespace {

constexpr std::size_t kProgressWidth = 40;

const char* StateName(const DriveRun& run) {
    switch (run.state) {
        case DriveState::Waiting:
            return "waiting";
        case DriveState::Running:
            return "running";
        case DriveState::Ended:
            break;
    }
    return VerdictName(run.verdict);
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        text += (text.empty() ? "" : " ") + w;
    }
    return text;
}

std::string Cut(const std::string& text, std::size_t width) {
    return text.size() <= width ? text : text.substr(0, width - 3) + "...";
}

}  // namespace

void LineReport::Changed(const DriveRun& run) {
    if (io_.terminal) {
        return;
    }
    std::string line =
        PortLabelOf(run.drive) + " " + run.drive.letter + " " + run.drive.serial + " " + StateName(run);
    if (run.state == DriveState::Ended) {
        line += " " + Seconds(run.seconds);
    }
    io_.out << line << '\n' << std::flush;
}

std::string LineReport::PortLine(const DriveRun& run, std::uint32_t nowMs) const {
    char line[256];
    const double elapsed = run.state == DriveState::Running ? (nowMs - run.startMs) / 1000.0 : run.seconds;
    std::snprintf(line, sizeof line, "%-6s %-3s %-20s %-8s %-*s %8s", PortLabelOf(run.drive).c_str(),
                  run.drive.letter.c_str(), Cut(run.drive.serial, 20).c_str(), StateName(run),
                  static_cast<int>(kProgressWidth), Cut(run.progress, kProgressWidth).c_str(),
                  run.state == DriveState::Waiting ? "" : Seconds(elapsed).c_str());
    return line;
}

std::string LineReport::TotalLine(std::uint32_t elapsedMs) const {
    std::size_t attempted = 0, done = 0, failed = 0, waiting = 0;
    double doneSeconds = 0;
    double oldestRunning = 0;
    for (const DriveRun& r : runs_) {
        if (!r.drive.Attempted()) {
            continue;
        }
        ++attempted;
        if (r.state == DriveState::Ended) {
            if (r.verdict == Verdict::Pass) {
                ++done;
            } else {
                ++failed;
            }
            doneSeconds += r.seconds;
        } else if (r.state == DriveState::Waiting) {
            ++waiting;
        } else {
            oldestRunning = std::max(oldestRunning, (io_.clock.TickMs() - r.startMs) / 1000.0);
        }
    }
    std::string eta = "eta ?";
    const std::size_t ended = done + failed;
    if (ended == attempted) {
        eta = "elapsed " + Seconds(elapsedMs / 1000.0);
    } else if (ended > 0) {
        // From the drives that ended: what the running ones still need, then the waiting ones.
        const double each = doneSeconds / static_cast<double>(ended);
        const std::size_t slots = options_.jobs == 0 ? attempted : options_.jobs;
        const double rounds = static_cast<double>((waiting + slots - 1) / slots);
        eta = "eta " +
              std::to_string(static_cast<long>(std::max(0.0, each - oldestRunning) + rounds * each + 0.5)) +
              " s";
    }
    return "programming " + std::to_string(attempted) + " drives, " + std::to_string(done) + " done, " +
           std::to_string(failed) + " failed, " + eta;
}

void LineReport::Show(std::uint32_t elapsedMs) {
    if (!io_.terminal) {
        return;
    }
    std::string board;
    if (drawn_ > 0) {
        board += "\x1b[" + std::to_string(drawn_) + "F";  // back to the board's first line
    }
    std::size_t lines = 0;
    const std::uint32_t now = io_.clock.TickMs();
    for (const DriveRun& run : runs_) {
        board += "\x1b[2K" + PortLine(run, now) + "\n";
        ++lines;
    }
    board += "\x1b[2K" + TotalLine(elapsedMs) + "\n";
    drawn_ = lines + 1;
    io_.out << board << std::flush;
}

void LineReport::Finish() {
    if (io_.terminal) {
        io_.out << std::flush;
    } else {
        io_.out << Joined(options_.words) << ": all drives ended\n";
    }
}

void WriteVerdicts(std::ostream& out, const std::vector<DriveRun>& runs,
                   const std::vector<std::string>& arrived) {
    std::size_t passed = 0, failed = 0, skipped = 0;
    for (const DriveRun& r : runs) {
        std::string line =
            PortLabelOf(r.drive) + " " + r.drive.letter + " " + r.drive.serial + " " + VerdictName(r.verdict);
        switch (r.verdict) {
            case Verdict::Pass:
                ++passed;
                line += " " + Seconds(r.seconds);
                break;
            case Verdict::Skipped:
                ++skipped;
                line += " (" + r.drive.skipReason + ")";
                break;
            case Verdict::Timeout:
                ++failed;
                line += " after " + Seconds(r.seconds);
                break;
            default:
                ++failed;
                if (!r.failureLine.empty() && r.verdict == Verdict::Fail) {
                    line += " " + r.failureLine;
                }
                break;
        }
        if (r.verdict != Verdict::Pass && r.verdict != Verdict::Skipped && !r.log.empty()) {
            line += " (log " + r.log.string() + ")";
        }
        out << line << '\n';
    }
    for (const std::string& name : arrived) {
        out << name << " arrived during the run: not touched\n";
    }
    out << passed << " passed, " << failed << " failed, " << skipped << " skipped\n";
}

bool WriteJson(const std::filesystem::path& file, const std::vector<DriveRun>& runs,
               const std::vector<std::string>& arrived, const std::vector<std::string>& words) {
    nlohmann::json drives = nlohmann::json::array();
    for (const DriveRun& r : runs) {
        nlohmann::json d{
            {"port", r.drive.number == 0 ? nlohmann::json() : nlohmann::json(r.drive.number)},
            {"letter", r.drive.letter},
            {"serial", r.drive.serial},
            {"switch", Joined(words)},
            {"verdict", VerdictName(r.verdict)},
            {"exitStatus", r.exitStatus ? nlohmann::json(*r.exitStatus) : nlohmann::json()},
            {"seconds", r.seconds},
            {"log", r.log.empty() ? nlohmann::json() : nlohmann::json(r.log.string())},
        };
        if (r.verdict == Verdict::Skipped) {
            d["reason"] = r.drive.skipReason;
        } else if (r.verdict != Verdict::Pass) {
            d["line"] = r.failureLine;
        }
        drives.push_back(d);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << nlohmann::json{{"drives", drives}, {"arrived", arrived}}.dump(
               2, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n';
    out.close();
    return !out.fail();
}

}  // namespace tamline
