#pragma once
// The switch cascade: the command switch (word 2) is tested against a fixed list of substrings
// and the first match runs its command. The commands are reached through a CommandSet so that
// a run can be observed entry by entry.
#include <functional>

#include "tamflash/commands.h"
#include "tamflash/context.h"

namespace tamflash {

// The three commands small enough to live in the cascade itself.
void RunTurnOnIsp(Context& ctx);  // "-on": TurnOnISP
void RunWriteTest(Context& ctx);  // "-test": VendorWriteTest 0xAA, 8 sectors of 512 bytes at 0
void RunIspReset(Context& ctx);   // "-res": ISPControl function 3, parameter 0x10

// Every command entry that a run can reach; defaults are the real commands.
struct CommandSet {
    using Entry = std::function<void(Context&)>;
    using Continuing = std::function<bool(Context&)>;  // true: the cascade goes on

    Entry counterMonitor = RunCounterMonitor;
    Entry codeMemoryCompare = RunCodeMemoryCompare;
    Entry turnOnIsp = RunTurnOnIsp;
    Entry xdataDump = RunXdataDump;
    Entry writeFifo = RunWriteFifo;
    Entry loopTransferTest = RunLoopTransferTest;
    Entry writeTest = RunWriteTest;
    Entry login = RunLogin;
    Entry timingRefresh = RunTimingRefresh;
    Entry readCapacity = RunReadCapacity;
    Continuing sdTest = RunSdTest;
    Entry checkRam = RunCheckRam;
    Entry repeatedRead = RunRepeatedRead;
    Entry autoRunAndPortStatus = RunAutoRunAndPortStatus;
    Entry writeProtectSwitch = RunWriteProtectSwitch;
    Entry dump1 = RunDump1;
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

// Runs the cascade on an opened drive whose generation has been identified.
void RunCascade(Context& ctx, const CommandSet& commands);

}  // namespace tamflash
