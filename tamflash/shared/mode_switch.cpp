#include "tamflash/shared/mode_switch.h"

#include "devcmd/commands.h"

namespace tamflash {

bool SwitchAnswered(Context& ctx, const devcmd::RequestOutcome& outcome, const char* request,
                    const char* notDone) {
    if (outcome.Answered()) {
        return true;
    }
    ctx.out.Printf("\n%s failed: %s\n", request, notDone);
    ctx.Fail();
    return false;
}

bool ReturnToFirmware(Context& ctx) {
    if (!devcmd::TurnOnISP(ctx.dev)) {
        ctx.out.Write(
            "\nTurnOnISP failed: the drive did not return to its firmware and may still be in ISP mode; "
            "unplug it and plug it in again.\n");
        ctx.Fail();
        return false;
    }
    return true;
}

}  // namespace tamflash
