#pragma once
// Flash profiles: a NAND part as the controller sees it (chip ID, geometry and the flash
// parameter record it reports). The table covers every branch the tools take on chip ID and
// geometry; `drivesim profiles` lists it.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sim {

inline constexpr std::size_t kFlashParamsSize = 34;
inline constexpr std::size_t kSpareBytes = 16;  // redundant area of one sector

// What the part and the controller take for their work; the figures and their sources are in
// sim/README.md ("Time model").
struct FlashTimes {
    std::uint32_t pageReadUs;     // array to page register (tR)
    std::uint32_t pageProgramUs;  // page register to array (tPROG)
    std::uint32_t blockEraseUs;   // tBERS
    std::uint32_t busNsPerByte;   // page register to or from the controller (read/write cycle)
    std::uint32_t firmwareOpUs;   // the controller firmware's own request on its memory (XDATA, code RAM)
    std::uint32_t ispSwitchUs;    // switching the code RAM between running and loading (ISP)
};

struct FlashProfile {
    const char* name;
    const char* description;
    std::array<std::uint8_t, 5> chipId;  // maker, device, id2, id3, id4

    // The flash parameter record (names of its fields).
    std::uint8_t Model;
    std::uint8_t Attribute;
    std::uint16_t MAXBlock;  // physical blocks per zone
    std::uint8_t MAXZone;    // zones per chip
    std::uint8_t MAXChip;
    std::uint16_t maxLogSectors;  // address span of one block
    std::uint16_t MAXLogBlock;
    std::uint8_t MAXLogZone;
    std::uint16_t maxPhySectors;  // sectors in one block
    std::uint8_t RsvBlks;
    std::uint16_t SpareAddr;
    std::uint16_t SpareBlks;
    std::uint16_t DataAddr;
    std::uint8_t ZBANKs;
    std::uint16_t sectorSize;
    std::uint8_t _4DSFactor;
    std::uint8_t F_ADDR_CTL;
    std::uint8_t DualMode;
    std::uint8_t Flash_para;
    std::uint8_t Toshiba_MLC2;
    std::uint8_t fwSelect;  // record byte 33

    std::uint8_t dualDetect;  // what the dual-mode detection leaves at XDATA 0x46DA
    // Physical blocks per chip when the part has more than its zones name (the MLC2 parts keep
    // extra 32-block zones behind their regular ones); 0 means MAXZone x MAXBlock.
    std::uint16_t extraBlocksPerChip;
    FlashTimes times;

    std::uint32_t BlocksPerChip() const {
        return static_cast<std::uint32_t>(MAXZone) * MAXBlock + extraBlocksPerChip;
    }
    std::uint32_t TotalBlocks() const { return BlocksPerChip() * MAXChip; }
    std::uint64_t TotalPages() const { return static_cast<std::uint64_t>(TotalBlocks()) * maxPhySectors; }
    std::uint64_t CapacityBytes() const { return TotalPages() * sectorSize; }
    bool IsMlc() const { return (Attribute & 0x10) != 0; }
};

// The 34-byte record GetPhyInquiry returns; `phyAddr` goes to bytes 26-27.
std::array<std::uint8_t, kFlashParamsSize> EncodeFlashParams(const FlashProfile& p, std::uint16_t phyAddr);

std::span<const FlashProfile> FlashProfiles();
const FlashProfile* FindFlashProfile(std::string_view name);
inline constexpr std::string_view kDefaultFlashProfile = "slc2k";

}  // namespace sim
