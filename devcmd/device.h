#pragma once
// One opened drive as the console tool's command routines see it: the volume, the two
// program-wide request records, and the run-wide values that change CDBs and lengths.
#include <cstdint>

#include "devcmd/device_settings.h"
#include "devcmd/output.h"
#include "devcmd/records.h"
#include "platform/volume.h"

namespace devcmd {

struct Device {
    platform::Volume* volume = nullptr;  // the opened volume (DeviceHandle)
    OutputSink* out = nullptr;           // console diagnostics go here
    const DeviceSettings* settings = nullptr;

    BufferedRequest buffered{};  // the reply of the last buffered command stays in buffered.Data
    DirectRequest direct{};

    std::uint32_t sectorSize = 512;
    std::uint8_t bFW_Version = 0;
    bool bMaker07 = false;

    // What the last request returned, for callers that want more than the routine's result.
    platform::IoResult lastIo{};
    // Requests not answered or answered with a failing status since the count was last cleared.
    unsigned failedRequests = 0;
    // The same for the whole run, never cleared, the readiness poll's "not ready" left out; and the
    // name of the last one: a command can account for failures that happened before it.
    unsigned failedInRun = 0;
    const char* lastFailedRequest = nullptr;
};

// The settings the drive's requests use: its own when set, else those in force.
inline const DeviceSettings& SettingsOf(const Device& d) {
    return d.settings != nullptr ? *d.settings : CurrentDeviceSettings();
}

}  // namespace devcmd
