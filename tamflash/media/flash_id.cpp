// Chip ID rules: the code image table, the MLC2 mode and the zone arithmetic of the block check.
#include "tamflash/media/flash_id.h"

#include <algorithm>

#include "devcmd/commands.h"

namespace tamflash::media {

namespace {

// Device codes of the small-block flash that takes "cust.bin".
constexpr std::array<std::uint8_t, 10> kSmallBlockDevices{0x33, 0x35, 0x36, 0x66, 0x71,
                                                          0x73, 0x75, 0x76, 0x78, 0x79};

// The image table, rows 1 to 8 in their standard order.
constexpr std::array<CodeImage, 8> kCodeImages{{
    {1, "ur.bin", " open ur.bin ", "The file 'ur.bin' was not opened\n", false},
    {2, "cust.bin", " open cust.bin", "The file 'cust.bin' was not opened\n", true},
    {3, "cusin1.bin", " open cusin1.bin \n", "The file 'cusin1.bin' was not opened\n", false},
    {4, "cusin.bin", " open cusin.bin \n", "The file 'cusin.bin' was not opened\n", false},
    {5, "cus2.bin", " open cus2.bin \n", "The file 'cus2.bin' was not opened\n", false},
    {6, "cus1.bin", " open cus1.bin \n", "The file 'cus1.bin' was not opened\n", false},
    {7, "cus5.bin", " open cus5.bin \n", "The file 'cus5.bin' was not opened\n", false},
    {8, "cus.bin", " open cus.bin \n", "The file 'cus.bin' was not opened\n", false},
}};

// Rows in the order they are tried; InitISP1 tries the maker-0x45 row before the interleave rows.
constexpr std::array<int, 8> kStandardOrder{1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<int, 8> kIsp1Order{1, 2, 5, 3, 4, 6, 7, 8};

bool RowMatches(int row, const ChipId& id, const records::OptionOverrides& o) {
    const bool interleave = o.InterleaveK8G == 1 || o.InterleaveW8G == 1;
    const bool twoPlaneId = (id[2] & 0x0C) != 0;
    switch (row) {
        case 1:
            return id[0] == 0x07;
        case 2:
            return std::find(kSmallBlockDevices.begin(), kSmallBlockDevices.end(), id[1]) !=
                   kSmallBlockDevices.end();
        case 3:
            return interleave && twoPlaneId;
        case 4:
            return interleave && !twoPlaneId;
        case 5:
            return id[0] == 0x45 && (id[2] & 0x03) != 0;
        case 6:
            return twoPlaneId;
        case 7:
            return id[0] == 0xEC && (id[3] & 0x03) == 2;
        default:
            return true;
    }
}

}  // namespace

std::optional<ChipId> RequestChipId(Context& ctx) {
    const devcmd::RequestOutcome reply = devcmd::GetChipID(ctx.dev, 0x01, 0xFF, 0);
    ctx.chipId = ChipId{};
    if (!reply) {
        return std::nullopt;
    }
    std::copy_n(reply.Reply().begin(), ctx.chipId.size(), ctx.chipId.begin());
    return ctx.chipId;
}

ChipId ReadChipId(Context& ctx) {
    return RequestChipId(ctx).value_or(ChipId{});
}

const CodeImage& ChooseCodeImage(const ChipId& id, const records::OptionOverrides& overrides,
                                 ImageOrder order) {
    const auto& rows = order == ImageOrder::Isp1 ? kIsp1Order : kStandardOrder;
    for (int row : rows) {
        if (RowMatches(row, id, overrides)) {
            return kCodeImages[static_cast<std::size_t>(row - 1)];
        }
    }
    return kCodeImages.back();
}

std::optional<OpenedImage> SelectCodeImage(Context& ctx, const ChipId& id, ImageOrder order) {
    ctx.bBigBlk = true;
    const CodeImage& image = ChooseCodeImage(id, ctx.overrides, order);
    if (image.smallBlock) {
        ctx.bBigBlk = false;
    }
    ctx.out.Write(image.openMessage);
    OpenedImage opened;
    opened.image = &image;
    opened.stream.open(image.file, std::ios::binary);
    if (!opened.stream.is_open()) {
        ctx.out.Write(image.missingMessage);
        return std::nullopt;
    }
    return opened;
}

std::uint8_t ChipMLC2Mode(const ChipId& id) {
    if (id[0] != 0x98 || (id[4] & 0x02) == 0) {
        return 0;
    }
    if (id[1] == 0xD3) {
        return 1;
    }
    return id[1] == 0xD5 ? 3 : 0;
}

std::uint32_t ZoneStartBlock(std::uint8_t mlc2Mode, std::uint8_t bFW_Version, bool maker07, unsigned chip,
                             unsigned zone, unsigned zonesPerChip, unsigned zoneBlocks) {
    // MLC2 flash: the first zones follow each other at the zone size (512 blocks unless the
    // controller generation is 4), the later ones are 32-block zones behind them.
    const std::uint32_t stride = bFW_Version == 4 ? zoneBlocks : 512;
    if (mlc2Mode == 1 || mlc2Mode == 3) {
        const std::uint32_t chipBlocks = mlc2Mode == 1 ? 4160 : 8320;
        const unsigned fullZones = mlc2Mode == 1 ? 8 : 16;
        const std::uint32_t inChip =
            zone < fullZones ? zone * stride : (zone - fullZones) * 32 + fullZones * stride;
        return chip * chipBlocks + inChip;
    }
    const std::uint32_t zoneIndex = chip * zonesPerChip + zone;
    return zoneIndex * (maker07 ? 128 : zoneBlocks);
}

std::uint16_t ZoneTableAddress(bool firstZone, unsigned zoneBlocks, std::uint8_t bFW_Version) {
    if (firstZone) {
        return 0x8000;
    }
    if (zoneBlocks == 2048 || zoneBlocks == 1024 || bFW_Version == 4) {
        return 0x9000;
    }
    return 0x8400;
}

}  // namespace tamflash::media
