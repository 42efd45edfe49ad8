#pragma once
// Faults the sweep finds that are still open. Each entry turns its cases into an expected
// failure; the sweep fails when an entry no longer happens, so the list only shrinks: remove an
// entry once the fix for it is merged.
#include <initializer_list>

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
// None is open now; an initializer list, unlike an array, may be empty.
inline constexpr std::initializer_list<KnownOpenFault> kKnownOpenFaults = {};

}  // namespace sweep
