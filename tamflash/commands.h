#pragma once
// Entry points of the commands that the switch cascade reaches. Each group names the files that
// define it; a command reads its words and state from the context and prints through it.
#include "tamflash/context.h"

namespace tamflash {

// Information readout and sector dumps (cmd_info.cpp).
void RunDump1(Context& ctx);  // "-dump1"
// "-rinfo", "-wisp", "-dumpp", "-dumpr", "-markbad". Returns true when the run goes on into
// the flash preparation ("-wisp" with its information block found), false when it ends.
bool RunInformationPath(Context& ctx);

// Flash preparation (cmd_prepare.cpp).
bool RunFlashPreparation(Context& ctx);  // false: the run ends (an error was printed)

// Block maintenance after the preparation (prepare_maintenance.cpp).
void RunEraseRange(Context& ctx);   // "-er3", "-er1"
void RunRevert(Context& ctx);       // "-revert"
void RunCheckBlocks(Context& ctx);  // "-chkblk", "-chkblk1"

// Firmware and information block write (cmd_firmware.cpp): "-winfo", "-wisp", switches with "0".
void RunFirmwareWrite(Context& ctx);

// Controller memory and mode commands (cmd_memory.cpp; "-1" in memory_timing.cpp).
void RunCounterMonitor(Context& ctx);        // "-T1"
void RunCodeMemoryCompare(Context& ctx);     // "-T2"
void RunXdataDump(Context& ctx);             // "-5"
void RunWriteFifo(Context& ctx);             // "-WFIFO"
void RunCheckRam(Context& ctx);              // "-checkram"
void RunTimingRefresh(Context& ctx);         // "-1"
void RunAutoRunAndPortStatus(Context& ctx);  // "-P3"
void RunWriteProtectSwitch(Context& ctx);    // "-swwp"
void RunLogin(Context& ctx);                 // "-login"
void RunReadCapacity(Context& ctx);          // "-rc"

// Media stress tests (cmd_stress.cpp; "-TSD" in stress_sd_test.cpp).
void RunLoopTransferTest(Context& ctx);  // "-LTT"
bool RunSdTest(Context& ctx);            // "-TSD"; true: the cascade goes on
void RunRepeatedRead(Context& ctx);      // "-RR"

// NOR flash (media/nor_flash.cpp). Mode 0 programs, 1 erases only, 2 reads back only.
bool ProgramNorFlash(Context& ctx, int mode);

// Offline image utilities (offline_utils.cpp); word 1 names the utility.
void RunFill128k(Context& ctx);
void RunChkSum(Context& ctx);

}  // namespace tamflash
