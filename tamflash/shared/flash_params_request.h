#pragma once
// The flash parameter request as every command that needs the geometry sends it.
#include <cstdint>
#include <span>

#include "tamflash/context.h"

namespace tamflash {

// Clears the record's place in `into`, sends GetPhyInquiry for the flash parameter record and
// returns true when the drive answered. Otherwise prints why the command stops and returns
// false: a record that never came must not be taken for the flash geometry.
bool RequestFlashParams(Context& ctx, std::span<std::uint8_t> into);

}  // namespace tamflash
