#include "platform/console_attach.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

namespace platform {
namespace {

// A stream already going to a file, a pipe or a device (NUL) is left there.
bool IsRedirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

}  // namespace

void UseParentConsole() {
    const bool outRedirected = IsRedirected(STD_OUTPUT_HANDLE);
    const bool errRedirected = IsRedirected(STD_ERROR_HANDLE);
    if (outRedirected && errRedirected) {
        return;
    }
    // ERROR_ACCESS_DENIED: the process is attached to a console already, which serves as well.
    // Any other failure: there is no console to write to (started from Explorer).
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0 && GetLastError() != ERROR_ACCESS_DENIED) {
        return;
    }
    if (!outRedirected && std::freopen("CONOUT$", "w", stdout) != nullptr) {
        std::cout.clear();
    }
    if (!errRedirected && std::freopen("CONOUT$", "w", stderr) != nullptr) {
        std::cerr.clear();
    }
}

}  // namespace platform
