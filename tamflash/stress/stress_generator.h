#pragma once
// The random generator of the card test: a four-tap exclusive-or lagged generator over a ring
// of 9689 32-bit words, x(n) = x(n-9689) ^ x(n-157) ^ x(n-314) ^ x(n-471).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tamflash {

inline constexpr std::size_t kRingWords = 9689;
inline constexpr std::size_t kTapLags[] = {157, 314, 471};

// Gives the ring's storage, or null when memory runs out.
using RingAllocator = std::function<std::unique_ptr<std::uint32_t[]>(std::size_t words)>;

// The ordinary allocator (null instead of an exception when memory runs out).
RingAllocator SystemRingAllocator();

class LaggedGenerator {
  public:
    // Takes the ring from `allocate`. When it gives none, prints the allocation message on the
    // error stream and ends the process with status 12.
    explicit LaggedGenerator(const RingAllocator& allocate);

    // Word 0 = seed, word i = 69069 * word (i-1) + 1; the first position at the ring's last word.
    void Seed(std::uint32_t seed);
    std::uint32_t Next();

  private:
    std::unique_ptr<std::uint32_t[]> ring_;
    std::size_t positions_[4] = {};
};

}  // namespace tamflash
