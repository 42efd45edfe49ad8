// Windows provider: the volume \\.\X: opened with CreateFile, requests sent with DeviceIoControl.
#include <windows.h>
// The pass-through definitions need the base types of windows.h first.
#include <ntddscsi.h>

#include <cstddef>
#include <string>

#include "platform/host_volume.h"
#include "platform/passthrough_native.h"
#include "platform/volume.h"

namespace platform {

namespace {

// The native layout of this host, checked against the platform's own header.
constexpr pt::NativeLayout kHost = sizeof(void*) == 8 ? pt::kNative64 : pt::kNative32;
static_assert(sizeof(SCSI_PASS_THROUGH) == kHost.headerSize);
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == kHost.headerSize);
static_assert(offsetof(SCSI_PASS_THROUGH, Length) == pt::kLength);
static_assert(offsetof(SCSI_PASS_THROUGH, ScsiStatus) == pt::kScsiStatus);
static_assert(offsetof(SCSI_PASS_THROUGH, PathId) == pt::kPathId);
static_assert(offsetof(SCSI_PASS_THROUGH, TargetId) == pt::kTargetId);
static_assert(offsetof(SCSI_PASS_THROUGH, Lun) == pt::kLun);
static_assert(offsetof(SCSI_PASS_THROUGH, CdbLength) == pt::kCdbLength);
static_assert(offsetof(SCSI_PASS_THROUGH, SenseInfoLength) == pt::kSenseInfoLength);
static_assert(offsetof(SCSI_PASS_THROUGH, DataIn) == pt::kDataIn);
static_assert(offsetof(SCSI_PASS_THROUGH, DataTransferLength) == pt::kDataTransferLength);
static_assert(offsetof(SCSI_PASS_THROUGH, TimeOutValue) == pt::kTimeOutValue);
static_assert(offsetof(SCSI_PASS_THROUGH, DataBufferOffset) == kHost.dataBuffer);
static_assert(sizeof(SCSI_PASS_THROUGH::DataBufferOffset) == kHost.dataBufferWidth);
static_assert(offsetof(SCSI_PASS_THROUGH, SenseInfoOffset) == kHost.senseInfoOffset);
static_assert(offsetof(SCSI_PASS_THROUGH, Cdb) == kHost.cdb);
static_assert(sizeof(SCSI_PASS_THROUGH::Cdb) == pt::kCdbMax);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == pt::kDataTransferLength);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == pt::kTimeOutValue);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == kHost.dataBuffer);
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT::DataBuffer) == kHost.dataBufferWidth);
static_assert(kHost.dataBufferWidth == sizeof(void*), "the direct buffer's address must fit");
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == kHost.senseInfoOffset);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == kHost.cdb);
static_assert(IOCTL_SCSI_PASS_THROUGH == pt::kIoctlPassThrough);
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == pt::kIoctlPassThroughDirect);

class WinVolume : public Volume {
  public:
    explicit WinVolume(HANDLE handle) : handle_(handle) {}
    ~WinVolume() override { CloseHandle(handle_); }

    IoResult Send(RecordKind kind, std::uint8_t* record, std::uint8_t* data) override {
        pt::NativeRequest native;
        if (!pt::ToNative(kHost, kind, record, data, native)) {
            return {false, 0, ERROR_INVALID_PARAMETER};
        }
        DWORD returned = 0;
        if (!DeviceIoControl(handle_, native.control, native.bytes.data(), native.inputLength,
                             native.bytes.data(), native.outputLength, &returned, nullptr)) {
            return {false, 0, static_cast<std::uint32_t>(GetLastError())};
        }
        return {true, pt::FromNative(kHost, kind, native, returned, record), 0};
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

// Pass-through on a volume handle needs an administrator's token; the system says only "Access
// denied".
std::string HostVolumeAdvice(std::string_view name, std::uint32_t error) {
    if (error != ERROR_ACCESS_DENIED) {
        return {};
    }
    return "Pass-through to " + std::string(name) +
           " needs administrator rights: open the console with \"Run as administrator\" and run again.";
}

}  // namespace platform
