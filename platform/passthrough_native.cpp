#include "platform/passthrough_native.h"

#include <algorithm>
#include <cstring>

namespace platform::pt {

namespace {

// Little-endian, whatever the host, as the platform's header wants it.
void PutLittle(std::uint8_t* at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

bool ToNative(const NativeLayout& layout, RecordKind kind, const std::uint8_t* record, std::uint8_t* data,
              NativeRequest& native) {
    const bool buffered = kind == RecordKind::Buffered;
    const std::uint32_t length = Get32(record, kDataTransferLength);
    if (record[kCdbLength] > kCdbMax || (buffered && length > kDataAreaSize) ||
        (!buffered && length != 0 && data == nullptr)) {
        return false;
    }

    native = NativeRequest{};
    std::uint8_t* n = native.bytes.data();
    PutLittle(n + kLength, layout.headerSize, 2);
    n[kPathId] = record[kPathId];
    n[kTargetId] = record[kTargetId];
    n[kLun] = record[kLun];
    n[kCdbLength] = record[kCdbLength];
    // The system writes no more sense bytes than the sense area holds.
    n[kSenseInfoLength] =
        static_cast<std::uint8_t>(std::min<std::size_t>(record[kSenseInfoLength], kSenseAreaSize));
    n[kDataIn] = record[kDataIn];
    PutLittle(n + kDataTransferLength, length, 4);
    PutLittle(n + kTimeOutValue, Get32(record, kTimeOutValue), 4);
    PutLittle(n + layout.dataBuffer, buffered ? layout.DataArea() : reinterpret_cast<std::uintptr_t>(data),
              layout.dataBufferWidth);
    PutLittle(n + layout.senseInfoOffset, layout.SenseArea(), 4);
    std::memcpy(n + layout.cdb, record + kCdb, kCdbMax);

    if (buffered) {
        std::memcpy(n + layout.DataArea(), record + kDataArea, length);
        native.control = kIoctlPassThrough;
        native.inputLength = static_cast<std::uint32_t>(layout.headerSize);
        native.outputLength = static_cast<std::uint32_t>(layout.DataArea() + length);
    } else {
        native.control = kIoctlPassThroughDirect;
        native.inputLength = static_cast<std::uint32_t>(layout.DataArea());
        native.outputLength = native.inputLength;
    }
    return true;
}

std::uint32_t FromNative(const NativeLayout& layout, RecordKind kind, const NativeRequest& native,
                         std::uint32_t returned, std::uint8_t* record) {
    const std::uint8_t* n = native.bytes.data();
    record[kScsiStatus] = n[kScsiStatus];
    // The system may lower the two lengths to what it moved; never trust one above the request.
    const std::size_t sense =
        std::min<std::size_t>({n[kSenseInfoLength], record[kSenseInfoLength], kSenseAreaSize});
    std::memcpy(record + kSenseArea, n + layout.SenseArea(), sense);
    if (kind == RecordKind::Buffered) {
        const std::size_t moved = std::min<std::size_t>(
            {Get32(n, kDataTransferLength), Get32(record, kDataTransferLength), kDataAreaSize});
        std::memcpy(record + kDataArea, n + layout.DataArea(), moved);
    }
    // Bytes past the header move by the header's extra width.
    const auto extra = static_cast<std::uint32_t>(layout.headerSize - kHeaderSize);
    return returned > layout.headerSize ? returned - extra : std::min<std::uint32_t>(returned, kHeaderSize);
}

}  // namespace platform::pt
