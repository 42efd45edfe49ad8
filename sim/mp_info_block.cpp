#include "sim/mp_info_block.h"

namespace sim {

namespace {

namespace info = blocks::info;

std::uint16_t Get16(const std::array<std::uint8_t, blocks::kBlockSize>& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

void Put16(std::array<std::uint8_t, blocks::kBlockSize>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

// 1 sets the bit, 0 clears it, anything else leaves it.
std::uint8_t Override(std::uint8_t value, std::uint8_t setting, int bit) {
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    if (setting == 1) {
        return static_cast<std::uint8_t>(value | mask);
    }
    if (setting == 0) {
        return static_cast<std::uint8_t>(value & ~mask);
    }
    return value;
}

}  // namespace

std::uint32_t MergeFlashRecord(ProductionSettings& s, const FlashProfile& p, bool maker07,
                               std::uint32_t codeAddr) {
    auto& b = s.info;
    const FlashOverrides& o = s.overrides;
    std::uint8_t dualMode = Override(p.DualMode, o.InterleaveK8G, 2);
    dualMode = Override(dualMode, o.InterleaveW8G, 3);
    std::uint8_t para = Override(p.Flash_para, o.M_Bank_SameZone, 6);
    para = Override(para, o.DisableCacheProgram, 2);
    para = Override(para, o.BigBlk_CopyBack, 0);
    para = Override(para, o.MultiBank, 4);
    const std::uint8_t banks = o.MAXBANKs <= 4 ? o.MAXBANKs : p.ZBANKs;

    b[info::kAttribute] = p.Attribute;
    b[info::kModel] = p.Model;
    b[info::kMAXChip] = p.MAXChip;
    b[info::kMAXZone] = p.MAXLogZone;
    Put16(b, info::kMAXBlock, p.MAXBlock);
    Put16(b, info::kMAXLogBlock, p.MAXLogBlock);
    Put16(b, info::kMaxPhySectors, p.maxPhySectors);
    Put16(b, info::kMaxLogSectors, p.maxLogSectors);
    b[info::kF_ADDR_CTL] = p.F_ADDR_CTL;
    b[info::kDualMode] = dualMode;
    if (dualMode == 3) {
        b[info::kF_CFG] |= 0x01;
    }
    b[info::kFlash_4DSFactor] = static_cast<std::uint8_t>(p._4DSFactor | 0x50);
    b[info::kToshibaMLC2] = p.Toshiba_MLC2;
    b[info::kZBANKsCopy] = banks;
    b[info::kZBANKs] = banks;
    b[info::kFlash_para] = para;

    if (!maker07) {
        // The logical block count, low byte first.
        b[info::kMaxused] = static_cast<std::uint8_t>(p.MAXLogBlock);
        b[info::kMaxused + 1] = static_cast<std::uint8_t>(p.MAXLogBlock >> 8);
        return codeAddr;
    }
    b[info::kRsvBlks] = p.RsvBlks;
    Put16(b, info::kSpareAddr, p.SpareAddr);
    if (Get16(b, info::kSpareBlks) == 0xFFFF) {
        Put16(b, info::kSpareBlks, p.SpareBlks);
        Put16(b, info::kDataAddr, p.DataAddr);
    } else {
        const auto spareAddr = static_cast<std::uint16_t>(b[info::kRsvBlks] + 1);
        Put16(b, info::kSpareAddr, spareAddr);
        Put16(b, info::kDataAddr, static_cast<std::uint16_t>(spareAddr + Get16(b, info::kSpareBlks)));
    }
    if (Get16(b, info::kMaxused) == 0xFFFF) {
        b[info::kMaxused] = p.MAXLogZone;
        b[info::kMaxused + 1] = static_cast<std::uint8_t>(p.MAXLogBlock);
    } else {
        b[info::kMAXZone] = b[info::kMaxused];
        Put16(b, info::kMAXLogBlock, b[info::kMaxused + 1]);
    }
    const std::uint32_t address = static_cast<std::uint32_t>(p.DataAddr) * p.maxLogSectors;
    return p.maxPhySectors == 0 ? address : address / p.maxPhySectors * p.maxPhySectors;
}

bool FinishInfoBlock(ProductionSettings& s, std::uint32_t codeAddr, std::string& error) {
    auto& b = s.info;
    const std::uint8_t attribute = b[info::kAttribute];
    if (blocks::SmallSectors(attribute)) {
        if (b[info::kFlashTiming] == 0) {
            b[info::kFlashTiming] = 0x44;
        }
        b[info::kF_CFG] &= static_cast<std::uint8_t>(~0x08);
    }
    std::uint32_t addr1 = codeAddr;
    if ((attribute & 0x2C) == 0x28) {
        addr1 >>= 4;
    } else {
        const std::uint32_t divisor = b[info::kFlash_4DSFactor] & 0x0F;
        if (divisor == 0) {
            error = "the flash gives no usable Flash_4DSFactor for the information block";
            return false;
        }
        addr1 /= divisor;
    }
    Put16(b, info::kAddr1, static_cast<std::uint16_t>(addr1 + 2));
    blocks::SealInfoBlock(b);
    return true;
}

}  // namespace sim
