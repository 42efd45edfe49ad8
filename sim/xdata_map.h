#pragma once
// The controller's XDATA addresses that the tools read or write, in one place. Everything else
// in bank 0 is plain RAM; bank 1 is the read window onto the NOR flash.
#include <cstdint>

namespace sim::xdata {

inline constexpr std::uint32_t kBankSize = 0x10000;
inline constexpr std::uint32_t kNorWindow = 0x10000;  // bank 1: NOR byte x at 0x10000 + x

inline constexpr std::uint16_t kPortControl =
    0x0003;  // plain RAM byte (its high nibble is cleared after erases)
inline constexpr std::uint16_t kFlashTiming = 0x004C;    // flash timing byte, kept across a restart
inline constexpr std::uint16_t kCard1BusWidth = 0x0100;  // bits 6-7: 0 one bit, 1 four, 2 eight
inline constexpr std::uint16_t kCard2BusWidth = 0x0120;  // bits 0-1, same codes
inline constexpr std::uint16_t kModelByte = 0x1064;      // low byte of the controller model (0x12 = R712)
inline constexpr std::uint16_t kVoltageControl = 0x106D;
inline constexpr std::uint16_t kRomStatus = 0x1070;  // two bytes; RAM
inline constexpr std::uint16_t kRomMode = 0x1071;    // bit 2: running from external ROM (NOR)
inline constexpr std::uint8_t kExternalRomBit = 0x04;
inline constexpr std::uint16_t kCardReader = 0x1080;        // non-zero: card-reader function present
inline constexpr std::uint16_t kCodeBlockAddress = 0x412F;  // two bytes, big-endian, compact form
inline constexpr std::uint16_t kCheckRunFlag = 0x4161;      // RAM byte the block check clears
inline constexpr std::uint16_t kCardCount = 0x4636;         // 0: two cards served, else one
inline constexpr std::uint16_t kDualDetect = 0x46DA;        // bits 2-3 interleave, bit 0 dual mode
inline constexpr std::uint16_t kLttCounter =
    0x46EC;  // two bytes; also the backup ISP counter on generation 1
inline constexpr std::uint16_t kBackupIspCounter = 0x47D6;  // two bytes, other generations
inline constexpr std::uint16_t kUnitCount = 0x47F3;         // low nibble: number of disk units (R740)
inline constexpr std::uint16_t kCard1Status = 0x47F5;       // bit 3: card initialised
inline constexpr std::uint16_t kCard2Status = 0x47F6;
inline constexpr std::uint8_t kCardReadyBit = 0x08;
inline constexpr std::uint16_t kMlcZone = 0x47FF;  // RAM byte

// Plain RAM that the memory tests may use freely.
inline constexpr std::uint16_t kScratchRamStart = 0x6000;
inline constexpr std::uint16_t kScratchRamEnd = 0x7FFF;

// Zone status tables left by the block check.
inline constexpr std::uint16_t kFirstZoneTable = 0x8000;
inline constexpr std::uint16_t kLaterZoneTable = 0x9000;
inline constexpr std::uint16_t kLaterZoneTableSmall = 0x8400;  // 512-block zones below generation 4

// Card capacities in 512-byte sectors, 32-bit big-endian; refreshed at every start.
inline constexpr std::uint16_t kCard1Capacity = 0x8424;
inline constexpr std::uint16_t kCard2Capacity = 0x8428;

// Login exchange areas.
inline constexpr std::uint16_t kLoginDecoded = 0x8800;  // the controller's answer; byte 22 the outcome
inline constexpr std::uint16_t kLoginEncryptFw = 0x8A00;
inline constexpr std::uint16_t kLoginResponse = 0x8C00;   // the application's answer
inline constexpr std::uint16_t kLoginChallenge = 0x8E00;  // byte 32: the code index
inline constexpr std::uint16_t kLoginCodeIndexOffset = 32;
inline constexpr std::uint16_t kLoginOutcomeOffset = 22;

// Code RAM: the 4 KiB window the ISP, check, boot and NOR programs are loaded into.
inline constexpr std::uint16_t kCodeRam = 0xF000;
inline constexpr std::uint32_t kCodeRamSize = 0x1000;

}  // namespace sim::xdata
