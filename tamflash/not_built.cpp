#include "tamflash/commands.h"

namespace tamflash {

void ReportNotBuilt(Context& ctx, const char* command) {
    ctx.out.Printf("\n%s: this command is not built in this version of the tool.\n", command);
}

}  // namespace tamflash
