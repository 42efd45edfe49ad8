#pragma once
// Identification of the attached NAND flash from its chip ID: the code image that carries the
// controller-side programs for it, the MLC2 mode of the block arithmetic, the large-block flag,
// and the zone arithmetic of the block check (block_check.h).
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>

#include "tamflash/context.h"
#include "tamflash/records/options.h"

namespace tamflash::media {

// id0 maker code, id1 device code, id2-id4 the further ID bytes (first five GetChipID bytes).
using ChipId = std::array<std::uint8_t, 5>;

// Sends GetChipID with chip select 1, port-3 value 0xFF, chip 0 and returns the ID, or nothing
// when the drive did not answer (ctx.chipId is then all zeros).
std::optional<ChipId> RequestChipId(Context& ctx);

// The same, with all zeros ("no flash") for a request that was not answered.
ChipId ReadChipId(Context& ctx);

// True when no flash answered (maker and device code both 0).
constexpr bool NoFlashAnswered(const ChipId& id) {
    return id[0] == 0 && id[1] == 0;
}

// Where the rule "maker 0x45 with id2 bits 0-1" is tested: after the two interleave rules for
// the block check and InitISP, right after the small-block rule for InitISP1.
enum class ImageOrder { Standard, Isp1 };

// One row of the code image table.
struct CodeImage {
    int row;                     // 1 to 8, row of the table in its standard order
    const char* file;            // "cus.bin"
    const char* openMessage;     // printed before the open
    const char* missingMessage;  // printed when the file cannot be opened
    bool smallBlock;             // the small-block row: clears bBigBlk
};

// The first matching row for this chip ID and the settings' interleave overrides.
const CodeImage& ChooseCodeImage(const ChipId& id, const records::OptionOverrides& overrides,
                                 ImageOrder order);

struct OpenedImage {
    const CodeImage* image = nullptr;
    std::ifstream stream;  // opened for binary reading
};

// Sets bBigBlk to 1, chooses the image (clearing bBigBlk for the small-block row), prints its
// open message and opens it from the working directory. When it cannot be opened prints the
// file's "not opened" message and returns nothing.
std::optional<OpenedImage> SelectCodeImage(Context& ctx, const ChipId& id, ImageOrder order);

// 1 for maker 0x98 device 0xD3, 3 for 0x98 0xD5, each only with bit 1 of id4 set; else 0.
std::uint8_t ChipMLC2Mode(const ChipId& id);

// First block of zone `zone` of chip `chip`, as the block check prints it (before pair mode
// doubles it). zoneBlocks is the zone size g (512, 1024 or 2048).
std::uint32_t ZoneStartBlock(std::uint8_t mlc2Mode, std::uint8_t bFW_Version, bool maker07, unsigned chip,
                             unsigned zone, unsigned zonesPerChip, unsigned zoneBlocks);

// Zone size g of the block check: 2048 or 1024 when the zone has that many blocks, else 512.
constexpr unsigned ZoneSize(unsigned blocksPerZone) {
    return blocksPerZone == 2048 || blocksPerZone == 1024 ? blocksPerZone : 512;
}

// Block-check zone status table: first entry byte classified.
enum class BlockState { Blank, Used, Bad };
constexpr BlockState ClassifyBlockEntry(std::uint8_t b) {
    if ((b & 0x80) != 0) {
        return BlockState::Bad;
    }
    return (b & 0xC0) == 0 ? BlockState::Blank : BlockState::Used;
}

// XDATA address of the zone status table: the first zone of the run, or a later one.
std::uint16_t ZoneTableAddress(bool firstZone, unsigned zoneBlocks, std::uint8_t bFW_Version);

}  // namespace tamflash::media
