#include "tamflash/records/info_block.h"

#include <algorithm>
#include <cstring>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "tamflash/context.h"
#include "tamflash/records/block_checksum.h"

namespace tamflash::records {

namespace {

constexpr std::size_t kQuarterWords = info::kQuarterSize / 2 - 1;  // words before the checksum

void PrintMaker07Summary(devcmd::OutputSink& out, const std::uint8_t* block) {
    out.Printf("\nVoltageCTL=%x", block[info::VoltageCTL]);
    out.Printf("\nSYSCLK_CTL=%x", block[info::SYSCLK_CTL]);
    out.Printf("\nSecurity=%x", block[info::Security]);
    out.Printf("\nErrNUMUp=%x", block[info::ErrNUMUp]);
    out.Printf("\nErMax_CountL=%x", devcmd::Be16(block + info::EraseMaxCount));
    out.Printf("\nHideBlk=%x", devcmd::Be16(block + info::HideBlk));
    out.Printf("\nEraseUpdateTime=%x", block[info::EraseUpdateTime]);
    out.Printf("\nMaxused=%x\n", devcmd::Be16(block + info::Maxused));
}

// The transfer buffers must hold the image, a whole sector written from offset 512 (the zone
// sector in the block's last sector) and the sectors read back.
bool BuffersFit(const Context& ctx) {
    const std::size_t sector = ctx.dev.sectorSize;
    return ctx.WriteBuffer.data != nullptr && ctx.ReadBuffer.data != nullptr &&
           ctx.WriteBuffer.size >= std::max<std::size_t>(info::kImageSize, info::kBlockSize + sector) &&
           ctx.ReadBuffer.size >= std::max<std::size_t>(info::kImageSize, sector);
}

}  // namespace

std::optional<std::uint32_t> ComputeAddr1(std::uint32_t codeAddr, std::uint8_t attribute,
                                          std::uint8_t flash4DSFactor) {
    if ((attribute & info::kDualMode2048Mask) == info::kDualMode2048) {
        return (codeAddr >> 4) + 2;
    }
    const std::uint32_t divisor = flash4DSFactor & 0x0Fu;
    if (divisor == 0) {
        return std::nullopt;
    }
    return codeAddr / divisor + 2;
}

void StoreInfoBlockChecksums(std::uint8_t* block) {
    for (std::size_t q = 0; q < info::kQuarters; ++q) {
        StoreBlockChecksum(block + q * info::kQuarterSize, kQuarterWords);
    }
}

bool InfoBlockChecksumsValid(const std::uint8_t* block) {
    for (std::size_t q = 0; q < info::kQuarters; ++q) {
        if (!BlockChecksumValid(block + q * info::kQuarterSize, kQuarterWords)) {
            return false;
        }
    }
    return true;
}

void ApplySmallSectorDefaults(std::uint8_t* block) {
    if (!info::HasSmallSectors(block[info::Attribute])) {
        return;
    }
    if (block[info::FlashTiming] == 0) {
        block[info::FlashTiming] = 0x44;
    }
    block[info::F_CFG] = static_cast<std::uint8_t>(block[info::F_CFG] & ~0x08u);
}

std::optional<InfoBlockImage> BuildInfoBlockImage(std::span<const std::uint8_t, info::kBlockSize> block,
                                                  std::span<const std::uint8_t> zoneTable,
                                                  std::uint32_t codeAddr) {
    InfoBlockImage image;
    std::uint8_t* b = image.bytes.data();
    std::copy(block.begin(), block.end(), b);
    ApplySmallSectorDefaults(b);
    const auto addr1 = ComputeAddr1(codeAddr, b[info::Attribute], b[info::Flash_4DSFactor]);
    if (!addr1) {
        return std::nullopt;
    }
    image.addr1 = *addr1;
    devcmd::PutBe16(b + info::addr1, static_cast<std::uint16_t>(*addr1));
    StoreInfoBlockChecksums(b);
    const std::size_t zoneBytes = std::min(zoneTable.size(), info::kZoneTableBytes);
    std::copy_n(zoneTable.begin(), zoneBytes, b + info::kBlockSize);
    return image;
}

bool WriteInfoBlock(Context& ctx) {
    devcmd::OutputSink& out = ctx.out;
    std::uint8_t* block = ctx.InfoBlock.data();
    ApplySmallSectorDefaults(block);
    out.Printf("\nCode_Addr=%x,tempbuffer.Flash_4DSFactor=%x", ctx.Code_Addr, block[info::Flash_4DSFactor]);

    const auto image = BuildInfoBlockImage(ctx.InfoBlock, ctx.ZoneBLKNUM, ctx.Code_Addr);
    if (!image) {
        out.Printf(
            "\nError WINFO addr1: Flash_4DSFactor=%x has no divisor in its low nibble, CIS not written\n",
            block[info::Flash_4DSFactor]);
        return false;
    }
    out.Printf("\naddr1=%x", image->addr1);

    const std::uint16_t maxPhySectors = devcmd::Be16(block + info::maxPhySectors);
    if (maxPhySectors == 0) {
        out.Write("\nError WINFO maxPhySectors=0, the block has no last sector: CIS not written\n");
        return false;
    }
    const auto lastSec = static_cast<std::uint16_t>(maxPhySectors - 1);
    out.Printf("\nLastSEC=%x ", lastSec);
    std::copy_n(image->bytes.begin(), info::kBlockSize, block);  // the block in memory is finalised

    const std::uint32_t sectorSize = ctx.dev.sectorSize;
    if ((sectorSize != info::kBlockSize && sectorSize < info::kImageSize) || !BuffersFit(ctx)) {
        out.Printf("\nError WINFO sectorSize %x does not fit the transfer buffers: CIS not written\n",
                   sectorSize);
        return false;
    }

    // The image, then the erased state up to the end of the largest sector written.
    std::uint8_t* wb = ctx.WriteBuffer.data;
    std::copy(image->bytes.begin(), image->bytes.end(), wb);
    std::fill(wb + info::kImageSize,
              wb + std::max<std::size_t>(info::kImageSize, info::kBlockSize + sectorSize), 0xFF);

    if (ctx.dev.bMaker07) {
        PrintMaker07Summary(out, block);
    }
    out.Printf("\nWINFO StartAddr=%x,SectorNumber=%x,sectorSize%x\n", ctx.Code_Addr, 1, sectorSize);

    const devcmd::ConstBytes written(wb, ctx.WriteBuffer.size);
    devcmd::ContinueRegardless(devcmd::WritePHYSectors(ctx.dev, ctx.Code_Addr, 1, written),
                               "the read-back below decides");
    if (sectorSize == info::kBlockSize) {
        devcmd::ContinueRegardless(
            devcmd::WritePHYSectors(ctx.dev, ctx.Code_Addr + 1, 1, written.subspan(info::kBlockSize)),
            "the read-back below decides");
    }
    devcmd::ContinueRegardless(
        devcmd::WritePHYSectors(ctx.dev, ctx.Code_Addr + lastSec, 1, written.subspan(info::kBlockSize)),
        "the read-back below decides");
    out.Printf(",StartAddr+LastSEC=%x\n", ctx.Code_Addr + lastSec);

    const devcmd::Bytes readBack = ctx.ReadBuffer.span();
    bool read = devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr, 1, readBack, true).Answered();
    if (sectorSize == info::kBlockSize) {
        read = devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr + 1, 1, readBack.subspan(info::kBlockSize), true)
                   .Answered() &&
               read;
    }
    if (!read) {
        // The buffer holds no read-back: nothing can be compared.
        out.Printf("\nError WINFO the read-back of A(%x) failed ", ctx.Code_Addr);
        return false;
    }

    int differences = 0;
    for (std::size_t i = 0; i < info::kImageSize && differences < kMaxReportedDifferences; ++i) {
        if (wb[i] != readBack[i]) {
            out.Printf("\nError WINFO A=%zx,W=%x,R=%x ", i, wb[i], readBack[i]);
            ++differences;
        }
    }
    if (differences != 0) {
        return false;
    }
    // The zone sector's copy in the block's last sector is verified too.
    if (!devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr + lastSec, 1, readBack, false)) {
        out.Printf("\nError WINFO the read-back of A(%x) failed ", ctx.Code_Addr + lastSec);
        return false;
    }
    for (std::size_t i = 0; i < sectorSize && differences < kMaxReportedDifferences; ++i) {
        if (wb[info::kBlockSize + i] != readBack[i]) {
            out.Printf("\nError WINFO zone copy A=%zx,W=%x,R=%x ", i, wb[info::kBlockSize + i], readBack[i]);
            ++differences;
        }
    }
    if (differences != 0) {
        return false;
    }
    out.Write("\nWrt_info verified ok");
    std::fill_n(wb, std::min(kClearAfterSuccess, ctx.WriteBuffer.size), 0);
    return true;
}

}  // namespace tamflash::records
