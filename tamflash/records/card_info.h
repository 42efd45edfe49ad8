#pragma once
// The card information block: the card-reader settings record ("Card_S.dat"), its two
// checksums "uwCheckSum0" and "uwCheckSum1", the written sector and its verification.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>

#include "devcmd/output.h"
#include "tamflash/records/setting_key.h"

namespace tamflash {
struct Context;
}

namespace tamflash::records {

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

// The keys of "Card_S.dat" in the order of the tests.
std::span<const SettingKey> CardSettingKeys();

// Reads the card settings stream to its end into `record`. Prints nothing but warnings about
// values that do not fit.
void ParseCardSettings(std::istream& in, std::span<std::uint8_t, card::kRecordSize> record,
                       devcmd::OutputSink* out);
void ParseCardSettings(Context& ctx, std::istream& in);  // into ctx.CardInfoBlock
// Opens `path` and parses it; "The file '<path>' was not opened" and false when it cannot be
// opened (the record is not touched then).
bool ParseCardSettingsFile(Context& ctx, const std::filesystem::path& path);

// Computes and stores both checksums in the record.
void StoreCardChecksums(std::uint8_t* record);
bool CardChecksumsValid(const std::uint8_t* record);

// The sector as WriteCardInfoBlock writes it, without a device: the record's first 128 bytes
// with fresh checksums, then zeros.
std::array<std::uint8_t, card::kSectorImageSize> BuildCardInfoImage(
    std::span<const std::uint8_t, card::kRecordSize> record);

// The record's sector: Code_Addr + 4 on flash with 512-byte sectors, Code_Addr + 1 otherwise.
std::uint32_t CardInfoSector(std::uint32_t codeAddr, std::uint8_t attribute);

// Computes the checksums, writes the record next to the information block, reads it back and
// compares. True when the read-back matched.
bool WriteCardInfoBlock(Context& ctx);

}  // namespace tamflash::records
