#pragma once
// The information block: its derived fields, the four quarter checksums, the finished image
// (block + zone sector) and the write with read-back verification.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tamflash/records/info_block_layout.h"

namespace tamflash {
struct Context;
}

namespace tamflash::records {

// The read-back of a stored block (information or card block) lists at most this many differing
// bytes; after a verified write the first kClearAfterSuccess bytes of the write buffer are zeroed.
inline constexpr int kMaxReportedDifferences = 18;
inline constexpr std::size_t kClearAfterSuccess = 0x10000;

// The block number the controller keeps at 0x0CE: Code_Addr shifted right by 4 for dual-mode
// flash with 2048-byte sectors, otherwise divided by the low nibble of Flash_4DSFactor; plus 2.
// Nothing when that nibble is 0 (there is no block number to give).
std::optional<std::uint32_t> ComputeAddr1(std::uint32_t codeAddr, std::uint8_t attribute,
                                          std::uint8_t flash4DSFactor);

// Stores the checksum word of each 128-byte quarter so that its 64 big-endian words sum to 0.
void StoreInfoBlockChecksums(std::uint8_t* block);
// True when all four quarters of a 512-byte block sum to 0 (the test every reader applies).
bool InfoBlockChecksumsValid(const std::uint8_t* block);

// 512-byte-sector flash: a FlashTiming of 0 becomes 0x44, and bit 3 of F_CFG is cleared.
void ApplySmallSectorDefaults(std::uint8_t* block);

struct InfoBlockImage {
    std::array<std::uint8_t, info::kImageSize> bytes{};  // finished block, then the zone sector
    std::uint32_t addr1 = 0;                             // before its low 16 bits were stored
};

// The finished image as WriteInfoBlock writes it, without a device: derived fields and
// checksums in the block, the first 256 bytes of `zoneTable` (zeros where it is shorter), then
// 256 zero bytes. Nothing when addr1 cannot be computed (see ComputeAddr1).
std::optional<InfoBlockImage> BuildInfoBlockImage(std::span<const std::uint8_t, info::kBlockSize> block,
                                                  std::span<const std::uint8_t> zoneTable,
                                                  std::uint32_t codeAddr);

// Finalises ctx.InfoBlock, writes it with its zone sector at Code_Addr (and the zone sector
// again in the block's last sector), reads it back and compares. True when the read-back
// matched. Refuses (false, nothing written) a block whose addr1 or LastSEC cannot be formed
// and buffers too small for the sector size.
bool WriteInfoBlock(Context& ctx);

}  // namespace tamflash::records
