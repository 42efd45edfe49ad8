#pragma once
// The return to the firmware on the way out of a command that switched the controller into ISP
// mode. A switch that got no answer (judged with StepAnswered, failed_step.h) leaves the drive in
// a state nobody knows: the command stops before it writes, and the run fails.
#include "tamflash/context.h"

namespace tamflash {

// Sends TurnOnISP, which sends the controller back to its firmware. A failure leaves it in ISP
// mode, which the user must know: one line says so and the run fails.
bool ReturnToFirmware(Context& ctx);

}  // namespace tamflash
