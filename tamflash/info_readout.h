#pragma once
// "-rinfo": the information block that the code block check found, field by field; the flash
// parameters, totals, build stamp and version; then the confirmed erase of the code blocks.
#include <cstdint>
#include <optional>

#include "tamflash/context.h"

namespace tamflash {

// The block-1 address that a confirmed "-rinfo" erases. It is defined for maker-0x07 flash
// only (maxLogSectors); other flash has none, and that erase is skipped.
std::optional<std::uint32_t> BlockOneAddress(bool maker07, std::uint16_t maxLogSectors);

// The information block lies at the start of ReadBuffer (64 KiB).
void RunInformationReadout(Context& ctx);

}  // namespace tamflash
