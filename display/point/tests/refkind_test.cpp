// The reference kinds that F4 steps through while pointing.
#include <gtest/gtest.h>

#include "display/point/point.h"

namespace {

TEST(RefKindTest, F4StepsBothCornersThroughTheEightKindsAndBack) {
    // From all relative: all absolute, column relative, row relative,
    // column and row, sheet, sheet and column, sheet and row, all relative.
    const uint8_t expected[] = {0x00, 0x09, 0x12, 0x1B, 0x24, 0x2D, 0x36, 0x3F};
    uint8_t flags = kRefKindAllRelative;
    for (uint8_t want : expected) {
        uint8_t second = RefKindStep(&flags);
        EXPECT_EQ(flags, want);
        EXPECT_EQ(second, want & 0x38);
    }
}

TEST(RefKindTest, EachCornerCountsOnItsOwnAndTheOtherBitsStay) {
    uint8_t flags = 0x80 | 0x07;   // first corner all relative, second absolute
    RefKindStep(&flags);
    EXPECT_EQ(flags, 0x80 | 0x08);
}

}  // namespace
