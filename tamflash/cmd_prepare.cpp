// Placeholder bodies until this group of commands is built.
#include "tamflash/commands.h"

namespace tamflash {

bool RunFlashPreparation(Context& ctx) {
    ReportNotBuilt(ctx, "flash preparation");
    return false;
}

void RunEraseRange(Context& ctx) {
    ReportNotBuilt(ctx, "-er3/-er1");
}

void RunRevert(Context& ctx) {
    ReportNotBuilt(ctx, "-revert");
}

void RunCheckBlocks(Context& ctx) {
    ReportNotBuilt(ctx, "-chkblk");
}

}  // namespace tamflash
