// "-winfo" (and any switch with "0" that gets this far) and "-wisp": the firmware write, its
// check, the information and card blocks, and the restart of the controller.
#include <algorithm>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "tamflash/arguments.h"
#include "tamflash/commands.h"
#include "tamflash/firmware_image_file.h"
#include "tamflash/firmware_write.h"
#include "tamflash/info_address.h"
#include "tamflash/info_constants.h"
#include "tamflash/info_printout.h"
#include "tamflash/media/block_erase.h"
#include "tamflash/media/isp_loader.h"
#include "tamflash/records/card_info.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/info_block.h"

namespace tamflash {

namespace {

using media::EraseResult;

// Every write and read of this path moves one sector.
constexpr std::uint16_t kSectorsPerTransfer = 1;
constexpr int kInfoBlockAttempts = 10;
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

// The old information and ISP blocks of a drive programmed before, then the new Code_Addr.
// False when the command ends.
bool PlaceInformationBlock(Context& ctx) {
    devcmd::OutputSink& out = ctx.out;
    const std::uint16_t maxPhy = MaxPhySectors(ctx);
    const std::uint16_t maxLog = MaxLogSectors(ctx);
    out.Printf("\n\nCode_Addr=%x", ctx.Code_Addr);
    devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr, ctx.SectorNumber, ctx.WriteBuffer.span(), false);
    if (ctx.WriteBuffer[0] == kInfoSignatureFirstByte && !HasWord(ctx, kFirstValue) &&
        ctx.Code_Addr < kUnprogrammedAbove) {
        const std::uint32_t ispBlock =
            *CompactBlockStart(devcmd::Be16(ctx.WriteBuffer.data + devcmd::info::CodeBank), maxPhy, maxLog);
        out.Printf("\nCodeBlock0[0]=%x", ispBlock);
        ctx.Code_Addr = *CompactBlockStart(ctx.Code_Addr, maxPhy, maxLog);
        out.Printf("\nErase CIS_PB=%x ,ISP_PB=%x", ctx.Code_Addr, ispBlock);
        for (const std::uint32_t block : {ispBlock, ctx.Code_Addr}) {
            if (media::EraseBlock(ctx, block) == EraseResult::NoAnswer) {
                out.Printf(
                    "\nThe erase of A(%x) got no answer from the drive: the firmware write stops here.\n",
                    block);
                return false;
            }
        }
    }
    if (HasWord(ctx, kFirstValue)) {
        ctx.Code_Addr = static_cast<std::uint32_t>(WordAsHex(ctx, kFirstValue)) * maxLog;
    } else {
        ctx.Code_Addr = ctx.dev.bMaker07 ? maxLog * kMaker07InfoBlock : 0;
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
            return std::nullopt;
        }
    }
}

void RestartController(Context& ctx) {
    if (devcmd::TurnOnISP2(ctx.dev) != 0) {
        ctx.out.Write(kTurnOnIsp2Failed);
        return;
    }
    ctx.out.Write("\nSUCCESS TurnOnISP2 \n");
}

// The next block to try for the information block: two blocks on after the first failure,
// one after later ones, never into the blocks the firmware was just written to.
std::uint32_t NextInfoBlockCandidate(const Context& ctx, const FirmwareJob& job, int failures,
                                     std::uint16_t maxLog) {
    const std::uint32_t step = failures == 1 ? 2u * maxLog : maxLog;
    std::uint32_t next = ctx.Code_Addr + step;
    if (next >= job.firmwareFirst && next < job.firmwareEnd) {
        next = job.firmwareEnd;
    }
    return next;
}

// Up to ten attempts on successive blocks. False when the command ends.
bool WriteInformationBlock(Context& ctx, const FirmwareJob& job) {
    devcmd::OutputSink& out = ctx.out;
    for (int attempt = 1; attempt <= kInfoBlockAttempts; ++attempt) {
        out.Write("\nWrt_Info");
        if (records::WriteInfoBlock(ctx)) {
            return true;
        }
        const std::uint8_t* block = ctx.InfoBlock.data();
        if (!records::ComputeAddr1(ctx.Code_Addr, block[records::info::Attribute],
                                   block[records::info::Flash_4DSFactor])) {
            out.Write(
                "\nThe information block cannot be formed from these settings: no other block is tried.\n");
            return true;
        }
        if (attempt == kInfoBlockAttempts) {
            break;
        }
        devcmd::GetPhyInquiry(ctx.dev, kFlashParamsQuery, ctx.ReadBuffer.span());
        const std::uint16_t maxPhy = MaxPhySectors(ctx);
        const std::uint16_t maxLog = MaxLogSectors(ctx);
        if (maxPhy == 0 || maxLog == 0) {
            out.Write("\nFlash parameters without a block size: no other block is tried.\n");
            return true;
        }
        ctx.Code_Addr = NextInfoBlockCandidate(ctx, job, attempt, maxLog);
        if (media::EraseBlock(ctx, ctx.Code_Addr) == EraseResult::NoAnswer) {
            out.Printf("\nThe erase of A(%x) got no answer from the drive: the write stops here.\n",
                       ctx.Code_Addr);
            return false;
        }
        ctx.StartAddr = ctx.Code_Addr | static_cast<std::uint16_t>(maxPhy - 1);
        out.Printf("\nWrt_Info WritePHYSectors StartAddr=%x,N=%x,sectorSize=%x", ctx.StartAddr,
                   ctx.SectorNumber, ctx.dev.sectorSize);
        devcmd::WritePHYSectors(ctx.dev, ctx.StartAddr, ctx.SectorNumber, ctx.WriteBuffer.span());
    }
    return true;
}

void WriteCardBlock(Context& ctx) {
    devcmd::GetPhyInquiry(ctx.dev, kFlashParamsQuery, ctx.ReadBuffer.span());
    ctx.CardInfoBlock.fill(0);
    // Without the card settings there is nothing to write: the block on the drive stays as it is.
    if (!records::ParseCardSettingsFile(ctx, kCardSettingsFile)) {
        ctx.out.Write("\nWrt_Card_Info skipped: the card information block was not written.\n");
        return;
    }
    ctx.out.Write("\nWrt_Card_Info");
    records::WriteCardInfoBlock(ctx);
}

void PrintFinalState(Context& ctx) {
    std::uint8_t* params = ctx.ReadBuffer.data + kFinalParamsOffset;
    const auto paramsSpan = ctx.ReadBuffer.span().subspan(kFinalParamsOffset);
    devcmd::GetPhyInquiry(ctx.dev, 0, paramsSpan);
    records::ApplyFlashParams(ctx, params);
    devcmd::GetPhyInquiry(ctx.dev, 0, paramsSpan);
    PrintFlashTotals(ctx.out, records::FlashParams(params));
}

void PrintVersion(Context& ctx) {
    devcmd::Inquiry(ctx.dev);
    const std::uint8_t* reply = ctx.dev.buffered.Data;
    ctx.out.Write("Version1 = ");
    for (std::size_t i = 36; i < 52; ++i) {
        if (i == 40 || i == 44 || i == 48) {
            ctx.out.Write(" ");
        }
        ctx.out.Printf("%c", reply[i]);
    }
}

void FinishWisp(Context& ctx, int kk) {
    if (kk > kFailAboveKk) {
        ctx.out.Write("\n****************ERROR wisp*********************\n");
        return;
    }
    ctx.out.Write("\n****************SUCCESS wisp*********************\n ");
    if (!media::InitISP1(ctx)) {
        return;
    }
    RestartController(ctx);
}

void FinishWinfo(Context& ctx, const FirmwareJob& job, int kk) {
    if (kk > kFailAboveKk) {
        return;
    }
    if (!WriteInformationBlock(ctx, job)) {
        return;
    }
    WriteCardBlock(ctx);
    ctx.out.Write(" Write Flash info and Flash Code Finish.\n");
    if (!media::InitISP1(ctx)) {
        return;
    }
    if (devcmd::TurnOnISP2(ctx.dev) != 0) {
        ctx.out.Write(kTurnOnIsp2Failed);
    } else {
        ctx.out.Write("\nSUCCESS TurnOnISP2 \n");
        PrintFinalState(ctx);
    }
    PrintVersion(ctx);
}

}  // namespace

void RunFirmwareWrite(Context& ctx) {
    FirmwareJob job;
    job.wisp = ctx.SwitchHas("-wisp");
    if (!job.wisp && !ctx.SwitchHas("0") && !ctx.SwitchHas("-winfo")) {
        return;
    }
    job.fixedTarget = job.wisp || HasWord(ctx, kSecondValue);
    ctx.SectorNumber = kSectorsPerTransfer;
    if (!ReadPassGeometry(ctx)) {
        return;
    }

    if (!job.wisp) {
        // The image is looked at before the old information and ISP blocks are erased, so a
        // missing or unusable image leaves a programmed drive as it was.
        if (!OpenFirmwareImage(ctx.out, ChooseJobImage(ctx, job), ImagePass::Precheck, false)) {
            return;
        }
        if (!PlaceInformationBlock(ctx)) {
            return;
        }
    }

    ctx.out.Printf("\n1.Code_Addr=%x", ctx.Code_Addr);
    devcmd::ReadXdata(ctx.dev, devcmd::xdata::kDualDetect, ctx.ReadBuffer.span().subspan(kDualDetectOffset),
                      0, false);
    job.dualDetect = ctx.ReadBuffer[kDualDetectOffset];
    ctx.out.Printf("\nDUAL_detect=%x,", job.dualDetect);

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
