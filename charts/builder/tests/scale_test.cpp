/*
 * Checks the scale computation by itself: data bounds and optional manual settings go in, and axis
 * bounds, steps and an interval count come out. Most tests are tables of cases whose result is
 * compared as one line of text, run under both numeric engines. Compute packs each case into
 * ten-byte reals and a request, then unpacks what the call left there. The final test takes no
 * fixed answers but works out the expected step independently over many magnitudes and signs.
 */
#include "charts/builder/scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"

namespace {

class ChartScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        NumEngineChoose(false);
        ValStackInit();
    }
    // Each test must leave the value stack as empty as SetUp made it.
    void TearDown() override { EXPECT_EQ(ValDepth(), 0); }
};

// The flags are apart from the values because a manual 0 differs from no manual value: Step(0)
// sets the flag and tests that very case.
struct Manual {
    bool low = false, high = false, step = false, minor = false;
    long double lowValue = 0, highValue = 0, stepValue = 0, minorValue = 0;
};

// dataLow and dataHigh are the data bounds as the call leaves them, which may differ from those
// passed in; n is the interval count it returns.
struct Scale {
    long double low = 0, high = 0, step = 0, minor = 0;
    long double dataLow = 0, dataHigh = 0;
    uint16_t n = 0;
};

// The axis set-up's side of the call: data low and high hold the manual
// limits where they are set.
Scale Compute(uint16_t type, long double lo, long double hi, bool origin = false, const Manual& m = {},
              int16_t requested = 0) {
    uint8_t dataLow[10], dataHigh[10], low[10] = {}, high[10] = {}, step[10], minor[10];
    ChartRealSet(dataLow, m.low ? m.lowValue : lo);
    ChartRealSet(dataHigh, m.high ? m.highValue : hi);
    // The step buffers work both ways: they carry the manual steps in and hold the chosen steps
    // after the call.
    ChartRealSet(step, m.stepValue);
    ChartRealSet(minor, m.minorValue);
    ChartScaleRequest rq;
    rq.lowOut = low;
    rq.highOut = high;
    rq.majorStep = step;
    rq.minorStep = minor;
    rq.manualLow = m.low;
    rq.manualHigh = m.high;
    rq.manualStep = m.step;
    rq.manualMinor = m.minor;
    rq.scaleType = type;
    rq.result = 7;
    Scale s;
    s.n = ChartScaleCompute(origin, requested, dataLow, dataHigh, &rq);
    s.low = ChartRealGet(low);
    s.high = ChartRealGet(high);
    s.step = ChartRealGet(step);
    s.minor = ChartRealGet(minor);
    s.dataLow = ChartRealGet(dataLow);
    s.dataHigh = ChartRealGet(dataHigh);
    return s;
}

// Ten significant digits keep last-place rounding out of the comparison, so one expected text
// serves both engines. The data bounds are left out; tests that need them read the fields.
std::string Text(const Scale& s) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.10Lg..%.10Lg step %.10Lg minor %.10Lg n %u", s.low, s.high, s.step, s.minor,
                  static_cast<unsigned>(s.n));
    return buf;
}

Manual Low(long double v) {
    Manual m;
    m.low = true;
    m.lowValue = v;
    return m;
}
Manual High(long double v) {
    Manual m;
    m.high = true;
    m.highValue = v;
    return m;
}
// Keeps the order it is given, so Bounds(5, 3) can pose a low above the high.
Manual Bounds(long double lo, long double hi) {
    Manual m = Low(lo);
    m.high = true;
    m.highValue = hi;
    return m;
}
Manual Step(long double step) {
    Manual m;
    m.step = true;
    m.stepValue = step;
    return m;
}
Manual Minor(long double minor) {
    Manual m;
    m.minor = true;
    m.minorValue = minor;
    return m;
}

// lo and hi play no part where the manual limit on that side is set, so such rows often just give
// 0.
struct Case {
    const char* what;
    uint16_t type;
    long double lo, hi;
    bool origin;
    Manual manual;
    const char* want;
};

// Both numeric engines give the same scales.
void RunCases(const Case* cases, size_t count) {
    for (bool software : {false, true}) {
        NumEngineChoose(software);
        ValStackInit();
        for (size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.what) + (software ? " (software engine)" : ""));
            EXPECT_EQ(Text(Compute(c.type, c.lo, c.hi, c.origin, c.manual)), c.want);
        }
    }
    NumEngineChoose(false);
}

// Automatic bounds first widen by 5 percent of the span, then go outward to whole steps. For
// -10..30 that is -12..32; the span of 44 has five intervals of 8.8, which round to 10, and the
// axis runs -20..40. The minor step is half the major one.
TEST_F(ChartScaleTest, LinearAxesReachRoundStepsAroundTheData) {
    const Case cases[] = {
        // The margin never pushes a non-negative low below 0; 99.75 has the
        // leading digits 99, five intervals, step 20.
        {"data 0..95", kChartScaleLinear, 0, 95, false, {}, "0..100 step 20 minor 10 n 5"},
        // One value forces the origin: 0..7.35 gives four intervals of 2.
        {"a single value", kChartScaleLinear, 7, 7, false, {}, "0..8 step 2 minor 1 n 4"},
        {"a positive range without the origin", kChartScaleLinear, 50, 90, false, {}, "40..100 step 10 minor 5 n 6"},
        {"a positive range with the origin", kChartScaleLinear, 50, 90, true, {}, "0..100 step 20 minor 10 n 5"},
        {"a range across 0", kChartScaleLinear, -10, 30, false, {}, "-20..40 step 10 minor 5 n 6"},
        {"negative data with the origin", kChartScaleLinear, -50, -10, true, {}, "-60..0 step 20 minor 10 n 3"},
        // Without the origin the high is the smaller of 0 and the widened
        // high.
        {"negative data without the origin", kChartScaleLinear, -50, -30, false, {}, "-55..-25 step 5 minor 2.5 n 6"},
        {"tiny magnitudes", kChartScaleLinear, 0.0001L, 0.0005L, false, {}, "0..0.0006 step 0.0001 minor 5e-05 n 6"},
        {"huge magnitudes", kChartScaleLinear, 1e20L, 5e20L, false, {}, "0..6e+20 step 1e+20 minor 5e+19 n 6"},
        {"all values 0", kChartScaleLinear, 0, 0, false, {}, "0..1 step 0.2 minor 0.1 n 5"},
    };
    RunCases(cases, std::size(cases));
}

// Manual limits get no margin: 3..5 has a span of exactly 2, so four steps of 0.5. A minor step
// counts by its size and is held to the major step, so 50 becomes 20; a minor of 0 also ends as
// the major step.
TEST_F(ChartScaleTest, ManualLimitsAndStepsHoldAndTheOthersFollow) {
    const Case cases[] = {
        {"manual low above manual high: exchanged", kChartScaleLinear, 0, 0, false, Bounds(5, 3),
         "3..5 step 0.5 minor 0.25 n 4"},
        {"manual low 8 above the data", kChartScaleLinear, 0, 5, false, Low(8), "8..12 step 1 minor 0.5 n 4"},
        {"manual high below the data", kChartScaleLinear, 20, 0, false, High(10), "5..10 step 1 minor 0.5 n 5"},
        // A manual step rounds automatic bounds outward; a whole multiple
        // of the step at the high goes one step further.
        {"manual step 30", kChartScaleLinear, 0, 95, false, Step(30), "0..120 step 30 minor 15 n 4"},
        {"manual step rounds the widened bounds outward", kChartScaleLinear, -20, 5, true, Step(10),
         "-30..10 step 10 minor 5 n 4"},
        {"negative manual step counts by its size", kChartScaleLinear, 0, 95, false, Step(-30),
         "0..120 step 30 minor 15 n 4"},
        {"manual step 0 is left to the scale", kChartScaleLinear, 0, 95, false, Step(0),
         "0..100 step 20 minor 10 n 5"},
        {"manual minor above the major step", kChartScaleLinear, 0, 95, false, Minor(50),
         "0..100 step 20 minor 20 n 5"},
        {"negative manual minor", kChartScaleLinear, 0, 95, false, Minor(-4), "0..100 step 20 minor 4 n 5"},
        {"manual minor 0", kChartScaleLinear, 0, 95, false, Minor(0), "0..100 step 20 minor 20 n 5"},
    };
    RunCases(cases, std::size(cases));
}

// The data's high of 5 lies below the manual low of 8, so it is replaced by 12, half of 8 further
// up. The new high is written back to the caller's data bounds, which the text of the scale does
// not show.
TEST_F(ChartScaleTest, ManualLowAboveTheDataWidensTheHighBeforeTheStep) {
    Scale s = Compute(kChartScaleLinear, 0, 5, false, Low(8));
    EXPECT_EQ(s.dataHigh, 12);
    EXPECT_EQ(s.dataLow, 8);
}

// The margin of 50 takes the high to 1050. As a whole multiple of the step it goes one step
// further, to 1051, and the count is returned uncapped.
TEST_F(ChartScaleTest, AManualStepOfTinyIntervalsReportsThemAll) {
    // 0..1050 in steps of 1; the caller drops such a step and asks again.
    EXPECT_EQ(Compute(kChartScaleLinear, 0, 1000, false, Step(1)).n, 1051);
}

// Only the signs of the data choose the range; the values 5 and 80 leave no mark on it. A step
// above 100 is cut to 100, and an axis may end short of 100 when the step does not divide it, as
// 40 does at 80.
TEST_F(ChartScaleTest, PercentAxesRunToAHundredEitherSide) {
    const Case cases[] = {
        {"positive data", kChartScalePercent, 5, 80, false, {}, "0..100 step 10 minor 5 n 10"},
        {"negative data", kChartScalePercent, -80, -5, false, {}, "-100..0 step 20 minor 10 n 5"},
        {"data across 0", kChartScalePercent, -5, 80, false, {}, "-100..100 step 20 minor 10 n 10"},
        // 2.5 intervals round to 3, which would pass 100: two remain.
        {"manual step 40", kChartScalePercent, 5, 80, false, Step(40), "0..80 step 40 minor 20 n 2"},
        {"manual step above 100", kChartScalePercent, 5, 80, false, Step(150), "0..100 step 100 minor 50 n 1"},
        {"manual bounds are ignored", kChartScalePercent, 5, 80, false, Bounds(20, 30),
         "0..100 step 10 minor 5 n 10"},
    };
    RunCases(cases, std::size(cases));
}

// Bounds come back as exponents of ten, so 0..4 means 1 to 10000 and -3..-1 means 0.001 to 0.1. A
// lone 50 reaches down to exponent 0 rather than starting at its own decade, 1.
TEST_F(ChartScaleTest, LogarithmicAxesSpanWholeDecades) {
    const Case cases[] = {
        {"data 3..4000", kChartScaleLog, 3, 4000, false, {}, "0..4 step 1 minor 1 n 4"},
        {"manual 3..4000 rounds out to powers of ten", kChartScaleLog, 0, 0, false, Bounds(3, 4000),
         "0..4 step 1 minor 1 n 4"},
        // 12 decades: 6 is the only divisor from 5 to 9.
        {"twelve decades", kChartScaleLog, 0, 0, false, Bounds(1, 1e12L), "0..12 step 2 minor 2 n 6"},
        // 13 decades have no divisor; one more decade at the top gives 14.
        {"thirteen decades widen", kChartScaleLog, 1.5L, 8e11L, false, {}, "0..14 step 2 minor 2 n 7"},
        {"data below 1", kChartScaleLog, 0.002L, 0.05L, false, {}, "-3..-1 step 1 minor 1 n 2"},
        {"one value", kChartScaleLog, 50, 50, false, {}, "0..2 step 1 minor 1 n 2"},
        {"manual step 0 is left to the scale", kChartScaleLog, 3, 4000, false, Step(0), "0..4 step 1 minor 1 n 4"},
    };
    RunCases(cases, std::size(cases));
}

// With nothing positive to take a logarithm of, the axis falls back to the single decade 0..1. An
// automatic high on a power of ten moves on, so 1000 gives exponent 4, while a manual high of 500
// gives 3.
TEST_F(ChartScaleTest, LogarithmicAxesWithoutPositiveBoundsStayFinite) {
    const Case cases[] = {
        {"no positive value", kChartScaleLog, 0, 0, false, {}, "0..1 step 1 minor 1 n 1"},
        {"negative data", kChartScaleLog, -5, -1, true, {}, "0..1 step 1 minor 1 n 1"},
        {"manual bounds not above 0", kChartScaleLog, 0, 0, false, Bounds(-10, 0), "0..1 step 1 minor 1 n 1"},
        // A manual bound not above 0 counts as automatic; the positive one
        // still reaches the origin.
        {"manual low not above 0", kChartScaleLog, 0, 1000, false, Low(-5), "0..4 step 1 minor 1 n 4"},
        {"manual high 0", kChartScaleLog, 5, 0, false, High(0), "0..1 step 1 minor 1 n 1"},
        {"manual low 0 with a manual high", kChartScaleLog, 0, 0, false, Bounds(0, 500), "0..3 step 1 minor 1 n 3"},
    };
    RunCases(cases, std::size(cases));
    // Compute is run again because the text leaves out the data bounds; these must be finite too,
    // or later use of them would carry an infinity or NaN along.
    for (const Case& c : cases) {
        Scale s = Compute(c.type, c.lo, c.hi, c.origin, c.manual);
        EXPECT_TRUE(std::isfinite(s.dataLow) && std::isfinite(s.dataHigh)) << c.what;
    }
}

// The count depends on the first two digits of the span, cut off and not rounded: 12.9 still
// counts as 12 and gives 6, while 13 gives 3. Magnitude drops out, so 0.47 and 47 are alike, and
// so does sign. The rows sit on both sides of the table's edges, and an empty span gives 5.
TEST_F(ChartScaleTest, TheSpanTableGivesTheIntervalCount) {
    struct {
        long double lo, hi;
        uint16_t want;
    } cases[] = {
        {0, 10, 5},    {0, 11, 6},   {0, 12.9L, 6}, {0, 13, 3},   {0, 20, 4},  {0, 21, 5},   {0, 25, 5},
        {0, 26, 3},    {0, 30, 3},   {0, 31, 4},    {0, 40, 4},   {0, 41, 5},  {0, 50, 5},   {0, 51, 3},
        {0, 60, 3},    {0, 61, 4},   {0, 80, 4},    {0, 81, 3},   {0, 90, 3},  {0, 91, 5},   {0, 99.9L, 5},
        {-3, 0, 3},    {0, 0.47L, 5}, {0, 0.035L, 4}, {0, 7e15L, 4}, {5, 5, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChartScaleTickCount(c.lo, c.hi), c.want) << static_cast<double>(c.lo) << ".." << static_cast<double>(c.hi);
    }
}

// Over many magnitudes and signs: the chosen step is the 1-2-5 multiple of a
// power of ten nearest (by ratio) to the widened span over the table's
// interval count, and the bounds are whole steps around the data.
TEST_F(ChartScaleTest, StepsAreTheNearestRoundNumbersAtEveryMagnitude) {
    const long double spans[] = {1.0L, 1.3L, 1.7L, 2.2L, 2.9L, 3.6L, 4.4L, 5.5L, 6.8L, 8.3L, 9.4L};
    // As shares of the span these cover a low at 0, all positive data, data across 0 (-0.61..0.39)
    // and all negative data (-1.9..-0.9).
    const long double offsets[] = {0.0L, 0.37L, -0.61L, -1.9L};
    for (int e = -15; e <= 15; e += 3) {
        long double scale = powl(10.0L, e);
        for (long double span : spans) {
            for (long double offset : offsets) {
                long double lo = offset * span * scale;
                long double hi = lo + span * scale;
                Scale s = Compute(kChartScaleLinear, lo, hi);
                SCOPED_TRACE(Text(s) + " for " + std::to_string(static_cast<double>(lo)) + ".." +
                             std::to_string(static_cast<double>(hi)));
                // The widened data of the step choice.
                long double m = 0.05L * (hi - lo);
                // The margin may not carry a bound across 0: a low of 0 stays 0, and a high at or
                // below 0 stops there.
                long double wideLo = lo >= 0 ? (lo - m > 0 ? lo - m : 0) : lo - m;
                long double wideHi = hi <= 0 ? (hi + m < 0 ? hi + m : 0) : hi + m;
                // For data 0..1 the widened span is 1.05, its digits 10 give five intervals, and r
                // is 0.21, for which 0.2 is the nearest candidate.
                long double r = (wideHi - wideLo) / ChartScaleTickCount(wideLo, wideHi);
                long double best = 0, bestDistance = 1e9L;
                // The range must reach past the steps in play, which run from about 2e-16 to 2e15,
                // or the search would settle on a wrong neighbour.
                for (int k = -20; k <= 20; ++k) {
                    for (long double mult : {1.0L, 2.0L, 5.0L}) {
                        long double candidate = mult * powl(10.0L, k);
                        // Distance in logarithms makes nearness a matter of ratio: between 2 and 5
                        // the change comes at about 3.16, not at 3.5.
                        long double distance = fabsl(log10l(candidate / r));
                        if (distance < bestDistance) {
                            bestDistance = distance;
                            best = candidate;
                        }
                    }
                }
                // Compared as a quotient, since an absolute tolerance would accept anything at
                // steps as small as 2e-16.
                EXPECT_NEAR(static_cast<double>(s.step / best), 1.0, 1e-12);
                EXPECT_LE(s.low, lo);
                EXPECT_GE(s.high, hi);
                // Both bounds must be whole multiples of the step, within rounding error.
                long double qLow = s.low / s.step, qHigh = s.high / s.step;
                EXPECT_NEAR(static_cast<double>(qLow - roundl(qLow)), 0.0, 1e-9);
                EXPECT_NEAR(static_cast<double>(qHigh - roundl(qHigh)), 0.0, 1e-9);
                // Rounded before the cast, which would otherwise cut a quotient just under 6 down
                // to 5.
                EXPECT_EQ(s.n, static_cast<uint16_t>(roundl((s.high - s.low) / s.step)));
                // The widened span is only a guide: a bound may stop inside it by less than one
                // step, provided it still encloses the data as checked above.
                EXPECT_LT(s.low, wideLo + s.step);
                EXPECT_GT(s.high, wideHi - s.step);
            }
        }
    }
}

}  // namespace
