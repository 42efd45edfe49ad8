// "-restore FILE": writes a block kept in a backup file (by "-1", "-dumpp", "-rinfo", "-winfo" or
// "-wisp" before they erased it) back where it was read.
#include <string>

#include "tamflash/arguments.h"
#include "tamflash/info/info_commands.h"
#include "tamflash/media/block_erase.h"
#include "tamflash/prompt.h"
#include "tamflash/shared/block_backup.h"
#include "tamflash/shared/block_copy.h"
#include "tamflash/shared/erase_checked.h"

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
