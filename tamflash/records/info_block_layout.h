#pragma once
// Byte layout of the information block (the 512-byte settings record the controller reads at
// power-up) and of its zone sector. Multi-byte numbers are big-endian unless noted.
#include <cstddef>

namespace tamflash::records::info {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kZoneSectorSize = 512;
inline constexpr std::size_t kImageSize = kBlockSize + kZoneSectorSize;  // block + zone sector
inline constexpr std::size_t kZoneTableBytes = 256;                      // 128 entries written
inline constexpr std::size_t kZoneTableEntries = kZoneTableBytes / 2;

inline constexpr std::size_t CodeBlkMark = 0x000;  // 8 characters, "CodeMark"
inline constexpr std::size_t ChipID = 0x008;
inline constexpr std::size_t VendorID = 0x00A;
inline constexpr std::size_t ProductID = 0x00C;
inline constexpr std::size_t Vendor_CMD_control = 0x00E;
inline constexpr std::size_t F_CFG = 0x00F;
inline constexpr std::size_t FlashTiming = 0x010;
inline constexpr std::size_t USBEP0Ctrl0 = 0x011;  // 7 bytes, USBEP0Ctrl0 to USBEP0Ctrl6
inline constexpr std::size_t LEDBlink = 0x018;
inline constexpr std::size_t LEDOnOFF = 0x019;
inline constexpr std::size_t VoltageCTRL = 0x01A;
inline constexpr std::size_t SWWP = 0x01C;
inline constexpr std::size_t AutoRun = 0x01D;
inline constexpr std::size_t Security = 0x01E;
inline constexpr std::size_t AP_Security = 0x01F;
inline constexpr std::size_t Zone0RsvdBlk = 0x020;
inline constexpr std::size_t DualMode = 0x021;
inline constexpr std::size_t ISP_CTL = 0x022;
inline constexpr std::size_t L0_temp = 0x023;
inline constexpr std::size_t PassKey = 0x024;    // 4 bytes
inline constexpr std::size_t Password8 = 0x028;  // 8 bytes
inline constexpr std::size_t GPIO_DIR_Ctrl = 0x030;
inline constexpr std::size_t GPIO_PU_Ctrl = 0x031;
inline constexpr std::size_t GPIO_PD_Ctrl = 0x032;
inline constexpr std::size_t IO_CTL = 0x033;
inline constexpr std::size_t GPIOCrtl = 0x034;
inline constexpr std::size_t PHY_dctrl0 = 0x035;
inline constexpr std::size_t PHY_dctrl1 = 0x036;
inline constexpr std::size_t PHY_actrl0 = 0x037;  // 5 bytes, PHY_actrl0 to PHY_actrl4
inline constexpr std::size_t F_CFG2 = 0x03C;
inline constexpr std::size_t LTT_Power_on_delay = 0x03D;
inline constexpr std::size_t Maxused = 0x040;
inline constexpr std::size_t LUN0BlockNum = 0x042;
inline constexpr std::size_t UnProtectBlk = 0x044;
inline constexpr std::size_t HideBlk = 0x046;
inline constexpr std::size_t Toshiba_MLC2 = 0x048;
inline constexpr std::size_t F_ADDR_CTL = 0x04F;
inline constexpr std::size_t ZBANKs = 0x050;
inline constexpr std::size_t Flash_para = 0x051;
inline constexpr std::size_t Attribute = 0x052;
inline constexpr std::size_t Model = 0x053;
inline constexpr std::size_t Flash_4DSFactor = 0x054;
inline constexpr std::size_t MAXChip = 0x055;
inline constexpr std::size_t MAXZone = 0x056;  // holds the logical zone count
inline constexpr std::size_t MAXBlock = 0x058;
inline constexpr std::size_t MAXLogBlock = 0x05A;
inline constexpr std::size_t maxPhySectors = 0x05C;
inline constexpr std::size_t maxLogSectors = 0x05E;
inline constexpr std::size_t BootType = 0x061;
inline constexpr std::size_t VoltageCTL = 0x068;  // distinct from VoltageCTRL at 0x01A
inline constexpr std::size_t SYSCLK_CTL = 0x069;
inline constexpr std::size_t ErrNUMUp = 0x06A;
inline constexpr std::size_t EraseUpdateTime = 0x06B;
inline constexpr std::size_t ZBANKsCopy = 0x06D;  // second copy of ZBANKs
inline constexpr std::size_t RsvBlks = 0x06E;
inline constexpr std::size_t SpareAddr = 0x06F;
inline constexpr std::size_t SpareBlks = 0x071;
inline constexpr std::size_t DataAddr = 0x073;
inline constexpr std::size_t EraseMaxCount = 0x077;  // at an odd offset
inline constexpr std::size_t Checksum0 = 0x07E;
inline constexpr std::size_t Inquiry0_7 = 0x080;    // 8 bytes
inline constexpr std::size_t VendorName = 0x088;    // 8 characters, blank padded
inline constexpr std::size_t ProductName = 0x090;   // 16 characters, blank padded
inline constexpr std::size_t ProductRev = 0x0A0;    // 4 bytes
inline constexpr std::size_t CodeBank = 0x0B0;      // 15 entries
inline constexpr std::size_t addr1 = 0x0CE;         // where CodeBank entry 15 would stand
inline constexpr std::size_t PassWordHint = 0x0E0;  // 30 characters
inline constexpr std::size_t Checksum1 = 0x0FE;
inline constexpr std::size_t ReqStr_SerialNumber = 0x100;  // 64 bytes
inline constexpr std::size_t ReqStr_Manufacture = 0x140;   // 62 bytes
inline constexpr std::size_t Checksum2 = 0x17E;
inline constexpr std::size_t ReqStr_Product = 0x180;   // 64 bytes
inline constexpr std::size_t ReqStr_Language = 0x1C0;  // 14 bytes
inline constexpr std::size_t CodeBank1 = 0x1CE;        // 16 entries
inline constexpr std::size_t Checksum3 = 0x1FE;

inline constexpr std::size_t kCodeBankEntries = 15;
inline constexpr std::size_t kCodeBank1Entries = 16;

// The block is four quarters of 128 bytes, each closed by its checksum word.
inline constexpr std::size_t kQuarterSize = 128;
inline constexpr std::size_t kQuarters = 4;

// Attribute bits 2-3: the sector-size code.
inline constexpr unsigned kSectorCodeMask = 0x0C;
inline constexpr unsigned kSectorCode512 = 0x04;
inline constexpr unsigned kSectorCode2048 = 0x08;
// Attribute AND 0x2C equal to 0x28: dual mode with 2048-byte sectors.
inline constexpr unsigned kDualMode2048Mask = 0x2C;
inline constexpr unsigned kDualMode2048 = 0x28;

inline constexpr bool HasSmallSectors(unsigned attribute) {
    return (attribute & kSectorCodeMask) == kSectorCode512;
}

}  // namespace tamflash::records::info
