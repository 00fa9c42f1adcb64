#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/cellref.h"

namespace {

CellRef CompactOf(long double v) {
    uint8_t bytes[10];
    std::memcpy(bytes, &v, 10);
    return CellRefMakeCompact(bytes);
}

// A number has a compact word only when the word reads back to the same ten
// bytes; the word then lies in the compact range and is no data address.
TEST(CompactReal, HoldsWholeNumbersAndFewBinaryPlacesBitForBit) {
    struct Case {
        long double v;
        bool compact;
    };
    const Case cases[] = {
        {128.5L, true},           {999.5L, true},         {16384.0L, true},       {-16385.0L, true},
        {67108863.0L, true},      {-67108863.0L, true},   {67108864.0L, false},   {-67108864.0L, false},
        {524287.0078125L, true},  {524288.0078125L, false},  // 1/128 needs s = 7: m below 2^26
        {200.0L + 1.0L / 128, true}, {200.0L + 1.0L / 256, false},
        {0.1L, false},            {1.0L / 3, false},      {1e10L, false},         {0.0L, true},
        {-0.0L, false},           {std::numeric_limits<long double>::infinity(), false},
        {std::numeric_limits<long double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.v));
        CellRef r = CompactOf(c.v);
        ASSERT_EQ(r != 0, c.compact);
        if (!r) continue;
        EXPECT_TRUE(CellRefIsCompact(r));
        EXPECT_FALSE(CellRefIsData(r));
        EXPECT_FALSE(CellRefIsImmediate(r));
        EXPECT_FALSE(CellRefIsEmpty(r));
        uint8_t back[10];
        uint8_t want[10];
        CellRefCompactReal10(r, back);
        std::memcpy(want, &c.v, 10);
        EXPECT_EQ(std::memcmp(back, want, 10), 0);
        long double value = CellRefCompactValue(r);
        EXPECT_EQ(std::memcmp(&value, want, 10), 0);
    }
}

// The encoder works on the bits; the processor's arithmetic is the judge.
TEST(CompactReal, EveryWholeNumberOverAPowerOfTwoReadsBackThroughTheProcessor) {
    for (int64_t m = -67108863; m <= 67108863; m += (m > -300 && m < 300) ? 1 : 9973) {
        for (int s = 0; s < 8; ++s) {
            long double v = static_cast<long double>(m) / static_cast<long double>(1 << s);
            uint8_t bytes[10];
            std::memcpy(bytes, &v, 10);
            CellRef r = CellRefMakeCompact(bytes);
            ASSERT_NE(r, 0u) << m << " / 2^" << s;
            uint8_t back[10];
            CellRefCompactReal10(r, back);
            ASSERT_EQ(std::memcmp(back, bytes, 10), 0) << m << " / 2^" << s;
            long double value = CellRefCompactValue(r);
            ASSERT_EQ(std::memcmp(&value, bytes, 10), 0) << m << " / 2^" << s;
        }
    }
}

TEST(CompactReal, RefusesEncodingsThatDoNotReadBackTheSame) {
    // 128.5 as an unnormal (integer bit clear) and as a pseudo-denormal:
    // the processor reads them as other numbers or not at all, so they keep
    // their ten bytes.
    long double v = 128.5L;
    uint8_t bytes[10];
    std::memcpy(bytes, &v, 10);
    bytes[7] &= 0x7F;
    EXPECT_EQ(CellRefMakeCompact(bytes), 0u);
    uint8_t pseudo[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0};
    EXPECT_EQ(CellRefMakeCompact(pseudo), 0u);
}

}  // namespace
