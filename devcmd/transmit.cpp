#include "devcmd/transmit.h"

#include "devcmd/trace.h"
#include "platform/passthrough_layout.h"

namespace devcmd {

platform::IoResult Transmit(platform::Volume& volume, platform::RecordKind kind, std::uint8_t* record,
                            std::uint8_t* data) {
    const platform::IoResult io = volume.Send(kind, record, data);
    if (TraceEnabled()) {
        const std::uint8_t* moved =
            kind == platform::RecordKind::Buffered ? record + platform::pt::kDataArea : data;
        TraceRequest(kind, record, moved, io);
    }
    return io;
}

}  // namespace devcmd
