// Placeholder bodies until this group of commands is built.
#include "tamflash/commands.h"

namespace tamflash {

void RunLoopTransferTest(Context& ctx) {
    ReportNotBuilt(ctx, "-LTT");
}

bool RunSdTest(Context& ctx) {
    ReportNotBuilt(ctx, "-TSD");
    return false;
}

void RunRepeatedRead(Context& ctx) {
    ReportNotBuilt(ctx, "-RR");
}

}  // namespace tamflash
