#pragma once
// The two pass-through request records, byte for byte as the operating system's 32-bit
// SCSI_PASS_THROUGH / SCSI_PASS_THROUGH_DIRECT headers lay them out. They keep this layout on a
// 64-bit host too; the provider there carries them over to the wider native header and back.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/passthrough_layout.h"

namespace devcmd {

static_assert(std::endian::native == std::endian::little,
              "the records use the platform's little-endian layout");

struct PassThroughHeader {
    std::uint16_t Length;
    std::uint8_t ScsiStatus;
    std::uint8_t PathId;
    std::uint8_t TargetId;
    std::uint8_t Lun;
    std::uint8_t CdbLength;
    std::uint8_t SenseInfoLength;
    std::uint8_t DataIn;
    std::uint8_t Padding[3];
    std::uint32_t DataTransferLength;
    std::uint32_t TimeOutValue;
    std::uint32_t DataBuffer;  // buffered: DataBufferOffset (80); direct: the address on a 32-bit host
    std::uint32_t SenseInfoOffset;
    std::uint8_t Cdb[16];
};

struct BufferedRequest {
    PassThroughHeader header;
    std::uint32_t Filler;
    std::uint8_t SenseArea[32];
    std::uint8_t Data[platform::pt::kDataAreaSize];
};

struct DirectRequest {
    PassThroughHeader header;
    std::uint32_t Filler;
    std::uint8_t SenseArea[32];
};

namespace pt = platform::pt;
static_assert(sizeof(PassThroughHeader) == pt::kHeaderSize);
static_assert(offsetof(PassThroughHeader, Length) == pt::kLength);
static_assert(offsetof(PassThroughHeader, ScsiStatus) == pt::kScsiStatus);
static_assert(offsetof(PassThroughHeader, PathId) == pt::kPathId);
static_assert(offsetof(PassThroughHeader, TargetId) == pt::kTargetId);
static_assert(offsetof(PassThroughHeader, Lun) == pt::kLun);
static_assert(offsetof(PassThroughHeader, CdbLength) == pt::kCdbLength);
static_assert(offsetof(PassThroughHeader, SenseInfoLength) == pt::kSenseInfoLength);
static_assert(offsetof(PassThroughHeader, DataIn) == pt::kDataIn);
static_assert(offsetof(PassThroughHeader, DataTransferLength) == pt::kDataTransferLength);
static_assert(offsetof(PassThroughHeader, TimeOutValue) == pt::kTimeOutValue);
static_assert(offsetof(PassThroughHeader, DataBuffer) == pt::kDataBuffer);
static_assert(offsetof(PassThroughHeader, SenseInfoOffset) == pt::kSenseInfoOffset);
static_assert(offsetof(PassThroughHeader, Cdb) == pt::kCdb);
static_assert(sizeof(BufferedRequest) == pt::kBufferedSize);
static_assert(offsetof(BufferedRequest, SenseArea) == pt::kSenseArea);
static_assert(offsetof(BufferedRequest, Data) == pt::kDataArea);
static_assert(sizeof(DirectRequest) == pt::kDirectSize);
static_assert(offsetof(DirectRequest, SenseArea) == pt::kSenseArea);

inline constexpr std::uint16_t kHeaderLength = 44;
inline constexpr std::uint8_t kTargetId = 1;
inline constexpr std::uint32_t kSenseInfoOffset = 48;
inline constexpr std::uint32_t kDataBufferOffset = 80;
inline constexpr std::uint8_t kSenseLength = 24;

}  // namespace devcmd
