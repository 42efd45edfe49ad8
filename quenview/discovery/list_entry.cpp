#include "quenview/discovery/list_entry.h"

#include <algorithm>

#include "quenview/discovery/device_text.h"

namespace quenview {

namespace {

template <std::size_t N>
std::string UpToZero(const std::array<char, N>& bytes) {
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\0'));
}

}  // namespace

std::string VendorText(const DriveRecord& record) {
    return UpToZero(record.VendorName);
}
std::string ProductText(const DriveRecord& record) {
    return UpToZero(record.ProductName);
}
std::string SerialText(const DriveRecord& record) {
    return UpToZero(record.serialNumber);
}

std::optional<std::string> ListEntry(const DriveRecord& record, bool portConfigEnabled) {
    std::string entry = "[" + record.letter + "], ";
    if (portConfigEnabled) {
        if (record.portIndex == kNone) {
            return std::nullopt;
        }
        entry += "port " + std::to_string(record.portIndex + 1) + ", ";
    }
    if (!record.infoFound) {
        return entry + "(No CIS)";
    }
    return entry + PrintableDeviceText(VendorText(record)) + " " + PrintableDeviceText(ProductText(record));
}

}  // namespace quenview
