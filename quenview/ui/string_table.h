#pragma once
// The localized string table (numbers 101-129): English source texts, translated at run time
// into the user's language (Traditional or Simplified Chinese) from the compiled translations.
#include <QString>

namespace quenview {

inline constexpr int kStrAboutMenu = 101;
// "Unknown (%1)": a code that has no text of its own.
inline constexpr int kStrUnknownCode = 125;
// The status line's count of drives left out because they sit on no mapped port.
inline constexpr int kStrHiddenDrives = 126;
// The status line's list of device nodes the scan could not open (Linux permissions, mostly).
inline constexpr int kStrUnopenedNodes = 127;
// The status line while a scan runs longer than half a second: the number of drives it probes.
inline constexpr int kStrScanningDrives = 128;
// The port dialog's box for a loaded file that names no port: the file's path.
inline constexpr int kStrNoUsableLine = 129;

// The text of string `id` in the installed language; empty for an unknown number.
QString LoadString(int id);

// Pairs of (string number, control ID) whose text is loaded when the main dialog starts.
struct LocalizedControl {
    int stringId;
    int controlId;
};
extern const LocalizedControl kLocalizedControls[];
extern const int kLocalizedControlCount;

}  // namespace quenview
