#pragma once
// "-chkblk": the controller's check program run over every zone of every chip.
#include "devcmd/request_outcome.h"
#include "tamflash/context.h"

namespace tamflash::media {

// Runs the check program zone by zone and prints the used, blank and bad counts and the bad
// blocks. FlashParams must be in ReadBuffer.
void CheckFlashBlocks(Context& ctx);

// A request of the check that failed: one line with the request, how it failed and what that
// leaves unchecked or undone; the run fails even when the check completes.
void ReportFailedCheckStep(Context& ctx, const devcmd::RequestOutcome& outcome, const char* request,
                           const char* consequence);

}  // namespace tamflash::media
