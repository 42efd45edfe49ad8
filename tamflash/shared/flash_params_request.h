#pragma once
// The flash parameter request as every command that needs the geometry sends it.
#include <cstdint>
#include <span>
#include <string_view>

#include "tamflash/context.h"
#include "tamflash/shared/info_constants.h"

namespace tamflash {

// What a command says when the record did not come before it changed anything.
inline constexpr std::string_view kParamsMissingNothingChanged =
    "the flash parameters were not read, so the command stops here with nothing erased or written. "
    "Check the drive and run again.";

// Clears the record's place in `into`, sends GetPhyInquiry with `query` (the flash parameter
// record, or the one of a physical sector) and returns true when the drive answered. Otherwise
// prints "GetPhyInquiry failed: " and `consequence` and returns false: a record that never came
// must not be taken for the flash geometry, nor an old one left in its place.
bool RequestFlashParams(Context& ctx, std::span<std::uint8_t> into,
                        std::string_view consequence = kParamsMissingNothingChanged,
                        std::uint32_t query = kFlashParamsQuery);

}  // namespace tamflash
