#include "sim/mass_production.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "devcmd/byte_order.h"
#include "sim/code_image.h"
#include "sim/device_blocks.h"
#include "sim/image_names.h"
#include "sim/mp_info_block.h"
#include "sim/mp_settings.h"

namespace sim {

namespace {

constexpr std::uint32_t kFirmwareStart = 0x4000;
constexpr std::uint32_t kPiece = 0x1000;

bool ParseByteNumber(const std::string& text, int base, std::uint32_t limit, std::uint32_t& out) {
    try {
        std::size_t used = 0;
        const unsigned long v = std::stoul(text, &used, base);
        if (used != text.size() || v > limit) {
            return false;
        }
        out = static_cast<std::uint32_t>(v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Programs one sector: `bytes` first, 0xFF after.
void ProgramSector(Nand& nand, std::uint64_t address, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> sector(nand.SectorSize(), 0xFF);
    std::copy_n(bytes.begin(), std::min(bytes.size(), sector.size()), sector.begin());
    nand.Program(*nand.Locate(address), sector);
}

}  // namespace

bool SetProductionField(ProductionRecordFields& f, const std::string& assignment, std::string& error) {
    const auto eq = assignment.find('=');
    const std::string name = assignment.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : assignment.substr(eq + 1);
    std::uint32_t v = 0;
    if (name == "mpVersion") {
        std::stringstream in(value);
        std::string part;
        int i = 0;
        for (; i < 4 && std::getline(in, part, '.'); ++i) {
            if (!ParseByteNumber(part, 16, 0xFF, v)) {
                break;
            }
            f.mpVersion[i] = static_cast<std::uint8_t>(v);
        }
        if (i != 4 || in.rdbuf()->in_avail() != 0) {
            error = "mpVersion takes four dot-separated hexadecimal numbers, such as 1.2.3.A";
            return false;
        }
        return true;
    }
    if (name == "year") {
        if (!ParseByteNumber(value, 10, 2255, v) || v < 2000) {
            error = "year takes the full year from 2000 to 2255";
            return false;
        }
        f.year = static_cast<std::uint16_t>(v);
        return true;
    }
    struct Field {
        const char* name;
        std::uint8_t ProductionRecordFields::*member;
        std::uint32_t limit;
    };
    static constexpr Field kFields[] = {{"month", &ProductionRecordFields::month, 12},
                                        {"day", &ProductionRecordFields::day, 31},
                                        {"prescanOption", &ProductionRecordFields::prescanOption, 8},
                                        {"eccBits", &ProductionRecordFields::eccBits, 255},
                                        {"voltageLevel", &ProductionRecordFields::voltageLevel, 2},
                                        {"rwCycleCode", &ProductionRecordFields::rwCycleCode, 5},
                                        {"stressPercent", &ProductionRecordFields::stressPercent, 255},
                                        {"revertLevel", &ProductionRecordFields::revertLevel, 2}};
    for (const Field& field : kFields) {
        if (name == field.name) {
            if (!ParseByteNumber(value, 0, field.limit, v)) {
                error = std::string(field.name) + " takes a number from 0 to " + std::to_string(field.limit);
                return false;
            }
            f.*field.member = static_cast<std::uint8_t>(v);
            return true;
        }
    }
    error = "unknown production record field '" + name + "'";
    return false;
}

bool RunMassProduction(Drive& drive, const MassProductionInput& input, MassProductionResult& result,
                       std::string& error) {
    const FlashProfile& p = drive.Profile();
    Nand& nand = drive.Flash();
    const bool maker07 = p.chipId[0] == 0x07;

    // Settings, then the flash parameters merged as the preparation does.
    ProductionSettings settings = ReadProductionSettings(input.settingsText);
    const std::uint32_t codeAddr = MergeFlashRecord(settings, p, maker07, 0);
    const std::uint32_t maxLog = p.maxLogSectors;
    const bool interleave = settings.overrides.InterleaveK8G == 1 || settings.overrides.InterleaveW8G == 1;
    result.firmwareImage = FirmwareImageName(p, interleave);
    const auto image = BuildCodeImage(result.firmwareImage);

    // The firmware from image offset 0x4000 into the blocks after the information block,
    // erasing each block as it is reached; the code bank tables take each piece's page. The write
    // ends as the production write ends: one more sector after the end of the image repeats the
    // last piece (the first entry of the second table names it) unless it would open a new block,
    // and a block left part-written gets its last sector written too.
    const std::uint32_t maxSb = p.maxPhySectors - 1u;
    const std::uint32_t chunk = std::min<std::uint32_t>(p.sectorSize, kPiece);
    std::uint64_t address = codeAddr + maxLog;
    nand.Erase(static_cast<std::uint32_t>(codeAddr / maxLog));
    for (std::uint32_t pos = kFirmwareStart;; pos += chunk) {
        const bool past = pos >= image.size();
        if (past && (address & maxSb) == 0) {
            break;
        }
        const auto at = nand.Locate(address);
        if (!at) {
            error = "the flash is too small for the firmware";
            return false;
        }
        if ((address & maxSb) == 0) {
            nand.Erase(at->block);
        }
        ProgramSector(nand, address, std::span(image).subspan(past ? image.size() - chunk : pos, chunk));
        if (pos % kPiece == 0) {
            const auto phy = static_cast<std::uint16_t>(at->block * p.maxPhySectors + at->sector);
            const std::size_t entry = pos < 0x10000 ? blocks::info::kCodeBank + 2 * (pos / kPiece - 4)
                                                    : blocks::info::kCodeBank1 + 2 * (pos / kPiece - 16);
            devcmd::PutBe16(&settings.info[entry], phy);
        }
        if (past) {
            break;
        }
        ++address;
        if (maxLog != p.maxPhySectors && (address & maxSb) == 0) {
            address = (address / maxLog + 1) * maxLog;
        }
    }
    if ((address & maxSb) != 0 && (address & maxSb) != maxSb) {
        ProgramSector(nand, address | maxSb, std::span(image).last(chunk));
    }
    result.codeAddr = codeAddr;
    result.codeBank0 = devcmd::Be16(&settings.info[blocks::info::kCodeBank]);

    // The information block with its zone sector, placed as the write path places it.
    if (!FinishInfoBlock(settings, codeAddr, error)) {
        return false;
    }
    if (input.badChecksumQuarter >= 0 && input.badChecksumQuarter < 4) {
        // A block the firmware must refuse: one quarter's checksum word off by one.
        const std::size_t at =
            static_cast<std::size_t>(input.badChecksumQuarter + 1) * blocks::kQuarterSize - 1;
        settings.info[at] = static_cast<std::uint8_t>(settings.info[at] + 1);
    }
    std::vector<std::uint8_t> zoneSector(blocks::kBlockSize, 0);
    std::copy(settings.zoneTable.begin(), settings.zoneTable.end(), zoneSector.begin());
    const std::uint32_t lastSec = p.maxPhySectors - 1u;
    if (p.sectorSize == 512) {
        ProgramSector(nand, codeAddr, settings.info);
        ProgramSector(nand, codeAddr + 1, zoneSector);
    } else {
        std::vector<std::uint8_t> both(settings.info.begin(), settings.info.end());
        both.insert(both.end(), zoneSector.begin(), zoneSector.end());
        ProgramSector(nand, codeAddr, both);
    }
    ProgramSector(nand, codeAddr + lastSec, zoneSector);

    if (input.hasCard) {
        auto card = ReadCardSettings(input.cardText);
        blocks::SealCardBlock(card);
        std::vector<std::uint8_t> sector(blocks::kBlockSize, 0);
        std::copy(card.begin(), card.end(), sector.begin());
        ProgramSector(nand, blocks::CardBlockSector(codeAddr, settings.info[blocks::info::kAttribute]),
                      sector);
    }

    // The production record.
    std::vector<std::uint8_t> record(512, 0);
    const ProductionRecordFields& f = input.record;
    record[0x0F] = static_cast<std::uint8_t>(f.year - 2000);
    record[0x10] = f.month;
    record[0x11] = f.day;
    std::memcpy(&record[0x12], f.mpVersion, 4);
    const std::uint8_t tail[6] = {f.prescanOption, f.eccBits,       f.voltageLevel,
                                  f.rwCycleCode,   f.stressPercent, f.revertLevel};
    std::memcpy(&record[0x30], tail, sizeof tail);
    ProgramSector(nand, codeAddr + blocks::kProductionRecordOffset, record);

    // The run ends with a restart; the drive comes up from the new block at its next request.
    drive.PowerOff();
    return true;
}

}  // namespace sim
