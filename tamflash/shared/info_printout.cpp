#include "tamflash/shared/info_printout.h"

#include <array>

#include "devcmd/byte_order.h"
#include "tamflash/records/firmware_stamp.h"
#include "tamflash/records/flash_labels.h"
#include "tamflash/records/info_block_layout.h"

namespace tamflash {

namespace {

namespace info = records::info;
using records::kAddressCycleLabels;
using records::kDualModeLabels;
using records::kFlashParaLabels;
using records::kFlashParaNotes;
using records::PrintBitLabels;
namespace stamp = records::stamp;

constexpr unsigned kMlcBit = 0x10;
constexpr unsigned kDualModeBit = 0x20;

// Byte offsets of the build stamp fields inside its 48 bytes.
constexpr std::size_t kStampStart = stamp::kImageSize - kBuildStampSize;
constexpr std::size_t kStampName = stamp::kName - kStampStart;
constexpr std::size_t kStampNameField = stamp::kYear - stamp::kName;
constexpr std::size_t kStampYear = stamp::kYear - kStampStart;
constexpr std::size_t kStampMonth = stamp::kMonth - kStampStart;
constexpr std::size_t kStampDay = stamp::kDay - kStampStart;
constexpr std::size_t kStampHour = stamp::kHour - kStampStart;
constexpr std::size_t kStampMinute = stamp::kMinute - kStampStart;

constexpr std::uint32_t kSectorsPerMegabyte = 2048;

void PrintAttributeLabels(devcmd::OutputSink& out, std::uint8_t attribute) {
    if ((attribute & kMlcBit) != 0) {
        out.Write(",MLC_FLASH");
    }
    if ((attribute & kDualModeBit) != 0) {
        out.Write(",Dual_Mode");
    }
    out.Write(kAddressCycleLabels[attribute & 0x03]);
    const unsigned sectorCode = attribute & info::kSectorCodeMask;
    if (sectorCode == info::kSectorCode2048) {
        out.Write(",SECTOR_SIZE_2048");
    } else if (sectorCode == info::kSectorCode512) {
        out.Write(",SECTOR_SIZE_512");
    }
}

unsigned Word(const std::uint8_t* block, std::size_t offset) {
    return devcmd::Be16(block + offset);
}

}  // namespace

void PrintStoredInfoBlock(devcmd::OutputSink& out, const std::uint8_t* b) {
    out.Printf("sDualMode = %x,", b[info::DualMode]);
    PrintBitLabels(out, b[info::DualMode], kDualModeLabels);
    out.Printf("\n_4DSFactor = %x\n", b[info::Flash_4DSFactor]);
    out.Printf("Model = %x\n", b[info::Model]);
    out.Printf("Attribute = %x\n", b[info::Attribute]);
    out.Printf("MAXChip = %x\n", b[info::MAXChip]);
    out.Printf("MAXZone = %x\n", b[info::MAXZone]);
    out.Printf("MAXBlock = %x\n", Word(b, info::MAXBlock));
    out.Printf("MAXLogBlock = %x\n", Word(b, info::MAXLogBlock));
    out.Printf("maxSectors = %x\n", Word(b, info::maxPhySectors));
    out.Printf("MAXLogSectors = %x\n", Word(b, info::maxLogSectors));
    out.Printf("Flash_para = %x", b[info::Flash_para]);
    PrintBitLabels(out, b[info::Flash_para], kFlashParaLabels);
    out.Write(kFlashParaNotes);
    out.Printf("sBankNUM = %x\n", b[info::ZBANKs]);
    out.Printf("FlashTiming = %x\n", b[info::FlashTiming]);
    out.Printf("F_CFG = %x\n", b[info::F_CFG]);
    out.Printf("LUN0BlkNum = %x\n", Word(b, info::LUN0BlockNum));
    out.Printf("UnProtectBlk = %x\n", Word(b, info::UnProtectBlk));
    out.Printf("HideBlk = %x\n", Word(b, info::HideBlk));
    const std::uint8_t* ep0 = b + info::USBEP0Ctrl0;
    out.Printf("USBEP0Ctrl[0..6] = %x,", ep0[0]);
    for (std::size_t i = 1; i < 6; ++i) {
        out.Printf("%2x,", ep0[i]);
    }
    out.Printf("%2x\n", ep0[6]);
    out.Printf("VoltageCTRL = %x,", b[info::VoltageCTRL]);
    out.Printf("sIO_CTL = %x,", b[info::IO_CTL]);
    out.Printf("sGPIOCrtl = %x\n", b[info::GPIOCrtl]);
    out.Printf("sPHY_dctrl[0,1] = %2x,%2x\n", b[info::PHY_dctrl0], b[info::PHY_dctrl1]);
    const std::uint8_t* actrl = b + info::PHY_actrl0;
    out.Printf("sPHY_actrl[0..4] = %2x,%2x,%2x,%2x,%2x\n", actrl[0], actrl[1], actrl[2], actrl[3], actrl[4]);
}

void PrintReportedFlashParams(devcmd::OutputSink& out, const records::FlashParams& p, bool maker07) {
    out.Printf("\n_4DSFactor = %x\n", p._4DSFactor());
    out.Printf("Model = %x\n", p.Model());
    out.Printf("Attribute = %x", p.Attribute());
    PrintAttributeLabels(out, p.Attribute());
    out.Printf("\nMAXChip = %x\n", p.MAXChip());
    out.Printf("MAXZone = %x\n", p.MAXZone());
    out.Printf("MAXLogZone = %x\n", p.MAXLogZone());
    out.Printf("MAXBlock = %x\n", p.MAXBlock());
    out.Printf("MAXLogBlock = %x\n", p.MAXLogBlock());
    out.Printf("maxPhySectors = %x\n", p.maxPhySectors());
    out.Printf("maxLogSectors = %x\n", p.maxLogSectors());
    out.Printf("sectorSize = %d\n", p.sectorSize());
    out.Printf("Flash_para = %x,", p.Flash_para());
    if (!maker07) {
        return;
    }
    out.Printf("RsvBlks = %x\n", p.RsvBlks());
    out.Printf("SpareAddr = %x\n", p.SpareAddr());
    out.Printf("SpareBlks = %x\n", p.SpareBlks());
    out.Printf("DataAddr = %x\n", p.DataAddr());
    // The code block lies at the start of the data area, on a physical block boundary.
    const std::uint32_t dataStart = static_cast<std::uint32_t>(p.DataAddr()) * p.maxLogSectors();
    const std::uint32_t perBlock = p.maxPhySectors();
    out.Printf("Code_Addr = %x\n", perBlock == 0 ? dataStart : dataStart / perBlock * perBlock);
}

void PrintFlashTotals(devcmd::OutputSink& out, const records::FlashParams& p) {
    const std::uint32_t sectors =
        static_cast<std::uint32_t>(p.MAXChip()) * p.MAXZone() * p.MAXBlock() * p.maxLogSectors();
    out.Printf("Total Physical sectors = 0x%x(%d),%dMB", sectors, static_cast<int>(sectors),
               static_cast<int>(sectors / kSectorsPerMegabyte));
    // The block count is held in 16 signed bits, so large flash shows a negative count.
    const auto blocks = static_cast<std::int16_t>(p.MAXChip() * p.MAXZone() * p.MAXBlock());
    out.Printf(",Total Block Count = 0x%x(%d)\n", static_cast<unsigned>(static_cast<int>(blocks)),
               static_cast<int>(blocks));
}

void PrintBuildStamp(devcmd::OutputSink& out, const std::uint8_t* s) {
    out.Printf("\nftLastWriteTime=%d", Word(s, kStampYear));
    out.Printf("/%d", Word(s, kStampMonth));
    out.Printf("/%d", Word(s, kStampDay));
    out.Printf(",time=%d", Word(s, kStampHour));
    out.Printf(":%d,", Word(s, kStampMinute));
    for (std::size_t i = 0; i < kStampNameField && s[kStampName + i] != 0; ++i) {
        out.Printf("%c", s[kStampName + i]);
    }
    out.Write(",");
}

}  // namespace tamflash
