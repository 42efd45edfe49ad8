// ScanBlocksWriteVerify ("-revert"): every block from the start block on is written chunk by
// chunk with test data, read back and compared with a small per-sector tolerance; blocks that
// pass are erased, blocks that fail get test data in their last sector and are listed.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "devcmd/commands.h"
#include "tamflash/media/block_erase.h"
#include "tamflash/media/walk_common.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/shared/flash_params_request.h"
#include "tamflash/shared/write_refusal.h"

namespace tamflash::media {

namespace {

constexpr std::size_t kScanBadListLimit = 128;
constexpr std::uint32_t kToleranceUnit = 512;
constexpr std::uint32_t kChunkUnits = 128;  // 64 KiB of 512-byte units

// Test data: only compared with its own read-back, so any cheap generator serves.
class TestPattern {
  public:
    void Fill(std::uint8_t* data, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            state_ = state_ * 1103515245u + 12345u;
            data[i] = static_cast<std::uint8_t>(state_ >> 16);
        }
    }

  private:
    std::uint32_t state_ = 0x2545F491u;
};

}  // namespace

bool ChunkWithinTolerance(const std::uint8_t* written, const std::uint8_t* read, std::size_t length, bool mlc,
                          std::size_t& badOffset) {
    const unsigned tolerated = mlc ? 1 : 2;
    unsigned errors = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (written[i] != read[i]) {
            if (errors >= tolerated) {
                badOffset = i;
                return false;
            }
            ++errors;
        } else if (i % kToleranceUnit == 0) {
            errors = 0;
        }
    }
    return true;
}

void ScanBlocksWriteVerify(Context& ctx) {
    devcmd::OutputSink& out = ctx.out;
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return;
    }
    const records::FlashParams params(ctx.ReadBuffer.data);
    const bool mlc = (params.Attribute() & 0x10) != 0;
    const std::uint32_t P = params.maxPhySectors();
    const std::uint32_t S = params.maxLogSectors();
    const std::uint32_t sectorSize = ctx.dev.sectorSize;
    const std::uint32_t blocksInFlash = static_cast<std::uint32_t>(params.MAXChip()) * params.MAXZone();
    const std::uint32_t B = blocksInFlash * params.MAXBlock();
    out.Printf(",iMAXSectors= %x,MAXLogSectors=%x,sectorSize=%d,MLC=%x\n", P, S, static_cast<int>(sectorSize),
               mlc ? 1u : 0u);
    const std::uint32_t sectors = B * (256u * ctx.ReadBuffer[2]);
    out.Printf("Total Physical sectors = 0x%x(%d),\n", sectors, static_cast<int>(sectors));
    out.Printf("Total Block Count = 0x%x(%d)\n", B, static_cast<int>(B));

    if (sectorSize < kToleranceUnit) {
        out.Printf("\nsectorSize=%d is below 512: the scan cannot size its chunks; nothing scanned\n",
                   static_cast<int>(sectorSize));
        return;
    }
    if (!GeometryUsable(ctx, S, P)) {
        return;
    }
    const std::uint32_t unitsPerSector = sectorSize / kToleranceUnit;
    std::uint32_t chunkSectors = kChunkUnits / unitsPerSector;
    out.Printf("\nSectorNumber=%x,iMAXSectors=%x,sectorSize=%x", chunkSectors, P, sectorSize);
    chunkSectors = std::min(chunkSectors, P / unitsPerSector);
    out.Printf(",SectorNumber=%x\n", chunkSectors);
    if (chunkSectors == 0) {
        out.Write("\nA chunk of 0 sectors cannot be tested; nothing scanned\n");
        return;
    }
    ctx.SectorNumber = static_cast<std::uint16_t>(chunkSectors);
    const std::size_t chunkBytes = std::size_t{chunkSectors} * sectorSize;
    if (ctx.WriteBuffer.size < chunkBytes) {
        ctx.Reallocate(ctx.WriteBuffer, chunkBytes);
    }
    if (ctx.ReadBuffer.size < chunkBytes) {
        ctx.Reallocate(ctx.ReadBuffer, chunkBytes);
    }

    const std::uint32_t startBlock = ctx.StartAddr;
    if (startBlock >= B) {
        out.Printf("\nStart block %x is outside the flash (blocks 0 to %x); nothing scanned\n", startBlock,
                   B - 1);
        return;
    }
    std::uint64_t a = std::uint64_t{startBlock} * S;
    std::vector<std::uint32_t> badList;
    unsigned erased = 0;
    TestPattern pattern;
    for (;;) {
        pattern.Fill(ctx.WriteBuffer.data, chunkBytes);
        if (a / S >= B) {
            break;
        }
        const std::uint32_t address = Low32(a);
        const std::uint64_t blockStart = a / S * S;
        // The last chunk of a block stops at its last sector: past it lie only the addresses of
        // the span that no sector backs (maxLogSectors above maxPhySectors).
        const auto chunk =
            static_cast<std::uint16_t>(std::min<std::uint64_t>(chunkSectors, blockStart + P - a));
        const std::size_t bytes = std::size_t{chunk} * sectorSize;
        ctx.WriteBuffer[0] = static_cast<std::uint8_t>(address);
        ctx.WriteBuffer[511] = static_cast<std::uint8_t>(address + 1);
        out.Printf("\rPB=%6x,iStartAddr:%6x", Low32(a / S), address);
        PrintBlockPosition(ctx, address, ",phy_addr=%4x");
        const devcmd::RequestOutcome write =
            devcmd::WritePHYSectors(ctx.dev, address, chunk, {ctx.WriteBuffer.data, bytes});
        if (write.IsRefusal()) {
            // A refusal says nothing about the block: marking it would list a good block as bad.
            char notDone[96];
            std::snprintf(notDone, sizeof notDone,
                          "the scan stopped at A(%x), no block from there on was tested", address);
            ReportWriteRefusal(ctx, notDone);
            break;
        }
        const bool written = write.Answered();
        const bool answered = ctx.dev.lastIo.ok;
        const bool read =
            answered && devcmd::ReadPHYSectors(ctx.dev, address, chunk, {ctx.ReadBuffer.data, bytes}, false);
        if (!answered || !ctx.dev.lastIo.ok) {
            // A drive that stopped answering tells nothing about its blocks.
            out.Printf("\nThe drive did not answer at A(%x): the scan stops here.\n", address);
            ctx.Fail();
            break;
        }

        std::size_t badOffset = 0;
        // A write or read that the drive refused fails the block like a wrong byte at its start.
        if (!written || !read ||
            !ChunkWithinTolerance(ctx.WriteBuffer.data, ctx.ReadBuffer.data, bytes, mlc, badOffset)) {
            out.Printf("\nAddress=%zx,%d bad Block", badOffset, static_cast<int>(badList.size()));
            if (badList.size() < kScanBadListLimit) {
                badList.push_back(address);
            }
            const std::uint32_t lastSector = Low32(blockStart + P - 1);
            if (devcmd::GetPhyInquiry(ctx.dev, address, ctx.ReadBuffer.span())) {
                out.Printf(",bad block phy_addr=%4x,last sector=%x\n",
                           devcmd::Be16(ctx.ReadBuffer.data + records::fp::Phy_addr), lastSector);
            } else {
                out.Printf(",bad block phy_addr not known (no answer),last sector=%x\n", lastSector);
                ctx.Fail();
            }
            if (lastSector < address + chunk) {
                // The chunk just sent covered the last sector: whatever it holds now, a second
                // program over it could corrupt the flash.
                out.Printf(
                    "\nThe last sector %x was part of the chunk just written: it is not programmed again.\n",
                    lastSector);
            } else if (!devcmd::WritePHYSectors(ctx.dev, lastSector, 1, {ctx.WriteBuffer.data, sectorSize})) {
                out.Printf("\nThe bad-block mark at sector %x was not written: the drive did not answer.\n",
                           lastSector);
                ctx.Fail();
            }
            a = blockStart + S;
            continue;
        }
        a += chunk;
        // The block is complete when all its P sectors are written, wherever its span ends.
        if (a - blockStart < P) {
            continue;
        }
        const std::uint32_t b = Low32(blockStart);
        out.Printf(",Erase:%x", b);
        const EraseResult erase = EraseBlock(ctx, b);
        if (erase != EraseResult::NoAnswer) {
            ++erased;
        }
        if (erase == EraseResult::Bad) {
            if (badList.size() < kScanBadListLimit) {
                badList.push_back(b);
            }
            out.Printf("1Erase Bad block=%d,iStartAddr=%x\n", static_cast<int>(b / S), b);
        }
        a = blockStart + S;
    }

    // Block numbers count block spans (maxLogSectors), as the addresses do.
    out.Printf("\nPB=%4x,iStartAddr=%6x,BlockNumber=%6x", Low32(a / S), Low32(a), B);
    out.Printf("\nTotal Erase block=%d, Bad block=%d\n", static_cast<int>(erased),
               static_cast<int>(badList.size()));
    ctx.Succeed();
    PrintBadList(ctx, badList, S);
}

}  // namespace tamflash::media
