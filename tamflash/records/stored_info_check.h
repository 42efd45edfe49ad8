#pragma once
// The check a stored information block must pass before anything is taken from it: all four
// quarters sum to 0. The signature's first byte alone says nothing about the code bank table.
#include <cstdint>
#include <optional>

#include "devcmd/output.h"

namespace tamflash::records {

// The first quarter (0 to 3) of the 512-byte `block` whose words do not sum to 0, or nothing
// when all four hold.
std::optional<unsigned> DamagedInfoQuarter(const std::uint8_t* block);

// Says that the block at sector `address` is not used because quarter `quarter` fails.
void ReportDamagedInfoBlock(devcmd::OutputSink& out, std::uint32_t address, unsigned quarter);

// True when the block at sector `address` passes; otherwise prints that it is not used and why.
bool StoredInfoBlockUsable(devcmd::OutputSink& out, const std::uint8_t* block, std::uint32_t address);

}  // namespace tamflash::records
