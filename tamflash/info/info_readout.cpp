#include "tamflash/info/info_readout.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/diagnostics.h"
#include "devcmd/inquiry_reply.h"
#include "tamflash/media/isp_loader.h"
#include "tamflash/prompt.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/info_block_layout.h"
#include "tamflash/records/stored_info_check.h"
#include "tamflash/shared/block_copy.h"
#include "tamflash/shared/erase_checked.h"
#include "tamflash/shared/failed_step.h"
#include "tamflash/shared/flash_params_request.h"
#include "tamflash/shared/info_address.h"
#include "tamflash/shared/info_constants.h"
#include "tamflash/shared/info_printout.h"
#include "tamflash/shared/mode_switch.h"
#include "tamflash/write_guard.h"

namespace tamflash {

namespace {

namespace info = records::info;

constexpr std::size_t kInfoDumpLength = 1024;
// The sector that ends with the build stamp follows the information block in ReadBuffer.
constexpr std::size_t kStampSectorOffset = 1024;
// The stored block names the first sector of the firmware's last 4 KiB piece (image offset
// 0xF000) in its code bank entry 11; the stamp ends that piece.
constexpr std::size_t kLastPieceEntry = records::info::CodeBank + 2 * 11;
constexpr std::size_t kStampInPiece = info::kCodePiece - kBuildStampSize;

// Reads the sector that holds the build stamp behind the block; where the stamp lies in
// ReadBuffer, or nothing when it could not be read.
std::optional<std::size_t> ReadStampSector(Context& ctx) {
    const std::optional<StampPlace> place = BuildStampPlace(ctx.ReadBuffer.data, ctx.dev.sectorSize);
    if (!place || kStampSectorOffset + ctx.dev.sectorSize > ctx.ReadBuffer.size) {
        return std::nullopt;
    }
    if (!devcmd::ReadPHYSectors(ctx.dev, place->sector, 1, ctx.ReadBuffer.span().subspan(kStampSectorOffset),
                                false)) {
        return std::nullopt;
    }
    return kStampSectorOffset + place->offset;
}

void PrintStamp(Context& ctx, std::optional<std::size_t> stampAt) {
    if (!stampAt) {
        ctx.out.Write("\nftLastWriteTime: the build stamp could not be read");
        return;
    }
    PrintBuildStamp(ctx.out, ctx.ReadBuffer.data + *stampAt);
}

void PrintVersionTexts(Context& ctx) {
    if (!devcmd::Inquiry(ctx.dev)) {
        return;  // no reply: nothing to show
    }
    devcmd::inquiry::WriteVersionText(ctx.out, ctx.dev.buffered.Data, devcmd::inquiry::kVersionText,
                                      devcmd::inquiry::kVersionTextEnd, "");
}

// True when every erase was answered; the first unanswered one ends the erase, since the drive
// stopped responding.
bool EraseCodeBlocks(Context& ctx, std::uint32_t ispBlock, std::uint16_t maxPhySectors,
                     std::uint16_t maxLogSectors) {
    media::InitISP(ctx);  // the erase goes on whatever the load says
    // The blocks' addresses are read with this setting: without it nothing is erased.
    if (!StepAnswered(ctx, devcmd::DualDetect(ctx.dev, 0), "DualDetect",
                      "the dual-channel setting is unknown; nothing was erased.", HowItFailed::Omitted)) {
        ReturnToFirmware(ctx);
        return false;
    }
    const std::optional<std::uint32_t> blockOne = BlockOneAddress(ctx.dev.bMaker07, maxLogSectors);
    const std::optional<std::uint32_t> blocks[] = {0u, blockOne, ispBlock, ctx.Code_Addr};
    // What the blocks held is kept before the first of them is erased.
    std::vector<std::uint32_t> kept;
    for (const auto& block : blocks) {
        if (!block || std::find(kept.begin(), kept.end(), *block) != kept.end()) {
            continue;
        }
        if (!KeepBlockBeforeErase(ctx, *block, maxPhySectors)) {
            return false;
        }
        kept.push_back(*block);
    }
    bool allErased = true;
    for (const auto& block : blocks) {
        if (!block) {
            // Block 1 may still be erased as the ISP or information block.
            if (ispBlock != maxLogSectors && ctx.Code_Addr != maxLogSectors) {
                ctx.out.Write("\nBlock 1 not erased: its address is known for maker 0x07 flash only.");
            }
            continue;
        }
        switch (EraseChecked(ctx, *block)) {
            case media::EraseResult::Good:
                break;
            case media::EraseResult::Bad:
                ctx.out.Printf("\nError PHYErase A(%x)", *block);
                ctx.Fail();
                allErased = false;
                break;
            case media::EraseResult::NoAnswer:
                ctx.out.Printf(
                    "\nThe erase stopped at the block at %x: the code blocks are not all erased. Check the "
                    "drive "
                    "and run again.\n",
                    *block);
                ctx.Fail();
                return false;
        }
    }
    devcmd::ContinueRegardless(devcmd::SetXdata3HighNibble(ctx.dev, 0, ctx.WriteBuffer.span()),
                               "best-effort setting; nothing reads its reply");
    if (!allErased) {
        ctx.out.Write("\nThe code blocks are not all erased.\n");
    }
    return allErased;
}

// True when the sector address lies inside the flash the parameters describe.
bool InsideFlash(const records::FlashParams& params, std::uint32_t address) {
    const std::uint32_t blocks = std::uint32_t{params.MAXChip()} * params.MAXZone() * params.MAXBlock();
    return address / params.maxLogSectors() < blocks;
}

}  // namespace

std::optional<StampPlace> BuildStampPlace(const std::uint8_t* block, std::uint32_t sectorSize) {
    namespace info = records::info;
    const std::uint16_t maxPhy = devcmd::Be16(block + info::maxPhySectors);
    const std::uint16_t maxLog = devcmd::Be16(block + info::maxLogSectors);
    if (maxPhy == 0 || maxLog == 0 || sectorSize < kBuildStampSize) {
        return std::nullopt;
    }
    // A sector of 4 KiB or more carries the whole piece at its start.
    const std::size_t sectorInPiece = sectorSize >= info::kCodePiece ? 0 : kStampInPiece / sectorSize;
    const std::size_t offset = sectorSize >= info::kCodePiece ? kStampInPiece : kStampInPiece % sectorSize;
    if (offset + kBuildStampSize > sectorSize) {
        return std::nullopt;
    }
    const std::uint32_t compact =
        devcmd::Be16(block + kLastPieceEntry) + static_cast<std::uint32_t>(sectorInPiece);
    return StampPlace{*CompactToAddress(compact, maxPhy, maxLog), offset};
}

std::optional<std::uint32_t> BlockOneAddress(bool maker07, std::uint16_t maxLogSectors) {
    if (!maker07) {
        return std::nullopt;
    }
    return maxLogSectors;
}

void RunInformationReadout(Context& ctx) {
    devcmd::Device& d = ctx.dev;
    devcmd::OutputSink& out = ctx.out;
    const std::uint8_t* block = ctx.ReadBuffer.data;
    devcmd::HexDump(out, block, kInfoDumpLength);
    const std::optional<std::size_t> stampAt = ReadStampSector(ctx);

    PrintStoredInfoBlock(out, block);
    if (IsMaker07Model(block[info::Model])) {
        d.bMaker07 = true;
    }
    // The flash parameters land over the block's first bytes: judge it before.
    const std::optional<unsigned> damagedQuarter = records::DamagedInfoQuarter(block);
    std::uint32_t ispBlock = devcmd::Be16(block + info::CodeBank);

    // The readout goes on; a drive that stays in ISP mode is said, and fails the run.
    ReturnToFirmware(ctx);
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return;
    }
    const records::FlashParams params(ctx.ReadBuffer.data);
    const std::uint16_t maxPhy = params.maxPhySectors();
    const std::uint16_t maxLog = params.maxLogSectors();
    const bool geometryKnown = maxPhy != 0 && maxLog != 0;
    if (geometryKnown) {
        ispBlock = *CompactToAddress(ispBlock, maxPhy, maxLog);
    }

    PrintReportedFlashParams(out, params, d.bMaker07);
    PrintFlashTotals(out, params);
    PrintStamp(ctx, stampAt);
    PrintVersionTexts(ctx);
    ctx.Succeed();  // the readout is on screen; what follows is the erase offer

    if (!geometryKnown) {
        out.Printf(
            "\nmaxPhySectors=%x, maxLogSectors=%x: without a block size the code blocks are not offered "
            "for erasing.\n",
            maxPhy, maxLog);
        return;
    }
    if (damagedQuarter) {
        // Its ISP block address may name any block of the flash.
        records::ReportDamagedInfoBlock(out, ctx.Code_Addr, *damagedQuarter);
        ctx.Fail();
        return;
    }
    ctx.Code_Addr = TruncateTo(ctx.Code_Addr, maxLog);
    if (!InsideFlash(params, ispBlock) || !InsideFlash(params, ctx.Code_Addr)) {
        out.Printf(
            "\nCIS_PB=%x or ISP_PB=%x lies outside the flash: nothing is offered for erasing. Program the "
            "drive "
            "again with -winfo.\n",
            ctx.Code_Addr, ispBlock);
        ctx.Fail();
        return;
    }
    out.Write("\n=======================\n");
    char question[128];
    std::snprintf(question, sizeof question,
                  "Are you sure to PHYEraseWithReturn the CIS_PB=%x ,ISP_PB=%x(Y/N)?", ctx.Code_Addr,
                  ispBlock);
    if (Confirm(ctx, question) && MayWrite(ctx)) {
        EraseCodeBlocks(ctx, ispBlock, maxPhy, maxLog);
    }
}

}  // namespace tamflash
