#pragma once
// A whole block kept in memory across its erase, for the commands that rewrite some of its
// sectors ("-1", "-dumpp"): the block's other sectors are written back, so only what the user
// asked to change is changed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tamflash/context.h"

namespace tamflash {

struct SavedBlock {
    std::uint32_t start = 0;  // address of the block's first sector
    std::size_t sectors = 0;  // maxPhySectors
    std::size_t sectorBytes = 0;
    std::vector<std::uint8_t> bytes;

    std::uint8_t* Sector(std::size_t i) { return bytes.data() + i * sectorBytes; }
    bool HoldsData(std::size_t i) const;
};

// Reads every sector of the block; false (after a message) when one cannot be read, since the
// block must then not be erased.
bool SaveBlock(Context& ctx, SavedBlock& block);

// Programs, in block order, every sector that held data and the `count` sectors from sector
// `first` on (erased sectors stay erased). False (after a message) at the first failed write.
bool WriteBackBlock(Context& ctx, SavedBlock& block, std::size_t first, std::size_t count);

}  // namespace tamflash
