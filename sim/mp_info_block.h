#pragma once
// How a production run completes the information block that the settings file started: the flash
// geometry merged in from the flash parameter record, then the derived fields and checksums.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/flash_profile.h"
#include "sim/mp_settings.h"

namespace sim {

// Merges the flash's record, with the settings' overrides applied, into `s.info`. Returns the
// information block's sector address: derived from the data area on maker-0x07 flash, else
// `codeAddr` as given.
std::uint32_t MergeFlashRecord(ProductionSettings& s, const FlashProfile& p, bool maker07,
                               std::uint32_t codeAddr);

// Sets the fields the write derives (timing and F_CFG on 512-byte-sector flash, addr1) and the
// four checksums. False with `error` when the block names no usable address divisor.
bool FinishInfoBlock(ProductionSettings& s, std::uint32_t codeAddr, std::string& error);

}  // namespace sim
