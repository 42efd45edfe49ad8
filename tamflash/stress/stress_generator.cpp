#include "tamflash/stress/stress_generator.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace tamflash {

namespace {
constexpr std::uint32_t kSeedMultiplier = 69069;
constexpr int kRingAllocationExit = 12;
}  // namespace

RingAllocator SystemRingAllocator() {
    return [](std::size_t words) {
        return std::unique_ptr<std::uint32_t[]>(new (std::nothrow) std::uint32_t[words]);
    };
}

LaggedGenerator::LaggedGenerator(const RingAllocator& allocate) : ring_(allocate(kRingWords)) {
    if (!ring_) {
        std::fflush(stdout);
        std::fputs("check_alloc: Couldn't allocate enough memory. Exiting\n", stderr);
        std::exit(kRingAllocationExit);
    }
    Seed(0);
}

void LaggedGenerator::Seed(std::uint32_t seed) {
    ring_[0] = seed;
    for (std::size_t i = 1; i < kRingWords; ++i) {
        ring_[i] = kSeedMultiplier * ring_[i - 1] + 1;
    }
    positions_[0] = kRingWords - 1;
    for (std::size_t t = 0; t < 3; ++t) {
        positions_[t + 1] = kRingWords - 1 - kTapLags[t];
    }
}

std::uint32_t LaggedGenerator::Next() {
    for (std::size_t& p : positions_) {
        p = p + 1 == kRingWords ? 0 : p + 1;
    }
    std::uint32_t& word = ring_[positions_[0]];
    word ^= ring_[positions_[1]] ^ ring_[positions_[2]] ^ ring_[positions_[3]];
    return word;
}

}  // namespace tamflash
