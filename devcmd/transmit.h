#pragma once
// The single point where both programs hand a record to the platform; it also writes the
// request trace when DEVCMD_TRACE names a file.
#include <cstdint>

#include "platform/volume.h"

namespace devcmd {

platform::IoResult Transmit(platform::Volume& volume, platform::RecordKind kind, std::uint8_t* record,
                            std::uint8_t* data);

}  // namespace devcmd
