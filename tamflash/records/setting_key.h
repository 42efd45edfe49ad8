#pragma once
// One entry of a settings key table: the key text (name and "="), how its value is read and
// where it is stored. The two settings files share this engine; each keeps its own table.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <string_view>

#include "devcmd/output.h"
#include "tamflash/records/options.h"

namespace tamflash::records {

enum class ValueKind : std::uint8_t {
    Hex8,           // number, low 8 bits stored
    Hex16be,        // number, stored big-endian
    Raw,            // `size` bytes copied from the value's start
    Text,           // the value's characters, at most `size`, nothing added
    PaddedText,     // as Text, then blanks up to `size`; echoed
    HexList8,       // eight numbers at value positions 0, 3, ..., 21; echoed
    UsbString,      // USB string descriptor: 2n + 2, 3, then each character and 0x00
    Nibbles,        // n + 2, 3, then the low 4 bits of each character
    UsbHdd,         // "USBHDD" (any letter case) stores 0; anything else leaves the field
    LowByteWord,    // low 8 bits at the field's first byte, 0 at its second
    SetBitIfOne,    // value 1 sets the bits of `size`, anything else clears them
    ClearBitIfOne,  // value 1 clears the bits of `size`, anything else sets them
};

enum class Destination : std::uint8_t { Block, ZoneTable, Override, Revert };

struct SettingKey {
    std::string_view key;
    ValueKind kind = ValueKind::Hex8;
    Destination dest = Destination::Block;
    std::uint16_t offset = 0;  // byte offset in the block or the zone table
    std::uint8_t size = 0;     // Raw: bytes; text kinds: characters; bit kinds: the bit mask
    // Hex8: printf format of the echo with the stored value; PaddedText, HexList8: the heading.
    const char* echo = nullptr;
    std::uint8_t OptionOverrides::*override = nullptr;
    std::uint8_t RevertValues::*revert = nullptr;
};

// Where the settings go. Spans bound every store; an absent destination is never written.
struct SettingsDestinations {
    std::span<std::uint8_t> block;
    std::span<std::uint8_t> zoneTable;
    OptionOverrides* overrides = nullptr;
    RevertValues* revert = nullptr;
    devcmd::OutputSink* out = nullptr;  // echoes and warnings
};

enum class SettingsFileResult : std::uint8_t { Read, NotOpened, NoKey };

// The one line for a settings file that was read but named no key (a binary file, an encoding
// other than 8-bit, UTF-8 or UTF-16 text, or nothing but comments).
void ReportNoSettingKey(devcmd::OutputSink& out, const std::filesystem::path& path, const char* consequence);

// Stores one value (the text after the token's first "=") as `key` says.
void ApplySetting(const SettingKey& key, std::string_view value, SettingsDestinations& dest);

// Reads `in` to its end. Every key of `keys` that occurs anywhere in a token is applied, in
// table order, with the text after the token's first "=" as its value. Tokens longer than a
// token may hold are ignored with a warning. Returns how many keys were applied.
std::size_t ParseSettingsStream(std::istream& in, std::span<const SettingKey> keys,
                                SettingsDestinations& dest);

}  // namespace tamflash::records
