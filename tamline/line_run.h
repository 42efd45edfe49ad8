#pragma once
// One line run: the tool's command on every drive of the family, each in its own process, at
// most `jobs` at once, with a verdict per port.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/usb_machine.h"
#include "tamline/line_drives.h"

namespace tamline {

struct LineOptions {
    std::optional<std::filesystem::path> bench;  // given to each tool as DRIVESIM_BENCH
    std::optional<std::filesystem::path> pcf;
    unsigned jobs = 0;      // 0: every drive at once
    double timeout = 1800;  // seconds; 0: none. A drive that never answers must not hold the line for ever
    bool yes = false;       // answer the command's question "Y"
    std::filesystem::path logDir = "tamline-logs";
    std::optional<std::filesystem::path> json;
    std::vector<std::string> words;  // the switch and its values
    std::filesystem::path tamflash;  // the console tool
};

enum class Verdict { Pass, Fail, Timeout, Removed, Skipped, Stopped, NotRun };
const char* VerdictName(Verdict v);

enum class DriveState { Waiting, Running, Ended };

struct DriveRun {
    LineDrive drive;
    DriveState state = DriveState::Waiting;
    Verdict verdict = Verdict::NotRun;
    std::optional<int> exitStatus;
    double seconds = 0;
    std::filesystem::path log;
    std::string failureLine;  // the tool's own last line, for a failed drive
    std::string progress;     // the tool's last progress line while it runs
    std::unique_ptr<platform::Child> child;
    std::uint32_t startMs = 0;
    std::uintmax_t logRead = 0;
};

// Exit statuses of the line tool.
inline constexpr int kLineAllPassed = 0;
inline constexpr int kLineSomeFailed = 1;  // or no drive was found to program
inline constexpr int kLineUsage = 2;       // bad command line, or refused before any drive was touched
inline constexpr int kLineInterrupted = 130;

// What the run reports to: the console (redrawn in place on a terminal) and the clock.
struct LineIo {
    std::ostream& out;
    std::ostream& err;
    bool terminal;
    platform::Clock& clock;
    platform::StopRequest& stop;
};

// Runs the line on the drives found; returns the exit status.
int RunLine(const LineOptions& options, platform::UsbMachine& machine, LineIo& io);

// The tool's last failure line in its console text: the last line that is not blank.
std::string LastLine(const std::string& text);

}  // namespace tamline
