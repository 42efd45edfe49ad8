#pragma once
// The operating system's own pass-through request, built from a record and read back into it.
// The records are the 32-bit layout; a 64-bit Windows header is wider (its buffer field is
// pointer-sized), so the Windows provider always sends this native form. Plain portable code, so
// that both layouts can be checked on any host.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/passthrough_layout.h"
#include "platform/volume.h"

namespace platform::pt {

// Where a layout puts the fields that move with the header's width. SCSI_PASS_THROUGH and
// SCSI_PASS_THROUGH_DIRECT share one layout per host; only the buffer field's meaning differs.
struct NativeLayout {
    std::size_t headerSize;       // sizeof the header, also its Length field
    std::size_t dataBuffer;       // DataBufferOffset (buffered) or DataBuffer (direct)
    std::size_t dataBufferWidth;  // 4, or 8 where the field is pointer-sized
    std::size_t senseInfoOffset;  // the SenseInfoOffset field
    std::size_t cdb;

    // Header, a 4-byte filler, the sense area, then the data area of a buffered request.
    constexpr std::size_t SenseArea() const { return headerSize + 4; }
    constexpr std::size_t DataArea() const { return SenseArea() + kSenseAreaSize; }
};

inline constexpr NativeLayout kNative32{kHeaderSize, kDataBuffer, 4, kSenseInfoOffset, kCdb};
inline constexpr NativeLayout kNative64{56, 24, 8, 32, 36};
static_assert(kNative32.DataArea() == kDataArea, "the 32-bit native form is the record itself");

inline constexpr std::uint32_t kIoctlPassThrough = 0x4D004;
inline constexpr std::uint32_t kIoctlPassThroughDirect = 0x4D014;

struct NativeRequest {
    alignas(8) std::array<std::uint8_t, kNative64.DataArea() + kDataAreaSize> bytes{};
    std::uint32_t control = 0;  // the I/O control code
    std::uint32_t inputLength = 0;
    std::uint32_t outputLength = 0;
};

// Builds the native request for `record` (and, for a direct one, the caller's `data`). False when
// the record asks for more than its areas hold: a CDB over 16 bytes, buffered data over 512
// bytes, or direct data without a buffer.
bool ToNative(const NativeLayout& layout, RecordKind kind, const std::uint8_t* record, std::uint8_t* data,
              NativeRequest& native);

// After a successful call that returned `returned` bytes: writes the status, the requested sense
// bytes and, for a buffered read, the data that came into the record. Returns the byte count as
// the record's own layout would have given it.
std::uint32_t FromNative(const NativeLayout& layout, RecordKind kind, const NativeRequest& native,
                         std::uint32_t returned, std::uint8_t* record);

}  // namespace platform::pt
