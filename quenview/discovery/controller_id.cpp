// Controller identification from the INQUIRY model tag.
#include <array>
#include <optional>
#include <vector>

#include "devcmd/controller_family.h"
#include "devcmd/viewer_io.h"
#include "quenview/discovery/probe.h"

namespace quenview {

namespace {

constexpr std::uint32_t kInquiryLength = 180;
using devcmd::kXdataPage;

bool ReadXdataPage(platform::Volume& volume, std::uint16_t address, std::vector<std::uint8_t>& page) {
    page.assign(kXdataPage, 0);
    return devcmd::Send(devcmd::viewer::ReadXdata(address, kXdataPage), page.data(), volume).Answered();
}

// The R740's logical-unit requests: which unit this volume is and whether it is an extra one.
bool IdentifyLogicalUnit(DriveRecord& record, platform::Volume& volume) {
    std::uint8_t byte = 0;
    if (!devcmd::Send(devcmd::viewer::StatusF3(), &byte, volume)) {
        return false;
    }
    record.lunIndex = byte;
    if (!devcmd::Send(devcmd::viewer::StatusFD02(), &byte, volume)) {
        return false;
    }
    record.deviceTag = byte;
    std::vector<std::uint8_t> page;
    if (!ReadXdataPage(volume, xdata::kDiskUnits, page)) {
        return false;
    }
    const std::uint8_t diskUnits = page[0] & 0x0F;
    if (static_cast<std::uint8_t>(record.lunIndex + 1) > diskUnits) {
        record.extraLun = true;
        std::uint16_t address = 0;
        if (record.lunIndex == diskUnits) {
            address = xdata::kCard1Status;
        } else if (record.lunIndex == diskUnits + 1) {
            address = xdata::kCard2Status;
        }
        if (!ReadXdataPage(volume, address, page)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IdentifyController(DriveRecord& record, platform::Volume& volume) {
    std::array<std::uint8_t, kInquiryLength> inquiry{};
    if (!devcmd::Send(devcmd::viewer::Inquiry(), inquiry.data(), volume)) {
        return false;
    }
    record.lunIndex = kNone;
    record.deviceTag = kNone;
    record.extraLun = false;
    record.supported = false;

    const std::optional<std::uint16_t> code = devcmd::FamilyModelCode(inquiry);
    if (!code) {
        return false;
    }
    record.supported = true;
    record.controllerCode = *code;
    if (*code == 0x715) {
        std::vector<std::uint8_t> page;
        if (ReadXdataPage(volume, xdata::kR712Marker, page) && page[0] == (0x712 & 0xFF)) {
            record.controllerCode = 0x712;
        }
    } else if (*code == 0x740 && !IdentifyLogicalUnit(record, volume)) {
        return false;
    }
    std::array<std::uint8_t, 5> id{};
    if (!devcmd::Send(devcmd::viewer::GetChipID(), id.data(), volume)) {
        return false;
    }
    record.flashId = id;
    return !(id[0] == 0 && id[1] == 0);
}

}  // namespace quenview
