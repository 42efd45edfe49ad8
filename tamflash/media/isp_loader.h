#pragma once
// Loading a 4 KiB section of the flash-specific code image into the controller's code RAM
// (XDATA 0xF000-0xFFFF) before ISP work.
#include <cstddef>
#include <cstdint>

#include "devcmd/device_layout.h"
#include "tamflash/context.h"
#include "tamflash/records/options.h"

namespace tamflash::media {

// Image offsets of the two sections that the tool loads.
inline constexpr int kIspSelector = 5;    // offset 0x5000, loaded and verified by InitISP
inline constexpr int kIsp1Selector = 12;  // offset 0xC000, loaded by InitISP1

inline constexpr std::size_t kSectionSize = 4096;

// Writes one 4 KiB section to the code RAM at XDATA 0xF000 with eight 512-byte WriteXdata.
// False when one of the writes failed.
bool WriteCodeRam(Context& ctx, const std::uint8_t* section);

// Loads the section `selector` (only 5 and 12 are accepted) and verifies it by reading it back.
// Replaces WriteBuffer and ReadBuffer with 4 KiB buffers. False when no flash answers, the image
// cannot be opened or is too short, or the read-back differs.
bool InitISP(Context& ctx, int selector = kIspSelector);

// Before anything is erased: true when the image that InitISP1 will choose for the chip ID
// kept in the context and these overrides can be opened and holds the 0xC000 section. Otherwise
// prints why and returns false.
bool RestartCodeLoadable(Context& ctx, const records::OptionOverrides& overrides);

// Loads the 0xC000 section without verification, for the restart with TurnOnISP2 after a
// write. Replaces WriteBuffer and ReadBuffer with 4 KiB buffers.
bool InitISP1(Context& ctx);

}  // namespace tamflash::media
