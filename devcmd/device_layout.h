#pragma once
// Where both programs find things on a drive: the controller's XDATA addresses, and the layout
// of the blocks stored on the flash (the information block with its zone sector, the card
// information block, the production record). Multi-byte numbers are big-endian unless noted.
#include <cstddef>
#include <cstdint>

namespace devcmd {

// Controller memory moves in pages of this size: ReadXdata, ReadSpace2 and ReadCodeMemory return
// one, WriteXdata, WriteFIFO and NOR_Write send one.
inline constexpr std::uint16_t kXdataPage = 512;

// XDATA addresses.
namespace xdata {
inline constexpr std::uint16_t kHighNibbleByte = 0x0003;  // SetXdata3HighNibble's byte
inline constexpr std::uint16_t kFlashTiming = 0x004C;
inline constexpr std::uint16_t kCard1BusWidth = 0x0100;  // bits 6-7
inline constexpr std::uint16_t kCard2BusWidth = 0x0120;  // bits 0-1
inline constexpr std::uint16_t kR712Marker = 0x1064;     // an R712 answering as R715 holds 0x12 here
inline constexpr std::uint16_t kVoltage = 0x106D;
inline constexpr std::uint16_t kRomStatus = 0x1070;
inline constexpr std::uint16_t kRomMode = 0x1071;
inline constexpr std::uint16_t kCardReader = 0x1080;        // non-zero: the card-reader function is present
inline constexpr std::uint16_t kCodeBlockAddress = 0x412F;  // compact sector number, big-endian
inline constexpr std::uint16_t kCheckState = 0x4161;
inline constexpr std::uint16_t kCardCount = 0x4636;  // 0: two cards are served, else one
inline constexpr std::uint16_t kDualDetect = 0x46DA;
inline constexpr std::uint16_t kBackupIspCounterGen1 = 0x46EC;  // also the LTT counter
inline constexpr std::uint16_t kBackupIspCounter = 0x47D6;
inline constexpr std::uint16_t kDiskUnits = 0x47F3;    // low nibble: the number of disk units
inline constexpr std::uint16_t kCard1Status = 0x47F5;  // also read for an R740's first extra unit
inline constexpr std::uint16_t kCard2Status = 0x47F6;  // and for its second
inline constexpr std::uint16_t kMlcZone = 0x47FF;
inline constexpr std::uint16_t kCard1Capacity = 0x8424;
inline constexpr std::uint16_t kCard2Capacity = 0x8428;
inline constexpr std::uint16_t kLoginDecoded = 0x8800;
inline constexpr std::uint16_t kLoginEncryptFw = 0x8A00;
inline constexpr std::uint16_t kLoginResponse = 0x8C00;
inline constexpr std::uint16_t kLoginChallenge = 0x8E00;
inline constexpr std::uint16_t kCodeRam = 0xF000;  // 4 KiB of code RAM, to 0xFFFF

// Values of the flash timing register: slow while raw sectors are read or code is loaded.
inline constexpr std::uint8_t kSlowFlashTiming = 0x88;
inline constexpr std::uint8_t kDefaultFlashTiming = 0x44;
// Set in a card status byte once the card is initialised.
inline constexpr std::uint8_t kCardReadyBit = 0x08;
}  // namespace xdata

// The information block: the 512-byte settings record the controller reads at power-up,
// followed on the flash by its zone sector.
namespace info {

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
// Each code bank entry places one 4 KiB piece of the firmware image.
inline constexpr std::uint32_t kCodePiece = 0x1000;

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

// Flash_para bits.
inline constexpr std::uint8_t kBigBlkCopyBack = 0x01;
inline constexpr std::uint8_t kDisableCacheProgram = 0x04;
inline constexpr std::uint8_t kMultiBank = 0x10;

}  // namespace info

// The card information block: the card-reader settings record, its first 128 bytes stored.
namespace card {
inline constexpr std::size_t kRecordSize = 512;  // the record in memory
inline constexpr std::size_t kStoredSize = 128;  // the part that is written; the sector's rest is zero
inline constexpr std::size_t kSectorImageSize = 512;

inline constexpr std::size_t ubCodeBlkMark = 0x00;  // 4 characters
inline constexpr std::size_t ubSDFunctionbit = 0x04;
inline constexpr std::size_t ubCReaderLEDMode = 0x05;
inline constexpr std::size_t ubMaxFlashLunNo = 0x06;
inline constexpr std::size_t ubSD1LunNO = 0x07;
inline constexpr std::size_t ubSD2LunNO = 0x08;
inline constexpr std::size_t ubMMC_EEP_Low_TM_DELAY0 = 0x09;
inline constexpr std::size_t ubMMC_EEP_Low_TM_DELAY1 = 0x0A;
inline constexpr std::size_t ubSDMMC_EEP_MMCLow_TM_DELAY0 = 0x0B;
inline constexpr std::size_t ubSDMMC_EEP_MMCLow_TM_DELAY1 = 0x0C;
inline constexpr std::size_t ubSDMMC_EEP_Hi_TM_DELAY0 = 0x0D;
inline constexpr std::size_t ubSDMMC_EEP_Hi_TM_DELAY1 = 0x0E;
inline constexpr std::size_t ubSDMMC_EEP_Hi_CLKDiv = 0x0F;
inline constexpr std::size_t ubSDMMC_EEP_StatusSetting = 0x10;
inline constexpr std::size_t ubBOOTSetup0 = 0x11;
inline constexpr std::size_t ubBOOTSetup1 = 0x12;
inline constexpr std::size_t gSDMMC_EEP_ROM_TM_DELAY0 = 0x13;
inline constexpr std::size_t gSDMMC_EEP_ROM_TM_DELAY1 = 0x14;
inline constexpr std::size_t gSDMMC_EEP_ROM_CLKDIV = 0x15;
inline constexpr std::size_t uwCheckSum0 = 0x1E;           // over the 13 words 0x04-0x1D
inline constexpr std::size_t ubSD1_Inquiry_String = 0x20;  // 16 characters
inline constexpr std::size_t ubSD2_Inquiry_String = 0x30;  // 16 characters
inline constexpr std::size_t uwCheckSum1 = 0x40;           // over the 16 words 0x20-0x3F

inline constexpr std::size_t kCheckSum0Start = 0x04;
inline constexpr std::size_t kCheckSum0Words = 13;
inline constexpr std::size_t kCheckSum1Start = 0x20;
inline constexpr std::size_t kCheckSum1Words = 16;

// ubSDFunctionbit bits and the LED mode bit.
inline constexpr std::uint8_t kLUN2Enable = 0x01;
inline constexpr std::uint8_t kTestModeEnable = 0x02;
inline constexpr std::uint8_t kEjectPowerOffEnable = 0x04;
inline constexpr std::uint8_t kSDDisabled = 0x80;
inline constexpr std::uint8_t kDualLEDMode = 0x08;
}  // namespace card

// The production record: the sector three sectors after the information block, written by the
// mass-production run.
namespace production {
inline constexpr std::size_t kYear = 0x0F;
inline constexpr std::size_t kMonth = 0x10;
inline constexpr std::size_t kDay = 0x11;
inline constexpr std::size_t kMpVersion = 0x12;
inline constexpr std::size_t kPrescanOption = 0x30;
inline constexpr std::size_t kEccBits = 0x31;
inline constexpr std::size_t kVoltageLevel = 0x32;
inline constexpr std::size_t kRwCycleCode = 0x33;
inline constexpr std::size_t kStressPercent = 0x34;
inline constexpr std::size_t kRevertLevel = 0x35;
inline constexpr std::size_t kLastByte = kRevertLevel;
}  // namespace production

}  // namespace devcmd
