#pragma once
// Entries of the information and dump commands, reached from the switch cascade.
#include "tamflash/context.h"

namespace tamflash {

void RunDump1(Context& ctx);  // "-dump1": info_commands.cpp

// "-restore FILE": writes a block back from the backup file a command kept before erasing it;
// info_restore.cpp.
void RunBlockRestore(Context& ctx);

// "-rinfo", "-wisp", "-dumpp", "-dumpr", "-markbad": info_commands.cpp. True when the run goes on
// into the flash preparation ("-wisp" with its information block found), false when it ends.
bool RunInformationPath(Context& ctx);

}  // namespace tamflash
