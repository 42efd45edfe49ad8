#pragma once
// Which image files the tools choose for a flash: the rules the console tool applies to the chip
// ID and flash parameters. The controller accepts code from any image one of these rules could
// pick for its flash, and refuses code built for other flash.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/flash_profile.h"

namespace sim {

using ChipId = std::array<std::uint8_t, 5>;

// The block check and InitISP (selector 5).
std::string CheckImageName(const ChipId& id, bool interleaveSetting);
// InitISP1 (selector 12): the maker-0x45 rule comes before the interleave rules.
std::string RestartImageName(const ChipId& id, bool interleaveSetting);
// The firmware write of "-winfo".
std::string FirmwareImageName(const FlashProfile& p, bool interleaveSetting);
// The firmware write of "-wisp", from the flash parameters and the dual-detect byte.
std::string WispImageName(const FlashProfile& p, std::uint8_t dualDetect);

// Every name a rule could pick for this flash, with and without the interleave settings.
std::vector<std::string> AcceptedImageNames(const FlashProfile& p);

// Every code image file the tools open by chip ID, and the "-wisp" set.
const std::vector<std::string>& CodeImageFileNames();
const std::vector<std::string>& WispImageFileNames();

}  // namespace sim
