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
    // FormatMessage ends its text with CR LF, which a text-mode console turns into "\r\r\n": end it
    // with a plain line break, as the POSIX text does.
    std::string line(text, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return {line + "\n", 0};
}

}  // namespace platform
