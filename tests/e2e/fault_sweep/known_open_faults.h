#pragma once
// Faults the sweep finds that are still open. Each entry turns its cases into an expected
// failure; the sweep fails when an entry no longer happens, so the list only shrinks: remove an
// entry once the fix for it is merged.
#include <array>

namespace sweep {

struct KnownOpenFault {
    const char* command;    // the case as the sweep prints it: "[drive ]switch"
    const char* fault;      // "clean", "platform", "check", "removed", "erase-fail", "program-fail",
                            // "program-fail-run", "foreign-keys", "info-bitflip", "code-bitflip",
                            // "not-ready"
    const char* assertion;  // "bounded", "crash", "false-success", "silent-failure", "outside-target",
                            // "info-lost", "repeat-fails", "false-count", "traceless", "data-lost",
                            // "overprogram", "gave-up", "unanswered-verdict"
    const char* what;       // what the sweep saw, in one line
};

// A new finding goes here only with an issue for it; the entry's case, fault kind and assertion as
// the sweep prints them.
inline constexpr KnownOpenFault kKnownOpenFaults[] = {
    {"-revert", "check", "overprogram", "programmed over data that was not erased in block(s) 3FA"},
    {"-chkblk 0", "platform", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 0", "platform", "traceless", "a failed TurnOffISP left the output exactly as in the clean run"},
    {"-chkblk 0", "check", "false-count", "prints PB_bad=2 after listing 0"},
    {"-chkblk 0", "removed", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 0", "removed", "traceless", "a failed request left the output exactly as in the clean run"},
    {"-chkblk 1", "platform", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 1", "platform", "traceless", "a failed TurnOffISP left the output exactly as in the clean run"},
    {"-chkblk 1", "check", "false-count", "prints PB_bad=2 after listing 0"},
    {"-chkblk 1", "removed", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 1", "removed", "traceless", "a failed request left the output exactly as in the clean run"},
    {"-chkblk 2", "platform", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 2", "platform", "traceless", "a failed TurnOffISP left the output exactly as in the clean run"},
    {"-chkblk 2", "check", "false-count", "prints PB_bad=2 after listing 0"},
    {"-chkblk 2", "removed", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 2", "removed", "traceless", "a failed request left the output exactly as in the clean run"},
    {"-chkblk 3", "platform", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 3", "platform", "traceless", "a failed TurnOffISP left the output exactly as in the clean run"},
    {"-chkblk 3", "check", "false-count", "prints PB_bad=2 after listing 0"},
    {"-chkblk 3", "removed", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 3", "removed", "traceless", "a failed request left the output exactly as in the clean run"},
    {"-chkblk 4", "platform", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 4", "platform", "traceless", "a failed TurnOffISP left the output exactly as in the clean run"},
    {"-chkblk 4", "check", "false-count", "prints PB_bad=2 after listing 0"},
    {"-chkblk 4", "removed", "false-count", "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"-chkblk 4", "removed", "traceless", "a failed request left the output exactly as in the clean run"},
    {"small512 -winfo", "erase-fail", "outside-target", "erased, programmed or marked block(s) 6"},
    {"small512 -winfo", "program-fail", "outside-target", "erased, programmed or marked block(s) 6"},
    {"small512 -chkblk 0", "platform", "false-count",
     "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"small512 -chkblk 0", "platform", "traceless",
     "a failed TurnOnISP2 left the output exactly as in the clean run"},
    {"small512 -chkblk 0", "check", "false-count", "prints PB_bad=2 after listing 1"},
    {"small512 -chkblk 0", "removed", "false-count",
     "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"small512 -chkblk 0", "removed", "traceless",
     "a failed request left the output exactly as in the clean run"},
    {"loggap -chkblk 0", "platform", "traceless",
     "a failed TurnOnISP2 left the output exactly as in the clean run"},
    {"loggap -chkblk 0", "removed", "traceless",
     "a failed request left the output exactly as in the clean run"},
    {"twoplane -chkblk 0", "platform", "false-count",
     "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"twoplane -chkblk 0", "platform", "traceless",
     "a failed TurnOnISP2 left the output exactly as in the clean run"},
    {"twoplane -chkblk 0", "removed", "false-count",
     "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"twoplane -chkblk 0", "removed", "traceless",
     "a failed request left the output exactly as in the clean run"},
    {"largest -chkblk 0", "platform", "false-count",
     "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"largest -chkblk 0", "platform", "traceless",
     "a failed TurnOnISP2 left the output exactly as in the clean run"},
    {"largest -chkblk 0", "removed", "false-count",
     "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"largest -chkblk 0", "removed", "traceless",
     "a failed request left the output exactly as in the clean run"},
    {"R713_512 -winfo", "erase-fail", "outside-target", "erased, programmed or marked block(s) 6"},
    {"R713_512 -winfo", "program-fail", "outside-target", "erased, programmed or marked block(s) 6"},
    {"R713_512 -chkblk 0", "platform", "false-count",
     "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"R713_512 -chkblk 0", "platform", "traceless",
     "a failed TurnOnISP2 left the output exactly as in the clean run"},
    {"R713_512 -chkblk 0", "check", "false-count", "prints PB_bad=2 after listing 1"},
    {"R713_512 -chkblk 0", "removed", "false-count",
     "lists block E as bad; the bench's bad blocks are {155,2A7}"},
    {"R713_512 -chkblk 0", "removed", "traceless",
     "a failed request left the output exactly as in the clean run"},
    {"R715_4096 -chkblk 0", "platform", "traceless",
     "a failed TurnOnISP2 left the output exactly as in the clean run"},
    {"R715_4096 -chkblk 0", "removed", "traceless",
     "a failed request left the output exactly as in the clean run"},
    {"R712_maker07 -chkblk 0", "platform", "traceless",
     "a failed TurnOffISP left the output exactly as in the clean run"},
    {"R712_maker07 -chkblk 0", "check", "traceless",
     "a failed DualDetect left the output exactly as in the clean run"},
    {"R712_maker07 -chkblk 0", "removed", "traceless",
     "a failed request left the output exactly as in the clean run"},
};

}  // namespace sweep
