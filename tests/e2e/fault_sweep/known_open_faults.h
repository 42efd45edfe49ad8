#pragma once
// Faults the sweep finds that are still open. Each entry turns its cases into an expected
// failure; the sweep fails when an entry no longer happens, so the list only shrinks: remove an
// entry once the fix for it is merged.
namespace sweep {

struct KnownOpenFault {
    const char* command;  // as SweepCommand::name
    const char* fault;    // "clean", "platform", "check", "removed", "erase-fail", "program-fail"
    const char*
        assertion;  // "bounded", "crash", "false-success", "outside-target", "info-lost", "repeat-fails"
};

inline constexpr KnownOpenFault kKnownOpenFaults[] = {
    {"", "", ""},  // placeholder so the table is never empty
};

}  // namespace sweep
