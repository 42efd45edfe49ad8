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
    // A failed GetPhyInquiry while the code bank is filled stores a wrong entry; success is printed.
    {"-winfo", "platform", "false-success"},
    {"-winfo", "check", "false-success"},
    // An old information block that no longer erases stays in front of the new one.
    {"-winfo", "erase-fail", "false-success"},
    // A failed code write or inquiry moves the information block on; the code it names is wrong.
    {"-winfo B C", "platform", "false-success"},
    {"-winfo B C", "check", "false-success"},
    // A failed write of the last 4 KiB piece is never compared.
    {"-wisp", "platform", "false-success"},
    {"-wisp", "check", "false-success"},
    // A failed GetChipID in the ISP loading ends without a word; an erase answered with CHECK
    // CONDITION counts as done.
    {"-rinfo Y", "platform", "silent-failure"},
    {"-rinfo Y", "check", "silent-failure"},
    {"-rinfo Y", "removed", "silent-failure"},
    // The confirmed rewrite loses the rest of the block; failed requests before it go unreported.
    {"-dumpp Y", "clean", "silent-failure"},
    {"-dumpp Y", "platform", "silent-failure"},
    {"-dumpp Y", "check", "silent-failure"},
    {"-dumpp Y", "removed", "silent-failure"},
    {"-dumpp Y", "erase-fail", "silent-failure"},
    // A failed GetChipID or GetPhyInquiry ends the marking without a word.
    {"-markbad", "platform", "silent-failure"},
    {"-markbad", "check", "silent-failure"},
    {"-markbad", "removed", "silent-failure"},
    // The same GetChipID end, and erases answered with CHECK CONDITION counted as done.
    {"-er3", "platform", "silent-failure"},
    {"-er3", "check", "silent-failure"},
    {"-er3", "removed", "silent-failure"},
    {"-revert", "check", "silent-failure"},
    // A failed erase is taken as good and the block is written over; a failed inquiry goes unsaid.
    {"-1", "platform", "info-lost"},
    {"-1", "check", "info-lost"},
    {"-1", "platform", "silent-failure"},
    {"-1", "check", "silent-failure"},
    {"-1", "removed", "silent-failure"},
    // "Success" after a failed Login, answer write or outcome read.
    {"-login 1", "platform", "false-success"},
    {"-login 1", "check", "false-success"},
    {"-login 1", "removed", "false-success"},
    {"-login 2", "platform", "false-success"},
    {"-login 2", "check", "false-success"},
    {"-login 2", "removed", "false-success"},
    // The 64 KiB us.bin's last page and the signature page are programmed over each other.
    {"-nor", "clean", "false-success"},
    {"-nor", "platform", "false-success"},
    {"-nor", "check", "false-success"},
    {"-nor", "removed", "false-success"},
    {"-nor", "platform", "repeat-fails"},
    {"-nor", "check", "repeat-fails"},
    {"-nor", "removed", "repeat-fails"},
    // The requested value is printed as the drive's answer when SetHideAutoRun failed.
    {"-P3 1 v", "platform", "false-success"},
    {"-P3 1 v", "check", "false-success"},
    {"-P3 1 v", "removed", "false-success"},
    // A failed SetWriteProtect is not reported.
    {"-swwp", "platform", "silent-failure"},
    {"-swwp", "check", "silent-failure"},
    {"-swwp", "removed", "silent-failure"},
    // A failed READ CAPACITY shows a capacity of 0 as the answer.
    {"-rc", "platform", "false-success"},
    {"-rc", "check", "false-success"},
    {"-rc", "removed", "false-success"},
};

}  // namespace sweep
