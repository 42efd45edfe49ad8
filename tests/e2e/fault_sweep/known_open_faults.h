#pragma once
// Faults the sweep finds that are still open. Each entry turns its cases into an expected
// failure; the sweep fails when an entry no longer happens, so the list only shrinks: remove an
// entry once the fix for it is merged.
#include <array>

namespace sweep {

struct KnownOpenFault {
    const char* command;    // the case as the sweep prints it: "[drive ]switch"
    const char* fault;      // "clean", "platform", "check", "removed", "erase-fail", "program-fail",
                            // "foreign-keys", "info-bitflip", "code-bitflip", "not-ready"
    const char* assertion;  // "bounded", "crash", "false-success", "silent-failure", "outside-target",
                            // "info-lost", "repeat-fails", "false-count", "traceless", "data-lost",
                            // "overprogram"
    const char* what;       // what the sweep saw, in one line
};

// A new finding goes here only with an issue for it; the entry's case, fault kind and assertion as
// the sweep prints them.
inline constexpr KnownOpenFault kKnownOpenFaults[] = {
    {"-winfo B C", "platform", "traceless",
     "a failed TurnOffISP left the output exactly as in the clean run"},
    {"-winfo", "foreign-keys", "data-lost", "erased block(s) that held data and cannot be written back: 0 1"},
    {"-wisp", "foreign-keys", "data-lost", "erased block(s) that held data and cannot be written back: 1"},
    {"-dumpp Y", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 40"},
    {"-er3", "platform", "traceless", "a failed TurnOffISP left the output exactly as in the clean run"},
    {"-er3", "check", "traceless", "a failed DualDetect left the output exactly as in the clean run"},
    {"-1", "foreign-keys", "data-lost", "erased block(s) that held data and cannot be written back: 0"},
    {"-er1", "platform", "traceless", "a failed DualDetect left the output exactly as in the clean run"},
    {"-er1", "check", "traceless", "a failed DualDetect left the output exactly as in the clean run"},
    {"-dumpr", "platform", "traceless", "a failed DualDetect left the output exactly as in the clean run"},
    {"-dumpr", "check", "traceless", "a failed DualDetect left the output exactly as in the clean run"},
    {"-WFIFO", "platform", "traceless", "a failed Inquiry left the output exactly as in the clean run"},
    {"-WFIFO", "check", "traceless", "a failed Inquiry left the output exactly as in the clean run"},
    {"-res", "platform", "traceless", "a failed TurnOffISP left the output exactly as in the clean run"},
    {"-norr", "platform", "traceless", "a failed ISPControl left the output exactly as in the clean run"},
    {"-norr", "check", "traceless", "a failed ISPControl left the output exactly as in the clean run"},
    {"small512 -winfo", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0 1"},
    {"small512 -wisp", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 1 2 3"},
    {"small512 -dumpp Y", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 80"},
    {"small512 -1", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0"},
    {"loggap -winfo", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0 1"},
    {"loggap -wisp", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 1"},
    {"loggap -dumpp Y", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 10"},
    {"loggap -1", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0"},
    {"twoplane -winfo", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0 1"},
    {"twoplane -wisp", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 1"},
    {"twoplane -dumpp Y", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 40"},
    {"twoplane -1", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0"},
    {"largest -winfo", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0 1"},
    {"largest -wisp", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 1"},
    {"largest -dumpp Y", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 10"},
    {"largest -1", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0"},
    {"R713_512 -winfo", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0 1"},
    {"R713_512 -dumpp Y", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 80"},
    {"R713_512 -wisp", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 1 2 3"},
    {"R713_512 -1", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0"},
    {"R715_4096 -wisp", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 1"},
    {"R715_4096 -winfo", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0 1"},
    {"R715_4096 -dumpp Y", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 20"},
    {"R715_4096 -1", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 0"},
    {"R712_maker07 -winfo", "platform", "traceless",
     "a failed DualDetect left the output exactly as in the clean run"},
    {"R712_maker07 -winfo", "check", "traceless",
     "a failed DualDetect left the output exactly as in the clean run"},
    {"R712_maker07 -winfo", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 400 401"},
    {"R712_maker07 -wisp", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 401 402 403"},
    {"R712_maker07 -dumpp Y", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 80"},
    {"R712_maker07 -1", "foreign-keys", "data-lost",
     "erased block(s) that held data and cannot be written back: 400"},

};

}  // namespace sweep
