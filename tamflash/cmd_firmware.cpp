// Placeholder bodies until this group of commands is built.
#include "tamflash/commands.h"

namespace tamflash {

void RunFirmwareWrite(Context& ctx) {
    ReportNotBuilt(ctx, "-winfo");
}

}  // namespace tamflash
