#pragma once
// The card test with its generator's allocator made explicit, so tests can see the process end
// when the ring cannot be had. The entry of stress_commands.h uses the ordinary allocator.
#include <cstdint>

#include "devcmd/device_layout.h"
#include "tamflash/context.h"
#include "tamflash/stress/stress_generator.h"

namespace tamflash {

// How long a card may take to initialise, and how often its status is read meanwhile.
inline constexpr std::uint32_t kCardInitLimitMs = 10000;
inline constexpr std::uint32_t kCardInitPollMs = 100;

// "-TSD": stress_sd_test.cpp. True: the cascade goes on (no card reader, or one card tested well).
bool RunSdTest(Context& ctx, const RingAllocator& allocate);

}  // namespace tamflash
