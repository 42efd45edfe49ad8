#include "sim/flash_profile.h"

#include <algorithm>

#include "devcmd/byte_order.h"

namespace sim {

namespace {

// Attribute bits: 0x10 MLC, 0x20 dual mode, bits 0-1 address cycles, bits 2-3 sector size code.
constexpr std::uint8_t kMlc = 0x10;
constexpr std::uint8_t kDual = 0x20;
constexpr std::uint8_t kAd3 = 0x00, kAd4 = 0x01, kAd5 = 0x02;
constexpr std::uint8_t kSec512 = 0x04, kSec2048 = 0x08;

// Datasheet-class times of the NAND kinds (sim/README.md names the sources). The controller's
// own figures are the same for every part.
constexpr std::uint32_t kFirmwareOpUs = 20;
constexpr std::uint32_t kIspSwitchUs = 200;
constexpr FlashTimes kSmallPageSlcTimes{15, 200, 2000, 50, kFirmwareOpUs, kIspSwitchUs};
constexpr FlashTimes kLargePageSlcTimes{25, 250, 2000, 25, kFirmwareOpUs, kIspSwitchUs};
constexpr FlashTimes kMlcTimes{50, 800, 3000, 25, kFirmwareOpUs, kIspSwitchUs};
constexpr FlashTimes kLargeMlcTimes{60, 1300, 5000, 25, kFirmwareOpUs, kIspSwitchUs};

constexpr FlashProfile kProfiles[] = {
    {
        .name = "slc2k",
        .description = "SLC, 2048-byte sectors, 64 per block, one chip, 1024-block zone (cus.bin, us.bin)",
        .chipId = {0xEC, 0xF1, 0x00, 0x95, 0x40},
        .Model = 0x45,
        .Attribute = kAd4 | kSec2048,
        .MAXBlock = 1024,
        .MAXZone = 1,
        .MAXChip = 1,
        .maxLogSectors = 64,
        .MAXLogBlock = 1000,
        .MAXLogZone = 1,
        .maxPhySectors = 64,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 2048,
        ._4DSFactor = 0x04,
        .F_ADDR_CTL = 0x11,
        .DualMode = 0x00,
        .Flash_para = 0x04,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kLargePageSlcTimes,
    },
    {
        .name = "slc2k-2plane",
        .description = "SLC, 2048-byte sectors, two chips, two 1024-block zones each, two planes (ZBANKs 2)",
        .chipId = {0xEC, 0xDA, 0x10, 0x95, 0x44},
        .Model = 0x46,
        .Attribute = kAd5 | kSec2048,
        .MAXBlock = 1024,
        .MAXZone = 2,
        .MAXChip = 2,
        .maxLogSectors = 64,
        .MAXLogBlock = 1000,
        .MAXLogZone = 2,
        .maxPhySectors = 64,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 2,
        .sectorSize = 2048,
        ._4DSFactor = 0x04,
        .F_ADDR_CTL = 0x12,
        .DualMode = 0x00,
        .Flash_para = 0x10,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kLargePageSlcTimes,
    },
    {
        .name = "small512",
        .description =
            "small-block SLC (device code 0x75), 512-byte sectors, 32 per block, four 512-block zones "
            "(cust.bin, ust.bin)",
        .chipId = {0xEC, 0x75, 0xA5, 0xBD, 0x00},
        .Model = 0x10,
        .Attribute = kAd3 | kSec512,
        .MAXBlock = 512,
        .MAXZone = 4,
        .MAXChip = 1,
        .maxLogSectors = 32,
        .MAXLogBlock = 500,
        .MAXLogZone = 4,
        .maxPhySectors = 32,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 512,
        ._4DSFactor = 0x01,
        .F_ADDR_CTL = 0x01,
        .DualMode = 0x00,
        .Flash_para = 0x00,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kSmallPageSlcTimes,
    },
    {
        .name = "small512-2chip",
        .description =
            "small-block SLC (device code 0x76), 512-byte sectors, two chips, two 1024-block zones",
        .chipId = {0xEC, 0x76, 0x5A, 0x3F, 0x00},
        .Model = 0x11,
        .Attribute = kAd4 | kSec512,
        .MAXBlock = 1024,
        .MAXZone = 2,
        .MAXChip = 2,
        .maxLogSectors = 32,
        .MAXLogBlock = 1000,
        .MAXLogZone = 2,
        .maxPhySectors = 32,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 512,
        ._4DSFactor = 0x01,
        .F_ADDR_CTL = 0x01,
        .DualMode = 0x00,
        .Flash_para = 0x00,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kSmallPageSlcTimes,
    },
    {
        .name = "maker07",
        .description =
            "maker 0x07, 512-byte sectors, 32 per block, one 2048-block zone; code at block 1024 (ur.bin)",
        .chipId = {0x07, 0xF1, 0x80, 0x15, 0x00},
        .Model = 0x72,
        .Attribute = kAd4 | kSec512,
        .MAXBlock = 2048,
        .MAXZone = 1,
        .MAXChip = 1,
        .maxLogSectors = 32,
        .MAXLogBlock = 2000,
        .MAXLogZone = 1,
        .maxPhySectors = 32,
        .RsvBlks = 0x0F,
        .SpareAddr = 0x0010,
        .SpareBlks = 0x03F0,
        .DataAddr = 0x0400,
        .ZBANKs = 1,
        .sectorSize = 512,
        ._4DSFactor = 0x01,
        .F_ADDR_CTL = 0x01,
        .DualMode = 0x00,
        .Flash_para = 0x00,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kSmallPageSlcTimes,
    },
    {
        .name = "sandisk-mlc",
        .description =
            "maker 0x45 with id2 bits 0-1 (cus2.bin), MLC, 2048-byte sectors, two chips, 2048-block zones",
        .chipId = {0x45, 0xDA, 0x01, 0x25, 0x00},
        .Model = 0x55,
        .Attribute = kMlc | kAd5 | kSec2048,
        .MAXBlock = 2048,
        .MAXZone = 1,
        .MAXChip = 2,
        .maxLogSectors = 128,
        .MAXLogBlock = 2000,
        .MAXLogZone = 1,
        .maxPhySectors = 128,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 2048,
        ._4DSFactor = 0x04,
        .F_ADDR_CTL = 0x22,
        .DualMode = 0x00,
        .Flash_para = 0x04,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kMlcTimes,
    },
    {
        .name = "samsung-mlc4k",
        .description = "maker 0xEC with id3 code 2 (cus5.bin), MLC, 4096-byte sectors, two 2048-block zones",
        .chipId = {0xEC, 0xD5, 0x10, 0xB6, 0x54},
        .Model = 0x58,
        .Attribute = kMlc | kAd5,
        .MAXBlock = 2048,
        .MAXZone = 2,
        .MAXChip = 1,
        .maxLogSectors = 128,
        .MAXLogBlock = 2000,
        .MAXLogZone = 2,
        .maxPhySectors = 128,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 4096,
        ._4DSFactor = 0x08,
        .F_ADDR_CTL = 0x22,
        .DualMode = 0x00,
        .Flash_para = 0x04,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kMlcTimes,
    },
    {
        .name = "hynix-mlc",
        .description = "id2 bits 2-3 set (cus1.bin), MLC, 2048-byte sectors, four 1024-block zones",
        .chipId = {0xAD, 0xDC, 0x14, 0xA5, 0x00},
        .Model = 0x60,
        .Attribute = kMlc | kAd5 | kSec2048,
        .MAXBlock = 1024,
        .MAXZone = 4,
        .MAXChip = 1,
        .maxLogSectors = 128,
        .MAXLogBlock = 1000,
        .MAXLogZone = 4,
        .maxPhySectors = 128,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 2048,
        ._4DSFactor = 0x04,
        .F_ADDR_CTL = 0x22,
        .DualMode = 0x00,
        .Flash_para = 0x04,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kMlcTimes,
    },
    {
        .name = "toshiba-d3",
        .description = "0x98 0xD3 with id4 bit 1 (MLC2 mode 1), 2048-byte sectors, eight 512-block zones "
                       "plus two 32-block zones",
        .chipId = {0x98, 0xD3, 0x90, 0x26, 0x76},
        .Model = 0x21,
        .Attribute = kMlc | kAd5 | kSec2048,
        .MAXBlock = 512,
        .MAXZone = 8,
        .MAXChip = 1,
        .maxLogSectors = 128,
        .MAXLogBlock = 500,
        .MAXLogZone = 8,
        .maxPhySectors = 128,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 2048,
        ._4DSFactor = 0x04,
        .F_ADDR_CTL = 0x23,
        .DualMode = 0x00,
        .Flash_para = 0x04,
        .Toshiba_MLC2 = 1,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 64,
        .times = kMlcTimes,
    },
    {
        .name = "toshiba-d5",
        .description = "0x98 0xD5 with id4 bit 1 (MLC2 mode 3, cus1.bin), two chips, sixteen 512-block zones "
                       "plus four 32-block zones each",
        .chipId = {0x98, 0xD5, 0x94, 0x32, 0x76},
        .Model = 0x23,
        .Attribute = kMlc | kAd5 | kSec2048,
        .MAXBlock = 512,
        .MAXZone = 16,
        .MAXChip = 2,
        .maxLogSectors = 128,
        .MAXLogBlock = 500,
        .MAXLogZone = 16,
        .maxPhySectors = 128,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 2048,
        ._4DSFactor = 0x04,
        .F_ADDR_CTL = 0x23,
        .DualMode = 0x00,
        .Flash_para = 0x04,
        .Toshiba_MLC2 = 3,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 128,
        .times = kMlcTimes,
    },
    {
        .name = "interleave-k8g",
        .description = "interleaved SLC pair (0x46DA bit 2, usin.bin), 2048-byte sectors, two chips, "
                       "four 2048-block zones each: 16384 blocks",
        .chipId = {0xEC, 0xD3, 0x51, 0x95, 0x58},
        .Model = 0x47,
        .Attribute = kAd5 | kSec2048,
        .MAXBlock = 2048,
        .MAXZone = 4,
        .MAXChip = 2,
        .maxLogSectors = 64,
        .MAXLogBlock = 2000,
        .MAXLogZone = 4,
        .maxPhySectors = 64,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 2,
        .sectorSize = 2048,
        ._4DSFactor = 0x04,
        .F_ADDR_CTL = 0x13,
        .DualMode = 0x04,
        .Flash_para = 0x14,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x04,
        .extraBlocksPerChip = 0,
        .times = kLargePageSlcTimes,
    },
    {
        .name = "dual-pair",
        .description = "dual-mode flash in pair mode (DualMode bit 7), FW_slect 2 (us2.bin, cus2.bin), "
                       "2048-byte sectors, four 1024-block zones",
        .chipId = {0x2C, 0xDA, 0x90, 0x95, 0x04},
        .Model = 0x48,
        .Attribute = kDual | kAd5 | kSec2048,
        .MAXBlock = 1024,
        .MAXZone = 4,
        .MAXChip = 1,
        .maxLogSectors = 64,
        .MAXLogBlock = 1000,
        .MAXLogZone = 4,
        .maxPhySectors = 64,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 2048,
        ._4DSFactor = 0x04,
        .F_ADDR_CTL = 0x14,
        .DualMode = 0x81,
        .Flash_para = 0x04,
        .Toshiba_MLC2 = 0,
        .fwSelect = 2,
        .dualDetect = 0x01,
        .extraBlocksPerChip = 0,
        .times = kLargePageSlcTimes,
    },
    {
        .name = "mlc8k-64g",
        .description = "MLC, 8192-byte sectors, 256 per block, two chips, eight 2048-block zones: 64 GiB",
        .chipId = {0x98, 0xDE, 0x94, 0x93, 0x76},
        .Model = 0x68,
        .Attribute = kMlc | kAd5,
        .MAXBlock = 2048,
        .MAXZone = 8,
        .MAXChip = 2,
        .maxLogSectors = 256,
        .MAXLogBlock = 2000,
        .MAXLogZone = 8,
        .maxPhySectors = 256,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 8192,
        ._4DSFactor = 0x0F,
        .F_ADDR_CTL = 0x24,
        .DualMode = 0x00,
        .Flash_para = 0x04,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kLargeMlcTimes,
    },
    {
        .name = "mlc-loggap",
        .description = "MLC, 4096-byte sectors, 192 per block spread over a 256-address span "
                       "(maxLogSectors > maxPhySectors), two 1024-block zones",
        .chipId = {0xEC, 0xD7, 0x55, 0xB6, 0x78},
        .Model = 0x5C,
        .Attribute = kMlc | kAd5,
        .MAXBlock = 1024,
        .MAXZone = 2,
        .MAXChip = 1,
        .maxLogSectors = 256,
        .MAXLogBlock = 1000,
        .MAXLogZone = 2,
        .maxPhySectors = 192,
        .RsvBlks = 0,
        .SpareAddr = 0,
        .SpareBlks = 0,
        .DataAddr = 2,
        .ZBANKs = 1,
        .sectorSize = 4096,
        ._4DSFactor = 0x08,
        .F_ADDR_CTL = 0x24,
        .DualMode = 0x00,
        .Flash_para = 0x04,
        .Toshiba_MLC2 = 0,
        .fwSelect = 0,
        .dualDetect = 0x00,
        .extraBlocksPerChip = 0,
        .times = kMlcTimes,
    },
};

}  // namespace

std::array<std::uint8_t, kFlashParamsSize> EncodeFlashParams(const FlashProfile& p, std::uint16_t phyAddr) {
    using devcmd::PutBe16;
    std::array<std::uint8_t, kFlashParamsSize> r{};
    r[0] = p.Model;
    r[1] = p.Attribute;
    // Byte 2: 512-byte units of one block, in units of 256 (never zero).
    const std::uint32_t units = static_cast<std::uint32_t>(p.maxPhySectors) * p.sectorSize / 512 / 256;
    r[2] = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(units, 1, 255));
    PutBe16(&r[3], p.MAXBlock);
    r[5] = p.MAXZone;
    r[6] = p.MAXChip;
    PutBe16(&r[7], p.maxLogSectors);
    PutBe16(&r[9], p.MAXLogBlock);
    r[11] = p.MAXLogZone;
    PutBe16(&r[12], p.maxPhySectors);
    r[14] = p.RsvBlks;
    PutBe16(&r[15], p.SpareAddr);
    PutBe16(&r[17], p.SpareBlks);
    PutBe16(&r[19], p.DataAddr);
    r[21] = p.ZBANKs;
    PutBe16(&r[22], p.sectorSize);
    PutBe16(&r[26], phyAddr);
    r[28] = p._4DSFactor;
    r[29] = p.F_ADDR_CTL;
    r[30] = p.DualMode;
    r[31] = p.Flash_para;
    r[32] = p.Toshiba_MLC2;
    r[33] = p.fwSelect;
    return r;
}

std::span<const FlashProfile> FlashProfiles() {
    return kProfiles;
}

const FlashProfile* FindFlashProfile(std::string_view name) {
    for (const FlashProfile& p : kProfiles) {
        if (name == p.name) {
            return &p;
        }
    }
    return nullptr;
}

}  // namespace sim
