#pragma once
// How the main dialog writes a drive: its entry in the drive list and each shown field.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "quenview/discovery/drive_table.h"

namespace quenview {

// Bytes from the device as one printable line (the conversion of every output, device_text.h).
QString DeviceText(const std::string& bytes);

// The drive list entry of a record (the core's entry text); nothing when the port configuration
// is in force and the drive sits on no mapped port.
std::optional<QString> DriveListEntry(const DriveRecord& record, bool portConfigEnabled);

QString MpVersionText(const DriveRecord& record);
QString DateText(const DriveRecord& record);
QString SerialNumberText(const DriveRecord& record);
QString ControllerText(const DriveRecord& record);
QString FlashIdText(const DriveRecord& record);
QString EnableText(bool flag);
QString PlaneText(bool twoPlane);
QString RwCycleText(std::uint8_t code);
QString StressText(const DriveRecord& record);
QString EccText(const DriveRecord& record);

// The text of a field that shows nothing.
inline const QString kNoValue = QStringLiteral("-");

}  // namespace quenview
