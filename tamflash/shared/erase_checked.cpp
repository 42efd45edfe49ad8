#include "tamflash/shared/erase_checked.h"

#include "devcmd/diagnostics.h"
#include "tamflash/shared/request_outcome.h"

namespace tamflash {

media::EraseResult EraseChecked(Context& ctx, std::uint32_t addr) {
    const media::EraseResult result = media::EraseBlock(ctx, addr);
    if (result == media::EraseResult::NoAnswer || BufferedAnswered(ctx.dev)) {
        return result;
    }
    // A CHECK CONDITION leaves only the cleared reply area: the erase byte means nothing.
    devcmd::ReportIoResult(ctx.out, ctx.dev.lastIo, reinterpret_cast<const std::uint8_t*>(&ctx.dev.buffered));
    ctx.out.Printf("\nPHYEraseWithReturn(%x) failed: the block is not known to be erased\n", addr);
    return media::EraseResult::NoAnswer;
}

}  // namespace tamflash
