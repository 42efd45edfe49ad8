#include "quenview/ui/main_dialog_layout.h"

#include <array>

#include "quenview/ui/control_ids.h"

namespace quenview {
namespace {

using K = ControlKind;

// Rows of the option groups and of the field column.
constexpr int kPrescanTop = 88;
constexpr int kOptionPitch = 25;
constexpr int kLevelTop = 358;
constexpr int kLevelPitch = 24;
constexpr int kFieldTop = 66;
constexpr int kFieldPitch = 29;
constexpr int kRowHeight = 22;

constexpr int PrescanY(int row) {
    return kPrescanTop + row * kOptionPitch;
}
constexpr int LevelY(int row) {
    return kLevelTop + row * kLevelPitch;
}
constexpr int FieldY(int row) {
    return kFieldTop + row * kFieldPitch;
}

// Field column: caption, colon, value.
constexpr int kCaptionX = 382;
constexpr int kCaptionW = 128;
constexpr int kColonX = 510;
constexpr int kColonW = 18;
constexpr int kValueX = 530;
constexpr int kValueW = 174;

constexpr std::array kControls{
    // Group frames first, so that the labels paint over them.
    ControlSpec{K::GroupBox, id::kPrescanGroup, 14, 56, 354, 266, ""},
    ControlSpec{K::GroupBox, id::kVoltageGroup, 14, 328, 174, 110, ""},
    ControlSpec{K::GroupBox, id::kRevertGroup, 194, 328, 174, 110, ""},

    ControlSpec{K::Label, id::kTestDevice, 18, 16, 124, 24, "Test Device :"},
    ControlSpec{K::DropDownList, id::kDriveList, 144, 16, 372, 24, ""},
    ControlSpec{K::SkinnedButton, id::kPortSelect, 528, 14, 170, 28, "USB Port Select"},

    ControlSpec{K::Label, id::kPrescanTitle, 24, 62, 330, kRowHeight, "[ Prescan Option ]"},
    ControlSpec{K::Label, id::kVoltageTitle, 24, 334, 158, kRowHeight, "[ Voltage Setting]"},
    ControlSpec{K::Label, id::kRevertTitle, 204, 334, 158, kRowHeight, "[ Revert Level ]"},

    ControlSpec{K::Label, 1017, 22, PrescanY(0), 20, kRowHeight, "1"},
    ControlSpec{K::Label, 1018, 22, PrescanY(1), 20, kRowHeight, "2"},
    ControlSpec{K::Label, 1019, 22, PrescanY(2), 20, kRowHeight, "3"},
    ControlSpec{K::Label, 1020, 22, PrescanY(3), 20, kRowHeight, "4"},
    ControlSpec{K::Label, 1021, 22, PrescanY(4), 20, kRowHeight, "5"},
    ControlSpec{K::Label, 1022, 22, PrescanY(5), 20, kRowHeight, "6"},
    ControlSpec{K::Label, 1023, 22, PrescanY(6), 20, kRowHeight, "7"},
    ControlSpec{K::Label, 1024, 22, PrescanY(7), 20, kRowHeight, "8"},
    ControlSpec{K::Label, 1026, 22, PrescanY(8), 20, kRowHeight, "9"},
    ControlSpec{K::Label, id::kPrescanText0, 46, PrescanY(0), 318, kRowHeight, "Normal"},
    ControlSpec{K::Label, id::kPrescanText1, 46, PrescanY(1), 318, kRowHeight,
                "Rebuild BAD blk TBL before initial"},
    ControlSpec{K::Label, id::kPrescanText2, 46, PrescanY(2), 318, kRowHeight,
                "Erase good blk before initial"},
    ControlSpec{K::Label, id::kPrescanText3, 46, PrescanY(3), 318, kRowHeight,
                "Erase all blk before initial"},
    ControlSpec{K::Label, id::kPrescanText4, 46, PrescanY(4), 318, kRowHeight, "Rebuild BAD blk TBL only"},
    ControlSpec{K::Label, id::kPrescanText5, 46, PrescanY(5), 318, kRowHeight,
                "Rebuild bad blk + MP + erase good blk"},
    ControlSpec{K::Label, id::kPrescanText6, 46, PrescanY(6), 318, kRowHeight,
                "Erase good blk + MP + erase good blk"},
    ControlSpec{K::Label, id::kPrescanText7, 46, PrescanY(7), 318, kRowHeight,
                "Erase all blk + MP + erase all blk"},
    ControlSpec{K::Label, id::kPrescanText8, 46, PrescanY(8), 318, kRowHeight,
                "Erase original blk before initial"},

    ControlSpec{K::Label, 1030, 22, LevelY(0), 20, kRowHeight, "1"},
    ControlSpec{K::Label, 1051, 22, LevelY(1), 20, kRowHeight, "2"},
    ControlSpec{K::Label, 1052, 22, LevelY(2), 20, kRowHeight, "3"},
    ControlSpec{K::Label, id::kVoltageText0, 46, LevelY(0), 138, kRowHeight, "Low"},
    ControlSpec{K::Label, id::kVoltageText1, 46, LevelY(1), 138, kRowHeight, "Medium"},
    ControlSpec{K::Label, id::kVoltageText2, 46, LevelY(2), 138, kRowHeight, "High"},
    ControlSpec{K::Label, 1054, 202, LevelY(0), 20, kRowHeight, "1"},
    ControlSpec{K::Label, 1055, 202, LevelY(1), 20, kRowHeight, "2"},
    ControlSpec{K::Label, 1056, 202, LevelY(2), 20, kRowHeight, "3"},
    ControlSpec{K::Label, id::kRevertText0, 226, LevelY(0), 138, kRowHeight, "Low"},
    ControlSpec{K::Label, id::kRevertText1, 226, LevelY(1), 138, kRowHeight, "Medium"},
    ControlSpec{K::Label, id::kRevertText2, 226, LevelY(2), 138, kRowHeight, "High"},

    ControlSpec{K::Label, id::kCaptionMpVersion, kCaptionX, FieldY(0), kCaptionW, kRowHeight, "MP version"},
    ControlSpec{K::Label, id::kCaptionDate, kCaptionX, FieldY(1), kCaptionW, kRowHeight, "Date (Y/M/D)"},
    ControlSpec{K::Label, id::kCaptionSerial, kCaptionX, FieldY(2), kCaptionW, kRowHeight, "Serial Number"},
    ControlSpec{K::Label, id::kCaptionController, kCaptionX, FieldY(3), kCaptionW, kRowHeight, "Controller"},
    ControlSpec{K::Label, id::kCaptionFlashId, kCaptionX, FieldY(4), kCaptionW, kRowHeight, "Flash ID"},
    ControlSpec{K::Label, id::kCaptionCacheProgram, kCaptionX, FieldY(5), kCaptionW, kRowHeight,
                "CacheProgram"},
    ControlSpec{K::Label, id::kCaptionCopyBack, kCaptionX, FieldY(6), kCaptionW, kRowHeight, "CopyBack"},
    ControlSpec{K::Label, id::kCaptionPlane, kCaptionX, FieldY(7), kCaptionW, kRowHeight, "Plane"},
    ControlSpec{K::Label, id::kCaptionRwCycle, kCaptionX, FieldY(8), kCaptionW, kRowHeight, "R/W Cycle"},
    ControlSpec{K::Label, id::kCaptionStress, kCaptionX, FieldY(9), kCaptionW, kRowHeight, "Stress %"},
    ControlSpec{K::Label, id::kCaptionEcc, kCaptionX, FieldY(10), kCaptionW, kRowHeight, "ECC bit"},

    ControlSpec{K::Label, 1070, kColonX, FieldY(0), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1071, kColonX, FieldY(1), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1072, kColonX, FieldY(2), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1073, kColonX, FieldY(3), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1074, kColonX, FieldY(4), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1075, kColonX, FieldY(5), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1076, kColonX, FieldY(6), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1077, kColonX, FieldY(7), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1078, kColonX, FieldY(8), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1079, kColonX, FieldY(9), kColonW, kRowHeight, " :"},
    ControlSpec{K::Label, 1080, kColonX, FieldY(10), kColonW, kRowHeight, " :"},

    ControlSpec{K::Label, id::kValueMpVersion, kValueX, FieldY(0), kValueW, kRowHeight, "1.65.13.11"},
    ControlSpec{K::Label, id::kValueDate, kValueX, FieldY(1), kValueW, kRowHeight, "2008 / 09 / 24"},
    ControlSpec{K::Label, id::kValueSerial, kValueX, FieldY(2), kValueW, kRowHeight, "0123456789AB"},
    ControlSpec{K::Label, id::kValueController, kValueX, FieldY(3), kValueW, kRowHeight, "715"},
    ControlSpec{K::Label, id::kValueFlashId, kValueX, FieldY(4), kValueW, kRowHeight, "EC,D3,51,95,58"},
    ControlSpec{K::Label, id::kValueCacheProgram, kValueX, FieldY(5), kValueW, kRowHeight, "Enable"},
    ControlSpec{K::Label, id::kValueCopyBack, kValueX, FieldY(6), kValueW, kRowHeight, "Enable"},
    ControlSpec{K::Label, id::kValuePlane, kValueX, FieldY(7), kValueW, kRowHeight, "Two plane"},
    ControlSpec{K::Label, id::kValueRwCycle, kValueX, FieldY(8), kValueW, kRowHeight, "Default"},
    ControlSpec{K::Label, id::kValueStress, kValueX, FieldY(9), kValueW, kRowHeight, "0 %"},
    ControlSpec{K::Label, id::kValueEcc, kValueX, FieldY(10), kValueW, kRowHeight, "4 bit"},

    ControlSpec{K::Label, id::kStatusIcon, 382, 412, 20, kRowHeight, ""},
    ControlSpec{K::Label, id::kStatusText, 406, 412, 298, kRowHeight, ""},
};

}  // namespace

std::span<const ControlSpec> MainDialogControls() {
    return kControls;
}

}  // namespace quenview
