#include "platform/system_menu.h"

namespace platform {

// The window manager owns the menu of an X11 window's frame; an application cannot add to it.

bool AppendSystemMenuEntry(std::uintptr_t, unsigned, std::u16string_view) {
    return false;
}

bool IsSystemMenuCommand(const void*, unsigned) {
    return false;
}

}  // namespace platform
