// "-1": sets the flash timing byte of the stored information block to 0x55. The block that holds
// the information sector is erased for the rewrite, so every sector of it that held data is
// saved first and written back, the information sector with its new timing byte.
#include <algorithm>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/diagnostics.h"
#include "tamflash/memory/memory_commands.h"
#include "tamflash/memory/memory_testable.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/info_block_layout.h"
#include "tamflash/records/stored_info_check.h"
#include "tamflash/shared/block_copy.h"
#include "tamflash/shared/buffer_support.h"
#include "tamflash/shared/erase_checked.h"
#include "tamflash/shared/failed_step.h"
#include "tamflash/shared/flash_params_request.h"
#include "tamflash/shared/mode_switch.h"

namespace tamflash {

namespace {

namespace info = records::info;

constexpr std::uint16_t kHighestProgrammedAddress = 0x8000;  // above: the drive is not programmed
constexpr std::size_t kSectorDumpBytes = 1024;
constexpr std::uint8_t kRefreshedTiming = 0x55;
constexpr std::uint8_t kSignatureFirstByte = 'C';       // of "CodeMark"
constexpr std::size_t kMaxSavedBlockBytes = 16u << 20;  // far above any block of the family

// Sets FlashTiming and moves the first quarter's checksum by the same amount, so the quarter
// still sums to 0. FlashTiming is the high byte of its 16-bit word.
void RefreshTiming(std::uint8_t* sector) {
    const std::uint8_t old = sector[info::FlashTiming];
    if (old == kRefreshedTiming) {
        return;
    }
    sector[info::FlashTiming] = kRefreshedTiming;
    const auto change = static_cast<std::uint16_t>((kRefreshedTiming - old) << 8);
    const auto checksum = static_cast<std::uint16_t>(devcmd::Be16(sector + info::Checksum0) - change);
    devcmd::PutBe16(sector + info::Checksum0, checksum);
}

}  // namespace

void RunTimingRefresh(Context& ctx) {
    EnsureBuffer(ctx, ctx.ReadBuffer, kSectorDumpBytes);
    if (!devcmd::ReadXdata(ctx.dev, xdata::kCodeBlockAddress, ctx.ReadBuffer.span(), 0, false)) {
        ctx.out.Write(
            "\nThe code block address (XDATA 412F) could not be read: nothing changed. Check the drive and "
            "run "
            "again.\n");
        ctx.Fail();
        return;
    }
    const std::uint16_t compact = devcmd::Be16(ctx.ReadBuffer.data);
    if (compact > kHighestProgrammedAddress) {
        // A blank drive: the value names no code block, and erasing it would hit an arbitrary one.
        ctx.out.Printf("\nCode_Addr=%x: the drive is not programmed, nothing changed\n", compact);
        ctx.Fail();
        ReturnToFirmware(ctx);
        return;
    }
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return;
    }
    const records::FlashParams params(ctx.ReadBuffer.data);
    const std::uint16_t phySectors = params.maxPhySectors();
    const std::uint16_t logSectors = params.maxLogSectors();
    const std::uint16_t sectorBytes = params.sectorSize();
    ctx.dev.sectorSize = sectorBytes;
    if (phySectors == 0 || sectorBytes == 0 || std::size_t{phySectors} * sectorBytes > kMaxSavedBlockBytes) {
        ctx.out.Printf("\nFlash parameters unusable (maxPhySectors=%x, sectorSize=%x): nothing changed\n",
                       phySectors, sectorBytes);
        ctx.Fail();
        return;
    }
    const std::uint32_t blockNumber = compact / phySectors;
    ctx.Code_Addr = blockNumber * logSectors + compact % phySectors;

    EnsureBuffer(ctx, ctx.ReadBuffer, std::max<std::size_t>(kSectorDumpBytes, sectorBytes));
    if (!devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr, 1, ctx.ReadBuffer.span(), false)) {
        ctx.out.Printf("\nA(%x) got no answer: nothing changed.\n", ctx.Code_Addr);
        ctx.Fail();
        ReturnToFirmware(ctx);
        return;
    }
    devcmd::HexDump(ctx.out, ctx.ReadBuffer.data, kSectorDumpBytes);

    SavedBlock block;
    block.start = blockNumber * logSectors;
    block.sectors = phySectors;
    block.sectorBytes = sectorBytes;
    if (!ReadWholeBlock(ctx, block)) {
        return;
    }
    const std::size_t infoSector = ctx.Code_Addr - block.start;
    if (block.Sector(infoSector)[0] != kSignatureFirstByte) {
        ctx.out.Write("\nCIS not find");
        ctx.Fail();
        return;
    }
    // A flipped bit written back with a new timing would leave the drive without a block it finds.
    if (const std::optional<unsigned> quarter = records::DamagedInfoQuarter(block.Sector(infoSector))) {
        ctx.out.Printf(
            "\nThe information block at %x fails the checksum of its quarter %u: the timing is unchanged, "
            "nothing was erased. Run -1 again; if it fails again, program the drive again with -winfo.\n",
            ctx.Code_Addr, *quarter);
        return;
    }
    if (!KeepBlockInFile(ctx, block)) {
        return;
    }

    if (!StepAnswered(ctx, devcmd::DualDetect(ctx.dev, 0), "DualDetect",
                      "the dual-channel setting is unknown; nothing was erased, the timing is unchanged.",
                      HowItFailed::Omitted)) {
        return;
    }
    // The saved sectors go back only into a block that really erased: a failed request or a
    // CHECK CONDITION leaves the old contents, and programming over them destroys the block.
    switch (EraseChecked(ctx, ctx.Code_Addr)) {
        case media::EraseResult::Good:
            break;
        case media::EraseResult::Bad:
            ctx.out.Printf("\nError PHYErase A(%x)", ctx.Code_Addr);
            ctx.Fail();
            return;
        case media::EraseResult::NoAnswer:
            ctx.out.Printf(
                "\nError PHYErase A(%x): nothing was written, the timing is unchanged. Check the drive "
                "and run again.\n",
                ctx.Code_Addr);
            ctx.Fail();
            return;
    }
    ctx.out.Printf("\nPHYErase A(%x)", ctx.Code_Addr);

    RefreshTiming(block.Sector(infoSector));
    if (!WriteBackBlock(ctx, block, infoSector, 1)) {
        return;
    }
    if (devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr, 1, ctx.ReadBuffer.span(), false)) {
        devcmd::HexDump(ctx.out, ctx.ReadBuffer.data, kSectorDumpBytes);
    } else {
        ctx.out.Printf("\nThe read-back of A(%x) got no answer: not shown.\n", ctx.Code_Addr);
    }
    ReturnToFirmware(ctx);
    ctx.SucceedIfAnswered();
}

}  // namespace tamflash
