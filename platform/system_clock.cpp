#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace platform {

namespace {
class HostClock : public Clock {
  public:
    std::uint32_t TickMs() override {
        using namespace std::chrono;
        return static_cast<std::uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    std::time_t Now() override { return std::time(nullptr); }
    void SleepMs(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::uint64_t MonotonicUs() override {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(
            duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepUs(std::uint64_t us) override { std::this_thread::sleep_for(std::chrono::microseconds(us)); }
};
}  // namespace

Clock& SystemClock() {
    static HostClock clock;
    return clock;
}

}  // namespace platform
