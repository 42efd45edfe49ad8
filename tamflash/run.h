#pragma once
// One run of the console tool: start-up, at most one command, and the exit status.
#include <functional>
#include <optional>
#include <string_view>

#include "platform/drive_lock.h"
#include "platform/file_search.h"
#include "tamflash/cascade.h"
#include "tamflash/context.h"
#include "tamflash/startup.h"

namespace tamflash {

// Exit statuses: the verdict of the run (README, "Exit status"). Running out of memory ends the
// process with status 1, and the stress test's random generator with 12, from where they happen.
inline constexpr int kExitSuccess = 0;     // the command printed its success line or readout
inline constexpr int kExitUsage = 2;       // no switch given: the usage text was printed
inline constexpr int kExitOpenFailed = 3;  // the drive could not be opened
inline constexpr int kExitFailed = 4;      // the command ended with its failure verdict
inline constexpr int kExitNotFamily = 5;   // refused: not a drive of this controller family
inline constexpr int kExitDriveHeld = 6;   // refused: another program holds this drive

// The exit status a verdict stands for.
int ExitStatusOf(const Verdict& verdict);

using FileFinder = std::function<std::optional<platform::FoundFile>(std::string_view name)>;

// What a run reaches outside the context: the drive opener, the directory search of the usage
// text and the commands. Tests replace any of them.
using DriveLocker = std::function<platform::DriveLockResult(std::string_view name)>;

struct RunEnvironment {
    VolumeOpener openVolume;
    DriveLocker lockDrive;  // empty: no lock is taken
    FileFinder findFile;
    CommandSet commands;
};

// The host's drive opener, the working directory, the real commands. The program replaces the
// opener when it works on a simulated bench.
RunEnvironment HostEnvironment();

// Runs with ctx.words as the command line; returns the exit status.
int Run(Context& ctx, const RunEnvironment& env);

}  // namespace tamflash
