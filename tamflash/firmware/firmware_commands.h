#pragma once
// Entry of the firmware and information block write, reached from the switch cascade.
#include "tamflash/context.h"

namespace tamflash {

void RunFirmwareWrite(Context& ctx);  // "-winfo", "-wisp", any switch with "0": firmware_commands.cpp

}  // namespace tamflash
