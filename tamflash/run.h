#pragma once
// One run of the console tool: start-up, at most one command, and the exit status.
#include <functional>
#include <optional>
#include <string_view>

#include "platform/file_search.h"
#include "tamflash/cascade.h"
#include "tamflash/context.h"
#include "tamflash/startup.h"

namespace tamflash {

// Exit statuses. The outcome of a command is reported by its console text only; the status
// tells whether the run got as far as the cascade. Running out of memory ends the process with
// status 1, and the stress test's random generator with 12, from where they happen.
inline constexpr int kExitRunCompleted = 0;  // the drive was opened and the switch dispatched,
                                             // or an offline utility ran
inline constexpr int kExitUsage = 2;         // no switch given: the usage text was printed
inline constexpr int kExitOpenFailed = 3;    // the drive could not be opened

using FileFinder = std::function<std::optional<platform::FoundFile>(std::string_view name)>;

// What a run reaches outside the context: the drive opener, the directory search of the usage
// text and the commands. Tests replace any of them.
struct RunEnvironment {
    VolumeOpener openVolume;
    FileFinder findFile;
    CommandSet commands;
};

// The host's drive opener, the working directory, the real commands. The program replaces the
// opener when it works on a simulated bench.
RunEnvironment HostEnvironment();

// Runs with ctx.words as the command line; returns the exit status.
int Run(Context& ctx, const RunEnvironment& env);

}  // namespace tamflash
