#pragma once
// Control IDs of the viewer's dialogs; each control carries its ID as its object name.
#include <array>

namespace quenview::id {

// Main dialog (102).
inline constexpr int kTestDevice = 1000;
inline constexpr int kDriveList = 1001;
inline constexpr int kPortSelect = 1002;
inline constexpr int kPrescanGroup = 1003;
inline constexpr int kVoltageGroup = 1064;
inline constexpr int kRevertGroup = 1065;
inline constexpr int kPrescanTitle = 1081;
inline constexpr int kVoltageTitle = 1082;
inline constexpr int kRevertTitle = 1083;
inline constexpr int kStatusIcon = 1084;
inline constexpr int kStatusText = 1085;

inline constexpr int kPrescanText0 = 1009;
inline constexpr int kPrescanText1 = 1010;
inline constexpr int kPrescanText2 = 1011;
inline constexpr int kPrescanText3 = 1012;
inline constexpr int kPrescanText4 = 1013;
inline constexpr int kPrescanText5 = 1014;
inline constexpr int kPrescanText6 = 1015;
inline constexpr int kPrescanText7 = 1016;
inline constexpr int kPrescanText8 = 1025;
inline constexpr std::array<int, 9> kPrescanTexts{kPrescanText0, kPrescanText1, kPrescanText2,
                                                  kPrescanText3, kPrescanText4, kPrescanText5,
                                                  kPrescanText6, kPrescanText7, kPrescanText8};
inline constexpr std::array<int, 9> kPrescanMarkers{1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1026};

inline constexpr int kVoltageText0 = 1058;
inline constexpr int kVoltageText1 = 1059;
inline constexpr int kVoltageText2 = 1060;
inline constexpr std::array<int, 3> kVoltageTexts{kVoltageText0, kVoltageText1, kVoltageText2};
inline constexpr std::array<int, 3> kVoltageMarkers{1030, 1051, 1052};

inline constexpr int kRevertText0 = 1061;
inline constexpr int kRevertText1 = 1062;
inline constexpr int kRevertText2 = 1063;
inline constexpr std::array<int, 3> kRevertTexts{kRevertText0, kRevertText1, kRevertText2};
inline constexpr std::array<int, 3> kRevertMarkers{1054, 1055, 1056};

inline constexpr int kCaptionMpVersion = 1027;
inline constexpr int kCaptionDate = 1029;
inline constexpr int kCaptionSerial = 1034;
inline constexpr int kCaptionController = 1035;
inline constexpr int kCaptionFlashId = 1036;
inline constexpr int kCaptionCacheProgram = 1045;
inline constexpr int kCaptionCopyBack = 1047;
inline constexpr int kCaptionPlane = 1049;
inline constexpr int kCaptionRwCycle = 1037;
inline constexpr int kCaptionStress = 1038;
inline constexpr int kCaptionEcc = 1053;

inline constexpr int kValueMpVersion = 1028;
inline constexpr int kValueDate = 1039;
inline constexpr int kValueSerial = 1040;
inline constexpr int kValueController = 1041;
inline constexpr int kValueFlashId = 1042;
inline constexpr int kValueCacheProgram = 1046;
inline constexpr int kValueCopyBack = 1048;
inline constexpr int kValuePlane = 1050;
inline constexpr int kValueRwCycle = 1043;
inline constexpr int kValueStress = 1044;
inline constexpr int kValueEcc = 1057;

// The eleven fields in display order: caption, colon and value of each row.
inline constexpr std::array<int, 11> kFieldCaptions{kCaptionMpVersion,  kCaptionDate,    kCaptionSerial,
                                                    kCaptionController, kCaptionFlashId, kCaptionCacheProgram,
                                                    kCaptionCopyBack,   kCaptionPlane,   kCaptionRwCycle,
                                                    kCaptionStress,     kCaptionEcc};
inline constexpr std::array<int, 11> kFieldColons{1070, 1071, 1072, 1073, 1074, 1075,
                                                  1076, 1077, 1078, 1079, 1080};
inline constexpr std::array<int, 11> kFieldValues{
    kValueMpVersion, kValueDate,  kValueSerial,  kValueController, kValueFlashId, kValueCacheProgram,
    kValueCopyBack,  kValuePlane, kValueRwCycle, kValueStress,     kValueEcc};

// Port dialog (139).
inline constexpr int kPortTree = 1065;
inline constexpr int kEnablePortConfig = 1066;
inline constexpr int kLoad = 1067;
inline constexpr int kSave = 1086;
inline constexpr int kOk = 1069;

// About box (100).
inline constexpr int kAboutOk = 1;

// The main dialog's entry in the window's system menu (a multiple of 16, as that menu requires).
inline constexpr unsigned kAboutCommand = 0x10;

}  // namespace quenview::id
