// The Windows machine: its parts together, and drive letters polled for arrivals and removals.
#include <windows.h>

#include "platform/usb_machine.h"
#include "platform/windows/usb_win_parts.h"

namespace platform {

namespace windows_host {

namespace {

// The volume arrivals and removals the viewer reacts to show as drive letters coming and going.
class LetterEvents : public DeviceEvents {
  public:
    LetterEvents() : letters_(GetLogicalDrives()) {}
    std::vector<DeviceChange> Poll() override {
        const DWORD now = GetLogicalDrives();
        std::vector<DeviceChange> changes;
        if ((now & ~letters_) != 0) {
            changes.push_back(DeviceChange::Arrival);
        }
        if ((letters_ & ~now) != 0) {
            changes.push_back(DeviceChange::RemoveComplete);
        }
        letters_ = now;
        return changes;
    }

  private:
    DWORD letters_;
};

class WinMachine : public UsbMachine {
  public:
    DiskIdentity& Disks() override { return *disks_; }
    DeviceTree& Tree() override { return *tree_; }
    UsbBus& Usb() override { return *usb_; }
    DeviceEvents& Events() override { return *events_; }

  private:
    std::unique_ptr<DiskIdentity> disks_ = MakeDiskIdentity();
    std::unique_ptr<DeviceTree> tree_ = MakeDeviceTree();
    std::unique_ptr<UsbBus> usb_ = MakeUsbBus();
    std::unique_ptr<DeviceEvents> events_ = MakeDeviceEvents();
};

}  // namespace

std::unique_ptr<DeviceEvents> MakeDeviceEvents() {
    return std::make_unique<LetterEvents>();
}

}  // namespace windows_host

std::unique_ptr<UsbMachine> OpenHostUsbMachine() {
    return std::make_unique<windows_host::WinMachine>();
}

}  // namespace platform
