#pragma once
// Makes a bench drive's requests last their modelled wall time. A sleep seldom ends exactly when
// asked (timer slack, a busy machine, a system tick of a millisecond or more): what one request
// overran is taken off the waits of the next ones, up to kMaxCarryUs, so a run of requests lasts
// what the model says rather than that plus an overrun per request. Time the program spends
// between requests is its own and is never taken off.
#include <cstdint>

#include "platform/clock.h"

namespace sim {

class RequestPacer {
  public:
    static constexpr std::uint64_t kMaxCarryUs = 5000;

    explicit RequestPacer(platform::Clock& clock) : clock_(clock) {}

    // When a request starts, before the bench answers it.
    std::uint64_t StartUs() { return clock_.MonotonicUs(); }
    // Waits until the request that started at `startUs` has lasted `wallUs` (less what earlier
    // requests overran); the bench's own work counts towards it.
    void Finish(std::uint64_t startUs, std::uint64_t wallUs);

  private:
    platform::Clock& clock_;
    std::uint64_t carriedUs_ = 0;
};

}  // namespace sim
