#pragma once
// The drive list's entry text for one drive ("[E], VENDOR PRODUCT", "[E], port 2, (No CIS)").
#include <optional>
#include <string>

#include "quenview/discovery/drive_table.h"

namespace quenview {

// The stored vendor and product texts, each ending at its first zero byte at most at its width.
std::string VendorText(const DriveRecord& record);
std::string ProductText(const DriveRecord& record);
std::string SerialText(const DriveRecord& record);

// Nothing when the port configuration is enabled and the drive is on no mapped port.
std::optional<std::string> ListEntry(const DriveRecord& record, bool portConfigEnabled);

}  // namespace quenview
