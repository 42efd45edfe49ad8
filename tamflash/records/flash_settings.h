#pragma once
// The production settings file ("flash_S.dat"): every key, its value kind and its destination
// in the information block, the zone table, the option overrides or the revert values.
#include <filesystem>
#include <istream>
#include <span>

#include "tamflash/records/setting_key.h"

namespace tamflash {
struct Context;
}

namespace tamflash::records {

// The key table in the order of the tests: the 69 named keys, then the 192 zone-table keys.
std::span<const SettingKey> FlashSettingKeys();

// Reads the settings stream to its end into the given destinations, echoing as it goes; returns
// how many keys were applied.
std::size_t ParseFlashSettings(std::istream& in, SettingsDestinations& dest);
// The same into the context's InfoBlock, ZoneBLKNUM, overrides and revert values.
std::size_t ParseFlashSettings(Context& ctx, std::istream& in);
// Opens `path` (plain, UTF-8 or UTF-16 text) and parses it. When it cannot be opened prints
// "The file '<path>' was not opened"; when it holds no key prints one line saying so. Nothing is
// changed in either case.
SettingsFileResult ParseFlashSettingsFile(Context& ctx, const std::filesystem::path& path);

}  // namespace tamflash::records
