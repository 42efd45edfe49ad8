// ApplyFlashParams: printout, option overrides, merge into the information block and the
// maker-0x07 layout.
#include <algorithm>
#include <array>
#include <cstring>

#include "tamflash/context.h"
#include "tamflash/records/flash_labels.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/info_block_layout.h"

namespace tamflash::records {

namespace {

// Toshiba_MLC2 variants, indexed by value; values without a text print nothing.
constexpr std::array<const char*, 4> kToshibaVariants{"90nn 1G\n", "70nn 1G\n", nullptr, "70nn 2G\n"};

void PrintAttributeLabels(devcmd::OutputSink& out, std::uint8_t attribute) {
    if ((attribute & 0x10) != 0) {
        out.Write(",MLC_FLASH");
    }
    if ((attribute & 0x20) != 0) {
        out.Write(",Dual_Mode");
    }
    out.Write(kAddressCycleLabels[attribute & 0x03]);
    const unsigned sectorCode = attribute & info::kSectorCodeMask;
    if (sectorCode == info::kSectorCode512) {
        out.Write(",SECTOR_SIZE_512");
    } else if (sectorCode == info::kSectorCode2048) {
        out.Write(",SECTOR_SIZE_2048");
    }
}

// An override of 1 sets the bit, 0 clears it, anything else (0xFF: not given) leaves it.
std::uint8_t ApplyBitOverride(std::uint8_t value, std::uint8_t override, unsigned mask) {
    if (override == 1) {
        return static_cast<std::uint8_t>(value | mask);
    }
    if (override == 0) {
        return static_cast<std::uint8_t>(value & ~mask);
    }
    return value;
}

void PutBe16(std::uint8_t* block, std::size_t offset, std::uint16_t v) {
    devcmd::PutBe16(block + offset, v);
}
std::uint16_t GetBe16(const std::uint8_t* block, std::size_t offset) {
    return devcmd::Be16(block + offset);
}

// Step 12: the spare/data layout and Code_Addr of maker-0x07 flash.
void DeriveMaker07Layout(Context& ctx, FlashParams& rec) {
    devcmd::OutputSink& out = ctx.out;
    std::uint8_t* block = ctx.InfoBlock.data();

    block[info::RsvBlks] = rec.RsvBlks();
    std::memcpy(block + info::SpareAddr, rec.data() + fp::SpareAddr, 2);
    if (GetBe16(block, info::SpareBlks) == 0xFFFF) {
        std::memcpy(block + info::SpareBlks, rec.data() + fp::SpareBlks, 2);
        std::memcpy(block + info::DataAddr, rec.data() + fp::DataAddr, 2);
    } else {
        const auto spareAddr = static_cast<std::uint16_t>(block[info::RsvBlks] + 1);
        const auto dataAddr = static_cast<std::uint16_t>(spareAddr + GetBe16(block, info::SpareBlks));
        PutBe16(block, info::SpareAddr, spareAddr);
        PutBe16(block, info::DataAddr, dataAddr);
        out.Printf("SpareBlks = %x\n", GetBe16(block, info::SpareBlks));
        out.Printf("SpareAddr = %x\n", spareAddr);
        out.Printf("DataAddr = %x\n", dataAddr);
    }

    // The stored Maxused is shown with its second byte as the high part.
    const unsigned maxusedLe = block[info::Maxused] | block[info::Maxused + 1] << 8;
    out.Printf("\ntempbuffer.Maxused = %x\n", maxusedLe);
    if (maxusedLe == 0xFFFF) {
        block[info::Maxused] = rec.MAXLogZone();
        block[info::Maxused + 1] = static_cast<std::uint8_t>(rec.MAXLogBlock());
    } else {
        rec.SetMAXLogZone(block[info::Maxused]);
        block[info::MAXZone] = block[info::Maxused];
        PutBe16(block, info::MAXLogBlock, block[info::Maxused + 1]);
        out.Printf("\nmaxLogZone = %x\n", rec.MAXLogZone());
        out.Printf("MAXLogBlock = %x\n", rec.MAXLogBlock());
    }

    out.Printf("RsvBlks = %x\n", block[info::RsvBlks]);
    out.Printf("SpareAddr = %x\n", GetBe16(block, info::SpareAddr));
    out.Printf("SpareBlks = %x\n", GetBe16(block, info::SpareBlks));
    out.Printf("DataAddr = %x\n", GetBe16(block, info::DataAddr));

    // The code block starts at the first sector of the data area's first block.
    const std::uint32_t perBlock = rec.maxPhySectors();
    if (perBlock == 0) {
        out.Printf("Code_Addr not derived: maxPhySectors = 0 (Code_Addr stays %x)\n", ctx.Code_Addr);
        return;
    }
    const std::uint32_t product = static_cast<std::uint32_t>(rec.DataAddr()) * rec.maxLogSectors();
    ctx.Code_Addr = product / perBlock * perBlock;
    out.Printf("Code_Addr = %x\n", ctx.Code_Addr);
}

}  // namespace

void ApplyFlashParams(Context& ctx, std::uint8_t* flashParams) {
    devcmd::OutputSink& out = ctx.out;
    const OptionOverrides& ov = ctx.overrides;
    FlashParams rec(flashParams);
    std::uint8_t* block = ctx.InfoBlock.data();

    out.Printf("F_ADDR_CTL = %x\n", rec.F_ADDR_CTL());
    out.Printf("DualMode = %x", rec.DualMode());
    std::uint8_t dualMode = rec.DualMode();
    dualMode = ApplyBitOverride(dualMode, ov.InterleaveK8G, 0x04);
    dualMode = ApplyBitOverride(dualMode, ov.InterleaveW8G, 0x08);
    rec.SetDualMode(dualMode);
    PrintBitLabels(out, dualMode, kDualModeLabels);

    out.Printf("\n_4DSFactor = %x\n", rec._4DSFactor());
    out.Printf("Model = %x\n", rec.Model());
    out.Printf("Attribute = %x", rec.Attribute());
    PrintAttributeLabels(out, rec.Attribute());

    out.Printf("\nMAXChip = %x\n", rec.MAXChip());
    out.Printf("MAXZone = %x\n", rec.MAXZone());
    out.Printf("MAXLogZone = %x\n", rec.MAXLogZone());
    out.Printf("MAXBlock = %x\n", rec.MAXBlock());
    out.Printf("MAXLogBlock = %x\n", rec.MAXLogBlock());
    out.Printf("maxPhySectors = %x\n", rec.maxPhySectors());
    out.Printf("maxLogSectors = %x\n", rec.maxLogSectors());
    out.Printf("sectorSize = %d\n", rec.sectorSize());

    out.Printf("Flash_para = %x,", rec.Flash_para());
    std::uint8_t flashPara = rec.Flash_para();
    flashPara = ApplyBitOverride(flashPara, ov.M_Bank_SameZone, 0x40);
    flashPara = ApplyBitOverride(flashPara, ov.DisableCacheProgram, 0x04);
    flashPara = ApplyBitOverride(flashPara, ov.BigBlk_CopyBack, 0x01);
    flashPara = ApplyBitOverride(flashPara, ov.MultiBank, 0x10);
    rec.SetFlash_para(flashPara);
    if (ov.MAXBANKs <= 4) {
        rec.SetZBANKs(ov.MAXBANKs);
    }
    out.Printf("Flash_para = %x", flashPara);
    PrintBitLabels(out, flashPara, kFlashParaLabels);
    out.Write(kFlashParaNotes);
    out.Printf("ZBANKs = %x", rec.ZBANKs());

    // Merge the geometry and options into the block being prepared.
    block[info::Attribute] = rec.Attribute();
    block[info::Model] = rec.Model();
    block[info::MAXChip] = rec.MAXChip();
    block[info::MAXZone] = rec.MAXLogZone();
    std::memcpy(block + info::MAXBlock, flashParams + fp::MAXBlock, 2);
    std::memcpy(block + info::MAXLogBlock, flashParams + fp::MAXLogBlock, 2);
    std::memcpy(block + info::maxPhySectors, flashParams + fp::maxPhySectors, 2);
    std::memcpy(block + info::maxLogSectors, flashParams + fp::maxLogSectors, 2);
    block[info::F_ADDR_CTL] = rec.F_ADDR_CTL();
    block[info::DualMode] = dualMode;
    if (dualMode == 3) {
        block[info::F_CFG] = static_cast<std::uint8_t>(block[info::F_CFG] | 0x01);
    }
    block[info::Flash_4DSFactor] = static_cast<std::uint8_t>(rec._4DSFactor() | 0x50);
    block[info::Toshiba_MLC2] = rec.Toshiba_MLC2();

    if ((rec.Model() >> 4) == 2) {
        out.Printf(",Toshiba_MLC2= %x,", rec.Toshiba_MLC2());
        if (rec.Toshiba_MLC2() < kToshibaVariants.size() && kToshibaVariants[rec.Toshiba_MLC2()] != nullptr) {
            out.Write(kToshibaVariants[rec.Toshiba_MLC2()]);
        }
    }

    block[info::ZBANKsCopy] = rec.ZBANKs();
    block[info::ZBANKs] = rec.ZBANKs();
    block[info::Flash_para] = flashPara;

    if (ctx.dev.bMaker07) {
        DeriveMaker07Layout(ctx, rec);
    } else {
        // Other makers keep the logical block count here, low byte first.
        block[info::Maxused] = static_cast<std::uint8_t>(rec.MAXLogBlock());
        block[info::Maxused + 1] = static_cast<std::uint8_t>(rec.MAXLogBlock() >> 8);
    }

    const auto total = static_cast<std::uint16_t>(rec.MAXChip() * rec.MAXZone() * rec.MAXBlock());
    out.Printf("Total Block Count = 0x%x(%d)\n", total, total);

    if (ctx.WriteBuffer.data != nullptr) {
        std::fill_n(ctx.WriteBuffer.data, std::min<std::size_t>(ctx.dev.sectorSize, ctx.WriteBuffer.size),
                    0xFF);
    }
}

}  // namespace tamflash::records
