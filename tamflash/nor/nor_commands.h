#pragma once
// Entry of the NOR flash commands, reached from the default path of the switch cascade.
#include "tamflash/context.h"

namespace tamflash {

// "-nor" (mode 0, programs), "-nore" (1, erases only), "-norr" (2, reads back only): nor_flash.cpp.
// False when it failed; after "-nor" the run then ends.
bool ProgramNorFlash(Context& ctx, int mode);

}  // namespace tamflash
