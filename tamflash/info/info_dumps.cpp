#include "tamflash/info/info_dumps.h"

#include <cstdio>
#include <optional>

#include "devcmd/commands.h"
#include "devcmd/diagnostics.h"
#include "tamflash/arguments.h"
#include "tamflash/prompt.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/shared/block_copy.h"
#include "tamflash/shared/erase_checked.h"
#include "tamflash/shared/info_constants.h"
#include "tamflash/shared/mode_switch.h"
#include "tamflash/write_guard.h"

namespace tamflash {

namespace {

// The read-stability cycles compare one sector at StartAddr and one ten sectors further.
constexpr std::uint32_t kSecondProbeDistance = 10;
constexpr std::size_t kSecondProbeOffset = 512;
constexpr int kPassesPerCycle = 255;
constexpr std::size_t kProbeDumpLength = 16;
// A confirmed rewrite marks the dumped sectors by their first byte.
constexpr std::uint8_t kRewriteMark = 0x44;
// "-dumpp" and "-dumpr" show a second start address that nothing sets.
constexpr std::uint32_t kStartAddr1 = 0;

// A probe that was not answered ends the cycles: its buffer holds no reading to compare.
bool ProbeUnread(Context& ctx, std::uint32_t addr, int pass) {
    ctx.out.Printf(
        "\nThe sector at %x could not be read in pass %x: the cycles stop, nothing was compared.\n", addr,
        pass);
    ctx.Fail();
    return false;
}

// Both probes of one pass of a cycle; false when a first byte differed (the dump ends).
bool ProbePass(Context& ctx, std::uint16_t remaining, int pass) {
    devcmd::Device& d = ctx.dev;
    const std::uint32_t first = ctx.StartAddr;
    if (!devcmd::ReadPHYSectors(d, first, 1, ctx.ReadBuffer.span(), false)) {
        return ProbeUnread(ctx, first, pass);
    }
    ctx.out.Printf("\r%x%x", remaining, pass);
    if (ctx.ReadBuffer[0] != ctx.WriteBuffer[0]) {
        devcmd::HexDump(ctx.out, ctx.ReadBuffer.data, kProbeDumpLength);
        devcmd::HexDump(ctx.out, ctx.WriteBuffer.data, kProbeDumpLength);
        ctx.out.Printf("\nAError %x\n", pass);
        ctx.Fail();
        return false;
    }
    ctx.out.Printf(",%x", ctx.ReadBuffer[0]);
    if (!devcmd::ReadPHYSectors(d, first + kSecondProbeDistance, 1, ctx.ReadBuffer.span(), false)) {
        return ProbeUnread(ctx, first + kSecondProbeDistance, pass);
    }
    if (ctx.ReadBuffer[0] != ctx.WriteBuffer[kSecondProbeOffset]) {
        ctx.out.Printf("\nBError %x\n", pass);
        ctx.Fail();
        return false;
    }
    ctx.out.Printf(",%x", ctx.ReadBuffer[0]);
    return true;
}

// Reads the two probe sectors again and again; false when one changed.
bool RunStabilityCycles(Context& ctx, std::uint16_t cycles) {
    ctx.Reallocate(ctx.WriteBuffer, kDumpBufferSize);
    ctx.Reallocate(ctx.ReadBuffer, kDumpBufferSize);
    if (!devcmd::ReadPHYSectors(ctx.dev, ctx.StartAddr, 1, ctx.WriteBuffer.span(), false)) {
        return ProbeUnread(ctx, ctx.StartAddr, 0);
    }
    if (!devcmd::ReadPHYSectors(ctx.dev, ctx.StartAddr + kSecondProbeDistance, 1,
                                ctx.WriteBuffer.span().subspan(kSecondProbeOffset), false)) {
        return ProbeUnread(ctx, ctx.StartAddr + kSecondProbeDistance, 0);
    }
    while (cycles != 0) {
        --cycles;
        for (int pass = 1; pass <= kPassesPerCycle; ++pass) {
            if (!ProbePass(ctx, cycles, pass)) {
                return false;
            }
        }
    }
    return true;
}

// Where the dumped sectors lie in their block, or nothing when they do not fit in one block
// (an erase covers one block only).
struct RewritePlan {
    std::uint32_t blockStart = 0;
    std::size_t first = 0;  // sector of the block where the dumped ones begin
};
std::optional<RewritePlan> PlanRewrite(std::uint32_t start, std::uint16_t count, std::uint16_t maxPhySectors,
                                       std::uint16_t maxLogSectors) {
    if (maxPhySectors == 0 || maxLogSectors == 0) {
        return std::nullopt;
    }
    const std::uint32_t blockStart = start / maxLogSectors * maxLogSectors;
    const std::size_t first = start - blockStart;
    if (first + count > maxPhySectors) {
        return std::nullopt;
    }
    return RewritePlan{blockStart, first};
}

// The whole block is saved, erased and written back with the dumped sectors' first byte
// replaced: erasing it must not cost the block's other sectors.
void RewriteDumpedSectors(Context& ctx, const RewritePlan& plan, std::uint16_t maxPhySectors) {
    devcmd::Device& d = ctx.dev;
    ctx.out.Write("ReadPHYSectors\n");
    // The rewrite uses the write keys of other flash; the backup records them.
    d.bMaker07 = false;
    SavedBlock block;
    block.start = plan.blockStart;
    block.sectors = maxPhySectors;
    block.sectorBytes = d.sectorSize;
    if (!SaveBlock(ctx, block)) {
        return;
    }
    ctx.out.Write("PHYEraseWithReturn\n");
    // Sectors are only written into a block that erased well.
    if (EraseChecked(ctx, ctx.StartAddr) != media::EraseResult::Good) {
        ctx.out.Printf("\nThe erase of the block at %x failed: nothing was written.\n", ctx.StartAddr);
        ctx.Fail();
        return;
    }
    block.Sector(plan.first)[0] = kRewriteMark;
    ctx.out.Write("WritePHYSectors\n");
    if (!WriteBackBlock(ctx, block, plan.first, ctx.SectorNumber)) {
        return;
    }
    ctx.out.Write("ReadPHYSectors\n");
    devcmd::ContinueRegardless(
        devcmd::ReadPHYSectors(d, ctx.StartAddr, 1, ctx.ReadBuffer.span(), true),
        "the routine prints the read-back; counted in failedRequests; SucceedIfAnswered judges the run");
    ctx.SucceedIfAnswered();
}

}  // namespace

const char* SectorCountProblem(std::uint32_t count, std::uint32_t sectorSize, std::size_t bufferSize) {
    if (count == 0 || count > kMaxSectorCount) {
        return "a read takes 1 to ff sectors";
    }
    if (std::size_t{count} * sectorSize > bufferSize) {
        return "the sectors do not fit the dump buffer";
    }
    return nullptr;
}

DumpArguments ReadDumpArguments(const Context& ctx) {
    DumpArguments a;
    a.startAddr = WordAsHexOr(ctx, kFirstValue, 0);
    a.sectorNumber = WordAsHexOr(ctx, kSecondValue, 1);
    a.ii = WordAsHexOr(ctx, kThirdValue, 1);
    return a;
}

void RunPhysicalDump(Context& ctx) {
    const DumpArguments a = ReadDumpArguments(ctx);
    ctx.StartAddr = a.startAddr;
    ctx.SectorNumber = a.sectorNumber;
    const std::uint32_t sectorSize = ctx.dev.sectorSize;
    // The flash parameters lie in the ReadBuffer that the dump replaces.
    const records::FlashParams params(ctx.ReadBuffer.data);
    const std::uint16_t maxPhySectors = params.maxPhySectors();
    const std::uint16_t maxLogSectors = params.maxLogSectors();
    ctx.out.Printf("\nargc=%x,StartAddr=%x,SectorNumber=%x,sectorSize=%x,ii=%xStartAddr1=%x,\n",
                   static_cast<unsigned>(ctx.WordCount()), ctx.StartAddr, ctx.SectorNumber, sectorSize, a.ii,
                   kStartAddr1);
    if (const char* problem = SectorCountProblem(ctx.SectorNumber, sectorSize, kDumpBufferSize)) {
        ctx.out.Printf("\nSectorNumber=%x of %x bytes refused: %s (at most %zx bytes).\n", ctx.SectorNumber,
                       sectorSize, problem, kDumpBufferSize);
        ctx.Fail();
        return;
    }
    if (a.ii > 1 && !RunStabilityCycles(ctx, a.ii)) {
        return;
    }
    ctx.Reallocate(ctx.ReadBuffer, kDumpBufferSize);
    if (!devcmd::ReadPHYSectors(ctx.dev, ctx.StartAddr, ctx.SectorNumber, ctx.ReadBuffer.span(), true)) {
        ctx.out.Printf("\nThe sectors at %x could not be read: nothing is offered for rewriting.\n",
                       ctx.StartAddr);
        ctx.Fail();
        return;
    }
    ctx.Succeed();  // the dump is on screen
    const std::optional<RewritePlan> plan =
        PlanRewrite(ctx.StartAddr, ctx.SectorNumber, maxPhySectors, maxLogSectors);
    if (!plan) {
        ctx.out.Printf(
            "\nThe sectors %x to %x do not lie in one block of %x sectors: nothing is offered for "
            "rewriting.\n",
            ctx.StartAddr, ctx.StartAddr + ctx.SectorNumber - 1, maxPhySectors);
        return;
    }
    ctx.out.Printf(
        "\nY erases the whole block at %x; its sectors are read first and the ones that held data are "
        "written back.\n",
        plan->blockStart);
    ctx.out.Printf("WritePHYSectors ,StartAddr=%x ,SectorNumber=%x(Y/N)?", ctx.StartAddr, ctx.SectorNumber);
    ctx.out.Printf("maxPhySectors = %x\n", maxPhySectors);
    if (Confirm(ctx, "") && MayWrite(ctx)) {
        RewriteDumpedSectors(ctx, *plan, maxPhySectors);
    }
}

void RunRedundantDump(Context& ctx) {
    const DumpArguments a = ReadDumpArguments(ctx);
    ctx.StartAddr = a.startAddr;
    ctx.SectorNumber = a.sectorNumber;
    // The redundant areas are read through the firmware.
    if (!ReturnToFirmware(ctx)) {
        return;
    }
    // One buffer serves every area read: a fresh one per area would leave up to 4 GiB behind.
    ctx.Reallocate(ctx.ReadBuffer, kDumpBufferSize);
    while (ctx.SectorNumber != 0) {
        --ctx.SectorNumber;
        ctx.out.Printf("\nStartAddr=%x,SectorNumber=%x,sectorSize=%x,ii=%xStartAddr1=%x,\n", ctx.StartAddr,
                       ctx.SectorNumber, ctx.dev.sectorSize, a.ii, kStartAddr1);
        devcmd::ContinueRegardless(
            devcmd::ReadRedundant(ctx.dev, ctx.StartAddr, ctx.ReadBuffer.span(), true),
            "the routine prints the dump; counted in failedRequests; SucceedIfAnswered judges the run");
        ctx.StartAddr += a.ii;
        ctx.SucceedIfAnswered();
    }
}

}  // namespace tamflash
