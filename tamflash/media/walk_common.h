#pragma once
// Pieces shared by the erase and the scan: the per-block position line, the bad-block list and
// the geometry guard.
#include <cstdint>
#include <vector>

#include "tamflash/context.h"

namespace tamflash::media {

constexpr std::uint32_t Low32(std::uint64_t v) {
    return static_cast<std::uint32_t>(v);
}

// Sends GetPhyInquiry for `address` into ReadBuffer and prints `format` with the address and
// the reported Phy_addr, then reads XDATA 0x47FF into ReadBuffer at offset 800 and prints
// ",mlczone=%2x    " with it.
void PrintBlockPosition(Context& ctx, std::uint32_t address, const char* format);

// "%d : %x(sector), Block No. = %x\n" for every listed address, the block number being the
// address divided by `divisor`.
void PrintBadList(Context& ctx, const std::vector<std::uint32_t>& list, std::uint32_t divisor);

// The walks divide by the block span and the block length; a record that gives 0 for either
// is refused with a message.
bool GeometryUsable(Context& ctx, std::uint32_t maxLogSectors, std::uint32_t maxPhySectors);

}  // namespace tamflash::media
