#pragma once
// "-rinfo": the information block that the code block check found, field by field; the flash
// parameters, totals, build stamp and version; then the confirmed erase of the code blocks.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tamflash/context.h"

namespace tamflash {

// The block-1 address that a confirmed "-rinfo" erases. It is defined for maker-0x07 flash
// only (maxLogSectors); other flash has none, and that erase is skipped.
std::optional<std::uint32_t> BlockOneAddress(bool maker07, std::uint16_t maxLogSectors);

// Where the build stamp of the stored firmware lies: the sector address and the stamp's offset
// in that sector. The block names the first sector of the firmware's last 4 KiB piece in its
// code bank entry at 0xC6 (compact form, converted with the block's own geometry); the stamp
// ends that piece. Nothing when the block gives no geometry.
struct StampPlace {
    std::uint32_t sector = 0;
    std::size_t offset = 0;
};
std::optional<StampPlace> BuildStampPlace(const std::uint8_t* block, std::uint32_t sectorSize);

// The information block lies at the start of ReadBuffer (64 KiB).
void RunInformationReadout(Context& ctx);

}  // namespace tamflash
