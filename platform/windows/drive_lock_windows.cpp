#include <windows.h>

#include <cctype>

#include "platform/drive_lock.h"

namespace platform {

namespace {

class MutexLock : public DriveLock {
  public:
    explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
    ~MutexLock() override { CloseHandle(mutex_); }

  private:
    HANDLE mutex_;
};

}  // namespace

DriveLockResult LockHostDrive(std::string_view name) {
    DriveLockResult result;
    // Keyed by the volume as the user names it ("f:" and "F:" are one volume).
    std::string key = "Global\\tamflash-drive-";
    for (const char c : name) {
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, key.c_str());
    if (mutex == nullptr) {
        result.error = GetLastError();
        result.heldElsewhere = result.error == ERROR_ACCESS_DENIED;  // made by another user's program
        return result;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        result.heldElsewhere = true;
        return result;
    }
    result.lock = std::make_unique<MutexLock>(mutex);
    return result;
}

}  // namespace platform
