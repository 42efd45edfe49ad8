#include <windows.h>

#include <string>

#include "platform/system_menu.h"

namespace platform {

namespace {

bool UsableCommandId(unsigned commandId) {
    return commandId != 0 && (commandId & 0xF) == 0 && commandId < kSystemMenuCommandLimit;
}

}  // namespace

bool AppendSystemMenuEntry(std::uintptr_t window, unsigned commandId, std::u16string_view text) {
    const HWND hwnd = reinterpret_cast<HWND>(window);
    if (!UsableCommandId(commandId) || !IsWindow(hwnd)) {
        return false;
    }
    const HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (menu == nullptr) {
        return false;
    }
    const std::wstring wide(text.begin(), text.end());
    return AppendMenuW(menu, MF_SEPARATOR, 0, nullptr) != FALSE &&
           AppendMenuW(menu, MF_STRING, commandId, wide.c_str()) != FALSE;
}

bool IsSystemMenuCommand(const void* message, unsigned commandId) {
    if (message == nullptr || !UsableCommandId(commandId)) {
        return false;
    }
    const MSG& msg = *static_cast<const MSG*>(message);
    // The window system uses the low four bits of the command internally.
    return msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == commandId;
}

}  // namespace platform
