#pragma once
// The stored-block checksum shared by the information block and the card information block:
// the big-endian 16-bit words of a range plus the checksum word sum to 0 modulo 0x10000.
#include <cstddef>
#include <cstdint>

namespace tamflash::records {

// 16-bit sum (carries dropped) of `words` big-endian words starting at `data`.
std::uint16_t SumBigEndianWords(const std::uint8_t* data, std::size_t words);

// The checksum word that makes the range sum to 0.
inline std::uint16_t StoredBlockChecksum(const std::uint8_t* data, std::size_t words) {
    return static_cast<std::uint16_t>(0x10000u - SumBigEndianWords(data, words));
}

// Computes the checksum of `words` words at `data` and stores it big-endian right after them.
void StoreBlockChecksum(std::uint8_t* data, std::size_t words);

// True when the words at `data` plus the checksum word after them sum to 0.
inline bool BlockChecksumValid(const std::uint8_t* data, std::size_t words) {
    return SumBigEndianWords(data, words + 1) == 0;
}

}  // namespace tamflash::records
