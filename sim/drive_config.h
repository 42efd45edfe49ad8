#pragma once
// What a simulated drive is made of: the controller model, the flash part, the units it shows,
// its card slots and NOR flash,
// and the keys its firmware holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/drive_keys.h"

namespace sim {

// Foreign: a USB flash drive of another controller family (another maker's INQUIRY tag), for
// the tools' family test; it answers the same requests underneath.
enum class ControllerModel { R712, R713, R715, R740, Foreign };

std::string_view ModelName(ControllerModel m);
std::optional<ControllerModel> ParseModel(std::string_view text);
// Generation the console tool reads from INQUIRY bytes 43 and 45: 1 for R713, 4 for R715 (and
// R712, which runs R715 firmware), 0 otherwise.
int Generation(ControllerModel m);

struct DriveConfig {
    ControllerModel model = ControllerModel::R715;
    std::string flashProfile = "slc2k";
    std::uint8_t diskUnits = 1;              // R740 may show more than one disk unit
    std::vector<std::uint32_t> cardSectors;  // R740 card slots: capacity of each card (0, 1 or 2)
    bool nor = false;                        // a serial NOR flash is fitted
    std::vector<std::uint32_t> factoryBadBlocks;
    std::uint8_t deviceTag = 0x01;  // what ViewerStatusFD02 answers on every unit
    DriveKeys keys = FactoryDriveKeys();

    // Units: disk units first, then one extra unit per card slot.
    std::uint8_t UnitCount() const { return static_cast<std::uint8_t>(diskUnits + cardSectors.size()); }
};

}  // namespace sim
