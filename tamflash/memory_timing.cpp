// "-1": sets the flash timing byte of the stored information block to 0x55. The block that holds
// the information sector is erased for the rewrite, so every sector of it that held data is
// saved first and written back, the information sector with its new timing byte.
#include <algorithm>
#include <vector>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/diagnostics.h"
#include "tamflash/commands.h"
#include "tamflash/memory_commands.h"
#include "tamflash/memory_support.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/info_block_layout.h"

namespace tamflash {

namespace {

namespace info = records::info;

constexpr std::size_t kPage = 512;
constexpr std::uint32_t kPhyInquiryValue = 0x34;
constexpr std::uint16_t kHighestProgrammedAddress = 0x8000;  // above: the drive is not programmed
constexpr std::size_t kSectorDumpBytes = 1024;
constexpr std::uint8_t kRefreshedTiming = 0x55;
constexpr std::uint8_t kSignatureFirstByte = 'C';       // of "CodeMark"
constexpr std::size_t kMaxSavedBlockBytes = 16u << 20;  // far above any block of the family

// The copy of the code block taken before the erase.
struct SavedBlock {
    std::uint32_t start = 0;  // address of the block's first sector
    std::size_t sectors = 0;
    std::size_t sectorBytes = 0;
    std::vector<std::uint8_t> bytes;

    std::uint8_t* Sector(std::size_t i) { return bytes.data() + i * sectorBytes; }
    bool HoldsData(std::size_t i) {
        const std::uint8_t* s = Sector(i);
        return std::any_of(s, s + sectorBytes, [](std::uint8_t b) { return b != 0xFF; });
    }
};

// Reads every sector of the block; false (after a message) when one cannot be read, since the
// block must then not be erased.
bool SaveBlock(Context& ctx, SavedBlock& block) {
    block.bytes.assign(block.sectors * block.sectorBytes, 0xFF);
    for (std::size_t i = 0; i < block.sectors; ++i) {
        const auto address = static_cast<std::uint32_t>(block.start + i);
        if (!devcmd::ReadPHYSectors(ctx.dev, address, 1, {block.Sector(i), block.sectorBytes}, false)) {
            ctx.out.Printf("\nSector %x of the code block could not be read: the block is left as it is\n",
                           address);
            return false;
        }
    }
    return true;
}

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
    devcmd::ReadXdata(ctx.dev, xdata::kCodeBlockAddress, ctx.ReadBuffer.span(), 0, false);
    const std::uint16_t compact = devcmd::Be16(ctx.ReadBuffer.data);
    if (compact > kHighestProgrammedAddress) {
        // A blank drive: the value names no code block, and erasing it would hit an arbitrary one.
        ctx.out.Printf("\nCode_Addr=%x: the drive is not programmed, nothing changed\n", compact);
        devcmd::TurnOnISP(ctx.dev);
        return;
    }
    devcmd::GetPhyInquiry(ctx.dev, kPhyInquiryValue, ctx.ReadBuffer.span());
    const records::FlashParams params(ctx.ReadBuffer.data);
    const std::uint16_t phySectors = params.maxPhySectors();
    const std::uint16_t logSectors = params.maxLogSectors();
    const std::uint16_t sectorBytes = params.sectorSize();
    ctx.dev.sectorSize = sectorBytes;
    if (phySectors == 0 || sectorBytes == 0 || std::size_t{phySectors} * sectorBytes > kMaxSavedBlockBytes) {
        ctx.out.Printf("\nFlash parameters unusable (maxPhySectors=%x, sectorSize=%x): nothing changed\n",
                       phySectors, sectorBytes);
        return;
    }
    const std::uint32_t blockNumber = compact / phySectors;
    ctx.Code_Addr = blockNumber * logSectors + compact % phySectors;

    EnsureBuffer(ctx, ctx.ReadBuffer, std::max<std::size_t>(kSectorDumpBytes, sectorBytes));
    devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr, 1, ctx.ReadBuffer.span(), false);
    devcmd::HexDump(ctx.out, ctx.ReadBuffer.data, kSectorDumpBytes);

    SavedBlock block;
    block.start = blockNumber * logSectors;
    block.sectors = phySectors;
    block.sectorBytes = sectorBytes;
    if (!SaveBlock(ctx, block)) {
        return;
    }
    const std::size_t infoSector = ctx.Code_Addr - block.start;
    if (block.Sector(infoSector)[0] != kSignatureFirstByte) {
        ctx.out.Write("\nCIS not find");
        return;
    }

    devcmd::DualDetect(ctx.dev, 0);
    if (devcmd::PHYEraseWithReturn(ctx.dev, ctx.Code_Addr) != 0) {
        ctx.out.Printf("\nError PHYErase A(%x)", ctx.Code_Addr);
        return;
    }
    ctx.out.Printf("\nPHYErase A(%x)", ctx.Code_Addr);

    RefreshTiming(block.Sector(infoSector));
    // In block order, as flash pages are programmed; erased sectors stay erased.
    for (std::size_t i = 0; i < block.sectors; ++i) {
        if (i == infoSector || block.HoldsData(i)) {
            devcmd::WritePHYSectors(ctx.dev, static_cast<std::uint32_t>(block.start + i), 1,
                                    {block.Sector(i), block.sectorBytes});
        }
    }
    devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr, 1, ctx.ReadBuffer.span(), false);
    devcmd::HexDump(ctx.out, ctx.ReadBuffer.data, kSectorDumpBytes);
    devcmd::TurnOnISP(ctx.dev);
}

}  // namespace tamflash
