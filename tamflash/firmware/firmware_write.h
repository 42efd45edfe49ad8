#pragma once
// The two passes of a firmware write: the write pass, which erases every block as it starts
// it, writes the image after its first 16 KiB sector by sector and records where the device
// put each 4 KiB piece; and the check pass, which reads the code back and compares it.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "tamflash/context.h"
#include "tamflash/firmware/firmware_images.h"
#include "tamflash/shared/info_constants.h"

namespace tamflash {

// A write that needs a new pass starts again from the flash parameters; these bound it.
inline constexpr int kMaxWritePassesMovingTarget = 16;  // "-winfo": each pass is one block further
inline constexpr int kMaxWritePassesFixedTarget = 3;    // "-wisp", "-winfo" with named blocks
// Blocks tried for the information block before the write pass.
inline constexpr int kMaxInfoBlockErases = 16;

// Image offsets: the code is written and compared up to 128 KiB.
inline constexpr std::uint32_t kWinfoImageLimit = 0x20000;
inline constexpr std::uint32_t kCodeBankFirstPiece = 4;    // offset 0x4000
inline constexpr std::uint32_t kCodeBank1FirstPiece = 16;  // offset 0x10000
inline constexpr std::uint32_t kMaxChunk = 4096;

// Check pass: a new write pass after the fourth mismatch in a 512-byte unit while fewer than
// eight have been seen in all; the pass stops when a unit passes 16 mismatches, and the write
// fails when it ends with more than 4.
inline constexpr int kRestartBelowErrors = 8;
inline constexpr int kRestartAboveKk = 2;
inline constexpr int kKeepKkFrom = 5;
inline constexpr int kStopAboveKk = 16;
inline constexpr int kFailAboveKk = 4;
inline constexpr std::uint32_t kCheckUnit = 512;
// Bits of FirmwareJob::dualDetect that report a second plane: "-wisp" then restarts with the
// code for interleaved flash.
inline constexpr unsigned kDualDetectPlaneBits = 0x0C;

// The shape of one write: what the switch asked for and what the passes found.
struct FirmwareJob {
    bool wisp = false;
    // The blocks do not move on a new pass: "-wisp", and "-winfo" with the blocks named.
    bool fixedTarget = false;
    std::uint8_t dualDetect = 0;
    int errorCount = 0;  // check mismatches of the current pass
    // Blocks (sector addresses of their starts) whose content from before the run is safe: kept
    // in a backup file, found erased, or erased by this run already, so that what they hold is
    // the run's own. Every other block is kept before the write erases it.
    std::set<std::uint32_t> keptBlocks;
    // Blocks that the last write pass wrote: [firmwareFirst, firmwareEnd) as sector addresses.
    std::uint32_t firmwareFirst = 0;
    std::uint32_t firmwareEnd = 0;
    // "-winfo" without named blocks: the code blocks whose erase or program failed, as sector
    // addresses of their starts. A new pass keeps the information block and skips only these, so
    // a failed block never pushes the whole write further along the flash.
    std::vector<std::uint32_t> failedCodeBlocks;
};

enum class PassOutcome { Done, Restart, End };

// True when the controller's start-up search reaches the block that starts at sector `addr`: it
// stops past compact page 0x8000, so an information block further on is never found.
constexpr bool SearchedAtStartUp(std::uint32_t addr, std::uint16_t maxPhySectors,
                                 std::uint16_t maxLogSectors) {
    return maxLogSectors != 0 && std::uint64_t{addr / maxLogSectors} * maxPhySectors <= kUnprogrammedAbove;
}

// Block geometry of the flash parameter record in ReadBuffer.
struct PassGeometry {
    std::uint16_t maxPhySectors = 0;
    std::uint16_t maxLogSectors = 0;
    std::uint32_t maxSB = 0;  // maxPhySectors - 1: the sector index inside a block
    std::uint32_t chunk = 0;  // image bytes per sector
};
// Nothing (and a message) when the record has no block size.
std::optional<PassGeometry> ReadPassGeometry(Context& ctx);

// The image this job writes, from the current chip ID, settings and flash parameters.
const FirmwareImage& ChooseJobImage(const Context& ctx, const FirmwareJob& job);

// The next sector address after `addr` for the code piece ending at image offset `position`.
std::uint32_t NextCodeSector(const Context& ctx, const FirmwareJob& job, const PassGeometry& g,
                             std::uint32_t addr, std::uint32_t position);

// The code bank entry of the piece at image offset `position`: the information block offset
// of the entry, or nothing when the position starts no recorded piece.
std::optional<std::size_t> CodeBankEntryOffset(std::uint32_t position);

// Before the write erases the block that starts at sector `addr`: keeps what it held before the
// run in a backup file named in the output, once per block. Blocks named on the command line are
// the write's target and are not kept. False (after a message) when the block could not be kept:
// it must then not be erased.
bool KeepBeforeFirstErase(Context& ctx, FirmwareJob& job, std::uint32_t addr, std::uint16_t maxPhySectors);

PassOutcome RunWritePass(Context& ctx, FirmwareJob& job);

struct CheckOutcome {
    PassOutcome outcome = PassOutcome::Done;
    int kk = 0;  // mismatches of the last 512-byte unit, as the final verdict reads it
};
CheckOutcome RunCheckPass(Context& ctx, FirmwareJob& job);

}  // namespace tamflash
