#pragma once
// Process-wide values that the settings file sets and the flash commands read.
#include <cstdint>

namespace tamflash::records {

// The seven flash option overrides; 0xFF means "not given".
struct OptionOverrides {
    std::uint8_t M_Bank_SameZone = 0xFF;
    std::uint8_t DisableCacheProgram = 0xFF;
    std::uint8_t BigBlk_CopyBack = 0xFF;
    std::uint8_t MultiBank = 0xFF;
    std::uint8_t MAXBANKs = 0xFF;
    std::uint8_t InterleaveK8G = 0xFF;
    std::uint8_t InterleaveW8G = 0xFF;
};

// The two values the revert command writes to the controller.
struct RevertValues {
    std::uint8_t VoltageCTRL_revert = 0x22;
    std::uint8_t FlashTiming_revert = 0x44;
};

}  // namespace tamflash::records
