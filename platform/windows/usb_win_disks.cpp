// Disk interfaces and device numbers through SetupAPI and IOCTL_STORAGE_GET_DEVICE_NUMBER.
#include <windows.h>
// needs windows.h first
#include <setupapi.h>
#include <winioctl.h>

#include <cctype>
#include <vector>

#include "platform/host_volume.h"
#include "platform/windows/usb_win_interfaces.h"
#include "platform/windows/usb_win_parts.h"
#include "platform/windows/usb_win_text.h"

namespace platform::windows_host {

namespace {

// The device interface classes this provider lists (kept here so that no GUID header has to
// define them in this program).
constexpr GUID kDiskInterface = {
    0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
constexpr GUID kHostControllerInterface = {
    0x3abf6f2d, 0x71c4, 0x462a, {0x8a, 0x92, 0x1e, 0x68, 0x61, 0xe6, 0xaf, 0x27}};

constexpr DWORD kMinimumDetailSize = 6;  // a detail record with room for at least the path's end

std::optional<std::pair<std::wstring, DEVINST>> InterfaceAt(HDEVINFO list, const GUID& guid, DWORD index,
                                                            bool& exists) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    exists = SetupDiEnumDeviceInterfaces(list, nullptr, &guid, index, &data) != FALSE;
    if (!exists) {
        return std::nullopt;
    }
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(list, &data, nullptr, 0, &size, nullptr);
    if (size < kMinimumDetailSize) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> buffer(size + sizeof(wchar_t), 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    if (!SetupDiGetDeviceInterfaceDetailW(list, &data, detail, size, nullptr, &info)) {
        return std::nullopt;
    }
    return std::make_pair(std::wstring(detail->DevicePath), info.DevInst);
}

std::optional<StorageDeviceNumber> DeviceNumberOfPath(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    STORAGE_DEVICE_NUMBER number{};
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number,
                                    &returned, nullptr);
    CloseHandle(h);
    if (!ok) {
        return std::nullopt;
    }
    return StorageDeviceNumber{static_cast<std::uint32_t>(number.DeviceType), number.DeviceNumber,
                               number.PartitionNumber};
}

bool IsLetter(std::string_view name) {
    return name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
}

class DiskList : public DiskInterfaceList {
  public:
    DiskList(HDEVINFO list) : list_(list) {}
    ~DiskList() override { SetupDiDestroyDeviceInfoList(list_); }
    DiskList(const DiskList&) = delete;
    DiskList& operator=(const DiskList&) = delete;

    std::optional<DiskInterface> At(std::uint32_t index) override {
        bool exists = false;
        const auto found = InterfaceAt(list_, kDiskInterface, index, exists);
        if (!found) {
            return std::nullopt;
        }
        return DiskInterface{ToUtf8(found->first), found->second};
    }

  private:
    HDEVINFO list_;
};

class WinDisks : public DiskIdentity {
  public:
    bool NamesVolumesByLetter() const override { return true; }
    std::vector<std::string> DeviceNameVolumes() override { return {}; }
    OpenResult OpenVolume(std::string_view name) override {
        if (!IsLetter(name)) {
            return {nullptr, ERROR_INVALID_NAME};
        }
        return OpenHostVolume(std::string(name) + ":");
    }
    std::optional<StorageDeviceNumber> VolumeDeviceNumber(std::string_view name) override {
        if (!IsLetter(name)) {
            return std::nullopt;
        }
        return DeviceNumberOfPath(L"\\\\.\\" + ToWide(std::string(name)) + L":");
    }
    std::optional<StorageDeviceNumber> InterfaceDeviceNumber(const std::string& path) override {
        return DeviceNumberOfPath(ToWide(path));
    }
    std::unique_ptr<DiskInterfaceList> ListDiskInterfaces() override {
        HDEVINFO list =
            SetupDiGetClassDevsW(&kDiskInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (list == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        return std::make_unique<DiskList>(list);
    }
};

}  // namespace

const GUID& HostControllerInterfaceGuid() {
    return kHostControllerInterface;
}

std::vector<std::pair<std::wstring, DEVINST>> ListInterfaces(const GUID& guid, std::uint32_t limit) {
    std::vector<std::pair<std::wstring, DEVINST>> found;
    HDEVINFO list = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (list == INVALID_HANDLE_VALUE) {
        return found;
    }
    for (DWORD index = 0; index < limit; ++index) {
        bool exists = false;
        const auto item = InterfaceAt(list, guid, index, exists);
        if (!exists) {
            break;
        }
        if (item) {
            found.push_back(*item);
        }
    }
    SetupDiDestroyDeviceInfoList(list);
    return found;
}

std::unique_ptr<DiskIdentity> MakeDiskIdentity() {
    return std::make_unique<WinDisks>();
}

}  // namespace platform::windows_host
