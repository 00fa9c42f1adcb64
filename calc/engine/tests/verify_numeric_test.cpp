// Results at the far ends of the exponent range, where the processor's
// arithmetic can lose a value to zero while the software arithmetic reports
// the underflow: both engines must still give the same value and tag.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calc/engine/tests/fakecells.h"

namespace {

struct Result {
    uint8_t tag;
    X80 bits;
};

Result RunOn(int mode, const std::function<void()>& program) {
    NumEngineSelect(mode);
    ValStackInit();
    program();
    Result r{ValTopTag(), X80FromLd(g_valStack.num[g_valStack.sp])};
    ValStackReset(0);
    NumEngineSelect(kNumEngineProcessor);
    return r;
}

Result BothEngines(const std::function<void()>& program) {
    Result hw = RunOn(kNumEngineProcessor, program);
    Result sw = RunOn(kNumEngineSoftware, program);
    EXPECT_EQ(hw.tag, sw.tag);
    EXPECT_EQ(hw.bits.m, sw.bits.m);
    EXPECT_EQ(hw.bits.se, sw.bits.se);
    return hw;
}

class NumericExtremesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        CalcEngineInit(false);
    }
    void TearDown() override {
        ValStackReset(0);
        NumEngineSelect(kNumEngineProcessor);
    }
};

const long double kMinNormal = 0x1p-16382L;

// A power whose exact squaring steps fall below the smallest number is an
// underflow, never 0.
TEST_F(NumericExtremesTest, PowerUnderflowIsErr) {
    const struct {
        long double x, y;
    } cases[] = {{0x1p-10000L, 2}, {0x1p-6000L, 3}, {-0x1p-9000L, 2}, {0x1p10000L, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.y));
        Result r = BothEngines([&] { ValPushLongDouble(c.x); ValPushLongDouble(c.y); ValPow(); });
        EXPECT_EQ(r.tag, kTagErr);
    }
}

// Rounding a tiny number to tens or more is 0 (with the number's sign),
// whether the scaled value lands below the smallest number or beyond.
TEST_F(NumericExtremesTest, RoundingATinyNumberToNegativePlacesGivesZero) {
    const struct {
        long double x;
        int places;
    } cases[] = {{kMinNormal, -117}, {-kMinNormal, -117}, {0x1p-16380L, -5}, {-0x1p-16380L, -5}, {kMinNormal, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.places);
        Result r = BothEngines([&] { ValPushLongDouble(c.x); NumPrimTable.round(c.places); });
        EXPECT_EQ(r.tag, kTagNumber);
        EXPECT_TRUE(X80IsZero(r.bits));
    }
    // a huge number rounded to many places overflows the scaling: unchanged
    Result big = BothEngines([] { ValPushLongDouble(0x1p16380L); NumPrimTable.round(5); });
    EXPECT_EQ(X80ToLd(big.bits), 0x1p16380L);
}

// A digit record of a number far below its scale holds zero digits.
TEST_F(NumericExtremesTest, DigitRecordOfATinyNumberIsZero) {
    const struct {
        long double x;
        int8_t scale;
    } cases[] = {{kMinNormal, 117}, {0x1p-16300L, 100}, {-0x1p-16000L, 117}, {kMinNormal, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
            NumEngineSelect(mode);
            ValStackInit();
            ValPushLongDouble(c.x);
            uint8_t rec[kDecimalRecordBytes] = {};
            rec[19] = static_cast<uint8_t>(c.scale);
            EXPECT_EQ(ValPopDecimal(rec, 18), 0) << "mode " << mode;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 19), "+000000000000000000");
            EXPECT_EQ(ValDepth(), 0);
        }
    }
}

// The angle of a point far out on the negative x axis, just off it, is pi
// (with the sign of y); just off the positive axis the angle underflows.
TEST_F(NumericExtremesTest, AngleOfAPointJustOffTheNegativeAxis) {
    const struct {
        long double x, y;
        bool err;
        long double expect;
    } cases[] = {
        {-0x1p16000L, 0x1p-16000L, false, X80ToLd(kX80Pi)},
        {-0x1p16000L, -0x1p-16000L, false, -X80ToLd(kX80Pi)},
        {0x1p16000L, 0x1p-16000L, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.y));
        Result r = BothEngines([&] { ValPushLongDouble(c.x); ValPushLongDouble(c.y); NumPrimTable.atan2(); });
        EXPECT_EQ(r.tag, c.err ? kTagErr : kTagNumber);
        if (!c.err) {
            EXPECT_EQ(X80ToLd(r.bits), c.expect);
        }
    }
}

}  // namespace
