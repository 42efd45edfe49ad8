#pragma once
// Device arrival and removal, polled by the viewer's user-interface thread.
#include <vector>

namespace platform {

enum class DeviceChange {
    Arrival,         // DBT_DEVICEARRIVAL
    RemoveComplete,  // DBT_DEVICEREMOVECOMPLETE
};

class DeviceEvents {
  public:
    virtual ~DeviceEvents() = default;
    // The changes seen since the previous call (or since the source was created); never blocks.
    virtual std::vector<DeviceChange> Poll() = 0;
};

}  // namespace platform
