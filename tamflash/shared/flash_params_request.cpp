#include "tamflash/shared/flash_params_request.h"

#include <algorithm>

#include "devcmd/commands.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/shared/info_constants.h"

namespace tamflash {

bool RequestFlashParams(Context& ctx, std::span<std::uint8_t> into) {
    std::fill_n(into.begin(), std::min(into.size(), records::kFlashParamsSize), std::uint8_t{0});
    if (devcmd::GetPhyInquiry(ctx.dev, kFlashParamsQuery, into)) {
        return true;
    }
    ctx.out.Write(
        "\nGetPhyInquiry failed: the flash parameters were not read, so the command stops here with "
        "nothing erased or written. Check the drive and run again.\n");
    return false;
}

}  // namespace tamflash
