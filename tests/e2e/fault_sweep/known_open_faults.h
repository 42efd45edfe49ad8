#pragma once
// Faults the sweep finds that are still open. Each entry turns its cases into an expected
// failure; the sweep fails when an entry no longer happens, so the list only shrinks: remove an
// entry once the fix for it is merged.
#include <array>

namespace sweep {

struct KnownOpenFault {
    const char* command;  // as SweepCommand::name
    const char* fault;    // "clean", "platform", "check", "removed", "erase-fail", "program-fail"
    const char*
        assertion;  // "bounded", "crash", "false-success", "outside-target", "info-lost", "repeat-fails"
};

// Empty: every fault the sweep has found so far is fixed. A new finding goes here only with an
// issue for it; the entry's command, fault kind and assertion as the sweep prints them.
inline constexpr std::array<KnownOpenFault, 0> kKnownOpenFaults{};

}  // namespace sweep
