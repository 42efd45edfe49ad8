// "-restore FILE": writes a block kept in a backup file (by "-1", "-dumpp", "-rinfo", "-winfo" or
// "-wisp" before they erased it) back where it was read.
#include <string>

#include "devcmd/device_layout.h"

#include "tamflash/arguments.h"
#include "tamflash/info/info_commands.h"
#include "tamflash/media/block_erase.h"
#include "tamflash/prompt.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/shared/block_backup.h"
#include "tamflash/shared/block_copy.h"
#include "tamflash/shared/buffer_support.h"
#include "tamflash/shared/erase_checked.h"
#include "tamflash/shared/flash_params_request.h"

namespace tamflash {

void RunBlockRestore(Context& ctx) {
    if (!RequireWords(ctx, kFirstValue, "backup file")) {
        return;
    }
    const std::string& name = ctx.words[kFirstValue];
    SavedBlock block;
    std::string problem;
    if (!ReadBlockBackup(name, block, problem)) {
        ctx.out.Printf("\nThe backup file %s cannot be used: %s. Nothing erased or written.\n", name.c_str(),
                       problem.c_str());
        return;
    }
    // A copy of another drive's flash would not fit this one's blocks.
    EnsureBuffer(ctx, ctx.ReadBuffer, devcmd::kXdataPage);
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return;
    }
    const records::FlashParams params(ctx.ReadBuffer.data);
    if (params.maxPhySectors() != block.sectors || params.sectorSize() != block.sectorBytes ||
        params.maxLogSectors() == 0 || block.start % params.maxLogSectors() != 0) {
        ctx.out.Printf(
            "\nThe backup file %s holds a block of %zx sectors of %zx bytes at %x, which is no block of this "
            "drive's flash (%x sectors of %x bytes): nothing erased or written. Restore it on the drive it "
            "came "
            "from.\n",
            name.c_str(), block.sectors, block.sectorBytes, block.start, params.maxPhySectors(),
            params.sectorSize());
        return;
    }
    ctx.out.Printf("\nThe block at %x (%zx sectors of %zx bytes) is erased and written back from %s (Y/N)?",
                   block.start, block.sectors, block.sectorBytes, name.c_str());
    if (!Confirm(ctx, "")) {
        ctx.out.Write("\nNothing erased or written.\n");
        return;
    }
    ctx.dev.sectorSize = static_cast<std::uint32_t>(block.sectorBytes);
    ctx.dev.bMaker07 = block.maker07Keys;
    switch (EraseChecked(ctx, block.start)) {
        case media::EraseResult::Good:
            break;
        case media::EraseResult::Bad:
            ctx.out.Printf(
                "\nError PHYErase A(%x): the block does not erase, nothing was written. The copy "
                "stays in %s.\n",
                block.start, name.c_str());
            return;
        case media::EraseResult::NoAnswer:
            ctx.out.Printf(
                "\nThe erase of A(%x) failed: nothing was written. Check the drive and run again.\n",
                block.start);
            return;
    }
    if (WriteBackBlock(ctx, block, 0, 0)) {
        ctx.out.Printf("\nThe block at %x was written back from %s.\n", block.start, name.c_str());
    }
}

}  // namespace tamflash
