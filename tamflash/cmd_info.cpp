// Placeholder bodies until this group of commands is built.
#include "tamflash/commands.h"

namespace tamflash {

void RunDump1(Context& ctx) {
    ReportNotBuilt(ctx, "-dump1");
}

bool RunInformationPath(Context& ctx) {
    ReportNotBuilt(ctx, "information readout");
    return false;
}

}  // namespace tamflash
