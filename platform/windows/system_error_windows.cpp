#include <windows.h>

#include "platform/system_error.h"

namespace platform {

SystemErrorText LookUpSystemError(std::uint32_t code) {
    char text[80] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    if (n == 0) {
        return {std::nullopt, GetLastError()};
    }
    return {std::string(text, n), 0};
}

}  // namespace platform
