#pragma once
// The stored information block and production record as the viewer decodes them; their layout
// is shared with the console tool.
#include <cstddef>
#include <cstdint>

#include "devcmd/device_layout.h"
#include "quenview/discovery/drive_table.h"

namespace quenview {

namespace info = devcmd::info;
namespace production = devcmd::production;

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
