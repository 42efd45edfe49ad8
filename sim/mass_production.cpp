#include "sim/mass_production.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "devcmd/byte_order.h"
#include "devcmd/output.h"
#include "platform/clock.h"
#include "sim/code_image.h"
#include "sim/image_names.h"
#include "tamflash/context.h"
#include "tamflash/records/card_info.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/flash_settings.h"
#include "tamflash/records/info_block.h"

namespace sim {

namespace {

constexpr std::size_t kCodeBankOffset = 0xB0;
constexpr std::size_t kCodeBank1Offset = 0x1CE;
constexpr std::uint32_t kFirmwareStart = 0x4000;
constexpr std::uint32_t kPiece = 0x1000;
constexpr std::uint32_t kProductionRecordSector = 3;

class NoInput : public tamflash::InputSource {
  public:
    int ReadChar() override { return -1; }
};

class FixedClock : public platform::Clock {
  public:
    std::uint32_t TickMs() override { return 0; }
    std::time_t Now() override { return 0; }
    void SleepMs(std::uint32_t) override {}
};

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
    devcmd::StringSink sink;
    NoInput noInput;
    FixedClock clock;
    auto ctx = std::make_unique<tamflash::Context>(sink, noInput, clock);
    ctx->dev.sectorSize = p.sectorSize;
    ctx->dev.bMaker07 = p.chipId[0] == 0x07;
    ctx->Reallocate(ctx->WriteBuffer, 0x10000);

    // Settings, then the flash parameters merged as the preparation does.
    std::istringstream settings(input.settingsText);
    tamflash::records::ParseFlashSettings(*ctx, settings);
    auto params = EncodeFlashParams(p, 0);
    tamflash::records::ApplyFlashParams(*ctx, params.data());
    const std::uint32_t maxLog = p.maxLogSectors;
    const std::uint32_t codeAddr = ctx->dev.bMaker07 ? maxLog * 1024 : 0;
    const bool interleave = ctx->overrides.InterleaveK8G == 1 || ctx->overrides.InterleaveW8G == 1;
    result.firmwareImage = FirmwareImageName(p, interleave);
    const auto image = BuildCodeImage(result.firmwareImage);

    // The firmware from image offset 0x4000 into the blocks after the information block,
    // erasing each block as it is reached; the code bank tables take each piece's address.
    const std::uint32_t maxSb = p.maxPhySectors - 1u;
    const std::uint32_t chunk = std::min<std::uint32_t>(p.sectorSize, kPiece);
    std::uint64_t address = codeAddr + maxLog;
    nand.Erase(static_cast<std::uint32_t>(codeAddr / maxLog));
    for (std::uint32_t pos = kFirmwareStart; pos < image.size(); pos += chunk) {
        const auto at = nand.Locate(address);
        if (!at) {
            error = "the flash is too small for the firmware";
            return false;
        }
        if ((address & maxSb) == 0) {
            nand.Erase(at->block);
        }
        ProgramSector(nand, address, std::span(image).subspan(pos, chunk));
        if (pos % kPiece == 0) {
            const auto phy = static_cast<std::uint16_t>(at->block * p.maxPhySectors + at->sector);
            const std::size_t entry = pos < 0x10000 ? kCodeBankOffset + 2 * (pos / kPiece - 4)
                                                    : kCodeBank1Offset + 2 * (pos / kPiece - 16);
            devcmd::PutBe16(&ctx->InfoBlock[entry], phy);
        }
        ++address;
        if (maxLog != p.maxPhySectors && (address & maxSb) == 0) {
            address = (address / maxLog + 1) * maxLog;
        }
    }
    result.codeAddr = codeAddr;
    result.codeBank0 = devcmd::Be16(&ctx->InfoBlock[kCodeBankOffset]);

    // The information block with its zone sector, placed as the write path places it.
    const auto info = tamflash::records::BuildInfoBlockImage(ctx->InfoBlock, ctx->ZoneBLKNUM, codeAddr);
    if (!info) {
        error = "the settings give no usable Flash_4DSFactor for the information block";
        return false;
    }
    const auto bytes = std::span(info->bytes);
    const std::uint32_t lastSec = p.maxPhySectors - 1u;
    if (p.sectorSize == 512) {
        ProgramSector(nand, codeAddr, bytes.first(512));
        ProgramSector(nand, codeAddr + 1, bytes.subspan(512, 512));
    } else {
        ProgramSector(nand, codeAddr, bytes);
    }
    ProgramSector(nand, codeAddr + lastSec, bytes.subspan(512, 512));

    if (input.hasCard) {
        std::array<std::uint8_t, tamflash::records::card::kRecordSize> card{};
        std::istringstream cardText(input.cardText);
        tamflash::records::ParseCardSettings(cardText, card, &sink);
        const auto cardImage = tamflash::records::BuildCardInfoImage(card);
        ProgramSector(nand, tamflash::records::CardInfoSector(codeAddr, ctx->InfoBlock[0x52]), cardImage);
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
    ProgramSector(nand, codeAddr + kProductionRecordSector, record);

    // The run ends with a restart; the drive comes up from the new block at its next request.
    drive.PowerOff();
    return true;
}

}  // namespace sim
