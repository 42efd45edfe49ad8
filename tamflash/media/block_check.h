#pragma once
// "-chkblk": the controller's check program run over every zone of every chip.
#include "tamflash/context.h"

namespace tamflash::media {

// Runs the check program zone by zone and prints the used, blank and bad counts and the bad
// blocks. FlashParams must be in ReadBuffer.
void CheckFlashBlocks(Context& ctx);

}  // namespace tamflash::media
