#include "sim/device_blocks.h"

#include <cstring>

namespace sim::blocks {

namespace {

std::uint16_t WordSum(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end) {
    std::uint16_t sum = 0;
    for (std::size_t i = begin; i < end && i + 1 < bytes.size(); i += 2) {
        sum = static_cast<std::uint16_t>(sum + ((bytes[i] << 8) | bytes[i + 1]));
    }
    return sum;
}

}  // namespace

bool RangeSumsToZero(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end) {
    return end + 2 <= bytes.size() && WordSum(bytes, begin, end + 2) == 0;
}

void SealRange(std::span<std::uint8_t> bytes, std::size_t begin, std::size_t end) {
    const auto check = static_cast<std::uint16_t>(0x10000 - WordSum(bytes, begin, end));
    bytes[end] = static_cast<std::uint8_t>(check >> 8);
    bytes[end + 1] = static_cast<std::uint8_t>(check);
}

bool InfoBlockValid(std::span<const std::uint8_t> block) {
    if (block.size() < kBlockSize || std::memcmp(block.data(), kInfoSignature, sizeof kInfoSignature) != 0) {
        return false;
    }
    for (std::size_t q = 0; q < kBlockSize; q += kQuarterSize) {
        if (!RangeSumsToZero(block, q, q + kQuarterSize - 2)) {
            return false;
        }
    }
    return true;
}

void SealInfoBlock(std::span<std::uint8_t, kBlockSize> block) {
    for (std::size_t q = 0; q < kBlockSize; q += kQuarterSize) {
        SealRange(block, q, q + kQuarterSize - 2);
    }
}

bool CardBlockValid(std::span<const std::uint8_t> block) {
    return RangeSumsToZero(block, card::kSum0Begin, card::kSum0) &&
           RangeSumsToZero(block, card::kSum1Begin, card::kSum1);
}

void SealCardBlock(std::span<std::uint8_t, card::kRecordSize> block) {
    SealRange(block, card::kSum0Begin, card::kSum0);
    SealRange(block, card::kSum1Begin, card::kSum1);
}

}  // namespace sim::blocks
