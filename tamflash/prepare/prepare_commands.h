#pragma once
// Entries of the flash preparation and of the block maintenance after it, reached from the
// switch cascade.
#include "tamflash/context.h"

namespace tamflash {

// Every switch that gets past the information path or the default path: prepare_commands.cpp.
// False: the run ends (an error was printed).
bool RunFlashPreparation(Context& ctx);

void RunEraseRange(Context& ctx);   // "-er3", "-er1": prepare_maintenance.cpp
void RunRevert(Context& ctx);       // "-revert": prepare_maintenance.cpp
void RunCheckBlocks(Context& ctx);  // "-chkblk", "-chkblk1": prepare_maintenance.cpp

}  // namespace tamflash
