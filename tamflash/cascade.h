#pragma once
// The switch cascade: the command switch (word 2) is tested against the rows of the command
// registry in their order, with the start-up's readiness poll and second identification between
// them, and the first match runs its command.
#include "tamflash/command_registry.h"
#include "tamflash/context.h"

namespace tamflash {

// Runs the cascade on an opened drive whose generation has been identified.
void RunCascade(Context& ctx, const CommandSet& commands);

// True when the switch reaches a command that may write to the drive (the one writer per drive
// holds the drive's lock for those): the first row it matches says so, as the cascade walks them.
bool SwitchMayWrite(const Context& ctx);

}  // namespace tamflash
