#include "quenview/discovery/info_block.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "devcmd/byte_order.h"

namespace quenview {

namespace {
constexpr char kCodeMark[] = "CodeMark";
constexpr std::size_t kSerialLength = 30;
// The string descriptor's characters follow its length and type bytes.
constexpr std::size_t kSerialChars = info::ReqStr_SerialNumber + 2;
}  // namespace

bool InfoBlockChecksumsValid(const std::uint8_t* block) {
    for (std::size_t q = 0; q < info::kBlockSize; q += info::kQuarterSize) {
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < info::kQuarterSize; i += 2) {
            sum = static_cast<std::uint16_t>(sum + devcmd::Be16(block + q + i));
        }
        if (sum != 0) {
            return false;
        }
    }
    return true;
}

bool HasCodeMark(const std::uint8_t* block) {
    return std::memcmp(block, kCodeMark, 8) == 0;
}

bool HasCodeMarkAnyCase(const std::uint8_t* block) {
    for (std::size_t i = 0; i < 8; ++i) {
        if (std::tolower(block[i]) != std::tolower(static_cast<unsigned char>(kCodeMark[i]))) {
            return false;
        }
    }
    return true;
}

void DecodeInfoBlockFields(const std::uint8_t* block, DriveRecord& record) {
    record.codeBank0 = devcmd::Be16(block + info::CodeBank);
    record.FlashTiming = block[info::FlashTiming];
    const std::uint8_t para = block[info::Flash_para];
    record.CopyBack = (para & info::kBigBlkCopyBack) != 0;
    record.CacheProgram = (para & info::kDisableCacheProgram) == 0;
    record.TwoPlane = (para & info::kMultiBank) != 0;
    std::memcpy(record.VendorName.data(), block + info::VendorName, record.VendorName.size());
    std::memcpy(record.ProductName.data(), block + info::ProductName, record.ProductName.size());
    for (std::size_t i = 0; i < kSerialLength; ++i) {
        // The low byte of each little-endian code unit of the string descriptor.
        record.serialNumber[i] = static_cast<char>(block[kSerialChars + 2 * i]);
    }
    record.serialNumber[kSerialLength] = '\0';
}

void DecodeProductionFields(const std::uint8_t* sector, DriveRecord& record) {
    record.year = sector[production::kYear];
    record.month = sector[production::kMonth];
    record.day = sector[production::kDay];
    std::copy_n(sector + production::kMpVersion, record.mpVersion.size(), record.mpVersion.begin());
    record.prescanOption = sector[production::kPrescanOption];
    record.eccBits = sector[production::kEccBits];
    record.voltageLevel = sector[production::kVoltageLevel];
    record.rwCycleCode = sector[production::kRwCycleCode];
    record.stressPercent = sector[production::kStressPercent];
    record.revertLevel = sector[production::kRevertLevel];
}

void CopyStoredSettings(const DriveRecord& from, DriveRecord& to) {
    to.infoFound = from.infoFound;
    to.infoAddress = from.infoAddress;
    to.FlashTiming = from.FlashTiming;
    to.CopyBack = from.CopyBack;
    to.CacheProgram = from.CacheProgram;
    to.TwoPlane = from.TwoPlane;
    to.VendorName = from.VendorName;
    to.ProductName = from.ProductName;
    to.serialNumber = from.serialNumber;
    to.mpVersion = from.mpVersion;
    to.year = from.year;
    to.month = from.month;
    to.day = from.day;
    to.prescanOption = from.prescanOption;
    to.eccBits = from.eccBits;
    to.voltageLevel = from.voltageLevel;
    to.rwCycleCode = from.rwCycleCode;
    to.stressPercent = from.stressPercent;
    to.revertLevel = from.revertLevel;
}

}  // namespace quenview
