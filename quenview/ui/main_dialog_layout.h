#pragma once
// The main dialog's controls: kind, ID, place in pixels on the 708 x 471 background, template
// text and alignment. The dialog builds itself from this table.
#include <Qt>
#include <span>

namespace quenview {

enum class ControlKind { Label, DropDownList, SkinnedButton, GroupBox };

struct ControlSpec {
    ControlKind kind;
    int id;
    int x, y, width, height;
    const char* text;  // template text, shown until a localized text replaces it
    Qt::Alignment align = Qt::AlignLeft;
};

std::span<const ControlSpec> MainDialogControls();

// Size of the dialog before the background bitmap sizes it.
inline constexpr int kMainDialogWidth = 708;
inline constexpr int kMainDialogHeight = 471;

}  // namespace quenview
