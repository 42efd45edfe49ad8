#include "quenview/ui/drive_text.h"

#include <array>

#include "quenview/discovery/device_text.h"
#include "quenview/discovery/list_entry.h"
#include "quenview/ui/string_table.h"

namespace quenview {
namespace {

// R/W cycle texts by code; codes past the table show the string table's unknown form.
const std::array<const char*, 6> kRwCycleTexts{"Default", "30 ns", "50 ns", "66 ns", "83 ns", "25 ns"};

QString Hex(unsigned value, bool upper = false) {
    QString text = QString::number(value, 16);
    return upper ? text.toUpper() : text;
}

}  // namespace

QString DeviceText(const std::string& bytes) {
    return QString::fromStdString(PrintableDeviceText(bytes));
}

std::optional<QString> DriveListEntry(const DriveRecord& record, bool portConfigEnabled) {
    const auto entry = ListEntry(record, portConfigEnabled);
    if (!entry) {
        return std::nullopt;
    }
    return QString::fromStdString(*entry);  // UTF-8, the device's texts already converted
}

QString MpVersionText(const DriveRecord& record) {
    const auto& v = record.mpVersion;
    return QStringLiteral("%1.%2.%3.%4").arg(Hex(v[0]), Hex(v[1]), Hex(v[2]), Hex(v[3]));
}

QString DateText(const DriveRecord& record) {
    return QStringLiteral("%1 / %2 / %3")
        .arg(static_cast<int>(record.year) + 2000)
        .arg(static_cast<int>(record.month), 2, 10, QLatin1Char('0'))
        .arg(static_cast<int>(record.day), 2, 10, QLatin1Char('0'));
}

QString SerialNumberText(const DriveRecord& record) {
    return DeviceText(SerialText(record));
}

QString ControllerText(const DriveRecord& record) {
    return Hex(record.controllerCode);
}

QString FlashIdText(const DriveRecord& record) {
    const auto& id = record.flashId;
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(Hex(id[0], true), Hex(id[1], true), Hex(id[2], true), Hex(id[3], true), Hex(id[4], true));
}

QString EnableText(bool flag) {
    return flag ? QStringLiteral("Enable") : QStringLiteral("Disable");
}

QString PlaneText(bool twoPlane) {
    return twoPlane ? QStringLiteral("Two plane") : QStringLiteral("Single plane");
}

QString RwCycleText(std::uint8_t code) {
    if (code < kRwCycleTexts.size()) {
        return QLatin1String(kRwCycleTexts[code]);
    }
    return LoadString(kStrUnknownCode).arg(static_cast<int>(code));
}

QString StressText(const DriveRecord& record) {
    return QStringLiteral("%1 %").arg(static_cast<int>(record.stressPercent));
}

QString EccText(const DriveRecord& record) {
    return QStringLiteral("%1 bit").arg(static_cast<int>(record.eccBits));
}

}  // namespace quenview
