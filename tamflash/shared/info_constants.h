#pragma once
// Request values and limits that the information readout, the dumps and the firmware write
// share; the XDATA addresses come from the shared device layout.
#include <cstdint>

#include "devcmd/device_layout.h"

namespace tamflash {

// A stored code block address above this means the drive was never programmed.
inline constexpr std::uint32_t kUnprogrammedAbove = 0x8000;

// The value GetPhyInquiry carries when it asks for the flash parameter record.
inline constexpr std::uint32_t kFlashParamsQuery = 0x34;
// The value the final printout after the controller's restart asks with.
inline constexpr std::uint32_t kRestartedParamsQuery = 0;

// The first byte of the information block's signature "CodeMark".
inline constexpr std::uint8_t kInfoSignatureFirstByte = 0x43;
// Where the dual-detect byte lands when read behind the flash parameter record in ReadBuffer.
inline constexpr std::size_t kDualDetectOffset = 512;

// Size of the transfer buffers the dumps and the code block check allocate.
inline constexpr std::size_t kDumpBufferSize = 0x10000;

inline constexpr bool IsMaker07Model(std::uint8_t model) {
    return (model >> 4) == 7;
}

}  // namespace tamflash
