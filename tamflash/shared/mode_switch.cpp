#include "tamflash/shared/mode_switch.h"

#include "devcmd/commands.h"
#include "tamflash/shared/failed_step.h"

namespace tamflash {

bool ReturnToFirmware(Context& ctx) {
    return StepAnswered(
        ctx, devcmd::TurnOnISP(ctx.dev), "TurnOnISP",
        "the drive did not return to its firmware and may still be in ISP mode; unplug it and "
        "plug it in again.",
        HowItFailed::Omitted);
}

}  // namespace tamflash
