#include "sim/request_pacer.h"

#include <algorithm>

namespace sim {

void RequestPacer::Finish(std::uint64_t startUs, std::uint64_t wallUs) {
    if (wallUs == 0) {
        return;
    }
    const std::uint64_t taken = std::min(carriedUs_, wallUs);
    carriedUs_ -= taken;
    const std::uint64_t dueUs = startUs + wallUs - taken + owedUs_;
    owedUs_ = 0;
    const std::uint64_t nowUs = clock_.MonotonicUs();
    if (nowUs < dueUs && dueUs - nowUs < kShortestSleepUs) {
        owedUs_ = dueUs - nowUs;
        return;
    }
    WaitUntil(dueUs, nowUs);
}

void RequestPacer::Settle() {
    if (owedUs_ == 0) {
        return;
    }
    const std::uint64_t nowUs = clock_.MonotonicUs();
    WaitUntil(nowUs + owedUs_, nowUs);
    owedUs_ = 0;
}

void RequestPacer::WaitUntil(std::uint64_t dueUs, std::uint64_t nowUs) {
    if (nowUs < dueUs) {
        clock_.SleepUs(dueUs - nowUs);
        nowUs = clock_.MonotonicUs();
    }
    if (nowUs > dueUs) {
        carriedUs_ = std::min(carriedUs_ + (nowUs - dueUs), kMaxCarryUs);
    }
}

}  // namespace sim
