#include "quenview/ui/string_table.h"

#include <QCoreApplication>

#include "quenview/ui/control_ids.h"

namespace quenview {
namespace {

struct StringEntry {
    int id;
    const char* source;
};

// Translation context of every entry below.
constexpr const char* kContext = "StringTable";

const StringEntry kStrings[] = {
    {101, QT_TRANSLATE_NOOP("StringTable", "&About Quenview...")},
    {102, QT_TRANSLATE_NOOP("StringTable", "Test Device :")},
    {103, QT_TRANSLATE_NOOP("StringTable", "Normal")},
    {104, QT_TRANSLATE_NOOP("StringTable", "Rebuild BAD blk TBL before initial")},
    {105, QT_TRANSLATE_NOOP("StringTable", "Erase good blk before initial")},
    {106, QT_TRANSLATE_NOOP("StringTable", "Erase all blk before initial")},
    {107, QT_TRANSLATE_NOOP("StringTable", "Rebuild bad blk + MP + erase good blk")},
    {108, QT_TRANSLATE_NOOP("StringTable", "Erase good blk + MP + erase good blk")},
    {109, QT_TRANSLATE_NOOP("StringTable", "Erase all blk + MP + erase all blk")},
    {110, QT_TRANSLATE_NOOP("StringTable", "Erase original blk before initial")},
    {111, QT_TRANSLATE_NOOP("StringTable", "[ Prescan option ]")},
    {112, QT_TRANSLATE_NOOP("StringTable", "Rebuild BAD blk TBL only")},
    {113, QT_TRANSLATE_NOOP("StringTable", "[ Voltage Setting ]")},
    {114, QT_TRANSLATE_NOOP("StringTable", "Low")},
    {115, QT_TRANSLATE_NOOP("StringTable", "Medium")},
    {116, QT_TRANSLATE_NOOP("StringTable", "High")},
    {117, QT_TRANSLATE_NOOP("StringTable", "[ Revert Level ]")},
    {118, QT_TRANSLATE_NOOP("StringTable", "MP version")},
    {119, QT_TRANSLATE_NOOP("StringTable", "Date (Y/M/D)")},
    {120, QT_TRANSLATE_NOOP("StringTable", "Serial Number")},
    {121, QT_TRANSLATE_NOOP("StringTable", "Controller")},
    {122, QT_TRANSLATE_NOOP("StringTable", "R/W Cycle")},
    {123, QT_TRANSLATE_NOOP("StringTable", "Stress %")},
    {124, QT_TRANSLATE_NOOP("StringTable", "ECC bit")},
    // Texts of our own, beyond the original table.
    {kStrUnknownCode, QT_TRANSLATE_NOOP("StringTable", "Unknown (%1)")},
    {kStrHiddenDrives, QT_TRANSLATE_NOOP("StringTable", "Not on a mapped port, not listed: %1")},
    {kStrUnopenedNodes, QT_TRANSLATE_NOOP("StringTable", "Cannot open, not listed: %1")},
    {kStrScanningDrives, QT_TRANSLATE_NOOP("StringTable", "Scanning %1 drives…")},
    {kStrNoUsableLine,
     QT_TRANSLATE_NOOP("StringTable",
                       "%1 has no usable line; each line reads \"PortIndex:N MapPortIndex:M\" "
                       "with N from 0 to 15. The port map was not changed.")},
};

// A loaded text is cut to the 260-character buffer it was loaded into (259 and a terminator).
constexpr qsizetype kStringBuffer = 260;

}  // namespace

const LocalizedControl kLocalizedControls[] = {
    {102, id::kTestDevice},    {103, id::kPrescanText0},      {104, id::kPrescanText1},
    {105, id::kPrescanText2},  {106, id::kPrescanText3},      {112, id::kPrescanText4},
    {107, id::kPrescanText5},  {108, id::kPrescanText6},      {109, id::kPrescanText7},
    {110, id::kPrescanText8},  {111, id::kPrescanTitle},      {113, id::kVoltageTitle},
    {117, id::kRevertTitle},   {114, id::kVoltageText0},      {115, id::kVoltageText1},
    {116, id::kVoltageText2},  {114, id::kRevertText0},       {115, id::kRevertText1},
    {116, id::kRevertText2},   {118, id::kCaptionMpVersion},  {119, id::kCaptionDate},
    {120, id::kCaptionSerial}, {121, id::kCaptionController}, {122, id::kCaptionRwCycle},
    {123, id::kCaptionStress}, {124, id::kCaptionEcc},
};
const int kLocalizedControlCount =
    static_cast<int>(sizeof(kLocalizedControls) / sizeof(kLocalizedControls[0]));

QString LoadString(int id) {
    for (const StringEntry& entry : kStrings) {
        if (entry.id == id) {
            return QCoreApplication::translate(kContext, entry.source).left(kStringBuffer - 1);
        }
    }
    return {};
}

}  // namespace quenview
