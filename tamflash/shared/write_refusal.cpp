#include "tamflash/shared/write_refusal.h"

#include <string>

namespace tamflash {

void ReportWriteRefusal(Context& ctx, std::string_view notDone) {
    ctx.out.Printf(
        "\nThe drive refuses writes (wrong write keys or a write-protected drive): %s. Give the tool the "
        "drive's write keys (DEVCMD_SETTINGS) or remove the write protection, then run again.\n",
        std::string(notDone).c_str());
    ctx.Fail();
}

}  // namespace tamflash
