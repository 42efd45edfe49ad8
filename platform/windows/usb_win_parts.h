#pragma once
// The parts of the Windows machine, each over its own set of system calls.
#include <memory>

#include "platform/device_events.h"
#include "platform/device_tree.h"
#include "platform/disk_identity.h"
#include "platform/usb_hub.h"

namespace platform::windows_host {

std::unique_ptr<DiskIdentity> MakeDiskIdentity();  // SetupAPI disk interfaces, device numbers
std::unique_ptr<DeviceTree> MakeDeviceTree();      // configuration manager and registry
std::unique_ptr<UsbBus> MakeUsbBus();              // host controller interfaces, hub controls
std::unique_ptr<DeviceEvents> MakeDeviceEvents();  // drive letters appearing and going

}  // namespace platform::windows_host
