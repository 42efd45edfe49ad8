#pragma once
// The one clock of a program: millisecond ticks, the wall time and a sleep, so that tests can
// drive time-based commands without waiting.
#include <cstdint>
#include <ctime>

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::uint32_t TickMs() = 0;  // a millisecond counter that wraps like GetTickCount
    virtual std::time_t Now() = 0;
    virtual void SleepMs(std::uint32_t ms) = 0;
    // Microseconds for pacing work shorter than a tick; clocks that only know milliseconds get
    // these from the millisecond members.
    virtual std::uint64_t MonotonicUs() { return static_cast<std::uint64_t>(TickMs()) * 1000; }
    virtual void SleepUs(std::uint64_t us) { SleepMs(static_cast<std::uint32_t>((us + 999) / 1000)); }
};

// The host's real clock.
Clock& SystemClock();

}  // namespace platform
