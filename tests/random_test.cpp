// The seeded random source: its pinned first draws (random_draws.h), and its ranges.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <set>

#include "engine/log.h"
#include "random_draws.h"

namespace {

// Guards the seeded source in two ways: against the pinned table, so the same seed gives the same
// draws in every build, and by sampling, so draws keep to their range. Each row or span starts
// from a freshly seeded source, so one failing does not shift the next.
TEST(Random, FirstDrawsAreTheSameInEveryBuild) {
    for (const fwtest::Draws& d : fwtest::kDraws) {
        SCOPED_TRACE(testing::Message() << "seed " << d.seed << ", " << d.lo << " to " << d.hi);
        fw::Random r(d.seed);
        std::array<int, 8> got{};
        for (int& v : got) v = r.range(d.lo, d.hi);
        EXPECT_EQ(got, d.first);
    }
}

// Any ints: in range, both ends reached, the ends in either order, a one-value range.
TEST(Random, DrawsStayInTheirRangeAndReachBothEnds) {
    struct Span {
        int lo, hi;
    };
    for (const Span s : {Span{0, 1}, Span{1, 7}, Span{-3, 3}, Span{INT_MAX - 2, INT_MAX}, Span{INT_MIN, INT_MIN + 2},
                         Span{4, 4}}) {
        SCOPED_TRACE(testing::Message() << s.lo << " to " << s.hi);
        // Both sources share a seed and draw in step, so swapped ends must give the same value
        // each time.
        fw::Random r(99), swapped(99);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = r.range(s.lo, s.hi);
            ASSERT_GE(v, s.lo);
            ASSERT_LE(v, s.hi);
            ASSERT_EQ(swapped.range(s.hi, s.lo), v);
            seen.insert(v);
        }
        // INT_MAX - 2 to INT_MAX gives 2 + 1 = 3 values. The sum is done in int, so the full range
        // is tested apart below.
        EXPECT_EQ(seen.size(), std::size_t(s.hi - s.lo + 1));
    }
    fw::Random r(3);
    std::set<bool> signs;
    for (int i = 0; i < 64; ++i) signs.insert(r.range(INT_MIN, INT_MAX) < 0);
    EXPECT_EQ(signs.size(), 2u) << "the full range gives negative and positive values";
}

}  // namespace
