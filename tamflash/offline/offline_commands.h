#pragma once
// Entries of the offline image utilities; word 1 names the utility instead of a drive.
#include "tamflash/context.h"

namespace tamflash {

void RunFill128k(Context& ctx);  // "fill128k": offline_utils.cpp
void RunChkSum(Context& ctx);    // "ChkSum": offline_utils.cpp

}  // namespace tamflash
