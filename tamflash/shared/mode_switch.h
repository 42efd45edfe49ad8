#pragma once
// Requests that put the controller into the state a command's next steps assume (an ISP switch,
// the dual-channel setting) and the return to the firmware on the way out. A switch that got no
// answer leaves the drive in a state nobody knows: the command stops before it writes, and the
// run fails.
#include "devcmd/request_outcome.h"
#include "tamflash/context.h"

namespace tamflash {

// True when `outcome` was answered. Otherwise prints "\n<request> failed: <notDone>\n", marks
// the run failed and returns false.
bool SwitchAnswered(Context& ctx, const devcmd::RequestOutcome& outcome, const char* request,
                    const char* notDone);

// Sends TurnOnISP, which sends the controller back to its firmware. A failure leaves it in ISP
// mode, which the user must know: one line says so and the run fails.
bool ReturnToFirmware(Context& ctx);

}  // namespace tamflash
