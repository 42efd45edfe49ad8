// Device arrival and removal from udev's netlink monitor, read without blocking.
#include <fcntl.h>
#include <libudev.h>

#include <cstring>
#include <memory>

#include "platform/device_events.h"

namespace platform::linux_host {

namespace {

class NoEvents : public DeviceEvents {
  public:
    std::vector<DeviceChange> Poll() override { return {}; }
};

class UdevEvents : public DeviceEvents {
  public:
    UdevEvents() {
        udev_ = udev_new();
        if (udev_ == nullptr) {
            return;
        }
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (monitor_ == nullptr) {
            return;
        }
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk");
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device");
        if (udev_monitor_enable_receiving(monitor_) != 0) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
            return;
        }
        const int fd = udev_monitor_get_fd(monitor_);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~UdevEvents() override {
        if (monitor_ != nullptr) {
            udev_monitor_unref(monitor_);
        }
        if (udev_ != nullptr) {
            udev_unref(udev_);
        }
    }
    UdevEvents(const UdevEvents&) = delete;
    UdevEvents& operator=(const UdevEvents&) = delete;

    std::vector<DeviceChange> Poll() override {
        std::vector<DeviceChange> changes;
        if (monitor_ == nullptr) {
            return changes;
        }
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            const char* action = udev_device_get_action(device);
            if (action != nullptr && std::strcmp(action, "add") == 0) {
                changes.push_back(DeviceChange::Arrival);
            } else if (action != nullptr && std::strcmp(action, "remove") == 0) {
                changes.push_back(DeviceChange::RemoveComplete);
            }
            udev_device_unref(device);
        }
        return changes;
    }

  private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

}  // namespace

std::unique_ptr<DeviceEvents> OpenUdevEvents(bool live) {
    if (!live) {
        return std::make_unique<NoEvents>();
    }
    return std::make_unique<UdevEvents>();
}

}  // namespace platform::linux_host
