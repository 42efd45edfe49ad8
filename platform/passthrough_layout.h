#pragma once
// Byte offsets of the pass-through request records: the operating system's 32-bit layout,
// little-endian, on every host. Providers read and fill records through these offsets only; where
// the host's own header differs (64-bit Windows) the provider translates (passthrough_native.h).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::pt {

inline constexpr std::size_t kLength = 0;
inline constexpr std::size_t kScsiStatus = 2;
inline constexpr std::size_t kPathId = 3;
inline constexpr std::size_t kTargetId = 4;
inline constexpr std::size_t kLun = 5;
inline constexpr std::size_t kCdbLength = 6;
inline constexpr std::size_t kSenseInfoLength = 7;
inline constexpr std::size_t kDataIn = 8;
inline constexpr std::size_t kDataTransferLength = 12;
inline constexpr std::size_t kTimeOutValue = 16;
inline constexpr std::size_t kDataBuffer = 20;  // DataBufferOffset (buffered) or 32-bit DataBuffer (direct)
inline constexpr std::size_t kSenseInfoOffset = 24;
inline constexpr std::size_t kCdb = 28;
inline constexpr std::size_t kCdbMax = 16;
inline constexpr std::size_t kHeaderSize = 44;
inline constexpr std::size_t kSenseArea = 48;
inline constexpr std::size_t kSenseAreaSize = 32;
inline constexpr std::size_t kDataArea = 80;
inline constexpr std::size_t kDataAreaSize = 512;
inline constexpr std::size_t kBufferedSize = kDataArea + kDataAreaSize;  // 592
inline constexpr std::size_t kDirectSize = kDataArea;                    // 80

inline std::uint32_t Get32(const std::uint8_t* record, std::size_t off) {
    return static_cast<std::uint32_t>(record[off]) | static_cast<std::uint32_t>(record[off + 1]) << 8 |
           static_cast<std::uint32_t>(record[off + 2]) << 16 |
           static_cast<std::uint32_t>(record[off + 3]) << 24;
}

}  // namespace platform::pt
