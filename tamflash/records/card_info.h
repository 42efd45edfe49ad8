#pragma once
// The card information block: the card-reader settings record ("Card_S.dat"), its two
// checksums "uwCheckSum0" and "uwCheckSum1", the written sector and its verification.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>

#include "devcmd/device_layout.h"
#include "devcmd/output.h"
#include "tamflash/records/setting_key.h"

namespace tamflash {
struct Context;
}

namespace tamflash::records {

// The card block's layout lives with the other stored blocks.
namespace card = devcmd::card;

// Reads the card settings stream to its end into `record`. Prints nothing but warnings about
// values that do not fit. Returns how many keys were applied.
std::size_t ParseCardSettings(std::istream& in, std::span<std::uint8_t, card::kRecordSize> record,
                              devcmd::OutputSink* out);
// Opens `path` (plain, UTF-8 or UTF-16 text) and parses it; "The file '<path>' was not opened"
// when it cannot be opened, one line when it holds no key (the record is not touched then).
SettingsFileResult ParseCardSettingsFile(const std::filesystem::path& path,
                                         std::span<std::uint8_t, card::kRecordSize> record,
                                         devcmd::OutputSink& out);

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
