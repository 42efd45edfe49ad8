#pragma once
// The two walks over the physical blocks of the flash: the range erase of "-er3"/"-er1" and the
// write-verify scan of "-revert". Both print a line per block and, over the whole flash, a
// summary with the bad blocks found.
#include <cstddef>
#include <cstdint>

#include "tamflash/context.h"

namespace tamflash::media {

// Outcome of one PHYEraseWithReturn. An erase is Good only when the request succeeded and its
// byte says good. NoAnswer: the request failed (no answer, or CHECK CONDITION), so the status
// byte means nothing; the block is neither good nor bad (a message has been printed).
enum class EraseResult { Good, Bad, NoAnswer };

// Erases the block at sector address `addr` and judges the reply.
EraseResult EraseBlock(Context& ctx, std::uint32_t addr);

// The SectorNumber of EraseBlockRange that means "to the end of the flash".
inline constexpr std::uint16_t kToEndOfFlash = 0xFFFF;

// Erases (Chkblk_mode 3) or dumps the redundant area of (Chkblk_mode 1) the blocks from block
// StartAddr on, SectorNumber blocks or, for kToEndOfFlash, to the end of the flash. Blocks whose
// erase fails are marked bad and listed. FlashParams must be in ReadBuffer.
void EraseBlockRange(Context& ctx);

// Writes pseudo-random data into every block from block StartAddr on, reads it back, erases the
// blocks that pass and marks the ones that fail by writing test data into their last sector.
void ScanBlocksWriteVerify(Context& ctx);

// Tolerance of the scan: true when the chunk read back counts as good. MLC flash tolerates one
// wrong byte per 512-byte sector, other flash two. `badOffset` receives the offset of the byte
// that made the block bad.
bool ChunkWithinTolerance(const std::uint8_t* written, const std::uint8_t* read, std::size_t length, bool mlc,
                          std::size_t& badOffset);

}  // namespace tamflash::media
