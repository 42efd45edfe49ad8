#pragma once
// The application's side of the login code exchange: the response to the controller's
// challenge, and the check byte that closes the challenge block.
#include <array>
#include <cstdint>
#include <span>

#include "devcmd/device_layout.h"
#include "devcmd/device_settings.h"
#include "devcmd/output.h"

namespace tamflash::records {

inline constexpr std::size_t kLoginCodeIndexOffset = 32;  // in the data read back from XDATA
inline constexpr std::size_t kLoginResponseArea = 256;    // bytes of ReadBuffer cleared

using LoginResponse = std::array<std::uint8_t, devcmd::kLoginResponseBytes>;

// The 22 response bytes for a challenge and code index: each byte from three source bytes of
// the mixing plan through the substitution table, then bytes 0-20 whitened from the table at
// the code index. A plan index that names no challenge byte and no earlier response byte reads 0.
LoginResponse ComputeLoginResponse(std::span<const std::uint8_t, devcmd::kLoginChallengeBytes> challenge,
                                   std::uint8_t codeIndex, const devcmd::DeviceSettings& settings);

// Takes the code index from `readBuffer` byte 32 (printing "\nM51_CCode=%x"), the challenge from
// the first 21 bytes of `writeBuffer`, and leaves the response in `readBuffer` bytes 0-21 with
// bytes 22-255 zero. The shared constants come from `settings`; they are never shown.
void ComputeLoginResponse(devcmd::OutputSink& out, std::span<std::uint8_t> readBuffer,
                          std::span<const std::uint8_t> writeBuffer, const devcmd::DeviceSettings& settings);

// The last byte of the challenge block: the low byte of the sum of bytes 0-510 plus the addend
// the controller expects.
std::uint8_t LoginCheckByte(std::span<const std::uint8_t, devcmd::kXdataPage - 1> bytes, std::uint8_t addend);

}  // namespace tamflash::records
