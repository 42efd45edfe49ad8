#pragma once
// The controller memory and mode commands with the outside influences they depend on made
// explicit, so tests can stop a polling loop or fix the random challenge. The entry points of
// commands.h call these with the real Ctrl-C watch and the system's random source.
#include <cstdint>
#include <functional>
#include <span>

#include "platform/interrupt.h"
#include "tamflash/context.h"

namespace tamflash {

// XDATA addresses these commands read and write.
namespace xdata {
inline constexpr std::uint16_t kRomStatus = 0x1070;
inline constexpr std::uint16_t kRomMode = 0x1071;
inline constexpr std::uint16_t kCodeBlockAddress = 0x412F;
inline constexpr std::uint16_t kBackupIspCounterGen1 = 0x46EC;  // also the LTT counter
inline constexpr std::uint16_t kBackupIspCounter = 0x47D6;
inline constexpr std::uint16_t kLoginChallenge = 0x8E00;
inline constexpr std::uint16_t kLoginEncryptFw = 0x8A00;
inline constexpr std::uint16_t kLoginResponse = 0x8C00;
inline constexpr std::uint16_t kLoginDecoded = 0x8800;
}  // namespace xdata

// Fills a span with random bytes.
using RandomFill = std::function<void(std::span<std::uint8_t>)>;

// Random bytes from the system's random device, for the login challenge.
RandomFill SystemRandomFill();

void RunCounterMonitor(Context& ctx, platform::StopRequest& stop);        // "-T1"
void RunAutoRunAndPortStatus(Context& ctx, platform::StopRequest& stop);  // "-P3"
void RunLogin(Context& ctx, const RandomFill& random);                    // "-login"

// The milliseconds between two reads of "-T1", and the pause between two polls of "-P3".
inline constexpr std::uint32_t kCounterPassMs = 256;
inline constexpr std::uint32_t kPortPollPauseMs = 100;

}  // namespace tamflash
