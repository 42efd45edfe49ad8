#pragma once
// The firmware's side of the login code exchange: the check byte that makes a challenge
// acceptable, and the answer the firmware expects for it, from the drive's own keys.
#include <array>
#include <cstdint>
#include <span>

#include "sim/drive_keys.h"

namespace sim {

inline constexpr int kChallengeAreaSize = 512;

// True when the last byte of the 512-byte challenge area is the low byte of the sum of the other
// 511 plus the drive's addend.
bool ChallengeCheckByteValid(std::span<const std::uint8_t, kChallengeAreaSize> area, const DriveKeys& keys);

// The answer to the first 21 challenge bytes under `codeIndex`: each byte mixes three earlier
// bytes through the table as the plan says (table[a] + table[b] - table[c]), then bytes 0-20 are
// whitened with the table entries from the code index on.
std::array<std::uint8_t, kLoginAnswerSize> ExpectedLoginAnswer(
    std::span<const std::uint8_t, kLoginChallengeSize> challenge, std::uint8_t codeIndex,
    const DriveKeys& keys);

}  // namespace sim
