#include "tamflash/shared/failed_step.h"

namespace tamflash {

bool StepAnswered(Context& ctx, const devcmd::RequestOutcome& outcome, const char* request,
                  const char* consequence, HowItFailed how) {
    if (outcome.Answered()) {
        return true;
    }
    if (how == HowItFailed::Shown) {
        ctx.out.Printf("\n%s failed (%s): %s\n", request, outcome.Describe().c_str(), consequence);
    } else {
        ctx.out.Printf("\n%s failed: %s\n", request, consequence);
    }
    ctx.Fail();
    return false;
}

}  // namespace tamflash
