#pragma once
// The confirmation prompt of the commands that destroy data on the drive.
#include "tamflash/context.h"

namespace tamflash {

// Prints `question` (it ends in "(Y/N)?"), then reads exactly one character. Only an upper-case
// 'Y' confirms; any other character, a lower-case 'y' included, and the end of input refuse.
bool Confirm(Context& ctx, const char* question);

}  // namespace tamflash
