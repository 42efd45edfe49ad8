#pragma once
// The check before any command that writes: a device whose start-up INQUIRY does not carry the
// controller family's identification may be an ordinary disk, where a vendor write lands on data.
#include <span>

#include "tamflash/context.h"

namespace tamflash {

// Records from the start-up INQUIRY (nothing when it failed) whether the drive is one of the family.
void NoteIdentification(Context& ctx, std::span<const std::uint8_t> inquiry);

// True when the run may send requests that write. On a device outside the family it says once what
// it found and asks; only an upper-case "Y" allows writing, and the answer holds for the run.
bool MayWrite(Context& ctx);

}  // namespace tamflash
