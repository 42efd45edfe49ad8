// Placeholder body until NOR flash programming is built.
#include "tamflash/commands.h"

namespace tamflash {

bool ProgramNorFlash(Context& ctx, int mode) {
    (void)mode;
    ReportNotBuilt(ctx, "-nor");
    return false;
}

}  // namespace tamflash
