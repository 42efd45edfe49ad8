#pragma once
// Everything the viewer asks of the machine besides the drives' own requests: disks, the device
// tree, the USB bus and device-change events, from one provider.
#include <memory>

#include "platform/device_events.h"
#include "platform/device_tree.h"
#include "platform/disk_identity.h"
#include "platform/usb_hub.h"

namespace platform {

class UsbMachine {
  public:
    virtual ~UsbMachine() = default;
    virtual DiskIdentity& Disks() = 0;
    virtual DeviceTree& Tree() = 0;
    virtual UsbBus& Usb() = 0;
    virtual DeviceEvents& Events() = 0;
};

// The host's own machine: SetupAPI, configuration manager and hub controls on Windows; sysfs
// and udev on Linux.
std::unique_ptr<UsbMachine> OpenHostUsbMachine();

}  // namespace platform
