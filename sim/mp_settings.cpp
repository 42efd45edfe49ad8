#include "sim/mp_settings.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace sim {

namespace {

enum class Kind {
    Hex8,       // low 8 bits at `at`
    Hex16,      // big-endian at `at`
    Override,   // one of the flash overrides (`at` is its index)
    Ignored,    // read by the console tool only (the revert values)
    Text,       // the characters from `at`, at most `size`
    Padded,     // the characters from `at`, then blanks up to `size`
    Raw,        // `size` bytes from `at`; zeros after a shorter value
    HexList,    // eight numbers at value positions 0, 3, 6, ...
    UsbString,  // a string descriptor of at most `size` characters
    Nibbles,    // the language descriptor: one low nibble per character
    UsbHdd,     // 0 when the value reads USBHDD in any case
    Bit,        // card block: value 1 sets bit `size` of byte `at`, anything else clears it
    BitClear,   // card block: value 1 clears bit `size` of byte `at`, anything else sets it
    Checksum,   // card block: a checksum word, recomputed when the block is sealed
};

struct Key {
    const char* name;
    Kind kind;
    std::size_t at;
    std::size_t size = 0;
};

// In the order the keys are tested: a token containing two keys sets both, this order.
const Key kInfoKeys[] = {
    {"EraseUpdateTime=", Kind::Hex8, 0x6B},
    {"EraseMaxCount=", Kind::Hex16, 0x77},
    {"SpareBlks=", Kind::Hex16, 0x71},
    {"ErrNUMUp=", Kind::Hex8, 0x6A},
    {"SYSCLK_CTL=", Kind::Hex8, 0x69},
    {"ISP_CTL=", Kind::Hex8, 0x22},
    {"VoltageCtrl=", Kind::Hex8, 0x68},
    {"VoltageCTRL_revert=", Kind::Ignored, 0},
    {"L0_temp=", Kind::Hex8, 0x23},
    {"CodeBlkMark=", Kind::Text, 0x00, 8},
    {"Vendor_CMD_control=", Kind::Hex8, 0x0E},
    {"ChipID=", Kind::Hex16, 0x08},
    {"VendorID=", Kind::Hex16, 0x0A},
    {"ProductID=", Kind::Hex16, 0x0C},
    {"F_CFG=", Kind::Hex8, 0x0F},
    {"F_CFG2=", Kind::Hex8, 0x3C},
    {"BootType=", Kind::UsbHdd, 0x61},
    {"FlashTiming=", Kind::Hex8, 0x10},
    {"FlashTiming_revert=", Kind::Ignored, 0},
    {"USBEP0Ctrl0=", Kind::Hex8, 0x11},
    {"USBEP0Ctrl1=", Kind::Hex8, 0x12},
    {"USBEP0Ctrl2=", Kind::Hex8, 0x13},
    {"USBEP0Ctrl3=", Kind::Hex8, 0x14},
    {"USBEP0Ctrl4=", Kind::Hex8, 0x15},
    {"USBEP0Ctrl5=", Kind::Hex8, 0x16},
    {"USBEP0Ctrl6=", Kind::Hex8, 0x17},
    {"LEDBlink=", Kind::Hex8, 0x18},
    {"LEDOnOFF=", Kind::Hex8, 0x19},
    {"VoltageCTRL=", Kind::Hex8, 0x1A},
    {"GPIO_DIR_Ctrl=", Kind::Hex8, 0x30},
    {"GPIO_PU_Ctrl=", Kind::Hex8, 0x31},
    {"GPIO_PD_Ctrl=", Kind::Hex8, 0x32},
    {"IO_CTL=", Kind::Hex8, 0x33},
    {"GPIOCrtl=", Kind::Hex8, 0x34},
    {"PHY_dctrl0=", Kind::Hex8, 0x35},
    {"PHY_dctrl1=", Kind::Hex8, 0x36},
    {"PHY_actrl0=", Kind::Hex8, 0x37},
    {"PHY_actrl1=", Kind::Hex8, 0x38},
    {"PHY_actrl2=", Kind::Hex8, 0x39},
    {"PHY_actrl3=", Kind::Hex8, 0x3A},
    {"PHY_actrl4=", Kind::Hex8, 0x3B},
    {"LTT_Power_on_delay=", Kind::Hex8, 0x3D},
    {"SWWP=", Kind::Hex8, 0x1C},
    {"AutoRun=", Kind::Hex8, 0x1D},
    {"Security=", Kind::Hex8, 0x1E},
    {"AP_Security=", Kind::Hex8, 0x1F},
    {"Zone0RsvdBlk=", Kind::Hex8, 0x20},
    {"PassKey=", Kind::Raw, 0x24, 4},
    {"Password8=", Kind::Raw, 0x28, 8},
    {"MaxUsedBlk=", Kind::Hex16, 0x40},
    {"LUN0BlockNum=", Kind::Hex16, 0x42},
    {"UnProtectBlk=", Kind::Hex16, 0x44},
    {"HideBlk=", Kind::Hex16, 0x46},
    {"M_Bank_SameZone=", Kind::Override, 2},
    {"DisableCacheProgram=", Kind::Override, 3},
    {"BigBlk_CopyBack=", Kind::Override, 4},
    {"MultiBank=", Kind::Override, 5},
    {"MAXBANKs=", Kind::Override, 6},
    {"InterleaveK8G=", Kind::Override, 0},
    {"InterleaveW8G=", Kind::Override, 1},
    {"Inquiry0_7=", Kind::HexList, 0x80, 8},
    {"ProductName=", Kind::Padded, 0x90, 16},
    {"VendorName=", Kind::Padded, 0x88, 8},
    {"ProductRev=", Kind::Raw, 0xA0, 4},
    {"PassWordHint=", Kind::Text, 0xE0, 30},
    {"ReqStr_SerialNumber=", Kind::UsbString, 0x100, 31},
    {"ReqStr_Manufacture=", Kind::UsbString, 0x140, 30},
    {"ReqStr_Product=", Kind::UsbString, 0x180, 31},
    {"ReqStr_Language=", Kind::Nibbles, 0x1C0, 12},
};

const Key kCardKeys[] = {
    {"ubSDFunctionbit=", Kind::Hex8, 0x04},
    {"ubCReaderLEDMode=", Kind::Hex8, 0x05},
    {"ubMaxFlashLunNo=", Kind::Hex8, 0x06},
    {"ubSD1LunNO=", Kind::Hex8, 0x07},
    {"ubSD2LunNO=", Kind::Hex8, 0x08},
    {"ubMMC_EEP_Low_TM_DELAY0=", Kind::Hex8, 0x09},
    {"ubMMC_EEP_Low_TM_DELAY1=", Kind::Hex8, 0x0A},
    {"ubSDMMC_EEP_MMCLow_TM_DELAY0=", Kind::Hex8, 0x0B},
    {"ubSDMMC_EEP_MMCLow_TM_DELAY1=", Kind::Hex8, 0x0C},
    {"ubSDMMC_EEP_Hi_TM_DELAY0=", Kind::Hex8, 0x0D},
    {"ubSDMMC_EEP_Hi_TM_DELAY1=", Kind::Hex8, 0x0E},
    {"ubSDMMC_EEP_Hi_CLKDiv=", Kind::Hex8, 0x0F},
    {"ubSDMMC_EEP_StatusSetting=", Kind::Hex8, 0x10},
    {"ubBOOTSetup0=", Kind::Hex8, 0x11},
    {"ubBOOTSetup1=", Kind::Hex8, 0x12},
    {"gSDMMC_EEP_ROM_TM_DELAY0=", Kind::Hex8, 0x13},
    {"gSDMMC_EEP_ROM_TM_DELAY1=", Kind::Hex8, 0x14},
    {"gSDMMC_EEP_ROM_CLKDIV=", Kind::Hex8, 0x15},
    {"uwCheckSum0=", Kind::Checksum, 0x1E},
    {"ubSD1_Inquiry_String=", Kind::Text, 0x20, 16},
    {"ubDualLEDMode=", Kind::Bit, 0x05, 3},
    {"ubLUN2Enable=", Kind::Bit, 0x04, 0},
    {"ubSD_enable=", Kind::BitClear, 0x04, 7},
    {"ubTest_Mode_Enable=", Kind::Bit, 0x04, 1},
    {"ubEjectPowerOff_Enable=", Kind::Bit, 0x04, 2},
    {"ubSD2_Inquiry_String=", Kind::Text, 0x30, 16},
    {"ubCodeBlkMark=", Kind::Text, 0x00, 4},
    {"uwCheckSum1=", Kind::Checksum, 0x40},
};

std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) == 0) {
            ++i;
        }
        if (i > start) {
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

void Put16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(v);
}

void SetBit(std::uint8_t& byte, std::size_t bit, bool on) {
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    byte = static_cast<std::uint8_t>(on ? (byte | mask) : (byte & ~mask));
}

bool IsUsbHdd(std::string_view value) {
    constexpr std::string_view kUsbHdd = "USBHDD";
    return value.size() == kUsbHdd.size() &&
           std::equal(value.begin(), value.end(), kUsbHdd.begin(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// Applies one key's value to `bytes`; overrides go to `overrides` when given.
void Apply(const Key& key, std::string_view value, std::span<std::uint8_t> bytes, FlashOverrides* overrides) {
    const std::uint16_t number = SettingsNumber(value);
    const auto low = static_cast<std::uint8_t>(number);
    // Text longer than its field is cut at the field's end.
    const std::size_t n = std::min(value.size(), key.size);
    switch (key.kind) {
        case Kind::Hex8:
            bytes[key.at] = low;
            break;
        case Kind::Hex16:
            Put16(bytes, key.at, number);
            break;
        case Kind::Override:
            if (overrides != nullptr) {
                std::uint8_t* const fields[] = {&overrides->InterleaveK8G,   &overrides->InterleaveW8G,
                                                &overrides->M_Bank_SameZone, &overrides->DisableCacheProgram,
                                                &overrides->BigBlk_CopyBack, &overrides->MultiBank,
                                                &overrides->MAXBANKs};
                *fields[key.at] = low;
            }
            break;
        case Kind::Ignored:
            break;
        case Kind::Text:
            std::copy_n(value.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(key.at));
            break;
        case Kind::Padded:
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(key.at), key.size, std::uint8_t{' '});
            std::copy_n(value.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(key.at));
            break;
        case Kind::Raw:
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(key.at), key.size, std::uint8_t{0});
            std::copy_n(value.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(key.at));
            break;
        case Kind::HexList:
            for (std::size_t i = 0; i < key.size; ++i) {
                const std::size_t pos = 3 * i;
                bytes[key.at + i] =
                    static_cast<std::uint8_t>(pos < value.size() ? SettingsNumber(value.substr(pos)) : 0);
            }
            break;
        case Kind::UsbString:
            bytes[key.at] = static_cast<std::uint8_t>(2 * n + 2);
            bytes[key.at + 1] = 3;
            for (std::size_t i = 0; i < n; ++i) {
                bytes[key.at + 2 + 2 * i] = static_cast<std::uint8_t>(value[i]);
                bytes[key.at + 3 + 2 * i] = 0;
            }
            break;
        case Kind::Nibbles:
            bytes[key.at] = static_cast<std::uint8_t>(n + 2);
            bytes[key.at + 1] = 3;
            for (std::size_t i = 0; i < n; ++i) {
                bytes[key.at + 2 + i] = static_cast<std::uint8_t>(value[i] & 0x0F);
            }
            break;
        case Kind::UsbHdd:
            if (IsUsbHdd(value)) {
                bytes[key.at] = 0;
            }
            break;
        case Kind::Bit:
            SetBit(bytes[key.at], key.size, low == 1);
            break;
        case Kind::BitClear:
            SetBit(bytes[key.at], key.size, low != 1);
            break;
        case Kind::Checksum:
            bytes[key.at] = low;
            bytes[key.at + 1] = 0;
            break;
    }
}

template <std::size_t N>
void ApplyToken(std::string_view token, const Key (&keys)[N], std::span<std::uint8_t> bytes,
                FlashOverrides* overrides) {
    const std::size_t eq = token.find('=');
    if (eq == std::string_view::npos) {
        return;
    }
    const std::string_view value = token.substr(eq + 1);
    for (const Key& key : keys) {
        if (token.find(key.name) != std::string_view::npos) {
            Apply(key, value, bytes, overrides);
        }
    }
}

// "ZoneBLKNUM[z][s]=": slots 0-15 of zones 0-7 are entries 16z + s; slots 16-31 of zones 0-3
// are a second view of entries 64 and up.
void ApplyZoneToken(std::string_view token, std::array<std::uint8_t, 256>& table) {
    const std::size_t eq = token.find('=');
    const std::string_view value = token.substr(eq + 1);
    auto apply = [&](int z, int s, int entry) {
        const std::string key = "ZoneBLKNUM[" + std::to_string(z) + "][" + std::to_string(s) + "]=";
        if (token.find(key) != std::string_view::npos) {
            Put16(table, static_cast<std::size_t>(2 * entry), SettingsNumber(value));
        }
    };
    for (int z = 0; z < 4; ++z) {
        for (int s = 0; s < 16; ++s) {
            apply(z, s, 16 * z + s);
        }
    }
    for (int z = 0; z < 4; ++z) {
        for (int s = 16; s < 32; ++s) {
            apply(z, s, 64 + 16 * z + (s - 16));
        }
    }
    for (int z = 4; z < 8; ++z) {
        for (int s = 0; s < 16; ++s) {
            apply(z, s, 16 * z + s);
        }
    }
}

}  // namespace

std::uint16_t SettingsNumber(std::string_view text) {
    std::uint16_t v = 0;
    for (char c : text) {
        if (c == ',' || c == 'h') {
            break;
        }
        const auto u = static_cast<unsigned char>(c);
        const int digit = u <= '9' ? u - 0x30 : u > 'F' ? u - 0x57 : u - 0x37;
        v = static_cast<std::uint16_t>((v << 4) + digit);
    }
    return v;
}

ProductionSettings ReadProductionSettings(std::string_view text) {
    ProductionSettings s;
    for (std::string_view token : Tokens(text)) {
        ApplyToken(token, kInfoKeys, s.info, &s.overrides);
        if (token.find("ZoneBLKNUM[") != std::string_view::npos &&
            token.find('=') != std::string_view::npos) {
            ApplyZoneToken(token, s.zoneTable);
        }
    }
    return s;
}

std::array<std::uint8_t, blocks::card::kRecordSize> ReadCardSettings(std::string_view text) {
    std::array<std::uint8_t, blocks::card::kRecordSize> card{};
    for (std::string_view token : Tokens(text)) {
        ApplyToken(token, kCardKeys, card, nullptr);
    }
    return card;
}

}  // namespace sim
