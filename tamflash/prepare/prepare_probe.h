#pragma once
// The chip-select and port-3 probe of the flash preparation, and the chip ID read after it.
#include <cstdint>
#include <span>

#include "tamflash/context.h"

namespace tamflash {

// One GetChipID probe: chip select, port-3 value, chip number and the line that shows the reply.
struct ChipProbe {
    std::uint8_t cs;
    std::uint8_t p3;
    std::uint8_t chip;
    const char* format;  // five "%4x" for reply bytes 0 to 4
};

// Rows 1 to 16: one port-3 line low at a time, then one chip select at a time.
std::span<const ChipProbe> SingleLineProbes();
// Rows 17 to 24: the chip select pairs.
std::span<const ChipProbe> ChipSelectPairProbes();

// Sends the probes (the single-line ones only when the generation is not 1), then reads the chip
// ID with chip select 1, keeps it and sets bMaker07 from its maker code. False (after a message)
// when that read was not answered: the image choice and the write keys depend on it.
bool ProbeFlashChips(Context& ctx);

}  // namespace tamflash
