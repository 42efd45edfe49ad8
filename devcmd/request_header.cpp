#include "devcmd/request_header.h"

#include <cstring>

namespace devcmd {

void FillHeader(PassThroughHeader& h, platform::RecordKind kind, const HeaderValues& values,
                const std::uint8_t* buffer) {
    h.Length = kHeaderLength;
    h.TargetId = kTargetId;
    h.CdbLength = values.cdbLength;
    h.SenseInfoLength = values.senseLength;
    h.DataIn = values.dataIn ? 1 : 0;
    h.DataTransferLength = values.length;
    h.TimeOutValue = values.timeout;
    h.SenseInfoOffset = kSenseInfoOffset;
    if (kind == platform::RecordKind::Buffered) {
        h.DataBuffer = kDataBufferOffset;
    } else if constexpr (sizeof(void*) == 4) {
        h.DataBuffer = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer));
    }
    std::memcpy(h.Cdb, values.cdb, values.cdbLength > sizeof h.Cdb ? sizeof h.Cdb : values.cdbLength);
}

}  // namespace devcmd
