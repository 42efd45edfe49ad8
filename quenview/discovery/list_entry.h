#pragma once
// The drive list's entry text for one drive ("[E], VENDOR PRODUCT", "[E], port 2, (No CIS)").
#include <optional>
#include <string>

#include "quenview/discovery/drive_table.h"

namespace quenview {

// The stored vendor, product and serial number bytes, each ending at its first zero byte at most
// at its width (see device_text.h for their text).
std::string VendorText(const DriveRecord& record);
std::string ProductText(const DriveRecord& record);
std::string SerialText(const DriveRecord& record);

// UTF-8, with the device's texts printable; nothing when the port configuration is enabled and
// the drive is on no mapped port.
std::optional<std::string> ListEntry(const DriveRecord& record, bool portConfigEnabled);

}  // namespace quenview
