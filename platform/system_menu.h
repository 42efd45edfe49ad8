#pragma once
// An application's own entry in the menu the window system shows for a top-level window (the
// system menu), where the host has one. Windows are named by their native handle as an integer
// (what a toolkit reports as the window id); messages by a pointer to the native message.
#include <cstdint>
#include <string_view>

namespace platform {

// Command ids are multiples of 16 below this: the window system keeps the low four bits and the
// ids from here up for itself.
inline constexpr unsigned kSystemMenuCommandLimit = 0xF000;

// Appends a separator and an entry with `text` and `commandId` to the system menu of `window`.
// Returns false when the host has no such menu, the window has none, or the id is unusable.
bool AppendSystemMenuEntry(std::uintptr_t window, unsigned commandId, std::u16string_view text);

// True when `message`, a message as the window system delivered it to a window, is the choice
// of the entry with `commandId`. Always false where there is no system menu.
bool IsSystemMenuCommand(const void* message, unsigned commandId);

}  // namespace platform
