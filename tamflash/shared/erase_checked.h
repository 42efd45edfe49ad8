#pragma once
// The erase that a rewrite of saved sectors waits for: only a request the drive answered with a
// good status and a good erase byte counts, since programming over a block that was not erased
// destroys what was saved.
#include <cstdint>

#include "tamflash/context.h"
#include "tamflash/media/block_erase.h"

namespace tamflash {

// Erases the block at sector address `addr`. Good only when the request succeeded and the erase
// byte says good; NoAnswer (after a message) when the request failed or was answered with a
// CHECK CONDITION; Bad when the drive reported a bad block.
media::EraseResult EraseChecked(Context& ctx, std::uint32_t addr);

}  // namespace tamflash
