// Power-up and restart: the registers the firmware sets, the search for the information block
// and the INQUIRY data it takes from there.
#include <algorithm>
#include <cstring>

#include "devcmd/byte_order.h"
#include "sim/controller.h"
#include "sim/device_blocks.h"
#include "sim/xdata_map.h"

namespace sim {

namespace {

constexpr std::uint32_t kMaxInfoPage = 0x8000;  // the search stops past this compact page
constexpr std::size_t kStandardInquiry = blocks::info::kInquirySize;
constexpr std::size_t kInfoInquiry = blocks::info::kInquiry;
constexpr std::size_t kInfoFlashTiming = blocks::info::kFlashTiming;
constexpr std::size_t kInfoVoltage = blocks::info::kVoltageCTRL;

// Sets n bytes to `value`, writing only the 4 KiB pieces that differ. The controller's memory
// is a mapped file that mostly holds these bytes already (a new drive's file is zero): reading
// a page of it is cheap, writing one dirties it, and every page first written costs a fault.
bool Holds(const std::uint8_t* bytes, std::size_t n, std::uint8_t value) {
    const std::uint64_t pattern = 0x0101010101010101ull * value;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if (word != pattern) {
            return false;
        }
    }
    return std::all_of(bytes + i, bytes + n, [value](std::uint8_t b) { return b == value; });
}

void FillChanged(std::uint8_t* bytes, std::size_t n, std::uint8_t value) {
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < n; at += kPiece) {
        const std::size_t length = std::min(kPiece, n - at);
        std::uint8_t* piece = bytes + at;
        if (!Holds(piece, length, value)) {
            std::memset(piece, value, length);
        }
    }
}

constexpr std::uint8_t kDefaultFlashTiming = 0x44;
constexpr std::uint8_t kDefaultVoltage = 0x22;

// Bytes 36-51: "Rtff", the model, and the firmware version (bytes 43 and 45 tell the generation).
const char* VersionTag(ControllerModel m) {
    switch (m) {
        case ControllerModel::R713:
            return "RtffR713A1BA1100";
        case ControllerModel::R712:
            return "RtffR715A0AAR712";  // R712 runs the R715 firmware; XDATA 0x1064 tells them apart
        case ControllerModel::R740:
            return "RtffR740A0CA1100";
        case ControllerModel::Foreign:
            return "MkvsG207B1001000";
        case ControllerModel::R715:
            break;
    }
    return "RtffR715A0AA1100";
}

std::uint8_t ModelByte(ControllerModel m) {
    switch (m) {
        case ControllerModel::R712:
            return 0x12;
        case ControllerModel::R713:
            return 0x13;
        case ControllerModel::R740:
            return 0x40;
        case ControllerModel::Foreign:
            return 0x00;
        case ControllerModel::R715:
            break;
    }
    return 0x15;
}

}  // namespace

bool IsValidInformationBlock(std::span<const std::uint8_t> block) {
    return blocks::InfoBlockValid(block);
}

std::uint16_t Controller::FindInformationBlock(std::vector<std::uint8_t>& block) const {
    std::vector<std::uint8_t> sector(profile_.sectorSize);
    for (std::uint32_t b = 0; b < nand_.TotalBlocks(); ++b) {
        const std::uint64_t page = static_cast<std::uint64_t>(b) * profile_.maxPhySectors;
        if (page > kMaxInfoPage) {
            break;
        }
        if (nand_.IsBlank(b)) {
            continue;
        }
        nand_.ReadSector({b, 0, false}, sector);
        if (IsValidInformationBlock(sector)) {
            block.assign(sector.begin(), sector.begin() + 512);
            return static_cast<std::uint16_t>(page);
        }
    }
    return kBlankCodeBlockAddress;
}

void Controller::BuildInquiry(const std::vector<std::uint8_t>* block) {
    std::uint8_t* q = mem_.inquiry;
    std::memset(q, 0, sizeof mem_.inquiry);
    if (block != nullptr) {
        std::memcpy(q, block->data() + kInfoInquiry, kStandardInquiry);
    } else {
        const std::uint8_t head[8] = {0x00, 0x80, 0x02, 0x02, 0x2F, 0x00, 0x00, 0x00};
        std::memcpy(q, head, sizeof head);
        std::memcpy(q + 8, "Generic USB Flash Disk  1.00", 28);
    }
    std::memcpy(q + kStandardInquiry, VersionTag(config_.model), 16);
}

void Controller::RefreshRegisters() {
    *X(xdata::kModelByte) = ModelByte(config_.model);
    std::uint8_t& rom = *X(xdata::kRomMode);
    const bool norBoots =
        NorByte(0xFFFC) == 'U' && NorByte(0xFFFD) == 'S' && NorByte(0xFFFE) == 'B' && NorByte(0xFFFF) == 'D';
    rom = static_cast<std::uint8_t>(norBoots ? (rom | xdata::kExternalRomBit)
                                             : (rom & ~xdata::kExternalRomBit));
    *X(xdata::kDualDetect) = profile_.dualDetect;
    *X(xdata::kUnitCount) =
        static_cast<std::uint8_t>((*X(xdata::kUnitCount) & 0xF0) | (config_.diskUnits & 0x0F));

    // The card reader: presence, card count, status, bus width and capacity of each slot.
    const std::size_t slots = config_.cardSectors.size();
    *X(xdata::kCardReader) = slots > 0 ? 1 : 0;
    *X(xdata::kCardCount) = slots == 2 ? 0 : 1;
    const std::uint16_t status[2] = {xdata::kCard1Status, xdata::kCard2Status};
    const std::uint16_t capacity[2] = {xdata::kCard1Capacity, xdata::kCard2Capacity};
    for (std::size_t i = 0; i < 2; ++i) {
        const bool present = i < slots && config_.cardSectors[i] != 0;
        std::uint8_t& s = *X(status[i]);
        s = static_cast<std::uint8_t>(present ? (s | xdata::kCardReadyBit) : (s & ~xdata::kCardReadyBit));
        devcmd::PutBe32(X(capacity[i]), present ? config_.cardSectors[i] : 0xFFFFFFFFu);
    }
    // Four-bit bus on both slots.
    *X(xdata::kCard1BusWidth) = static_cast<std::uint8_t>((*X(xdata::kCard1BusWidth) & 0x3F) | 0x40);
    *X(xdata::kCard2BusWidth) = static_cast<std::uint8_t>((*X(xdata::kCard2BusWidth) & 0xFC) | 0x01);
}

void Controller::CountBackupIspStart() {
    const std::uint16_t at = Generation(config_.model) == 1 ? xdata::kLttCounter : xdata::kBackupIspCounter;
    PutX16(at, static_cast<std::uint16_t>(GetX16(at) + 1));
}

void Controller::ColdStart() {
    FillChanged(reinterpret_cast<std::uint8_t*>(&mem_), sizeof mem_, 0);
    mem_.magic = kStateMagic;
    mem_.version = kStateVersion;
    mem_.poweredUp = 1;
    *X(xdata::kFlashTiming) = kDefaultFlashTiming;
    *X(xdata::kVoltageControl) = kDefaultVoltage;
    *X(xdata::kRomStatus) = 0x5A;
    *X(xdata::kRomStatus + 1) = 0x01;
    FillChanged(X(xdata::kCodeRam), xdata::kCodeRamSize, 0xFF);

    RefreshRegisters();
    std::vector<std::uint8_t> block;
    const std::uint16_t code = FindInformationBlock(block);
    PutX16(xdata::kCodeBlockAddress, code);
    if (!block.empty()) {
        // The stored settings take effect at power-up.
        if (block[kInfoFlashTiming] != 0) {
            *X(xdata::kFlashTiming) = block[kInfoFlashTiming];
        }
        *X(xdata::kVoltageControl) = block[kInfoVoltage];
    }
    BuildInquiry(block.empty() ? nullptr : &block);
    CountBackupIspStart();
}

void Controller::Restart() {
    // The flash timing, plain RAM and counters survive; the firmware sets its registers again.
    mem_.ispMode = 0;
    mem_.challengeValid = 0;
    RefreshRegisters();
    std::vector<std::uint8_t> block;
    PutX16(xdata::kCodeBlockAddress, FindInformationBlock(block));
    BuildInquiry(block.empty() ? nullptr : &block);
    CountBackupIspStart();
}

}  // namespace sim
