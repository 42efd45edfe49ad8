#pragma once
// The bench's own reader of the production settings files, for `drivesim mp`: the
// "flash_S.dat" form (information block fields, zone table, flash option overrides) and the
// "Card_S.dat" form (the card-information block). Both are whitespace-separated tokens; a token
// is a setting when it contains a key ("VendorID=", ...) anywhere, the value is what follows its
// first "=", and numbers are hexadecimal (16 bits, ending at "," or a lower-case "h").
#include <array>
#include <cstdint>
#include <string_view>

#include "sim/device_blocks.h"

namespace sim {

// The flash options a settings file may force; 0xFF means not given.
struct FlashOverrides {
    std::uint8_t InterleaveK8G = 0xFF;
    std::uint8_t InterleaveW8G = 0xFF;
    std::uint8_t M_Bank_SameZone = 0xFF;
    std::uint8_t DisableCacheProgram = 0xFF;
    std::uint8_t BigBlk_CopyBack = 0xFF;
    std::uint8_t MultiBank = 0xFF;
    std::uint8_t MAXBANKs = 0xFF;
};

struct ProductionSettings {
    std::array<std::uint8_t, blocks::kBlockSize> info{};  // the information block as the file fills it
    std::array<std::uint8_t, 256> zoneTable{};            // 128 big-endian entries
    FlashOverrides overrides;
};

std::uint16_t SettingsNumber(std::string_view text);

ProductionSettings ReadProductionSettings(std::string_view text);
std::array<std::uint8_t, blocks::card::kRecordSize> ReadCardSettings(std::string_view text);

}  // namespace sim
