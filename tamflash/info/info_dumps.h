#pragma once
// The sector dumps: physical sectors with the read-stability cycles and the confirmed rewrite
// ("-dumpp"), redundant areas ("-dumpr") and sectors through the high address window ("-dump1").
#include <cstddef>
#include <cstdint>

#include "tamflash/context.h"

namespace tamflash {

// ReadPHYSectors carries its count in one byte.
inline constexpr std::uint16_t kMaxSectorCount = 255;

// Why `count` sectors of `sectorSize` bytes cannot be read into a buffer of `bufferSize` bytes
// in one request, or nullptr when they can.
const char* SectorCountProblem(std::uint32_t count, std::uint32_t sectorSize, std::size_t bufferSize);

// Start address, count and ii of "-dumpp" and "-dumpr": words 3 to 5, defaults 0, 1, 1.
struct DumpArguments {
    std::uint32_t startAddr = 0;
    std::uint16_t sectorNumber = 1;
    std::uint16_t ii = 1;
};
DumpArguments ReadDumpArguments(const Context& ctx);

void RunPhysicalDump(Context& ctx);   // "-dumpp", after the common prelude
void RunRedundantDump(Context& ctx);  // "-dumpr", after the common prelude

}  // namespace tamflash
