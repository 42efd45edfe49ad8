#include "tamflash/records/flash_settings.h"

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tamflash/context.h"
#include "tamflash/records/info_block_layout.h"
#include "tamflash/records/settings_text.h"

namespace tamflash::records {

namespace {

namespace i = info;
using K = ValueKind;

constexpr SettingKey Byte(std::string_view key, std::size_t offset, const char* echo = nullptr) {
    return {.key = key, .kind = K::Hex8, .offset = static_cast<std::uint16_t>(offset), .echo = echo};
}
constexpr SettingKey Word(std::string_view key, std::size_t offset) {
    return {.key = key, .kind = K::Hex16be, .offset = static_cast<std::uint16_t>(offset)};
}
constexpr SettingKey Kind(std::string_view key, ValueKind kind, std::size_t offset, std::uint8_t size,
                          const char* echo = nullptr) {
    return {
        .key = key, .kind = kind, .offset = static_cast<std::uint16_t>(offset), .size = size, .echo = echo};
}
constexpr SettingKey Override(std::string_view key, std::uint8_t OptionOverrides::*member, const char* echo) {
    return {.key = key, .kind = K::Hex8, .dest = Destination::Override, .echo = echo, .override = member};
}
constexpr SettingKey Revert(std::string_view key, std::uint8_t RevertValues::*member) {
    return {.key = key, .kind = K::Hex8, .dest = Destination::Revert, .revert = member};
}

// The named keys, in the order of the tests. "Security=" is contained in "AP_Security=", so an
// "AP_Security=" token sets both, in this order.
constexpr std::array kNamedKeys{
    Byte("EraseUpdateTime=", i::EraseUpdateTime),
    Word("EraseMaxCount=", i::EraseMaxCount),
    Word("SpareBlks=", i::SpareBlks),
    Byte("ErrNUMUp=", i::ErrNUMUp),
    Byte("SYSCLK_CTL=", i::SYSCLK_CTL, ",tSYSCLK_CTL=%x"),
    Byte("ISP_CTL=", i::ISP_CTL, ",sISP_CTL=%x"),
    Byte("VoltageCtrl=", i::VoltageCTL),
    Revert("VoltageCTRL_revert=", &RevertValues::VoltageCTRL_revert),
    Byte("L0_temp=", i::L0_temp),
    Kind("CodeBlkMark=", K::Text, i::CodeBlkMark, 8),
    Byte("Vendor_CMD_control=", i::Vendor_CMD_control),
    Word("ChipID=", i::ChipID),
    Word("VendorID=", i::VendorID),
    Word("ProductID=", i::ProductID),
    Byte("F_CFG=", i::F_CFG, ",F_CFG=%x"),
    Byte("F_CFG2=", i::F_CFG2, ",F_CFG2=%x"),
    Kind("BootType=", K::UsbHdd, i::BootType, 1),
    Byte("FlashTiming=", i::FlashTiming),
    Revert("FlashTiming_revert=", &RevertValues::FlashTiming_revert),
    Byte("USBEP0Ctrl0=", i::USBEP0Ctrl0 + 0),
    Byte("USBEP0Ctrl1=", i::USBEP0Ctrl0 + 1),
    Byte("USBEP0Ctrl2=", i::USBEP0Ctrl0 + 2),
    Byte("USBEP0Ctrl3=", i::USBEP0Ctrl0 + 3),
    Byte("USBEP0Ctrl4=", i::USBEP0Ctrl0 + 4),
    Byte("USBEP0Ctrl5=", i::USBEP0Ctrl0 + 5),
    Byte("USBEP0Ctrl6=", i::USBEP0Ctrl0 + 6),
    Byte("LEDBlink=", i::LEDBlink),
    Byte("LEDOnOFF=", i::LEDOnOFF),
    Byte("VoltageCTRL=", i::VoltageCTRL),
    Byte("GPIO_DIR_Ctrl=", i::GPIO_DIR_Ctrl, "\nGPIO_DIR_Ctrl=%x"),
    Byte("GPIO_PU_Ctrl=", i::GPIO_PU_Ctrl, "\nGPIO_PU_Ctrl=%x"),
    Byte("GPIO_PD_Ctrl=", i::GPIO_PD_Ctrl, "\nGPIO_PD_Ctrl=%x"),
    Byte("IO_CTL=", i::IO_CTL, "\nIO_CTL=%x"),
    Byte("GPIOCrtl=", i::GPIOCrtl, "\nGPIOCrtl=%x"),
    Byte("PHY_dctrl0=", i::PHY_dctrl0, "\nPHY_dctrl0=%x"),
    Byte("PHY_dctrl1=", i::PHY_dctrl1, "\nPHY_dctrl1=%x"),
    Byte("PHY_actrl0=", i::PHY_actrl0 + 0, "\nPHY_actrl0=%x"),
    Byte("PHY_actrl1=", i::PHY_actrl0 + 1, "\nPHY_actrl1=%x"),
    Byte("PHY_actrl2=", i::PHY_actrl0 + 2, "\nPHY_actrl2=%x"),
    Byte("PHY_actrl3=", i::PHY_actrl0 + 3, "\nPHY_actrl3=%x"),
    Byte("PHY_actrl4=", i::PHY_actrl0 + 4, "\nPHY_actrl4=%x"),
    Byte("LTT_Power_on_delay=", i::LTT_Power_on_delay, "\nLTT_Power_on_delay=%x"),
    Byte("SWWP=", i::SWWP),
    Byte("AutoRun=", i::AutoRun),
    Byte("Security=", i::Security),
    Byte("AP_Security=", i::AP_Security),
    Byte("Zone0RsvdBlk=", i::Zone0RsvdBlk, ",Zone0RsvdBlk=%x"),
    Kind("PassKey=", K::Raw, i::PassKey, 4),
    Kind("Password8=", K::Raw, i::Password8, 8),
    Word("MaxUsedBlk=", i::Maxused),
    Word("LUN0BlockNum=", i::LUN0BlockNum),
    Word("UnProtectBlk=", i::UnProtectBlk),
    Word("HideBlk=", i::HideBlk),
    Override("M_Bank_SameZone=", &OptionOverrides::M_Bank_SameZone, ",M_Bank_SameZone=%x"),
    Override("DisableCacheProgram=", &OptionOverrides::DisableCacheProgram, ",DisableCacheProgram=%x"),
    Override("BigBlk_CopyBack=", &OptionOverrides::BigBlk_CopyBack, ",BigBlk_CopyBack=%x"),
    Override("MultiBank=", &OptionOverrides::MultiBank, ",MultiBank=%x"),
    Override("MAXBANKs=", &OptionOverrides::MAXBANKs, ",MAXBANKs=%x"),
    Override("InterleaveK8G=", &OptionOverrides::InterleaveK8G, ",InterleaveK8G=%x"),
    Override("InterleaveW8G=", &OptionOverrides::InterleaveW8G, ",InterleaveW8G=%x"),
    Kind("Inquiry0_7=", K::HexList8, i::Inquiry0_7, 8, "\nInquiry0_7="),
    Kind("ProductName=", K::PaddedText, i::ProductName, 16, "\nProductName="),
    Kind("VendorName=", K::PaddedText, i::VendorName, 8, "\nVendorName="),
    Kind("ProductRev=", K::Raw, i::ProductRev, 4),
    Kind("PassWordHint=", K::Text, i::PassWordHint, 30),
    Kind("ReqStr_SerialNumber=", K::UsbString, i::ReqStr_SerialNumber, 31),
    Kind("ReqStr_Manufacture=", K::UsbString, i::ReqStr_Manufacture, 30),
    Kind("ReqStr_Product=", K::UsbString, i::ReqStr_Product, 31),
    Kind("ReqStr_Language=", K::Nibbles, i::ReqStr_Language, 12),
};
static_assert(kNamedKeys.size() == 69);

constexpr int kZones = 8;
constexpr int kSlotsPerZone = 16;

// The zone-table keys "ZoneBLKNUM[z][s]=". Slots 0-15 of zones 0-7 name entry 16z + s; slots
// 16-31 of zones 0-3 name entry 64 + 16z + (s - 16), the same entries as zones 4-7. Tested in
// this order: zones 0-3 slots 0-15, zones 0-3 slots 16-31, zones 4-7 slots 0-15.
struct ZoneKeys {
    std::vector<std::string> texts;
    std::vector<SettingKey> all;  // the named keys followed by the zone keys

    ZoneKeys() {
        texts.reserve(192);
        std::vector<std::uint16_t> entries;
        auto add = [&](int zone, int slot) {
            texts.push_back("ZoneBLKNUM[" + std::to_string(zone) + "][" + std::to_string(slot) + "]=");
            const int entry = slot < kSlotsPerZone ? kSlotsPerZone * zone + slot
                                                   : 64 + kSlotsPerZone * zone + (slot - kSlotsPerZone);
            entries.push_back(static_cast<std::uint16_t>(entry));
        };
        for (int z = 0; z < 4; ++z) {
            for (int s = 0; s < kSlotsPerZone; ++s) {
                add(z, s);
            }
        }
        for (int z = 0; z < 4; ++z) {
            for (int s = kSlotsPerZone; s < 2 * kSlotsPerZone; ++s) {
                add(z, s);
            }
        }
        for (int z = 4; z < kZones; ++z) {
            for (int s = 0; s < kSlotsPerZone; ++s) {
                add(z, s);
            }
        }
        all.assign(kNamedKeys.begin(), kNamedKeys.end());
        for (std::size_t k = 0; k < texts.size(); ++k) {
            all.push_back({.key = texts[k],
                           .kind = K::Hex16be,
                           .dest = Destination::ZoneTable,
                           .offset = static_cast<std::uint16_t>(2 * entries[k])});
        }
    }
};

}  // namespace

std::span<const SettingKey> FlashSettingKeys() {
    static const ZoneKeys keys;
    return keys.all;
}

std::size_t ParseFlashSettings(std::istream& in, SettingsDestinations& dest) {
    return ParseSettingsStream(in, FlashSettingKeys(), dest);
}

std::size_t ParseFlashSettings(Context& ctx, std::istream& in) {
    SettingsDestinations dest{.block = ctx.InfoBlock,
                              .zoneTable = std::span(ctx.ZoneBLKNUM).first(info::kZoneTableBytes),
                              .overrides = &ctx.overrides,
                              .revert = &ctx.revert,
                              .out = &ctx.out};
    return ParseFlashSettings(in, dest);
}

SettingsFileResult ParseFlashSettingsFile(Context& ctx, const std::filesystem::path& path) {
    const std::optional<std::string> text = ReadSettingsText(path);
    if (!text) {
        ctx.out.Printf("The file '%s' was not opened\n", path.string().c_str());
        return SettingsFileResult::NotOpened;
    }
    std::istringstream in(*text);
    // No key applied means no destination was touched.
    if (ParseFlashSettings(ctx, in) == 0) {
        ReportNoSettingKey(ctx.out, path, "nothing was changed.");
        return SettingsFileResult::NoKey;
    }
    return SettingsFileResult::Read;
}

}  // namespace tamflash::records
