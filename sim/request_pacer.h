#pragma once
// Makes a bench drive's requests last their modelled wall time. A sleep seldom ends exactly when
// asked (timer slack, a busy machine, a system tick of a millisecond or more): what one request
// overran is taken off the waits of the next ones, up to kMaxCarryUs, so a run of requests lasts
// what the model says rather than that plus an overrun per request. A wait shorter than
// kShortestSleepUs is not slept at once but added to the next request's: every sleep costs the
// process some 10-25 us of CPU time in the system, as much as the bench's whole answer to a
// short request, so the schedule runs up to that much ahead and the next longer wait or Settle
// brings it back. Time the program spends between requests is its own and is never taken off.
#include <cstdint>

#include "platform/clock.h"

namespace sim {

class RequestPacer {
  public:
    static constexpr std::uint64_t kMaxCarryUs = 5000;
    static constexpr std::uint64_t kShortestSleepUs = 2000;

    explicit RequestPacer(platform::Clock& clock) : clock_(clock) {}

    // When a request starts, before the bench answers it.
    std::uint64_t StartUs() { return clock_.MonotonicUs(); }
    // Waits until the request that started at `startUs` has lasted `wallUs` (less what earlier
    // requests overran, plus what they left unslept) when that is kShortestSleepUs or more, and
    // otherwise keeps the wait for the next request; the bench's own work counts towards it.
    void Finish(std::uint64_t startUs, std::uint64_t wallUs);
    // Sleeps what the requests so far left unslept: before the drive is closed, so the last
    // request ends when its modelled time says.
    void Settle();

  private:
    void WaitUntil(std::uint64_t dueUs, std::uint64_t nowUs);

    platform::Clock& clock_;
    std::uint64_t carriedUs_ = 0;  // the schedule is behind by this much
    std::uint64_t owedUs_ = 0;     // the schedule is ahead by this much (at most kShortestSleepUs)
};

}  // namespace sim
