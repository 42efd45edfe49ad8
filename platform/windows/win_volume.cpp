// Windows provider: the volume \\.\X: opened with CreateFile, requests sent with DeviceIoControl.
#include <windows.h>
// The pass-through definitions need the base types of windows.h first.
#include <ntddscsi.h>

#include <cstring>
#include <string>

#include "platform/host_volume.h"
#include "platform/passthrough_layout.h"
#include "platform/volume.h"

namespace platform {

namespace {

constexpr DWORD kIoctlPassThrough = 0x4D004;
constexpr DWORD kIoctlPassThroughDirect = 0x4D014;

class WinVolume : public Volume {
  public:
    explicit WinVolume(HANDLE handle) : handle_(handle) {}
    ~WinVolume() override { CloseHandle(handle_); }

    IoResult Send(RecordKind kind, std::uint8_t* record, std::uint8_t* data) override {
        DWORD returned = 0;
        BOOL ok = FALSE;
        if (kind == RecordKind::Buffered) {
            // The record is the platform's own layout: header, filler, sense, data area.
            const DWORD length = pt::Get32(record, pt::kDataTransferLength);
            ok = DeviceIoControl(handle_, kIoctlPassThrough, record, pt::kHeaderSize, record,
                                 static_cast<DWORD>(pt::kDataArea + length), &returned, nullptr);
        } else {
#if defined(_WIN64)
            // The 64-bit header is wider; carry the record's fields over and back.
            struct {
                SCSI_PASS_THROUGH_DIRECT h;
                ULONG filler;
                UCHAR sense[32];
            } native{};
            native.h.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
            native.h.PathId = record[pt::kPathId];
            native.h.TargetId = record[pt::kTargetId];
            native.h.Lun = record[pt::kLun];
            native.h.CdbLength = record[pt::kCdbLength];
            native.h.SenseInfoLength = record[pt::kSenseInfoLength];
            native.h.DataIn = record[pt::kDataIn];
            native.h.DataTransferLength = pt::Get32(record, pt::kDataTransferLength);
            native.h.TimeOutValue = pt::Get32(record, pt::kTimeOutValue);
            native.h.DataBuffer = data;
            native.h.SenseInfoOffset = offsetof(decltype(native), sense);
            std::memcpy(native.h.Cdb, record + pt::kCdb, pt::kCdbMax);
            ok = DeviceIoControl(handle_, kIoctlPassThroughDirect, &native, sizeof native, &native,
                                 sizeof native, &returned, nullptr);
            record[pt::kScsiStatus] = native.h.ScsiStatus;
            std::memcpy(record + pt::kSenseArea, native.sense, pt::kSenseAreaSize);
#else
            const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data));
            std::memcpy(record + pt::kDataBuffer, &address, sizeof address);
            ok = DeviceIoControl(handle_, kIoctlPassThroughDirect, record, pt::kDirectSize, record,
                                 pt::kDirectSize, &returned, nullptr);
#endif
        }
        IoResult result;
        result.ok = ok != FALSE;
        result.bytesReturned = returned;
        result.lastError = ok ? 0 : GetLastError();
        return result;
    }

  private:
    HANDLE handle_;
};

}  // namespace

OpenResult OpenHostVolume(std::string_view name) {
    const std::string path = "\\\\.\\" + std::string(name);
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {nullptr, GetLastError()};
    }
    return {std::make_unique<WinVolume>(handle), 0};
}

// Windows names a volume by its letter; there is no other node to point to.
std::string HostVolumeAdvice(std::string_view) {
    return {};
}

}  // namespace platform
