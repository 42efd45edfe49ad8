// The lagged generator of the card test against its recurrence computed independently.
#include <gtest/gtest.h>

#include "tamflash/stress/stress_generator.h"

namespace {

// x(0..9688) from the seed, then x(n) = x(n-9689) ^ x(n-157) ^ x(n-314) ^ x(n-471).
std::vector<std::uint32_t> Recurrence(std::uint32_t seed, std::size_t draws) {
    std::vector<std::uint32_t> x{seed};
    while (x.size() < 9689) x.push_back(69069u * x.back() + 1u);
    for (std::size_t k = 0; k < draws; ++k) {
        const std::size_t n = x.size();
        x.push_back(x[n - 9689] ^ x[n - 157] ^ x[n - 314] ^ x[n - 471]);
    }
    return {x.begin() + 9689, x.end()};
}

TEST(LaggedGenerator, FollowsItsRecurrenceAcrossSeveralTurnsOfTheRing) {
    for (const std::uint32_t seed : {0u, 1u, 1700000000u, 0xFFFFFFFFu}) {
        tamflash::LaggedGenerator generator(tamflash::SystemRingAllocator());
        generator.Seed(seed);
        const auto expected = Recurrence(seed, 3 * 9689 + 11);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(generator.Next(), expected[i]) << "seed " << seed << ", draw " << i;
        }
    }
}

TEST(LaggedGenerator, ReseedingStartsTheSequenceAgain) {
    tamflash::LaggedGenerator generator(tamflash::SystemRingAllocator());
    generator.Seed(42);
    const std::uint32_t first = generator.Next();
    generator.Next();
    generator.Seed(42);
    EXPECT_EQ(generator.Next(), first);
}

TEST(LaggedGeneratorDeathTest, ARingThatCannotBeAllocatedEndsTheProcessWithStatus12) {
    const tamflash::RingAllocator none = [](std::size_t) { return std::unique_ptr<std::uint32_t[]>(); };
    EXPECT_EXIT(tamflash::LaggedGenerator{none}, ::testing::ExitedWithCode(12),
                "^check_alloc: Couldn't allocate enough memory. Exiting\n$");
}

}  // namespace
