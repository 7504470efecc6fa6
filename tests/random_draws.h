// The first draws of the seeded random source for a few seeds and ranges: pinned, so that
// every build draws the same game from the same seed. Checked by random_test on the desktop
// and by random_draws_main.cpp in the browser build.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

namespace fwtest {

struct Draws {
    std::uint32_t seed;
    int lo, hi;
    std::array<int, 8> first;
};

// Worked out once by the engine, and checked against a separate Python reading of
// MT19937 and the multiply-shift draw. A change here changes every seeded game.
inline const Draws kDraws[] = {
    {1, 1, 7, {3, 7, 6, 7, 1, 1, 3, 7}},  // the praise
    {1, 2, 9, {5, 9, 7, 9, 2, 3, 4, 9}},  // a grown-up question's factors
    {7, 0, 1, {0, 0, 1, 0, 0, 1, 1, 0}},
    {12345, 0, 3, {3, 3, 1, 0, 0, 0, 0, 3}},
    {1, INT_MIN, INT_MAX,
     {-356387803, 2135392491, 946286476, 1857819720, -2146992385, -1597193335, -848975157, 2143362693}},
    // 2^31 + 1 values: nearly half the words are drawn again (13 words for these 8).
    {4294967295u, -(1 << 30), 1 << 30,
     {-864078639, 885585414, 620698586, 56524576, 601303147, 581140733, -1035216660, 200092537}},
    {7, 5, -5, {-5, -3, 3, -2, -1, 5, 2, 0}},  // ends given the wrong way round
};

}  // namespace fwtest
