#include "sim/os/lock_file.h"

#include <windows.h>

namespace sim::os {

namespace {

// The whole file and anything it may grow to: nobody reads or writes a lock file, so Windows'
// mandatory range locks cost nothing here.
constexpr DWORD kAllLow = 0xFFFFFFFF;
constexpr DWORD kAllHigh = 0xFFFFFFFF;

}  // namespace

struct LockFile::Native {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

LockFile::LockFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}

std::unique_ptr<LockFile> LockFile::Open(const std::filesystem::path& path, std::uint32_t& error) {
    // Shared for deletion too, so a bench can be removed while a program has a drive open.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    auto native = std::make_unique<Native>();
    native->handle = h;
    return std::unique_ptr<LockFile>(new LockFile(std::move(native)));
}

LockFile::~LockFile() {
    CloseHandle(native_->handle);
}

bool LockFile::Lock(std::uint32_t& error) {
    OVERLAPPED at{};
    if (!LockFileEx(native_->handle, LOCKFILE_EXCLUSIVE_LOCK, 0, kAllLow, kAllHigh, &at)) {
        error = GetLastError();
        return false;
    }
    return true;
}

bool LockFile::TryLock(bool& busy, std::uint32_t& error) {
    OVERLAPPED at{};
    if (!LockFileEx(native_->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kAllLow,
                    kAllHigh, &at)) {
        error = GetLastError();
        busy = error == ERROR_LOCK_VIOLATION;
        return false;
    }
    busy = false;
    return true;
}

void LockFile::Unlock() {
    OVERLAPPED at{};
    UnlockFileEx(native_->handle, 0, kAllLow, kAllHigh, &at);
}

}  // namespace sim::os
