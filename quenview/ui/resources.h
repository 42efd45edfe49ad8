#pragma once
// The program's pictures by their resource numbers.
#include <QIcon>
#include <QString>

namespace quenview {

inline constexpr int kIconApp = 128;
inline constexpr int kIconCheck = 137;    // marks the selected option
inline constexpr int kIconEmpty = 138;    // unselected option, idle status
inline constexpr int kIconNoEntry = 142;  // status while a rescan is pending
inline constexpr int kBitmapBackground = 141;

// The icon with every size drawn for it; a null icon for an unknown number.
QIcon LoadIconResource(int id);
// Resource path of a bitmap; empty for an unknown number.
QString BitmapResourcePath(int id);

}  // namespace quenview
