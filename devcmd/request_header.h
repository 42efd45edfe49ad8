#pragma once
// The one filler of a request header, for the console routines and the viewer's send routines
// alike: the fixed fields every request sets, then what the command gives.
#include <cstdint>

#include "devcmd/records.h"
#include "platform/volume.h"

namespace devcmd {

struct HeaderValues {
    const std::uint8_t* cdb;
    std::uint8_t cdbLength;  // bytes of `cdb` copied; the header's CDB field holds 16
    std::uint8_t senseLength;
    bool dataIn;
    std::uint32_t length;
    std::uint32_t timeout;
};

// `h` must be cleared (all CDB bytes past cdbLength stay as they are). A buffered header points at
// its record's data area; a direct one carries `buffer` in its 32-bit address word on a 32-bit
// host (a 64-bit provider takes the buffer from beside the record).
void FillHeader(PassThroughHeader& h, platform::RecordKind kind, const HeaderValues& values,
                const std::uint8_t* buffer);

}  // namespace devcmd
