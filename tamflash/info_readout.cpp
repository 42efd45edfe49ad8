#include "tamflash/info_readout.h"

#include <cstdio>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/diagnostics.h"
#include "tamflash/info_address.h"
#include "tamflash/info_constants.h"
#include "tamflash/info_printout.h"
#include "tamflash/media/block_erase.h"
#include "tamflash/media/isp_loader.h"
#include "tamflash/prompt.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/info_block_layout.h"

namespace tamflash {

namespace {

namespace info = records::info;

constexpr std::size_t kInfoDumpLength = 1024;
// The sector that ends with the build stamp follows the information block in ReadBuffer.
constexpr std::size_t kStampSectorOffset = 1024;
// Its address is the byte at 0xC7 of the information block, plus 1.
constexpr std::size_t kStampSectorByte = 0xC7;
constexpr std::size_t kVersionFirst = 36;
constexpr std::size_t kVersionEnd = 52;

void PrintStamp(Context& ctx) {
    const std::size_t sectorSize = ctx.dev.sectorSize;
    if (sectorSize < kBuildStampSize || kStampSectorOffset + sectorSize > ctx.ReadBuffer.size) {
        ctx.out.Printf("\nftLastWriteTime: no build stamp in a sector of %zx bytes", sectorSize);
        return;
    }
    PrintBuildStamp(ctx.out, ctx.ReadBuffer.data + kStampSectorOffset + sectorSize - kBuildStampSize);
}

void PrintVersionTexts(Context& ctx) {
    devcmd::Inquiry(ctx.dev);
    for (std::size_t i = kVersionFirst; i < kVersionEnd; ++i) {
        ctx.out.Printf("%c", ctx.dev.buffered.Data[i]);
    }
}

void EraseCodeBlocks(Context& ctx, std::uint32_t ispBlock, std::uint16_t maxLogSectors) {
    media::InitISP(ctx);  // the erase goes on whatever the load says
    devcmd::DualDetect(ctx.dev, 0);
    const std::optional<std::uint32_t> blockOne = BlockOneAddress(ctx.dev.bMaker07, maxLogSectors);
    const std::optional<std::uint32_t> blocks[] = {0u, blockOne, ispBlock, ctx.Code_Addr};
    for (const auto& block : blocks) {
        if (!block) {
            ctx.out.Write("\nBlock 1 not erased: its address is known for maker 0x07 flash only.");
            continue;
        }
        if (media::EraseBlock(ctx, *block) == media::EraseResult::Bad) {
            ctx.out.Printf("\nError PHYErase A(%x)", *block);
        }
    }
    devcmd::SetXdata3HighNibble(ctx.dev, 0, ctx.WriteBuffer.span());
}

}  // namespace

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
    devcmd::ReadPHYSectors(d, block[kStampSectorByte] + 1u, 1,
                           ctx.ReadBuffer.span().subspan(kStampSectorOffset), false);

    PrintStoredInfoBlock(out, block);
    if (IsMaker07Model(block[info::Model])) {
        d.bMaker07 = true;
    }
    std::uint32_t ispBlock = devcmd::Be16(block + info::CodeBank);

    devcmd::TurnOnISP(d);
    devcmd::GetPhyInquiry(d, kFlashParamsQuery, ctx.ReadBuffer.span());
    const records::FlashParams params(ctx.ReadBuffer.data);
    const std::uint16_t maxPhy = params.maxPhySectors();
    const std::uint16_t maxLog = params.maxLogSectors();
    const bool geometryKnown = maxPhy != 0 && maxLog != 0;
    if (geometryKnown) {
        ispBlock = *CompactToAddress(ispBlock, maxPhy, maxLog);
    }

    PrintReportedFlashParams(out, params, d.bMaker07);
    PrintFlashTotals(out, params);
    PrintStamp(ctx);
    PrintVersionTexts(ctx);

    if (!geometryKnown) {
        out.Printf(
            "\nmaxPhySectors=%x, maxLogSectors=%x: without a block size the code blocks are not offered "
            "for erasing.\n",
            maxPhy, maxLog);
        return;
    }
    ctx.Code_Addr = TruncateTo(ctx.Code_Addr, maxLog);
    out.Write("\n=======================\n");
    char question[128];
    std::snprintf(question, sizeof question,
                  "Are you sure to PHYEraseWithReturn the CIS_PB=%x ,ISP_PB=%x(Y/N)?", ctx.Code_Addr,
                  ispBlock);
    if (Confirm(ctx, question)) {
        EraseCodeBlocks(ctx, ispBlock, maxLog);
    }
}

}  // namespace tamflash
