#include "tamflash/shared/block_copy.h"

#include <algorithm>

#include "devcmd/commands.h"

namespace tamflash {

bool SavedBlock::HoldsData(std::size_t i) const {
    const std::uint8_t* s = bytes.data() + i * sectorBytes;
    return std::any_of(s, s + sectorBytes, [](std::uint8_t b) { return b != 0xFF; });
}

bool SaveBlock(Context& ctx, SavedBlock& block) {
    block.bytes.assign(block.sectors * block.sectorBytes, 0xFF);
    for (std::size_t i = 0; i < block.sectors; ++i) {
        const auto address = static_cast<std::uint32_t>(block.start + i);
        if (!devcmd::ReadPHYSectors(ctx.dev, address, 1, {block.Sector(i), block.sectorBytes}, false)) {
            ctx.out.Printf("\nSector %x could not be read: the block is left as it is, nothing was erased.\n",
                           address);
            ctx.Fail();
            return false;
        }
    }
    return true;
}

bool WriteBackBlock(Context& ctx, SavedBlock& block, std::size_t first, std::size_t count) {
    for (std::size_t i = 0; i < block.sectors; ++i) {
        const bool asked = i >= first && i < first + count;
        if (!asked && !block.HoldsData(i)) {
            continue;
        }
        const auto address = static_cast<std::uint32_t>(block.start + i);
        if (!devcmd::WritePHYSectors(ctx.dev, address, 1, {block.Sector(i), block.sectorBytes})) {
            ctx.out.Printf(
                "\nSector %x was not written back: the block at %x was erased and is incomplete. Run the "
                "command again on a working drive.\n",
                address, block.start);
            ctx.Fail();
            return false;
        }
    }
    return true;
}

}  // namespace tamflash
