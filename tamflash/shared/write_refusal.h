#pragma once
// Whether the drive refused the last sector write as a whole (its write keys differ from the
// tool's, or it is write protected), as opposed to a program that failed on one block: a refusal
// is no bad block, and every further write would be refused too.
#include <string_view>

#include "tamflash/context.h"

namespace tamflash {

// True when the last WritePHYSectors came back with a sense that says the drive takes no writes.
bool WriteRefused(const devcmd::Device& d);

// The one line a command ends with when the drive refuses writes; `notDone` says what was not done.
void ReportWriteRefusal(Context& ctx, std::string_view notDone);

}  // namespace tamflash
