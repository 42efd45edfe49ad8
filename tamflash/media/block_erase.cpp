// EraseBlockRange ("-er3", "-er1") and the erase of one block with its three outcomes.
#include "tamflash/media/block_erase.h"

#include <vector>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/diagnostics.h"
#include "tamflash/media/flash_id.h"
#include "tamflash/media/walk_common.h"
#include "tamflash/records/flash_params.h"

namespace tamflash::media {

namespace {

constexpr std::size_t kEraseBadListLimit = 10240;
constexpr std::uint8_t kEraseMode = 3;
constexpr std::uint8_t kDumpMode = 1;

// Block count of the erase: MLC2 flash has fixed chip sizes with its short zones.
std::uint32_t EraseBlockCount(const records::FlashParams& p, std::uint8_t mlc2Mode) {
    if (mlc2Mode == 1) {
        return p.MAXChip() * 4160u;
    }
    if (mlc2Mode == 3) {
        return p.MAXChip() * 8320u;
    }
    return static_cast<std::uint32_t>(p.MAXChip()) * p.MAXZone() * p.MAXBlock();
}

}  // namespace

EraseResult EraseBlock(Context& ctx, std::uint32_t addr) {
    const devcmd::RequestOutcome erase = devcmd::PHYEraseWithReturn(ctx.dev, addr);
    if (!erase) {
        const bool answered = erase.Delivered();
        // Without an answer the status byte is only the cleared reply area; with CHECK CONDITION
        // the drive refused the request. Either way the block was not erased, and it is not
        // known to be bad either.
        ctx.out.Printf(
            answered ? "\nPHYEraseWithReturn(%x) failed; block neither erased nor marked bad\n"
                     : "\nPHYEraseWithReturn(%x) was not answered; block neither erased nor marked bad\n",
            addr);
        devcmd::ReportIoResult(ctx.out, ctx.dev.lastIo,
                               reinterpret_cast<const std::uint8_t*>(&ctx.dev.buffered));
        return EraseResult::NoAnswer;
    }
    return erase.ReplyByteIs(0) ? EraseResult::Good : EraseResult::Bad;
}

void EraseBlockRange(Context& ctx) {
    devcmd::OutputSink& out = ctx.out;
    const std::uint8_t mode = ctx.Chkblk_mode;
    if (mode != kEraseMode && mode != kDumpMode) {
        out.Printf("\nErase mode %x is neither 3 (erase) nor 1 (dump); nothing done\n", mode);
        return;
    }
    const std::optional<ChipId> id = RequestChipId(ctx);
    if (!id) {
        out.Write("\nGetChipID failed: the flash chip is not identified; nothing erased\n");
        return;
    }
    const std::uint8_t mlc2Mode = ChipMLC2Mode(*id);
    if (mlc2Mode != 0) {
        out.Printf(" Toshiba_MLC2=%x", mlc2Mode);
    }
    records::ApplyFlashParams(ctx, ctx.ReadBuffer.data);

    const records::FlashParams params(ctx.ReadBuffer.data);
    const std::uint32_t S = params.maxLogSectors();
    const std::uint32_t P = params.maxPhySectors();
    const std::uint32_t B = EraseBlockCount(params, mlc2Mode);
    if (!GeometryUsable(ctx, S, P)) {
        return;
    }
    if (ctx.StartAddr >= B) {
        out.Printf("\nStart block %x is outside the flash (blocks 0 to %x); nothing erased\n", ctx.StartAddr,
                   B - 1);
        return;
    }
    const bool wholeFlash = ctx.SectorNumber == kToEndOfFlash;
    std::uint32_t j = ctx.StartAddr;
    std::uint64_t a = std::uint64_t{j} * S;
    const std::uint64_t end = wholeFlash ? std::uint64_t{S} * B : (std::uint64_t{ctx.SectorNumber} + j) * S;
    out.Printf("StartAddr=%x,Total Physical sectors = 0x%x(%d),\n", Low32(a), Low32(end),
               static_cast<int>(Low32(end)));
    if (wholeFlash) {
        out.Printf("Total Block Count = 0x%x(%d)\n", B, static_cast<int>(B));
    } else {
        out.Printf("Erase block Count = 0x%x(%d)\n", ctx.SectorNumber, ctx.SectorNumber);
    }

    std::vector<std::uint32_t> badList;
    unsigned notAnswered = 0;
    while (a < end) {
        const std::uint32_t address = Low32(a);
        if (mode == kDumpMode) {
            devcmd::ContinueRegardless(devcmd::ReadRedundant(ctx.dev, address, ctx.ReadBuffer.span(), true),
                                       "dump request: the routine prints its output");
            a += S;
            continue;
        }
        out.Printf(wholeFlash ? "\rErase block %5d, Bad block=%4d " : "\nErase block %5d, Bad block=%4d ",
                   static_cast<int>(j), static_cast<int>(badList.size()));
        PrintBlockPosition(ctx, address, ",StartAddr=%4x,phy_addr=%4x");
        switch (EraseBlock(ctx, address)) {
            case EraseResult::Bad: {
                const bool firstMarked = devcmd::MarkBadBlock(ctx.dev, address, 1).Answered();
                const bool marked = devcmd::MarkBadBlock(ctx.dev, address + P - 1, 1) && firstMarked;
                if (badList.size() < kEraseBadListLimit) {
                    badList.push_back(address);
                }
                // Over a range no summary lists them: each block is named where it is marked.
                if (!wholeFlash) {
                    out.Printf(marked ? "\nBlock %x (sector %x) did not erase: marked bad"
                                      : "\nBlock %x (sector %x) did not erase: the bad-block mark failed",
                               j, address);
                }
                break;
            }
            case EraseResult::NoAnswer:
                ++notAnswered;
                break;
            case EraseResult::Good:
                break;
        }
        if (++j >= B) {
            break;
        }
        a += S;
    }

    ctx.Succeed();  // the range was walked to its end
    if (wholeFlash) {
        out.Printf("\nTotal Erase block=%d, Bad block=%d\n", static_cast<int>(j),
                   static_cast<int>(badList.size()));
        PrintBadList(ctx, badList, S);
    }
    if (notAnswered != 0) {
        out.Printf("\nErase requests that failed=%d (blocks neither erased nor marked bad)\n", notAnswered);
        ctx.Fail();
    }
}

}  // namespace tamflash::media
