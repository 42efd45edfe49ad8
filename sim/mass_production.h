#pragma once
// `drivesim mp`: leaves a drive as a finished production run would. The firmware and the
// information block are written from a settings file (read by the bench's own reader, laid out
// as the firmware reads it), the card block from a card settings file, and the production record
// three sectors after the information block.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/drive.h"

namespace sim {

struct ProductionRecordFields {
    std::uint8_t mpVersion[4] = {1, 0, 0, 0};
    std::uint16_t year = 2026;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint8_t prescanOption = 0;
    std::uint8_t eccBits = 0;
    std::uint8_t voltageLevel = 0;
    std::uint8_t rwCycleCode = 0;
    std::uint8_t stressPercent = 0;
    std::uint8_t revertLevel = 0;
};

// Applies "FIELD=VALUE"; false with a message for an unknown field or a bad value.
bool SetProductionField(ProductionRecordFields& f, const std::string& assignment, std::string& error);

struct MassProductionInput {
    std::string settingsText;  // the "flash_S.dat" contents
    bool hasCard = false;
    std::string cardText;  // the "Card_S.dat" contents
    ProductionRecordFields record;
    int badChecksumQuarter = -1;  // 0-3: that quarter's checksum word is written wrong
};

struct MassProductionResult {
    std::uint32_t codeAddr = 0;   // physical sector address of the information block
    std::uint16_t codeBank0 = 0;  // compact address of the firmware's first piece
    std::string firmwareImage;    // the image file the write path would choose
};

bool RunMassProduction(Drive& drive, const MassProductionInput& input, MassProductionResult& result,
                       std::string& error);

}  // namespace sim
