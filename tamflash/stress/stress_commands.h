#pragma once
// Entries of the media stress tests, reached from the switch cascade.
#include "tamflash/context.h"

namespace tamflash {

void RunLoopTransferTest(Context& ctx);  // "-LTT": stress_commands.cpp
bool RunSdTest(Context& ctx);            // "-TSD": stress_sd_test.cpp; true: the cascade goes on
void RunRepeatedRead(Context& ctx);      // "-RR": stress_commands.cpp

}  // namespace tamflash
