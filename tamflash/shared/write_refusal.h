#pragma once
// A drive that refuses writes as a whole (its write keys differ from the tool's, or it is write
// protected; RequestOutcome::IsRefusal) is no bad block: every further write would be refused
// too, so the command stops at once.
#include <string_view>

#include "tamflash/context.h"

namespace tamflash {

// The one line a command ends with when the drive refuses writes; `notDone` says what was not done.
void ReportWriteRefusal(Context& ctx, std::string_view notDone);

}  // namespace tamflash
