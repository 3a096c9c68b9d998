/*
 * Checks the bounds of the two Range overloads and that a seed fixes the sequence drawn after it.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(Random, IntegerRangeIsHalfOpenAndFloatRangeIsClosed) {
    engine::Random::InitState(7);
    std::set<int> ints;
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        ints.insert(engine::Random::Range(1, 4));
        const float f = engine::Random::Range(0.0f, 1.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        // Over 20000 draws, the odds of missing either outer thousandth are near e^-20, and the
        // fixed seed makes the outcome repeat from run to run.
        sawLow |= f < 1e-3f;
        sawHigh |= f > 1 - 1e-3f;
    }
    EXPECT_EQ(ints, (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(engine::Random::Range(5, 5), 5) << "an empty range gives its start";
}

TEST(Random, SameSeedSameSequence) {
    auto draw = [] {
        std::vector<int> v;
        for (int i = 0; i < 10; ++i) v.push_back(engine::Random::Range(0, 100));
        return v;
    };
    engine::Random::InitState(42);
    const auto first = draw();
    engine::Random::InitState(42);
    EXPECT_EQ(draw(), first);
}

}  // namespace
