#pragma once
// The one judgement of a request a command's step depends on, and the one line that reports it
// when it failed: the request, how it failed where the command says so, and what that leaves
// undone. The run fails.
#include "devcmd/request_outcome.h"
#include "tamflash/context.h"

namespace tamflash {

// Whether the line names how the request failed (no answer, the sense of a CHECK CONDITION).
enum class HowItFailed { Omitted, Shown };

// True when `outcome` was answered. Otherwise prints "\n<request> failed: <consequence>\n" (with
// HowItFailed::Shown "\n<request> failed (<how>): <consequence>\n"), marks the run failed and
// returns false.
bool StepAnswered(Context& ctx, const devcmd::RequestOutcome& outcome, const char* request,
                  const char* consequence, HowItFailed how);

}  // namespace tamflash
