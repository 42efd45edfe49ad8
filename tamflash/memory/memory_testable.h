#pragma once
// The controller memory and mode commands with the outside influences they depend on made
// explicit, so tests can stop a polling loop or fix the random challenge. The entries of
// memory_commands.h call these with the real Ctrl-C watch and the system's random source.
#include <cstdint>
#include <functional>
#include <span>

#include "devcmd/device_layout.h"
#include "platform/interrupt.h"
#include "tamflash/context.h"

namespace tamflash {

namespace xdata = devcmd::xdata;

// Fills a span with random bytes.
using RandomFill = std::function<void(std::span<std::uint8_t>)>;

// Random bytes from the system's random device, for the login challenge (memory_login.cpp).
RandomFill SystemRandomFill();

void RunCounterMonitor(Context& ctx, platform::StopRequest& stop);        // "-T1": memory_monitors.cpp
void RunAutoRunAndPortStatus(Context& ctx, platform::StopRequest& stop);  // "-P3": memory_monitors.cpp
void RunLogin(Context& ctx, const RandomFill& random);                    // "-login": memory_login.cpp

// The milliseconds between two reads of "-T1", and the pause between two polls of "-P3".
inline constexpr std::uint32_t kCounterPassMs = 256;
inline constexpr std::uint32_t kPortPollPauseMs = 100;

}  // namespace tamflash
