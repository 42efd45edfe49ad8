#pragma once
// The 34-byte flash parameter record that GetPhyInquiry returns, read and changed in place
// through named accessors over its raw big-endian bytes.
#include <cstddef>
#include <cstdint>

#include "devcmd/byte_order.h"

namespace tamflash {
struct Context;
}

namespace tamflash::records {

inline constexpr std::size_t kFlashParamsSize = 34;

// Byte offsets of the record.
namespace fp {
inline constexpr std::size_t Model = 0;
inline constexpr std::size_t Attribute = 1;
inline constexpr std::size_t MAXBlock = 3;
inline constexpr std::size_t MAXZone = 5;
inline constexpr std::size_t MAXChip = 6;
inline constexpr std::size_t maxLogSectors = 7;
inline constexpr std::size_t MAXLogBlock = 9;
inline constexpr std::size_t MAXLogZone = 11;
inline constexpr std::size_t maxPhySectors = 12;
inline constexpr std::size_t RsvBlks = 14;
inline constexpr std::size_t SpareAddr = 15;
inline constexpr std::size_t SpareBlks = 17;
inline constexpr std::size_t DataAddr = 19;
inline constexpr std::size_t ZBANKs = 21;
inline constexpr std::size_t sectorSize = 22;
inline constexpr std::size_t Phy_addr = 26;
inline constexpr std::size_t _4DSFactor = 28;
inline constexpr std::size_t F_ADDR_CTL = 29;
inline constexpr std::size_t DualMode = 30;
inline constexpr std::size_t Flash_para = 31;
inline constexpr std::size_t Toshiba_MLC2 = 32;
}  // namespace fp

// A view of a record that lies in a caller's buffer (usually ReadBuffer); it owns nothing.
class FlashParams {
  public:
    explicit FlashParams(std::uint8_t* bytes) : b_(bytes) {}

    std::uint8_t* data() const { return b_; }

    std::uint8_t Model() const { return b_[fp::Model]; }
    std::uint8_t Attribute() const { return b_[fp::Attribute]; }
    std::uint16_t MAXBlock() const { return devcmd::Be16(b_ + fp::MAXBlock); }
    std::uint8_t MAXZone() const { return b_[fp::MAXZone]; }
    std::uint8_t MAXChip() const { return b_[fp::MAXChip]; }
    std::uint16_t maxLogSectors() const { return devcmd::Be16(b_ + fp::maxLogSectors); }
    std::uint16_t MAXLogBlock() const { return devcmd::Be16(b_ + fp::MAXLogBlock); }
    std::uint8_t MAXLogZone() const { return b_[fp::MAXLogZone]; }
    std::uint16_t maxPhySectors() const { return devcmd::Be16(b_ + fp::maxPhySectors); }
    std::uint8_t RsvBlks() const { return b_[fp::RsvBlks]; }
    std::uint16_t SpareAddr() const { return devcmd::Be16(b_ + fp::SpareAddr); }
    std::uint16_t SpareBlks() const { return devcmd::Be16(b_ + fp::SpareBlks); }
    std::uint16_t DataAddr() const { return devcmd::Be16(b_ + fp::DataAddr); }
    std::uint8_t ZBANKs() const { return b_[fp::ZBANKs]; }
    std::uint16_t sectorSize() const { return devcmd::Be16(b_ + fp::sectorSize); }
    // The device's physical address in the device's own byte order, copied unchanged elsewhere.
    const std::uint8_t* Phy_addr() const { return b_ + fp::Phy_addr; }
    std::uint8_t _4DSFactor() const { return b_[fp::_4DSFactor]; }
    std::uint8_t F_ADDR_CTL() const { return b_[fp::F_ADDR_CTL]; }
    std::uint8_t DualMode() const { return b_[fp::DualMode]; }
    std::uint8_t Flash_para() const { return b_[fp::Flash_para]; }
    std::uint8_t Toshiba_MLC2() const { return b_[fp::Toshiba_MLC2]; }

    void SetDualMode(std::uint8_t v) { b_[fp::DualMode] = v; }
    void SetFlash_para(std::uint8_t v) { b_[fp::Flash_para] = v; }
    void SetZBANKs(std::uint8_t v) { b_[fp::ZBANKs] = v; }
    void SetMAXLogZone(std::uint8_t v) { b_[fp::MAXLogZone] = v; }

    // Model 0 or above 0xEF: no flash, or one the controller does not know.
    bool NoFlash() const { return Model() == 0 || Model() > 0xEF; }

  private:
    std::uint8_t* b_;
};

// Prints the record, applies the option overrides to it in place, merges it into the
// information block, derives the layout and Code_Addr for maker-0x07 flash, prints the total
// block count and fills the first sectorSize bytes of WriteBuffer with 0xFF.
void ApplyFlashParams(Context& ctx, std::uint8_t* flashParams);

}  // namespace tamflash::records
