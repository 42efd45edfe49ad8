#pragma once
// The card test with its generator's allocator made explicit, so tests can see the process end
// when the ring cannot be had. The entry point of commands.h uses the ordinary allocator.
#include <cstdint>

#include "tamflash/context.h"
#include "tamflash/stress_generator.h"

namespace tamflash {

// XDATA addresses of the card reader.
namespace cardxdata {
inline constexpr std::uint16_t kCardReader = 0x1080;  // non-zero: the card-reader function is present
inline constexpr std::uint16_t kCardCount = 0x4636;   // 0: two cards are served, else one
inline constexpr std::uint16_t kCard1Status = 0x47F5;
inline constexpr std::uint16_t kCard2Status = 0x47F6;
inline constexpr std::uint8_t kCardReadyBit = 0x08;
inline constexpr std::uint16_t kCard1BusWidth = 0x0100;  // bits 6-7
inline constexpr std::uint16_t kCard2BusWidth = 0x0120;  // bits 0-1
inline constexpr std::uint16_t kCard1Capacity = 0x8424;
inline constexpr std::uint16_t kCard2Capacity = 0x8428;
}  // namespace cardxdata

// How long a card may take to initialise, and how often its status is read meanwhile.
inline constexpr std::uint32_t kCardInitLimitMs = 10000;
inline constexpr std::uint32_t kCardInitPollMs = 100;

// True: the cascade goes on (no card reader, or one card tested well).
bool RunSdTest(Context& ctx, const RingAllocator& allocate);

}  // namespace tamflash
