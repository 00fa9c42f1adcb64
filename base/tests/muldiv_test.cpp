#include "base/muldiv.h"

#include <gtest/gtest.h>

namespace {

TEST(MulDivRound, RoundsHalfTowardZeroAndSaturatesWithTheSign) {
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {7, 3, 2, 10},        // 10 remainder 1: exactly half goes toward zero
        {10, 3, 4, 7},
        {9, 1, 2, 4},
        {10, 1, 4, 2},
        {-10, 1, 4, -2},
        {7, 5, 3, 12},        // 11 remainder 2: rounds away from zero
        {-7, 5, 3, -12},
        {7, -5, 3, -12},
        {11, 1, 4, 3},
        {-11, 1, 4, -3},
        {30000, 30000, 1, 0x7FFF},
        {-300, 300, 1, -0x7FFF},   // an overflow keeps its sign
        {300, 300, -1, -0x7FFF},
        {5, 5, 0, 0x7FFF},         // division by zero: the sign of a x b
        {-5, 5, 0, -0x7FFF},
        {0, 9, 4, 0},
        {0, 9, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
