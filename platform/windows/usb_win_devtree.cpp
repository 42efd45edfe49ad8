// The device tree through the configuration manager, and the "Driver" value of an instance key.
#include <windows.h>
// needs windows.h first
#include <cfgmgr32.h>

#include <array>

#include "platform/windows/usb_win_parts.h"
#include "platform/windows/usb_win_text.h"

namespace platform::windows_host {

namespace {

constexpr ULONG kIdChars = 260;
constexpr ULONG kPropertyBytes = 400;
constexpr DWORD kDriverValueBytes = 516;
constexpr wchar_t kEnumKey[] = L"System\\CurrentControlSet\\Enum\\";

std::string TextOf(const wchar_t* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n] != L'\0') {
        ++n;
    }
    return ToUtf8(text, n);
}

class WinTree : public DeviceTree {
  public:
    std::optional<DevInst> Root() override {
        DEVINST root = 0;
        if (CM_Locate_DevNodeW(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL) != CR_SUCCESS) {
            return std::nullopt;
        }
        return root;
    }
    std::optional<DevInst> Parent(DevInst node) override { return Step(CM_Get_Parent, node); }
    std::optional<DevInst> Child(DevInst node) override { return Step(CM_Get_Child, node); }
    std::optional<DevInst> Sibling(DevInst node) override { return Step(CM_Get_Sibling, node); }

    std::optional<std::string> DeviceId(DevInst node) override {
        std::array<wchar_t, kIdChars> id{};
        if (CM_Get_Device_IDW(node, id.data(), kIdChars, 0) != CR_SUCCESS) {
            return std::nullopt;
        }
        return TextOf(id.data(), id.size());
    }

    std::optional<std::string> Property(DevInst node, DeviceProperty property) override {
        std::array<wchar_t, kPropertyBytes / sizeof(wchar_t) + 1> value{};
        ULONG length = kPropertyBytes;
        ULONG type = 0;
        const ULONG which = property == DeviceProperty::Driver ? CM_DRP_DRIVER : CM_DRP_DEVICEDESC;
        if (CM_Get_DevNode_Registry_PropertyW(node, which, &type, value.data(), &length, 0) != CR_SUCCESS) {
            return std::nullopt;
        }
        return TextOf(value.data(), value.size() - 1);
    }

    std::optional<std::string> InstanceDriverValue(const std::string& instanceId) override {
        if (instanceId.empty()) {
            return std::nullopt;
        }
        const std::wstring path = kEnumKey + ToWide(instanceId);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        std::array<wchar_t, kDriverValueBytes / sizeof(wchar_t) + 1> value{};
        DWORD size = kDriverValueBytes;
        DWORD type = 0;
        const LONG result =
            RegQueryValueExW(key, L"Driver", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_SZ) {
            return std::nullopt;
        }
        return TextOf(value.data(), std::min<std::size_t>(size / sizeof(wchar_t), value.size() - 1));
    }

  private:
    using StepCall = CONFIGRET(WINAPI*)(PDEVINST, DEVINST, ULONG);
    static std::optional<DevInst> Step(StepCall call, DevInst node) {
        DEVINST next = 0;
        if (call(&next, node, 0) != CR_SUCCESS) {
            return std::nullopt;
        }
        return next;
    }
};

}  // namespace

std::unique_ptr<DeviceTree> MakeDeviceTree() {
    return std::make_unique<WinTree>();
}

}  // namespace platform::windows_host
