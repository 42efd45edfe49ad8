#pragma once
// Entries of the controller memory and mode commands, reached from the switch cascade.
#include "tamflash/context.h"

namespace tamflash {

void RunCounterMonitor(Context& ctx);        // "-T1": memory_commands.cpp
void RunCodeMemoryCompare(Context& ctx);     // "-T2": memory_commands.cpp
void RunXdataDump(Context& ctx);             // "-5": memory_commands.cpp
void RunWriteFifo(Context& ctx);             // "-WFIFO": memory_commands.cpp
void RunLogin(Context& ctx);                 // "-login": memory_commands.cpp
void RunTimingRefresh(Context& ctx);         // "-1": memory_timing.cpp
void RunReadCapacity(Context& ctx);          // "-rc": memory_commands.cpp
void RunCheckRam(Context& ctx);              // "-checkram": memory_commands.cpp
void RunAutoRunAndPortStatus(Context& ctx);  // "-P3": memory_commands.cpp
void RunWriteProtectSwitch(Context& ctx);    // "-swwp": memory_commands.cpp

}  // namespace tamflash
