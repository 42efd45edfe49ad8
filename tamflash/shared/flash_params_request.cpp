#include "tamflash/shared/flash_params_request.h"

#include <algorithm>
#include <string>

#include "devcmd/commands.h"
#include "tamflash/records/flash_params.h"

namespace tamflash {

bool RequestFlashParams(Context& ctx, std::span<std::uint8_t> into, std::string_view consequence,
                        std::uint32_t query) {
    std::fill_n(into.begin(), std::min(into.size(), records::kFlashParamsSize), std::uint8_t{0});
    if (devcmd::GetPhyInquiry(ctx.dev, query, into)) {
        return true;
    }
    ctx.out.Write("\nGetPhyInquiry failed: " + std::string(consequence) + "\n");
    return false;
}

}  // namespace tamflash
