#include "tamflash/shared/erase_checked.h"

namespace tamflash {

media::EraseResult EraseChecked(Context& ctx, std::uint32_t addr) {
    // EraseBlock already takes a CHECK CONDITION for "not erased": only its answer counts.
    return media::EraseBlock(ctx, addr);
}

}  // namespace tamflash
