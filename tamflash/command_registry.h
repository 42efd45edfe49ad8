#pragma once
// Every switch the console tool knows and the entry it runs, in the order the cascade tests
// them (cascade.cpp walks these rows). A switch runs the first row whose text it contains, so
// the order of the rows is the tool's behaviour. Each entry's declaration, in its family's
// header, names the file that defines it.
#include <functional>

#include "tamflash/context.h"
#include "tamflash/firmware/firmware_commands.h"
#include "tamflash/info/info_commands.h"
#include "tamflash/memory/memory_commands.h"
#include "tamflash/nor/nor_commands.h"
#include "tamflash/offline/offline_commands.h"
#include "tamflash/prepare/prepare_commands.h"
#include "tamflash/stress/stress_commands.h"

namespace tamflash {

// The three commands small enough to live in the cascade itself (cascade.cpp).
void RunTurnOnIsp(Context& ctx);  // "-on": TurnOnISP
void RunWriteTest(Context& ctx);  // "-test": VendorWriteTest 0xAA, 8 sectors of 512 bytes at 0
void RunIspReset(Context& ctx);   // "-res": ISPControl function 3, parameter 0x10

// Every command entry that a run can reach; defaults are the real commands. Tests replace
// entries to see which one a switch reaches.
struct CommandSet {
    using Entry = std::function<void(Context&)>;
    using Continuing = std::function<bool(Context&)>;  // true: the cascade goes on
    // Picks the entry among overloads: some commands also have a form that tests drive.
    using EntryFunction = void (*)(Context&);

    Entry counterMonitor = static_cast<EntryFunction>(RunCounterMonitor);
    Entry codeMemoryCompare = RunCodeMemoryCompare;
    Entry turnOnIsp = RunTurnOnIsp;
    Entry xdataDump = RunXdataDump;
    Entry writeFifo = RunWriteFifo;
    Entry loopTransferTest = RunLoopTransferTest;
    Entry writeTest = RunWriteTest;
    Entry login = static_cast<EntryFunction>(RunLogin);
    Entry timingRefresh = RunTimingRefresh;
    Entry readCapacity = RunReadCapacity;
    Continuing sdTest = RunSdTest;
    Entry checkRam = RunCheckRam;
    Entry repeatedRead = RunRepeatedRead;
    Entry autoRunAndPortStatus = static_cast<EntryFunction>(RunAutoRunAndPortStatus);
    Entry writeProtectSwitch = RunWriteProtectSwitch;
    Entry dump1 = RunDump1;
    Entry blockRestore = RunBlockRestore;
    Continuing informationPath = RunInformationPath;
    Entry ispReset = RunIspReset;
    std::function<bool(Context&, int)> norFlash = ProgramNorFlash;
    Continuing flashPreparation = RunFlashPreparation;
    Entry eraseRange = RunEraseRange;
    Entry revert = RunRevert;
    Entry checkBlocks = RunCheckBlocks;
    Entry firmwareWrite = RunFirmwareWrite;
    Entry fill128k = RunFill128k;
    Entry chkSum = RunChkSum;
};

// A switch test whose match runs one command and ends the run. `writes`: the command sends
// requests that change the flash, the controller's memory or its mode, so a device outside the
// family must be confirmed first.
struct SwitchStep {
    const char* text;
    CommandSet::Entry CommandSet::*entry;
    bool writes;
};

// Tested before the readiness poll.
inline constexpr SwitchStep kBeforeReadiness[] = {
    {"-T1", &CommandSet::counterMonitor, false}, {"-T2", &CommandSet::codeMemoryCompare, false},
    {"-on", &CommandSet::turnOnIsp, true},       {"-5", &CommandSet::xdataDump, false},
    {"-WFIFO", &CommandSet::writeFifo, true},    {"-LTT", &CommandSet::loopTransferTest, true},
};

// Tested after the readiness poll, before the second identification.
inline constexpr SwitchStep kBeforeIdentification[] = {
    {"-test", &CommandSet::writeTest, true},
    {"-login", &CommandSet::login, true},
    {"-1", &CommandSet::timingRefresh, true},
    {"-rc", &CommandSet::readCapacity, false},
};

// Tested after the second identification: the card test (CommandSet::sdTest), which writes.
inline constexpr const char* kSdTestSwitch = "-TSD";

// Tested after the card test, before the information path.
inline constexpr SwitchStep kAfterIdentification[] = {
    {"-checkram", &CommandSet::checkRam, true},
    {"-RR", &CommandSet::repeatedRead, false},
    {"-P3", &CommandSet::autoRunAndPortStatus, true},
    {"-swwp", &CommandSet::writeProtectSwitch, true},
    {"-dump1", &CommandSet::dump1, false},
    {"-restore", &CommandSet::blockRestore, true},
};

// Switches that enter the information path (CommandSet::informationPath); of these only "-wisp"
// and "-markbad" write without a question of their own (the others ask before they rewrite
// anything).
inline constexpr const char* kInformationSwitches[] = {"-rinfo", "-wisp", "-dumpp", "-dumpr", "-markbad"};
inline constexpr const char* kWritingInformationSwitches[] = {"-wisp", "-markbad"};

// The default path, for every switch not matched so far, after TurnOffISP: the ISP reset
// (CommandSet::ispReset), then the NOR flash modes (CommandSet::norFlash). "-nore" and "-norr"
// come before "-nor" and end after their mode; "-nor" goes on into the flash preparation.
inline constexpr const char* kIspResetSwitch = "-res";
struct NorStep {
    const char* text;
    int mode;
};
inline constexpr NorStep kNorEndingSteps[] = {{"-nore", 1}, {"-norr", 2}};
inline constexpr NorStep kNorProgramStep = {"-nor", 0};

// Tested after the flash preparation (CommandSet::flashPreparation).
inline constexpr SwitchStep kMaintenance[] = {
    {"-er3", &CommandSet::eraseRange, true},
    {"-er1", &CommandSet::eraseRange, true},
    {"-revert", &CommandSet::revert, true},
    {"-chkblk", &CommandSet::checkBlocks, true},
};

// Last: any of these (a bare "0" anywhere included) runs the information and firmware write
// (CommandSet::firmwareWrite).
inline constexpr const char* kFirmwareWriteSwitches[] = {"-wisp", "0", "-winfo"};

// Word 1 names one of these offline utilities instead of a drive (run.cpp tests them first).
struct OfflineUtility {
    const char* text;
    CommandSet::Entry CommandSet::*entry;
};
inline constexpr OfflineUtility kOfflineUtilities[] = {
    {"fill128k", &CommandSet::fill128k},
    {"ChkSum", &CommandSet::chkSum},
};

}  // namespace tamflash
