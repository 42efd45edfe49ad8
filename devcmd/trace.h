#pragma once
// The request trace: with DEVCMD_TRACE naming a file, every request of either program is
// appended to it as one JSON object per line.
#include <cstdint>

#include "platform/volume.h"

namespace devcmd {

// True when a trace file is open (checked once per process).
bool TraceEnabled();

// Appends one line for a request that has been sent; a CHECK CONDITION's sense is decoded to the
// names of its key and additional sense, and a request that was not answered gets "outcome": what
// became of it, as RequestOutcome::Describe says. `data` is the data moved (the data area of a
// buffered record or the caller's buffer of a direct one).
void TraceRequest(platform::RecordKind kind, const std::uint8_t* record, const std::uint8_t* data,
                  const platform::IoResult& io);

}  // namespace devcmd
