#include "sim/os/durable_file.h"

#include <windows.h>

namespace sim::os {

void FlushToDisk(const std::filesystem::path& file) {
    // FlushFileBuffers needs a handle with write access.
    const HANDLE h =
        CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(h);
        CloseHandle(h);
    }
}

}  // namespace sim::os
