#include "tamflash/firmware/firmware_write.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "tamflash/arguments.h"
#include "tamflash/firmware/firmware_image_file.h"
#include "tamflash/media/block_erase.h"
#include "tamflash/media/flash_id.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/info_block_layout.h"
#include "tamflash/shared/block_copy.h"
#include "tamflash/shared/flash_params_request.h"
#include "tamflash/shared/info_address.h"
#include "tamflash/shared/info_constants.h"
#include "tamflash/shared/write_refusal.h"

namespace tamflash {

namespace {

namespace info = records::info;
using media::EraseResult;

// "-wisp" erases the blocks of the code bank entries that its 64 KiB image fills.
constexpr std::size_t kWispErasedEntries = 12;

// Erases the block at `addr`. An erase request that failed says nothing about
// the block, so the write cannot go on over it: that ends the command.
EraseResult EraseForWrite(Context& ctx, std::uint32_t addr) {
    const EraseResult r = media::EraseBlock(ctx, addr);
    if (r == EraseResult::NoAnswer) {
        ctx.out.Printf("\nThe erase of A(%x) failed: the firmware write stops here.\n", addr);
        ctx.Fail();
    }
    return r;
}

// A code block that failed at `addr`: the new pass skips it. Blocks named on the command line
// stay where they were named.
void SkipOnNextPass(FirmwareJob& job, const PassGeometry& g, std::uint32_t addr) {
    if (!job.fixedTarget) {
        job.failedCodeBlocks.push_back(TruncateTo(addr, g.maxLogSectors));
    }
}

// What a flash parameter request that got no record says here.
constexpr std::string_view kWriteStops = "the firmware write stops here.";

// `addr`, or when it starts a block that failed in an earlier pass, the next block start that
// did not.
std::uint32_t PastFailedBlocks(const FirmwareJob& job, const PassGeometry& g, std::uint32_t addr) {
    const auto& failed = job.failedCodeBlocks;
    while (addr % g.maxLogSectors == 0 && std::find(failed.begin(), failed.end(), addr) != failed.end()) {
        addr += g.maxLogSectors;
    }
    return addr;
}

// A request whose reply the write needs did not come: the write stops with a line saying so.
PassOutcome StopAfterFailed(Context& ctx, const char* request) {
    ctx.out.Printf("\n%s failed: the firmware write stops here.\n", request);
    ctx.Fail();
    return PassOutcome::End;
}

// A refused write is no bad block: every further block would be erased for nothing.
PassOutcome StopAfterRefusal(Context& ctx) {
    ReportWriteRefusal(ctx, "the firmware was not written and no further block is erased");
    return PassOutcome::End;
}

// A block that could not be kept is not erased, and the write cannot go on over it.
bool StopBeforeUnkeptBlock(Context& ctx, std::uint32_t addr) {
    ctx.out.Printf("\nA(%x) was not erased: the firmware write stops here.\n", addr);
    ctx.Fail();
    return false;
}

// Step before the write: the code blocks of "-wisp", or a good block for the information block.
bool EraseBeforeWrite(Context& ctx, FirmwareJob& job, const PassGeometry& g) {
    if (job.wisp) {
        std::optional<std::uint32_t> previous;
        for (std::size_t i = 0; i < kWispErasedEntries; ++i) {
            const std::uint32_t block = ctx.ZCodeBlock[i] / g.maxPhySectors * g.maxLogSectors;
            if (previous == block) {
                continue;
            }
            // The old code is kept once, before the first pass erases it.
            if (!KeepBeforeFirstErase(ctx, job, block, g.maxPhySectors)) {
                return false;
            }
            const EraseResult r = media::EraseBlock(ctx, block);
            ctx.out.Printf("\nPHYErase A(%x)", block);
            if (r == EraseResult::NoAnswer) {
                ctx.out.Printf("\nThe erase of A(%x) failed: the firmware write stops here.\n", block);
                ctx.Fail();
                return false;
            }
            previous = block;
        }
        return true;
    }
    if (HasWord(ctx, kFirstValue)) {
        // The block named for the information block is used as it is: erased, never moved.
        ctx.out.Printf("\nErase Code_Addr A(%x)", ctx.Code_Addr);
        const EraseResult r = EraseForWrite(ctx, ctx.Code_Addr);
        if (r == EraseResult::Bad) {
            ctx.out.Printf("\nError PHYErase A(%x)", ctx.Code_Addr);
            ctx.out.Printf(
                "\nThe block named for the information block (A(%x)) does not erase: nothing written; "
                "name another block.\n",
                ctx.Code_Addr);
            ctx.Fail();
        }
        return r == EraseResult::Good;
    }
    for (int tries = 0; tries < kMaxInfoBlockErases; ++tries) {
        ctx.Code_Addr = TruncateTo(ctx.Code_Addr, g.maxLogSectors);
        if (!SearchedAtStartUp(ctx.Code_Addr, g.maxPhySectors, g.maxLogSectors)) {
            ctx.out.Printf(
                "\nA(%x) lies past the blocks the controller searches at start-up: the information block has "
                "no place there, nothing more written. The drive is not programmed; its flash is worn at the "
                "start-up blocks.\n",
                ctx.Code_Addr);
            return false;
        }
        ctx.out.Printf("\nErase Code_Addr A(%x)", ctx.Code_Addr);
        if (!KeepBeforeFirstErase(ctx, job, ctx.Code_Addr, g.maxPhySectors)) {
            return StopBeforeUnkeptBlock(ctx, ctx.Code_Addr);
        }
        const EraseResult r = EraseForWrite(ctx, ctx.Code_Addr);
        if (r == EraseResult::Good) {
            return true;
        }
        if (r == EraseResult::NoAnswer) {
            return false;
        }
        ctx.out.Printf("\nError PHYErase A(%x)", ctx.Code_Addr);
        ctx.Code_Addr += g.maxLogSectors;
    }
    ctx.out.Printf(
        "\nNo block from A(%x) back %d blocks erased well: the information block has no place, "
        "nothing written.\n",
        ctx.Code_Addr, kMaxInfoBlockErases);
    ctx.Fail();
    return false;
}

// Where the code's first sector goes.
std::uint32_t FirstCodeSector(const Context& ctx, const FirmwareJob& job, const PassGeometry& g) {
    if (job.wisp) {
        return *CompactToAddress(ctx.ZCodeBlock[0], g.maxPhySectors, g.maxLogSectors);
    }
    if (HasWord(ctx, kSecondValue)) {
        return static_cast<std::uint32_t>(WordAsHex(ctx, kSecondValue)) * g.maxLogSectors;
    }
    // the block after the information block
    return PastFailedBlocks(job, g, ctx.Code_Addr + g.maxLogSectors);
}

std::uint32_t ImageLimit(const FirmwareJob& job) {
    return job.wisp ? static_cast<std::uint32_t>(kWispImageLimit) : kWinfoImageLimit;
}

std::span<std::uint8_t> Unit(Buffer& buffer, std::size_t bytes) {
    return buffer.span().first(std::min(bytes, buffer.size));
}

}  // namespace

std::optional<PassGeometry> ReadPassGeometry(Context& ctx) {
    const records::FlashParams p(ctx.ReadBuffer.data);
    PassGeometry g;
    g.maxPhySectors = p.maxPhySectors();
    g.maxLogSectors = p.maxLogSectors();
    g.maxSB = static_cast<std::uint16_t>(g.maxPhySectors - 1);
    g.chunk = std::min(ctx.dev.sectorSize, kMaxChunk);
    if (g.maxPhySectors == 0 || g.maxLogSectors == 0 || g.chunk == 0) {
        ctx.out.Printf(
            "\nFlash parameters without a block or sector size (maxPhySectors=%x, maxLogSectors=%x, "
            "sectorSize=%x): nothing written.\n",
            g.maxPhySectors, g.maxLogSectors, ctx.dev.sectorSize);
        return std::nullopt;
    }
    return g;
}

const FirmwareImage& ChooseJobImage(const Context& ctx, const FirmwareJob& job) {
    const records::FlashParams p(ctx.ReadBuffer.data);
    const std::uint8_t fwSelect = ctx.ReadBuffer[kFwSelectOffset];
    if (job.wisp) {
        return ChooseWispImage({.dualDetect = job.dualDetect,
                                .attribute = p.Attribute(),
                                .model = p.Model(),
                                .fwSelect = fwSelect});
    }
    return ChooseWinfoImage({.maker07 = ctx.dev.bMaker07,
                             .bigBlk = ctx.bBigBlk,
                             .chipId = ctx.chipId,
                             .interleaveK8G = ctx.overrides.InterleaveK8G,
                             .interleaveW8G = ctx.overrides.InterleaveW8G,
                             .fwSelect = fwSelect});
}

std::uint32_t NextCodeSector(const Context& ctx, const FirmwareJob& job, const PassGeometry& g,
                             std::uint32_t addr, std::uint32_t position) {
    if (job.wisp) {
        // Every 4 KiB piece goes where its code bank entry says.
        if (position % info::kCodePiece != 0 || position >= ImageLimit(job)) {
            return addr;
        }
        const std::uint16_t entry = ctx.ZCodeBlock[position / info::kCodePiece - kCodeBankFirstPiece];
        return *CompactToAddress(entry, g.maxPhySectors, g.maxLogSectors);
    }
    // A block whose address span is larger than its sectors continues at the next block.
    if (g.maxLogSectors != g.maxPhySectors && (addr & g.maxSB) == 0) {
        addr = (addr / g.maxLogSectors + 1) * g.maxLogSectors;
    }
    return PastFailedBlocks(job, g, addr);
}

std::optional<std::size_t> CodeBankEntryOffset(std::uint32_t position) {
    if (position % info::kCodePiece != 0) {
        return std::nullopt;
    }
    const std::uint32_t piece = position / info::kCodePiece;
    if (piece >= kCodeBankFirstPiece && piece < kCodeBank1FirstPiece) {
        return info::CodeBank + 2 * (piece - kCodeBankFirstPiece);
    }
    if (piece >= kCodeBank1FirstPiece && piece < kCodeBank1FirstPiece + info::kCodeBank1Entries) {
        return info::CodeBank1 + 2 * (piece - kCodeBank1FirstPiece);
    }
    return std::nullopt;
}

bool KeepBeforeFirstErase(Context& ctx, FirmwareJob& job, std::uint32_t addr, std::uint16_t maxPhySectors) {
    const bool namedBlocks = job.fixedTarget && !job.wisp;
    if (namedBlocks || job.keptBlocks.count(addr) != 0) {
        return true;
    }
    // Most blocks a write erases on a new drive are erased already: a quick look spares them the
    // careful copy.
    if (!BlockReadsErased(ctx, addr, maxPhySectors) && !KeepBlockBeforeErase(ctx, addr, maxPhySectors)) {
        return false;
    }
    job.keptBlocks.insert(addr);
    return true;
}

PassOutcome RunWritePass(Context& ctx, FirmwareJob& job) {
    devcmd::Device& d = ctx.dev;
    devcmd::OutputSink& out = ctx.out;
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span(), kWriteStops)) {
        ctx.Fail();
        return PassOutcome::End;
    }
    if (!media::RequestChipId(ctx)) {  // the image choice reads the ID it keeps
        return StopAfterFailed(ctx, "GetChipID");
    }
    const auto geometry = ReadPassGeometry(ctx);
    if (!geometry) {
        return PassOutcome::End;
    }
    const PassGeometry& g = *geometry;
    if (job.wisp) {
        out.Printf("\nFW_slect=%x", ctx.ReadBuffer[kFwSelectOffset]);
    }
    auto image = OpenFirmwareImage(out, ChooseJobImage(ctx, job), ImagePass::Write, job.wisp);
    if (!image) {
        return PassOutcome::End;
    }
    if (!EraseBeforeWrite(ctx, job, g)) {
        return PassOutcome::End;
    }
    job.errorCount = 0;  // every pass is judged on its own mismatches

    ctx.StartAddr = FirstCodeSector(ctx, job, g);
    out.Printf(",Max_SB=%x,StartAddr=%x,sectorSize=%x,SectorNumber=%x", g.maxSB, ctx.StartAddr, d.sectorSize,
               ctx.SectorNumber);
    job.firmwareFirst = TruncateTo(ctx.StartAddr, g.maxLogSectors);
    job.firmwareEnd = job.firmwareFirst;

    const std::size_t unitBytes = std::size_t{ctx.SectorNumber} * g.chunk;
    const std::uint32_t limit = ImageLimit(job);
    for (std::uint32_t position = kImageCodeStart; position < limit;) {
        const std::size_t got = ReadImageBytes(*image, Unit(ctx.WriteBuffer, unitBytes));
        const bool blockStart = (ctx.StartAddr & g.maxSB) == 0;
        // After the image's end one more sector repeats its tail; it never opens a new block.
        if (got == 0 && blockStart) {
            break;
        }
        if (blockStart) {
            out.Printf(",Erase A(%x)", ctx.StartAddr);
            if (!KeepBeforeFirstErase(ctx, job, ctx.StartAddr, g.maxPhySectors)) {
                StopBeforeUnkeptBlock(ctx, ctx.StartAddr);
                return PassOutcome::End;
            }
            const EraseResult r = EraseForWrite(ctx, ctx.StartAddr);
            if (r == EraseResult::NoAnswer) {
                return PassOutcome::End;
            }
            if (r == EraseResult::Bad) {
                out.Printf("\nError PHYErase A(%x)", ctx.StartAddr);
                SkipOnNextPass(job, g, ctx.StartAddr);
                return PassOutcome::Restart;
            }
        }
        if (devcmd::WritePHYSectors(d, ctx.StartAddr, ctx.SectorNumber, ctx.WriteBuffer.span()).IsRefusal()) {
            return StopAfterRefusal(ctx);
        }
        job.firmwareEnd =
            std::max(job.firmwareEnd, TruncateTo(ctx.StartAddr, g.maxLogSectors) + g.maxLogSectors);

        if (const auto entry = CodeBankEntryOffset(position)) {
            // The device reports where the piece's first sector physically lies.
            // Without the reply the code bank entry would name a wrong place.
            if (!RequestFlashParams(ctx, ctx.ReadBuffer.span(), kWriteStops, ctx.StartAddr)) {
                ctx.Fail();
                return PassOutcome::End;
            }
            std::memcpy(ctx.InfoBlock.data() + *entry, ctx.ReadBuffer.data + records::fp::Phy_addr, 2);
            const bool firstBank = position < kCodeBank1FirstPiece * info::kCodePiece;
            const std::uint32_t index =
                position / info::kCodePiece - (firstBank ? kCodeBankFirstPiece : kCodeBank1FirstPiece);
            out.Printf(firstBank ? "\nWritePHYSectors,Code Bank=%x,%x,Addr %x ,Phy_addr= %x"
                                 : "\nWritePHYSectors,Code Bank1=%x,%x,Addr %x ,Phy_addr= %x",
                       position, index, ctx.StartAddr, devcmd::Be16(ctx.InfoBlock.data() + *entry));
        }
        if (got < g.chunk) {
            break;  // the end of the image
        }
        position += static_cast<std::uint32_t>(unitBytes);
        ctx.StartAddr = NextCodeSector(ctx, job, g, ctx.StartAddr + 1, position);
    }

    // A block left part-written gets its last sector written too.
    const std::uint32_t inBlock = ctx.StartAddr & g.maxSB;
    if (inBlock != 0 && inBlock != g.maxSB) {
        out.Printf("\nWritePHYSectors,Addr %x,Max_SB=%x", ctx.StartAddr, g.maxSB);
        ctx.StartAddr |= g.maxSB;
        out.Printf(",WritePHYSectors,Addr %x,Max_SB=%x", ctx.StartAddr, g.maxSB);
        if (devcmd::WritePHYSectors(d, ctx.StartAddr, ctx.SectorNumber, ctx.WriteBuffer.span()).IsRefusal()) {
            return StopAfterRefusal(ctx);
        }
    }
    return PassOutcome::Done;
}

CheckOutcome RunCheckPass(Context& ctx, FirmwareJob& job) {
    devcmd::Device& d = ctx.dev;
    devcmd::OutputSink& out = ctx.out;
    if (!devcmd::ReadXdata(d, devcmd::xdata::kDualDetect, ctx.ReadBuffer.span().subspan(kDualDetectOffset), 0,
                           false)) {
        return {StopAfterFailed(ctx, "ReadXdata"), 0};
    }
    job.dualDetect = ctx.ReadBuffer[kDualDetectOffset];
    out.Printf("\nDUAL_detect=%x,", job.dualDetect);
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span(), kWriteStops)) {
        ctx.Fail();
        return {PassOutcome::End, 0};
    }
    const auto geometry = ReadPassGeometry(ctx);
    if (!geometry) {
        return {PassOutcome::End, 0};
    }
    const PassGeometry& g = *geometry;
    auto image = OpenFirmwareImage(out, ChooseJobImage(ctx, job), ImagePass::Check, job.wisp);
    if (!image) {
        return {PassOutcome::End, 0};
    }
    if (job.wisp && (job.dualDetect & kDualDetectPlaneBits) != 0) {
        ctx.overrides.InterleaveK8G = 1;  // the restart code is chosen for interleaved flash
    }
    ctx.StartAddr = FirstCodeSector(ctx, job, g);

    const std::size_t unitBytes = std::size_t{ctx.SectorNumber} * g.chunk;
    const std::span<std::uint8_t> written = Unit(ctx.WriteBuffer, unitBytes);
    const std::span<std::uint8_t> read = Unit(ctx.VerifyBuffer, unitBytes);
    int kk = 0;
    // Every piece written is compared, up to the image's end.
    const std::uint32_t limit = ImageLimit(job);
    for (std::uint32_t position = kImageCodeStart; position < limit;) {
        out.Printf("\nReadPHYSectors StartAddr=%x,N=%x,sectorSize=%x", ctx.StartAddr, ctx.SectorNumber,
                   d.sectorSize);
        const std::size_t got = ReadImageBytes(*image, written);
        const bool readBack =
            devcmd::ReadPHYSectors(d, ctx.StartAddr, ctx.SectorNumber, ctx.VerifyBuffer.span(), false)
                .Answered();
        if (got == 0) {
            break;  // the repeated tail after the image's end is not code
        }
        if (!readBack) {
            // What the buffer holds is an earlier sector: comparing it would prove nothing.
            out.Printf("\nThe read-back of A(%x) failed: the code was not verified.\n", ctx.StartAddr);
            ctx.Fail();
            return {PassOutcome::End, kk};
        }
        const std::size_t compared = std::min(written.size(), read.size());
        // A unit that reads back whole only resets the wrong-byte count (at its first byte): the
        // byte walk below is for the units that differ.
        const bool whole = std::equal(written.begin(),
                                      written.begin() + static_cast<std::ptrdiff_t>(compared), read.begin());
        if (whole && compared > 0 && kk < kKeepKkFrom) {
            kk = 0;
        }
        for (std::size_t i = 0; !whole && i < compared; ++i) {
            if (written[i] != read[i]) {
                out.Printf("\nErr A=%zx,W=%x,R=%x,kk=%x ", position + i, written[i], read[i], kk);
                if (job.errorCount++ < kRestartBelowErrors && kk > kRestartAboveKk) {
                    SkipOnNextPass(job, g, ctx.StartAddr);
                    if (job.wisp) {
                        out.Write("\n****************ERROR********************* ");
                        return {PassOutcome::End, kk};
                    }
                    return {PassOutcome::Restart, kk};
                }
                if (kk++ > kStopAboveKk) {
                    out.Printf(
                        "\nThe code read back with more than %d wrong bytes in one unit at A(%x): the "
                        "firmware write failed.\n",
                        kStopAboveKk, ctx.StartAddr);
                    ctx.Fail();
                    return {PassOutcome::End, kk};
                }
            }
            if (i % kCheckUnit == 0 && kk < kKeepKkFrom) {
                kk = 0;
            }
        }
        if (got < g.chunk) {
            break;
        }
        position += static_cast<std::uint32_t>(unitBytes);
        ctx.StartAddr = NextCodeSector(ctx, job, g, ctx.StartAddr + 1, position);
    }
    return {PassOutcome::Done, kk};
}

}  // namespace tamflash
