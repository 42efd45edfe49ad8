#include "tamflash/records/card_info.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "tamflash/context.h"
#include "tamflash/records/block_checksum.h"
#include "tamflash/records/info_block.h"
#include "tamflash/records/info_block_layout.h"
#include "tamflash/records/settings_text.h"

namespace tamflash::records {

namespace {

using K = ValueKind;

constexpr SettingKey CardByteKey(std::string_view key, std::size_t offset) {
    return {.key = key, .kind = K::Hex8, .offset = static_cast<std::uint16_t>(offset)};
}
constexpr SettingKey CardKey(std::string_view key, ValueKind kind, std::size_t offset,
                             std::uint8_t size = 0) {
    return {.key = key, .kind = kind, .offset = static_cast<std::uint16_t>(offset), .size = size};
}

// No key of this file is contained in another; the order still decides between a whole-byte
// setting and a later bit setting of the same byte.
constexpr std::array kCardKeys{
    CardByteKey("ubSDFunctionbit=", card::ubSDFunctionbit),
    CardByteKey("ubCReaderLEDMode=", card::ubCReaderLEDMode),
    CardByteKey("ubMaxFlashLunNo=", card::ubMaxFlashLunNo),
    CardByteKey("ubSD1LunNO=", card::ubSD1LunNO),
    CardByteKey("ubSD2LunNO=", card::ubSD2LunNO),
    CardByteKey("ubMMC_EEP_Low_TM_DELAY0=", card::ubMMC_EEP_Low_TM_DELAY0),
    CardByteKey("ubMMC_EEP_Low_TM_DELAY1=", card::ubMMC_EEP_Low_TM_DELAY1),
    CardByteKey("ubSDMMC_EEP_MMCLow_TM_DELAY0=", card::ubSDMMC_EEP_MMCLow_TM_DELAY0),
    CardByteKey("ubSDMMC_EEP_MMCLow_TM_DELAY1=", card::ubSDMMC_EEP_MMCLow_TM_DELAY1),
    CardByteKey("ubSDMMC_EEP_Hi_TM_DELAY0=", card::ubSDMMC_EEP_Hi_TM_DELAY0),
    CardByteKey("ubSDMMC_EEP_Hi_TM_DELAY1=", card::ubSDMMC_EEP_Hi_TM_DELAY1),
    CardByteKey("ubSDMMC_EEP_Hi_CLKDiv=", card::ubSDMMC_EEP_Hi_CLKDiv),
    CardByteKey("ubSDMMC_EEP_StatusSetting=", card::ubSDMMC_EEP_StatusSetting),
    CardByteKey("ubBOOTSetup0=", card::ubBOOTSetup0),
    CardByteKey("ubBOOTSetup1=", card::ubBOOTSetup1),
    CardByteKey("gSDMMC_EEP_ROM_TM_DELAY0=", card::gSDMMC_EEP_ROM_TM_DELAY0),
    CardByteKey("gSDMMC_EEP_ROM_TM_DELAY1=", card::gSDMMC_EEP_ROM_TM_DELAY1),
    CardByteKey("gSDMMC_EEP_ROM_CLKDIV=", card::gSDMMC_EEP_ROM_CLKDIV),
    CardKey("uwCheckSum0=", K::LowByteWord, card::uwCheckSum0),
    CardKey("ubSD1_Inquiry_String=", K::Text, card::ubSD1_Inquiry_String, 16),
    CardKey("ubDualLEDMode=", K::SetBitIfOne, card::ubCReaderLEDMode, card::kDualLEDMode),
    CardKey("ubLUN2Enable=", K::SetBitIfOne, card::ubSDFunctionbit, card::kLUN2Enable),
    CardKey("ubSD_enable=", K::ClearBitIfOne, card::ubSDFunctionbit, card::kSDDisabled),
    CardKey("ubTest_Mode_Enable=", K::SetBitIfOne, card::ubSDFunctionbit, card::kTestModeEnable),
    CardKey("ubEjectPowerOff_Enable=", K::SetBitIfOne, card::ubSDFunctionbit, card::kEjectPowerOffEnable),
    CardKey("ubSD2_Inquiry_String=", K::Text, card::ubSD2_Inquiry_String, 16),
    CardKey("ubCodeBlkMark=", K::Text, card::ubCodeBlkMark, 4),
    CardKey("uwCheckSum1=", K::LowByteWord, card::uwCheckSum1),
};
static_assert(kCardKeys.size() == 28);

// The record's checksum words as the log shows them: the byte at the lower offset is the low part.
unsigned StoredWordLowFirst(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}

}  // namespace

std::size_t ParseCardSettings(std::istream& in, std::span<std::uint8_t, card::kRecordSize> record,
                              devcmd::OutputSink* out) {
    SettingsDestinations dest{
        .block = record, .zoneTable = {}, .overrides = nullptr, .revert = nullptr, .out = out};
    return ParseSettingsStream(in, kCardKeys, dest);
}

SettingsFileResult ParseCardSettingsFile(const std::filesystem::path& path,
                                         std::span<std::uint8_t, card::kRecordSize> record,
                                         devcmd::OutputSink& out) {
    const std::optional<std::string> text = ReadSettingsText(path);
    if (!text) {
        out.Printf("The file '%s' was not opened\n", path.string().c_str());
        return SettingsFileResult::NotOpened;
    }
    std::istringstream in(*text);
    if (ParseCardSettings(in, record, &out) == 0) {
        ReportNoSettingKey(out, path, "the card information block is not written.");
        return SettingsFileResult::NoKey;
    }
    return SettingsFileResult::Read;
}

void StoreCardChecksums(std::uint8_t* record) {
    devcmd::PutBe16(record + card::uwCheckSum0, 0);
    StoreBlockChecksum(record + card::kCheckSum0Start, card::kCheckSum0Words);
    devcmd::PutBe16(record + card::uwCheckSum1, 0);
    StoreBlockChecksum(record + card::kCheckSum1Start, card::kCheckSum1Words);
}

bool CardChecksumsValid(const std::uint8_t* record) {
    return BlockChecksumValid(record + card::kCheckSum0Start, card::kCheckSum0Words) &&
           BlockChecksumValid(record + card::kCheckSum1Start, card::kCheckSum1Words);
}

std::array<std::uint8_t, card::kSectorImageSize> BuildCardInfoImage(
    std::span<const std::uint8_t, card::kRecordSize> record) {
    std::array<std::uint8_t, card::kSectorImageSize> image{};
    std::copy_n(record.begin(), card::kStoredSize, image.begin());
    StoreCardChecksums(image.data());
    return image;
}

std::uint32_t CardInfoSector(std::uint32_t codeAddr, std::uint8_t attribute) {
    return codeAddr + (info::HasSmallSectors(attribute) ? 4u : 1u);
}

bool WriteCardInfoBlock(Context& ctx) {
    devcmd::OutputSink& out = ctx.out;
    std::uint8_t* block = ctx.InfoBlock.data();
    std::uint8_t* record = ctx.CardInfoBlock.data();
    const std::uint8_t attribute = block[info::Attribute];

    ApplySmallSectorDefaults(block);
    out.Printf("\nCode_Addr=%x,tempbuffer.Flash_4DSFactor=%x", ctx.Code_Addr, block[info::Flash_4DSFactor]);

    const std::uint32_t sector = CardInfoSector(ctx.Code_Addr, attribute);
    // Only shown: the block number of the record's sector. No divisor, no number.
    if ((attribute & info::kDualMode2048Mask) == info::kDualMode2048) {
        out.Printf("\naddr1=%x", sector >> 4);
    } else if ((block[info::Flash_4DSFactor] & 0x0F) != 0) {
        out.Printf("\naddr1=%x", sector / (block[info::Flash_4DSFactor] & 0x0Fu));
    } else {
        out.Write("\naddr1=none (Flash_4DSFactor has no divisor)");
    }
    out.Printf("\nLastSEC=%x ", static_cast<std::uint16_t>(devcmd::Be16(block + info::maxPhySectors) - 1));

    devcmd::PutBe16(record + card::uwCheckSum0, 0);
    StoreBlockChecksum(record + card::kCheckSum0Start, card::kCheckSum0Words);
    out.Printf("\nW_CARDINFO uwCheckSum0 =%x \n", StoredWordLowFirst(record + card::uwCheckSum0));
    devcmd::PutBe16(record + card::uwCheckSum1, 0);
    StoreBlockChecksum(record + card::kCheckSum1Start, card::kCheckSum1Words);
    out.Printf("\nW_CARDINFO uwCheckSum1 =%x \n", StoredWordLowFirst(record + card::uwCheckSum1));

    const std::uint32_t sectorSize = ctx.dev.sectorSize;
    const std::size_t sectorBytes = std::max<std::size_t>(card::kSectorImageSize, sectorSize);
    if (sectorSize < card::kSectorImageSize || ctx.WriteBuffer.data == nullptr ||
        ctx.ReadBuffer.data == nullptr || ctx.WriteBuffer.size < sectorBytes ||
        ctx.ReadBuffer.size < sectorBytes) {
        out.Printf("\nError WCARDINFO sectorSize %x does not fit the transfer buffers: not written\n",
                   sectorSize);
        return false;
    }
    // The whole sector beyond the record is zero.
    std::uint8_t* wb = ctx.WriteBuffer.data;
    std::fill_n(wb, sectorBytes, 0);
    std::copy_n(record, card::kStoredSize, wb);

    out.Printf("\nW_CARDINFO StartAddr=%x,SectorNumber=%x,sectorSize%x\n", sector, 1, sectorSize);
    devcmd::ContinueRegardless(
        devcmd::WritePHYSectors(ctx.dev, sector, 1, devcmd::ConstBytes(wb, ctx.WriteBuffer.size)),
        "the read-back below decides");
    const devcmd::Bytes readBack = ctx.ReadBuffer.span();
    if (!devcmd::ReadPHYSectors(ctx.dev, sector, 1, readBack, true)) {
        out.Printf("\nThe read-back of sector %x got no answer: the card information is not verified\n",
                   sector);
        ctx.Fail();
        return false;
    }

    int differences = 0;
    for (std::size_t i = 0; i < card::kSectorImageSize && differences < kMaxReportedDifferences; ++i) {
        if (wb[i] != readBack[i]) {
            out.Printf("\nError WCARDINFO A=%zx,W=%x,R=%x ", i, wb[i], readBack[i]);
            ++differences;
        }
    }
    if (differences != 0) {
        return false;
    }
    out.Write("\nWrtCARD_info verified ok");
    std::fill_n(wb, std::min(kClearAfterSuccess, ctx.WriteBuffer.size), 0);
    return true;
}

}  // namespace tamflash::records
