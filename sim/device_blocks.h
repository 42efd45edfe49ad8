#pragma once
// The stored blocks as the drive's firmware reads them: the 512-byte information block with its
// four quarter checksums and zone sector, and the card-information block with its two checksums.
// The bench keeps its own copy of the layout on purpose: it is the witness the tools are judged by.
#include <cstddef>
#include <cstdint>
#include <span>

namespace sim::blocks {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kQuarterSize = 128;
inline constexpr char kInfoSignature[8] = {'C', 'o', 'd', 'e', 'M', 'a', 'r', 'k'};

// Information block fields the firmware and the bench's production writer use.
namespace info {
inline constexpr std::size_t kF_CFG = 0x0F;
inline constexpr std::size_t kFlashTiming = 0x10;
inline constexpr std::size_t kVoltageCTRL = 0x1A;
inline constexpr std::size_t kDualMode = 0x21;
inline constexpr std::size_t kMaxused = 0x40;
inline constexpr std::size_t kToshibaMLC2 = 0x48;
inline constexpr std::size_t kF_ADDR_CTL = 0x4F;
inline constexpr std::size_t kZBANKs = 0x50;
inline constexpr std::size_t kFlash_para = 0x51;
inline constexpr std::size_t kAttribute = 0x52;
inline constexpr std::size_t kModel = 0x53;
inline constexpr std::size_t kFlash_4DSFactor = 0x54;
inline constexpr std::size_t kMAXChip = 0x55;
inline constexpr std::size_t kMAXZone = 0x56;
inline constexpr std::size_t kMAXBlock = 0x58;
inline constexpr std::size_t kMAXLogBlock = 0x5A;
inline constexpr std::size_t kMaxPhySectors = 0x5C;
inline constexpr std::size_t kMaxLogSectors = 0x5E;
inline constexpr std::size_t kZBANKsCopy = 0x6D;
inline constexpr std::size_t kRsvBlks = 0x6E;
inline constexpr std::size_t kSpareAddr = 0x6F;
inline constexpr std::size_t kSpareBlks = 0x71;
inline constexpr std::size_t kDataAddr = 0x73;
inline constexpr std::size_t kInquiry = 0x80;  // the 36-byte INQUIRY reply, 0x80-0xA3
inline constexpr std::size_t kInquirySize = 36;
inline constexpr std::size_t kCodeBank = 0xB0;  // 15 big-endian page numbers of firmware pieces
inline constexpr std::size_t kAddr1 = 0xCE;
inline constexpr std::size_t kCodeBank1 = 0x1CE;  // 16 more
}  // namespace info

// Card-information block fields.
namespace card {
inline constexpr std::size_t kRecordSize = 128;  // the rest of its sector is zero
inline constexpr std::size_t kSum0Begin = 0x04;
inline constexpr std::size_t kSum0 = 0x1E;
inline constexpr std::size_t kSum1Begin = 0x20;
inline constexpr std::size_t kSum1 = 0x40;
}  // namespace card

// Attribute bits 2-3 equal to 1: the flash has 512-byte sectors.
inline bool SmallSectors(std::uint8_t attribute) {
    return (attribute & 0x0C) == 0x04;
}

// The big-endian words of [begin, end) and the word at `end` sum to 0 modulo 0x10000.
bool RangeSumsToZero(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end);
// Stores at `end` the word that makes [begin, end] sum to 0.
void SealRange(std::span<std::uint8_t> bytes, std::size_t begin, std::size_t end);

// The test the firmware applies at power-up: the signature and four quarters that each sum to 0.
bool InfoBlockValid(std::span<const std::uint8_t> block);
void SealInfoBlock(std::span<std::uint8_t, kBlockSize> block);

bool CardBlockValid(std::span<const std::uint8_t> block);
void SealCardBlock(std::span<std::uint8_t, card::kRecordSize> block);

// Where the blocks lie relative to the information block's sector address.
inline std::uint64_t CardBlockSector(std::uint64_t codeAddr, std::uint8_t attribute) {
    return codeAddr + (SmallSectors(attribute) ? 4 : 1);
}
inline constexpr std::uint64_t kProductionRecordOffset = 3;

}  // namespace sim::blocks
