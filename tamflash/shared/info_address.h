#pragma once
// Sector addresses of the code and information blocks. The controller keeps a code block
// address as a compact physical sector number (blocks of maxPhySectors sectors); sector
// requests take addresses in which every block spans maxLogSectors addresses.
#include <cstdint>
#include <optional>

namespace tamflash {

// block = value / maxPhySectors; address = block * maxLogSectors + value mod maxPhySectors.
// Nothing when maxPhySectors is 0 (flash parameters without a block size).
constexpr std::optional<std::uint32_t> CompactToAddress(std::uint32_t value, std::uint16_t maxPhySectors,
                                                        std::uint16_t maxLogSectors) {
    if (maxPhySectors == 0) {
        return std::nullopt;
    }
    return value / maxPhySectors * maxLogSectors + value % maxPhySectors;
}

// The start of the block that holds compact sector `value`: (value / maxPhySectors) * maxLogSectors.
constexpr std::optional<std::uint32_t> CompactBlockStart(std::uint32_t value, std::uint16_t maxPhySectors,
                                                         std::uint16_t maxLogSectors) {
    if (maxPhySectors == 0) {
        return std::nullopt;
    }
    return value / maxPhySectors * maxLogSectors;
}

// `addr` truncated to a multiple of `unit`; unchanged when the unit is 0.
constexpr std::uint32_t TruncateTo(std::uint32_t addr, std::uint32_t unit) {
    return unit == 0 ? addr : addr / unit * unit;
}

}  // namespace tamflash
