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
};

// The host's real clock.
Clock& SystemClock();

}  // namespace platform
