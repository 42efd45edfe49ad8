// "-winfo" (and any switch with "0" that gets this far) and "-wisp": the firmware write, its
// check, the information and card blocks, and the restart of the controller.
#include <algorithm>
#include <filesystem>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/inquiry_reply.h"
#include "tamflash/arguments.h"
#include "tamflash/firmware/firmware_commands.h"
#include "tamflash/firmware/firmware_image_file.h"
#include "tamflash/firmware/firmware_write.h"
#include "tamflash/media/block_erase.h"
#include "tamflash/media/isp_loader.h"
#include "tamflash/records/card_info.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/info_block.h"
#include "tamflash/records/stored_info_check.h"
#include "tamflash/shared/block_copy.h"
#include "tamflash/shared/flash_params_request.h"
#include "tamflash/shared/info_address.h"
#include "tamflash/shared/info_constants.h"
#include "tamflash/shared/info_printout.h"

namespace tamflash {

namespace {

using media::EraseResult;

// Every write and read of this path moves one sector.
constexpr std::uint16_t kSectorsPerTransfer = 1;
constexpr int kInfoBlockAttempts = 10;
constexpr std::size_t kWispCodeEntries = 12;  // the code bank entries "-wisp" erases and writes
// Without block numbers the information block goes to block 0, or to block 1024 on maker-0x07 flash.
constexpr std::uint32_t kMaker07InfoBlock = 1024;
constexpr std::size_t kFinalParamsOffset = 1024;
constexpr const char* kCardSettingsFile = "Card_S.dat";
constexpr const char* kTurnOnIsp2Failed =
    "\n**************ERROR TurnOnISP1 ******************\n please check the setting of FlashTiming";

std::uint16_t MaxPhySectors(const Context& ctx) {
    return records::FlashParams(ctx.ReadBuffer.data).maxPhySectors();
}
std::uint16_t MaxLogSectors(const Context& ctx) {
    return records::FlashParams(ctx.ReadBuffer.data).maxLogSectors();
}

// An old information block whose block no longer erases would still be found in front of the
// new one: its first sector is overwritten with zeros so that it no longer reads as a block.
// False (with a message) when that did not work either.
bool InvalidateOldInformationBlock(Context& ctx, std::uint32_t block) {
    const std::uint32_t sectorSize = ctx.dev.sectorSize;
    std::fill_n(ctx.WriteBuffer.data, sectorSize, std::uint8_t{0});
    ctx.out.Printf("\nError PHYErase A(%x): the old information block is overwritten with zeros", block);
    devcmd::ContinueRegardless(devcmd::WritePHYSectors(ctx.dev, block, 1, ctx.WriteBuffer.span()),
                               "the read-back below decides");
    const bool read = devcmd::ReadPHYSectors(ctx.dev, block, 1, ctx.VerifyBuffer.span(), false).Answered();
    if (read && ctx.VerifyBuffer[0] != kInfoSignatureFirstByte) {
        return true;
    }
    ctx.out.Printf(
        "\nThe old information block at A(%x) can neither be erased nor overwritten: nothing written; "
        "program the drive with \"-winfo B C\" at blocks before it.\n",
        block);
    ctx.Fail();
    return false;
}

// The old block's code addresses choose blocks to erase: only when all its checksums hold, since
// one flipped bit would name a block of data.
bool OldBlockTrusted(Context& ctx) {
    const std::optional<unsigned> quarter = records::DamagedInfoQuarter(ctx.WriteBuffer.data);
    if (!quarter) {
        return true;
    }
    ctx.out.Printf(
        "\nThe old information block at %x fails the checksum of its quarter %u: its code block addresses "
        "are not used; only the blocks the new write needs are erased.",
        ctx.Code_Addr, *quarter);
    return false;
}

// The old information and ISP blocks of a drive programmed before, then the new Code_Addr.
// False when the command ends.
bool PlaceInformationBlock(Context& ctx, FirmwareJob& job) {
    devcmd::OutputSink& out = ctx.out;
    const std::uint16_t maxPhy = MaxPhySectors(ctx);
    const std::uint16_t maxLog = MaxLogSectors(ctx);
    out.Printf("\n\nCode_Addr=%x", ctx.Code_Addr);
    if (!devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr, ctx.SectorNumber, ctx.WriteBuffer.span(), false)) {
        // What the buffer holds is not the drive's sector: it must not choose blocks to erase.
        out.Printf("\nThe read of A(%x) failed: nothing erased, nothing written.\n", ctx.Code_Addr);
        ctx.Fail();
        return false;
    }
    const bool oldBlockFound = ctx.WriteBuffer[0] == kInfoSignatureFirstByte && !HasWord(ctx, kFirstValue);
    if (oldBlockFound && ctx.Code_Addr < kUnprogrammedAbove && OldBlockTrusted(ctx)) {
        const std::uint32_t ispBlock =
            *CompactBlockStart(devcmd::Be16(ctx.WriteBuffer.data + devcmd::info::CodeBank), maxPhy, maxLog);
        out.Printf("\nCodeBlock0[0]=%x", ispBlock);
        ctx.Code_Addr = *CompactBlockStart(ctx.Code_Addr, maxPhy, maxLog);
        out.Printf("\nErase CIS_PB=%x ,ISP_PB=%x", ctx.Code_Addr, ispBlock);
        for (const std::uint32_t block : {ctx.Code_Addr, ispBlock}) {
            if (!KeepBeforeFirstErase(ctx, job, block, maxPhy)) {
                return false;
            }
        }
        // The information block first: if it can be neither erased nor invalidated, the drive
        // keeps its old code too.
        for (const std::uint32_t block : {ctx.Code_Addr, ispBlock}) {
            const EraseResult r = media::EraseBlock(ctx, block);
            if (r == EraseResult::NoAnswer) {
                out.Printf("\nThe erase of A(%x) failed: the firmware write stops here.\n", block);
                ctx.Fail();
                return false;
            }
            if (r == EraseResult::Bad && block == ctx.Code_Addr &&
                !InvalidateOldInformationBlock(ctx, block)) {
                return false;
            }
        }
    }
    if (HasWord(ctx, kFirstValue)) {
        ctx.Code_Addr = static_cast<std::uint32_t>(WordAsHex(ctx, kFirstValue)) * maxLog;
    } else {
        ctx.Code_Addr = ctx.dev.bMaker07 ? maxLog * kMaker07InfoBlock : 0;
    }
    // On maker-0x07 flash the old information block and the code after it lie where the new ones
    // go, and the write's own erases take them: they are kept in files first.
    if (oldBlockFound && ctx.dev.bMaker07 && ctx.Code_Addr >= kUnprogrammedAbove) {
        for (const std::uint32_t block : {ctx.Code_Addr, ctx.Code_Addr + maxLog}) {
            if (!KeepBeforeFirstErase(ctx, job, block, maxPhy)) {
                return false;
            }
        }
    }
    return true;
}

// Blocks named on the command line must lie in the flash, and the information block must not
// lie in the blocks the code is written to. False (with a message) when they do not.
bool NamedBlocksUsable(Context& ctx, const FirmwareImage& image) {
    if (!HasWord(ctx, kFirstValue)) {
        return true;
    }
    const records::FlashParams p(ctx.ReadBuffer.data);
    const std::uint32_t total = static_cast<std::uint32_t>(p.MAXChip()) * p.MAXZone() * p.MAXBlock();
    const std::uint32_t infoBlock = WordAsHex(ctx, kFirstValue);
    const std::uint32_t codeBlock = HasWord(ctx, kSecondValue) ? WordAsHex(ctx, kSecondValue) : infoBlock + 1;
    std::error_code ec;
    const std::uintmax_t size =
        std::min<std::uintmax_t>(std::filesystem::file_size(image.file, ec), kWinfoImageLimit);
    const std::uint32_t chunk = std::min(ctx.dev.sectorSize, kMaxChunk);
    const std::uintmax_t sectors = (size - kImageCodeStart + chunk - 1) / chunk;
    const auto codeBlocks = static_cast<std::uint32_t>((sectors + p.maxPhySectors() - 1) / p.maxPhySectors());
    const char* problem = nullptr;
    if (infoBlock >= total) {
        problem = "the information block is outside the flash";
    } else if (codeBlock + codeBlocks > total) {
        problem = "the code would run past the end of the flash";
    } else if (infoBlock >= codeBlock && infoBlock < codeBlock + codeBlocks) {
        problem = "the information block lies in the blocks of the code";
    } else if (!SearchedAtStartUp(infoBlock * p.maxLogSectors(), p.maxPhySectors(), p.maxLogSectors())) {
        problem = "the controller's start-up search does not reach the information block";
    }
    if (problem == nullptr) {
        return true;
    }
    ctx.out.Printf(
        "\nBlocks refused: %s (information block %x, code blocks %x to %x, flash blocks 0 to %x); nothing "
        "erased, nothing written.\n",
        problem, infoBlock, codeBlock, codeBlock + codeBlocks - 1, total - 1);
    ctx.Fail();
    return false;
}

// "-wisp" erases the blocks of its code addresses: none of them may be the block that holds the
// drive's information block. False (with a message) when one is.
bool WispTargetsSpareInfoBlock(Context& ctx) {
    const std::uint16_t maxPhy = MaxPhySectors(ctx);
    const std::uint16_t maxLog = MaxLogSectors(ctx);
    std::fill_n(ctx.VerifyBuffer.data, devcmd::kXdataPage, std::uint8_t{0});
    if (!devcmd::ReadXdata(ctx.dev, devcmd::xdata::kCodeBlockAddress, ctx.VerifyBuffer.span(), 0, false)) {
        ctx.out.Write(
            "\nThe code block address (XDATA 412F) could not be read: nothing erased, nothing written. Check "
            "the drive and run again.\n");
        return false;
    }
    const std::uint16_t stored = devcmd::Be16(ctx.VerifyBuffer.data);
    if (stored > kUnprogrammedAbove) {
        return true;  // no information block to keep
    }
    const std::uint32_t infoBlock = *CompactBlockStart(stored, maxPhy, maxLog);
    for (std::size_t i = 0; i < kWispCodeEntries; ++i) {
        if (*CompactBlockStart(ctx.ZCodeBlock[i], maxPhy, maxLog) == infoBlock) {
            ctx.out.Printf(
                "\nCode address %x lies in the block of the information block (A(%x)): -wisp refused, "
                "nothing erased or written. Give the address of the drive's code (CodeBlock0 of -rinfo).\n",
                ctx.ZCodeBlock[i], infoBlock);
            return false;
        }
    }
    return true;
}

// Write passes and check passes until the code reads back well, the command ends, or the bound
// on passes is reached. The check's last mismatch count, or nothing when the command ends.
std::optional<int> WriteAndCheckCode(Context& ctx, FirmwareJob& job) {
    const int maxPasses = job.fixedTarget ? kMaxWritePassesFixedTarget : kMaxWritePassesMovingTarget;
    for (int pass = 1;; ++pass) {
        PassOutcome outcome = RunWritePass(ctx, job);
        CheckOutcome check;
        if (outcome == PassOutcome::Done) {
            check = RunCheckPass(ctx, job);
            outcome = check.outcome;
        }
        if (outcome == PassOutcome::Done) {
            return check.kk;
        }
        if (outcome == PassOutcome::End) {
            return std::nullopt;
        }
        if (pass == maxPasses) {
            ctx.out.Printf("\nThe firmware was not written after %d write passes%s: giving up.\n", maxPasses,
                           job.fixedTarget ? " on the same blocks" : "");
            ctx.Fail();
            return std::nullopt;
        }
    }
}

void RestartController(Context& ctx) {
    if (!devcmd::TurnOnISP2(ctx.dev).ReplyByteIs(0)) {
        ctx.out.Write(kTurnOnIsp2Failed);
        ctx.Fail();
        return;
    }
    ctx.out.Write("\nSUCCESS TurnOnISP2 \n");
    ctx.Succeed();
}

// The next block to try for the information block: two blocks on after the first failure,
// one after later ones, never into the blocks the firmware was just written to. A block named
// on the command line is tried again where it is.
std::uint32_t NextInfoBlockCandidate(const Context& ctx, const FirmwareJob& job, int failures,
                                     std::uint16_t maxLog) {
    if (HasWord(ctx, kFirstValue)) {
        return ctx.Code_Addr;
    }
    const std::uint32_t step = failures == 1 ? 2u * maxLog : maxLog;
    std::uint32_t next = ctx.Code_Addr + step;
    if (next >= job.firmwareFirst && next < job.firmwareEnd) {
        next = job.firmwareEnd;
    }
    return next;
}

// Up to ten attempts on successive blocks. False (with a message) when none was written.
bool WriteInformationBlock(Context& ctx, FirmwareJob& job) {
    devcmd::OutputSink& out = ctx.out;
    bool erased = true;  // the block at Code_Addr was erased before the code was written
    for (int attempt = 1; attempt <= kInfoBlockAttempts; ++attempt) {
        if (erased) {
            out.Write("\nWrt_Info");
            if (records::WriteInfoBlock(ctx)) {
                return true;
            }
            // A block judged bad must not be the one the controller's start-up search finds.
            if (media::EraseBlock(ctx, ctx.Code_Addr) == EraseResult::NoAnswer) {
                out.Printf("\nThe erase of A(%x) failed: the information block was not written.\n",
                           ctx.Code_Addr);
                return false;
            }
        }
        const std::uint8_t* block = ctx.InfoBlock.data();
        if (!records::ComputeAddr1(ctx.Code_Addr, block[records::info::Attribute],
                                   block[records::info::Flash_4DSFactor])) {
            out.Write(
                "\nThe information block cannot be formed from these settings: it was not written; "
                "correct Flash_4DSFactor in flash_S.dat.\n");
            ctx.Fail();
            return false;
        }
        if (attempt == kInfoBlockAttempts) {
            break;
        }
        if (!RequestFlashParams(ctx, ctx.ReadBuffer.span(), "the information block was not written.")) {
            ctx.Fail();
            return false;
        }
        const std::uint16_t maxLog = MaxLogSectors(ctx);
        if (MaxPhySectors(ctx) == 0 || maxLog == 0) {
            out.Write("\nFlash parameters without a block size: the information block was not written.\n");
            ctx.Fail();
            return false;
        }
        ctx.Code_Addr = NextInfoBlockCandidate(ctx, job, attempt, maxLog);
        if (!SearchedAtStartUp(ctx.Code_Addr, MaxPhySectors(ctx), maxLog)) {
            out.Printf(
                "\nA(%x) lies past the blocks the controller searches at start-up: the information block "
                "was not written there. The drive is not programmed; its flash is worn at the start-up "
                "blocks.\n",
                ctx.Code_Addr);
            return false;
        }
        // The next attempt writes every sector of the block itself, once: the erase is all
        // that goes before it.
        if (!KeepBeforeFirstErase(ctx, job, ctx.Code_Addr, MaxPhySectors(ctx))) {
            out.Printf("\nA(%x) was not erased: the information block was not written.\n", ctx.Code_Addr);
            ctx.Fail();
            return false;
        }
        const EraseResult r = media::EraseBlock(ctx, ctx.Code_Addr);
        if (r == EraseResult::NoAnswer) {
            out.Printf("\nThe erase of A(%x) failed: the information block was not written.\n",
                       ctx.Code_Addr);
            ctx.Fail();
            return false;
        }
        erased = r == EraseResult::Good;
        if (!erased) {
            out.Printf("\nError PHYErase A(%x)", ctx.Code_Addr);
        }
    }
    out.Printf("\nThe information block was not written after %d attempts: the drive is not programmed.\n",
               kInfoBlockAttempts);
    ctx.Fail();
    return false;
}

// False (with a message) when the card block was not written as asked.
bool WriteCardBlock(Context& ctx) {
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span(), "the card information block was not written.")) {
        ctx.Fail();
        return false;
    }
    ctx.CardInfoBlock.fill(0);
    // Without card settings (no file, or one that names no key) there is nothing to write: the block
    // on the drive stays as it is.
    if (records::ParseCardSettingsFile(kCardSettingsFile, ctx.CardInfoBlock, ctx.out) !=
        records::SettingsFileResult::Read) {
        ctx.out.Write("\nWrt_Card_Info skipped: the card information block was not written.\n");
        return true;
    }
    ctx.out.Write("\nWrt_Card_Info");
    if (!records::WriteCardInfoBlock(ctx)) {
        ctx.out.Write("\nThe card information block was not written: the drive is not fully programmed.\n");
        ctx.Fail();
        return false;
    }
    return true;
}

void PrintFinalState(Context& ctx) {
    std::uint8_t* params = ctx.ReadBuffer.data + kFinalParamsOffset;
    const auto paramsSpan = ctx.ReadBuffer.span().subspan(kFinalParamsOffset);
    if (!RequestFlashParams(ctx, paramsSpan, "the flash parameters are not shown.", kRestartedParamsQuery)) {
        ctx.Fail();
        return;
    }
    records::ApplyFlashParams(ctx, params);
    if (!RequestFlashParams(ctx, paramsSpan, "the flash totals are not shown.", kRestartedParamsQuery)) {
        ctx.Fail();
        return;
    }
    PrintFlashTotals(ctx.out, records::FlashParams(params));
}

void PrintVersion(Context& ctx) {
    if (!devcmd::Inquiry(ctx.dev)) {
        ctx.out.Write("\nInquiry failed: the version is not shown.\n");
        ctx.Fail();
        return;
    }
    ctx.out.Write("Version1 = ");
    devcmd::inquiry::WriteVersionText(ctx.out, ctx.dev.buffered.Data, devcmd::inquiry::kVersionText,
                                      devcmd::inquiry::kVersionTextEnd, " ");
}

// InitISP1 before the restart; false (with a message) when the restart code was not loaded.
bool LoadRestartCode(Context& ctx) {
    if (media::InitISP1(ctx)) {
        return true;
    }
    ctx.out.Write(
        "\nThe restart code was not loaded: the controller was not restarted (TurnOnISP2 not sent).\n");
    ctx.Fail();
    return false;
}

// The restart is a success only when the controller's start-up search found the block just
// written: a block it does not reach leaves a drive that cannot boot.
bool FoundAfterRestart(Context& ctx, std::uint32_t infoCompact) {
    std::fill_n(ctx.ReadBuffer.data, devcmd::kXdataPage, std::uint8_t{0});
    if (!devcmd::ReadXdata(ctx.dev, devcmd::xdata::kCodeBlockAddress, ctx.ReadBuffer.span(), 0, false)) {
        ctx.out.Write(
            "\nThe code block address (XDATA 412F) could not be read after the restart: whether the drive "
            "finds its information block is unknown. Run -rinfo to see.\n");
        ctx.Fail();
        return false;
    }
    const std::uint16_t found = devcmd::Be16(ctx.ReadBuffer.data);
    if (found == infoCompact) {
        return true;
    }
    ctx.out.Printf(
        "\nAfter the restart the controller found no information block at %x (XDATA 412F = %x): the drive "
        "is not programmed. Run -winfo again; if it fails again, name other blocks (-winfo B C).\n",
        infoCompact, found);
    ctx.Fail();
    return false;
}

void FinishWisp(Context& ctx, int kk) {
    if (kk > kFailAboveKk) {
        ctx.out.Write("\n****************ERROR wisp*********************\n");
        ctx.Fail();
        return;
    }
    ctx.out.Write("\n****************SUCCESS wisp*********************\n ");
    if (!LoadRestartCode(ctx)) {
        return;
    }
    RestartController(ctx);
}

void FinishWinfo(Context& ctx, FirmwareJob& job, int kk) {
    if (kk > kFailAboveKk) {
        ctx.out.Printf("\nThe code read back with errors (kk=%x): the information block was not written.\n",
                       kk);
        ctx.Fail();
        return;
    }
    const records::FlashParams params(ctx.ReadBuffer.data);
    const std::uint16_t maxPhy = params.maxPhySectors();
    const std::uint16_t maxLog = params.maxLogSectors();
    if (!WriteInformationBlock(ctx, job)) {
        return;
    }
    const std::uint32_t infoCompact = maxLog == 0 ? 0 : ctx.Code_Addr / maxLog * maxPhy;
    if (!WriteCardBlock(ctx)) {
        return;
    }
    ctx.out.Write(" Write Flash info and Flash Code Finish.\n");
    if (!LoadRestartCode(ctx)) {
        return;
    }
    if (!devcmd::TurnOnISP2(ctx.dev).ReplyByteIs(0)) {
        ctx.out.Write(kTurnOnIsp2Failed);
        ctx.Fail();
    } else if (FoundAfterRestart(ctx, infoCompact)) {
        ctx.out.Write("\nSUCCESS TurnOnISP2 \n");
        ctx.Succeed();
        PrintFinalState(ctx);
    }
    PrintVersion(ctx);
}

// Overrides as InitISP1 will read them: the check pass of "-wisp" sets InterleaveK8G for
// interleaved flash.
records::OptionOverrides RestartOverrides(const Context& ctx, const FirmwareJob& job) {
    records::OptionOverrides overrides = ctx.overrides;
    if (job.wisp && (job.dualDetect & kDualDetectPlaneBits) != 0) {
        overrides.InterleaveK8G = 1;
    }
    return overrides;
}

}  // namespace

void RunFirmwareWrite(Context& ctx) {
    FirmwareJob job;
    job.wisp = ctx.SwitchHas("-wisp");
    if (!job.wisp && !ctx.SwitchHas("0") && !ctx.SwitchHas("-winfo")) {
        return;
    }
    job.fixedTarget = job.wisp || HasWord(ctx, kFirstValue);
    ctx.SectorNumber = kSectorsPerTransfer;
    if (!ReadPassGeometry(ctx)) {
        return;
    }

    if (!job.wisp) {
        // Every image the command loads is looked at before the old information and ISP
        // blocks are erased, so a missing or unusable image leaves a programmed drive as it was.
        const FirmwareImage& image = ChooseJobImage(ctx, job);
        if (!OpenFirmwareImage(ctx.out, image, ImagePass::Precheck, false) ||
            !NamedBlocksUsable(ctx, image) || !media::RestartCodeLoadable(ctx, RestartOverrides(ctx, job))) {
            return;
        }
        if (!PlaceInformationBlock(ctx, job)) {
            return;
        }
    }

    ctx.out.Printf("\n1.Code_Addr=%x", ctx.Code_Addr);
    if (!devcmd::ReadXdata(ctx.dev, devcmd::xdata::kDualDetect,
                           ctx.ReadBuffer.span().subspan(kDualDetectOffset), 0, false)) {
        ctx.out.Write("\nReadXdata failed: the firmware write stops here.\n");
        ctx.Fail();
        return;
    }
    job.dualDetect = ctx.ReadBuffer[kDualDetectOffset];
    ctx.out.Printf("\nDUAL_detect=%x,", job.dualDetect);
    if (job.wisp && !WispTargetsSpareInfoBlock(ctx)) {
        return;
    }
    if (job.wisp && (!OpenFirmwareImage(ctx.out, ChooseJobImage(ctx, job), ImagePass::Precheck, true) ||
                     !media::RestartCodeLoadable(ctx, RestartOverrides(ctx, job)))) {
        return;
    }

    const std::optional<int> kk = WriteAndCheckCode(ctx, job);
    if (!kk) {
        return;
    }
    if (job.wisp) {
        FinishWisp(ctx, *kk);
    } else {
        FinishWinfo(ctx, job, *kk);
    }
}

}  // namespace tamflash
