#pragma once
// The stored information block and production record as the viewer decodes them.
#include <cstddef>
#include <cstdint>

#include "quenview/discovery/drive_table.h"

namespace quenview {

inline constexpr std::size_t kInfoBlockSize = 512;

// Offsets in the information block.
namespace info {
inline constexpr std::size_t kSignature = 0x000;  // "CodeMark"
inline constexpr std::size_t kFlashTiming = 0x010;
inline constexpr std::size_t kFlashPara = 0x051;
inline constexpr std::size_t kVendorName = 0x088;
inline constexpr std::size_t kProductName = 0x090;
inline constexpr std::size_t kCodeBank0 = 0x0B0;
inline constexpr std::size_t kSerialChars = 0x102;  // the characters of ReqStr_SerialNumber
inline constexpr std::uint8_t kBigBlkCopyBack = 0x01;
inline constexpr std::uint8_t kDisableCacheProgram = 0x04;
inline constexpr std::uint8_t kMultiBank = 0x10;
}  // namespace info

// Offsets in the production record.
namespace production {
inline constexpr std::size_t kYear = 0x0F;
inline constexpr std::size_t kMonth = 0x10;
inline constexpr std::size_t kDay = 0x11;
inline constexpr std::size_t kMpVersion = 0x12;
inline constexpr std::size_t kPrescanOption = 0x30;
inline constexpr std::size_t kEccBits = 0x31;
inline constexpr std::size_t kVoltageLevel = 0x32;
inline constexpr std::size_t kRwCycleCode = 0x33;
inline constexpr std::size_t kStressPercent = 0x34;
inline constexpr std::size_t kRevertLevel = 0x35;
inline constexpr std::size_t kLastByte = kRevertLevel;
}  // namespace production

// Each 128-byte quarter, read as 64 big-endian words, sums to 0 modulo 0x10000.
bool InfoBlockChecksumsValid(const std::uint8_t* block);
// The first eight bytes are "CodeMark", exactly or ignoring letter case.
bool HasCodeMark(const std::uint8_t* block);
bool HasCodeMarkAnyCase(const std::uint8_t* block);

// Copies the information-block fields of a verified 512-byte block into the record.
void DecodeInfoBlockFields(const std::uint8_t* block, DriveRecord& record);
// Copies the production-record fields (the sector must hold at least 0x36 bytes).
void DecodeProductionFields(const std::uint8_t* sector, DriveRecord& record);
// Copies everything read from the flash (not codeBank0) from one record to another: the
// inheritance of an R740 unit from its twin.
void CopyStoredSettings(const DriveRecord& from, DriveRecord& to);

}  // namespace quenview
