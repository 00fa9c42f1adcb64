// Both numeric engines on the same cases: results must be bit-identical,
// also at the far ends of the exponent range, and the special cases must
// give the documented values or ERR.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "calc/engine/tests/fakecells.h"

namespace {

// Runs short stack programs on the processor and the software engine and compares the tag and all
// the bits of the value left on top. RunOn selects an engine, starts an empty stack, runs the
// program and captures the top entry; Both calls it for each engine and hands the processor's
// outcome to the test for its own checks. Several tests of operations that pop into C++ values or
// buffers select each engine in a loop instead, since their result is not on the stack. The
// selected engine and the stack are global, so these paths end by going back to the processor
// engine.
struct Outcome {
    uint8_t tag;
    X80 bits;
    long double value() const { return X80ToLd(bits); }
    bool err() const { return tag == kTagErr; }
};

// Runs the same stack program on one engine and answers the top value.
Outcome RunOn(int mode, const std::function<void()>& program) {
    NumEngineSelect(mode);
    ValStackInit();
    program();
    // The entry is read before the reset below, so the program must leave its result on top.
    Outcome o{ValTopTag(), X80FromLd(g_valStack.num[g_valStack.sp])};
    ValStackReset(0);
    NumEngineSelect(kNumEngineProcessor);
    return o;
}

// Runs on both engines and insists on the same tag and the same bits.
Outcome Both(const std::function<void()>& program) {
    Outcome hw = RunOn(kNumEngineProcessor, program);
    Outcome sw = RunOn(kNumEngineSoftware, program);
    // EXPECT rather than ASSERT: a fatal assertion cannot stand in a function that returns a
    // value, and the caller's checks still run after a mismatch.
    EXPECT_EQ(hw.tag, sw.tag);
    EXPECT_EQ(hw.bits.m, sw.bits.m) << std::hex << hw.bits.m << " vs " << sw.bits.m;
    EXPECT_EQ(hw.bits.se, sw.bits.se);
    return hw;
}

void PushLd(long double v) { ValPushLongDouble(v); }

class NumericTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        CalcEngineInit(false);
    }
    void TearDown() override {
        // A failed ASSERT leaves a test at once, perhaps with the software engine selected and
        // values on the stack; both are put back here.
        ValStackReset(0);
        NumEngineSelect(kNumEngineProcessor);
    }
};

// ---- basic operations on many operands: the software arithmetic must
// round exactly as the processor does ----
TEST_F(NumericTest, BasicOperationsAgreeBitForBit) {
    std::mt19937_64 rng(12345);
    auto randomValue = [&]() -> long double {
        // Exponents run from -40 to 39, far from overflow. The format stores its leading 1
        // explicitly, so bit 63 must be set for a normal number.
        X80 x = X80Make(rng() & 1, static_cast<int>(kX80Bias - 40 + (rng() % 80)), rng() | (1ull << 63));
        if (rng() % 5 == 0) x.m &= ~0xFFFFFFull;  // short significands make ties
        return X80ToLd(x);
    };
    const std::function<void()> ops[] = {ValAdd, ValSub, ValMul, ValDiv};
    for (int i = 0; i < 3000; ++i) {
        long double a = randomValue(), b = randomValue();
        for (auto& op : ops) Both([&] { PushLd(a); PushLd(b); op(); });
        Both([&] { PushLd(std::fabs(a)); NumPrimTable.sqrt(); });
        Both([&] { PushLd(a); PushLd(b); NumPrimTable.mod(); });
    }
}

// Operands over the whole exponent range: overflow and underflow must be
// ERR on both engines alike, and so must every transcendental result.
TEST_F(NumericTest, WideRangeAndFunctionsAgree) {
    std::mt19937_64 rng(777);
    auto wide = [&]() -> long double {
        // The biased exponent runs from 1 to 0x7FFE, which leaves out 0 (zero and subnormals) and
        // 0x7FFF (infinities and NaNs).
        return X80ToLd(X80Make(rng() & 1, static_cast<int>(1 + rng() % 0x7FFE), rng() | (1ull << 63)));
    };
    auto modest = [&]() -> long double {
        // Exponents from -20 to 19 put about half the operands below 1 in magnitude, so asin and
        // acos meet arguments inside and outside their domain.
        return X80ToLd(X80Make(rng() & 1, static_cast<int>(kX80Bias - 20 + (rng() % 40)), rng() | (1ull << 63)));
    };
    for (int i = 0; i < 2000; ++i) {
        long double a = wide(), b = wide();
        Both([&] { PushLd(a); PushLd(b); ValMul(); });
        Both([&] { PushLd(a); PushLd(b); ValDiv(); });
        Both([&] { PushLd(a); PushLd(b); ValAdd(); });
        Both([&] { PushLd(std::fabs(a)); NumPrimTable.sqrt(); });
    }
    // Each lambda reads its table slot when called, which is after RunOn has selected the engine.
    // Negative operands reach ln and log10 too, and there the engines must agree on ERR.
    void (*const unary[])() = {
        [] { NumPrimTable.ln(); },  [] { NumPrimTable.log10(); }, [] { NumPrimTable.exp(); },
        [] { NumPrimTable.sin(); }, [] { NumPrimTable.cos(); },   [] { NumPrimTable.tan(); },
        [] { NumPrimTable.asin(); }, [] { NumPrimTable.acos(); }, [] { NumPrimTable.round(3); },
        [] { NumPrimTable.trunc(); }, [] { NumPrimTable.frac(); },
    };
    for (int i = 0; i < 300; ++i) {
        long double a = modest(), b = modest();
        for (auto f : unary) Both([&] { PushLd(a); f(); });
        Both([&] { PushLd(a); PushLd(b); NumPrimTable.atan2(); });
        // A negative base with a fractional exponent is ERR, so the base is made positive here;
        // the next line keeps its sign with whole exponents from -29 to 29.
        Both([&] { PushLd(std::fabs(a)); PushLd(b); ValPow(); });
        Both([&] { PushLd(a); PushLd(static_cast<long double>(static_cast<int>(b) % 30)); ValPow(); });
    }
}

TEST_F(NumericTest, ExactAndRoundedCases) {
    struct Case {
        const char* name;
        long double a, b;
        void (*op)();
        long double expect;
    };
    // Next to 1 the numbers lie 2^-63 apart: 2^-64 is exactly half a step and goes to the even
    // neighbour 1, while 1.5 x 2^-64 goes up. The remainder takes the sign of the dividend, so 7
    // mod -3 is 1 and -7 mod 3 is -1. ValOr answers 1 for a nonzero operand, not the operand 3.
    const Case cases[] = {
        {"1+2", 1, 2, ValAdd, 3},
        {"0.1+0.2", 0.1L, 0.2L, ValAdd, 0.1L + 0.2L},
        {"x-x", 5, 5, ValSub, 0},
        {"1/3", 1, 3, ValDiv, 1.0L / 3},
        {"-6*7", -6, 7, ValMul, -42},
        {"ties to even", 1, 0x1p-64L, ValAdd, 1},
        {"above tie", 1, 0x1.8p-64L, ValAdd, 1 + 0x1p-63L},
        {"7 mod -3", 7, -3, NumPrimTable.mod, 1},
        {"-7 mod 3", -7, 3, NumPrimTable.mod, -1},
        {"(-2)^3", -2, 3, ValPow, -8},
        {"(-2)^2", -2, 2, ValPow, 4},
        {"2^10", 2, 10, ValPow, 1024},
        {"2^-2", 2, -2, ValPow, 0.25},
        {"10^-3 from the table", 10, -3, ValPow, 1.0L / 1000},
        {"min", 3, -2, ValMin, -2},
        {"max", 3, -2, ValMax, 3},
        {"and", 3, 0, ValAnd, 0},
        {"or", 3, 0, ValOr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Both([&] { PushLd(c.a); PushLd(c.b); c.op(); });
        EXPECT_EQ(o.tag, kTagNumber);
        EXPECT_EQ(o.value(), c.expect);
    }
}

TEST_F(NumericTest, ErrorsBecomeErrNeverInfinities) {
    struct Case {
        const char* name;
        std::function<void()> program;
    };
    // Both are ordinary numbers, but big x big is 2^32000, above the 2^16384 limit, and tiny x
    // tiny and tiny / big are 2^-32000, below the smallest subnormal 2^-16445.
    const long double big = 0x1p16000L, tiny = 0x1p-16000L;
    const Case cases[] = {
        {"1/0", [] { PushLd(1); PushLd(0); ValDiv(); }},
        {"0/0", [] { PushLd(0); PushLd(0); ValDiv(); }},
        {"overflow", [&] { PushLd(big); PushLd(big); ValMul(); }},
        {"underflow to zero", [&] { PushLd(tiny); PushLd(tiny); ValMul(); }},
        {"underflow division", [&] { PushLd(tiny); PushLd(big); ValDiv(); }},
        {"sqrt(-1)", [] { PushLd(-1); NumPrimTable.sqrt(); }},
        {"ln(0)", [] { PushLd(0); NumPrimTable.ln(); }},
        {"log10(-5)", [] { PushLd(-5); NumPrimTable.log10(); }},
        {"(-8)^(1/3)", [] { PushLd(-8); PushLd(1.0L / 3); ValPow(); }},
        {"0^0", [] { PushLd(0); PushLd(0); ValPow(); }},
        {"0^-1", [] { PushLd(0); PushLd(-1); ValPow(); }},
        {"1 mod 0", [] { PushLd(1); PushLd(0); NumPrimTable.mod(); }},
        {"exp(20000)", [] { PushLd(20000); NumPrimTable.exp(); }},
        {"sin(1.4e10)", [] { PushLd(1.4e10L); NumPrimTable.sin(); }},
        {"tan(1.4e10)", [] { PushLd(1.4e10L); NumPrimTable.tan(); }},
        {"asin(1.5)", [] { PushLd(1.5L); NumPrimTable.asin(); }},
        {"atan2(0,0)", [] { PushLd(0); PushLd(0); NumPrimTable.atan2(); }},
        {"10^5000", [] { PushLd(10); PushLd(5000); ValPow(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Both(c.program);
        EXPECT_TRUE(o.err());
        // An ERR entry also carries the number 0, so an infinity or NaN left beneath the tag would
        // fail.
        EXPECT_EQ(o.value(), 0);
    }
}

TEST_F(NumericTest, PowersOfTenComeFromTheTable) {
    Outcome p117 = Both([] { PushLd(10); PushLd(117); ValPow(); });
    X80 t = X80Pow10(117);
    EXPECT_EQ(p117.bits.m, t.m);
    EXPECT_EQ(p117.bits.se, t.se);
    // 10^27 is 5^27 x 2^27, and 5^27 needs 63 bits, so the 64-bit significand holds it without
    // rounding.
    EXPECT_EQ(X80ToLd(X80Pow10(27)), 1e27L);  // exact
    // 10^118 is outside the table: logarithms, close to the true value
    Outcome p118 = Both([] { PushLd(10); PushLd(118); ValPow(); });
    EXPECT_EQ(p118.tag, kTagNumber);
    EXPECT_NEAR(static_cast<double>(p118.value() / 1e118L), 1.0, 1e-15);
}

TEST_F(NumericTest, TruncationNudgesValuesJustBelowAnInteger) {
    // The significand 0xC000000000000000 with this exponent is 3. Two units of 2^-62 less gives 3
    // - 2^-61, which must truncate to 3, while 2.9 below still gives 2.
    long double below3 = X80ToLd(X80Make(false, kX80Bias + 1, 0xBFFFFFFFFFFFFFFEull));  // 3 - 2 ulp... of 2
    Outcome t = Both([&] { PushLd(below3); NumPrimTable.trunc(); });
    EXPECT_EQ(t.value(), 3);
    EXPECT_EQ(Both([] { PushLd(-0.5L); NumPrimTable.trunc(); }).value(), 0);
    EXPECT_EQ(Both([] { PushLd(2.9L); NumPrimTable.trunc(); }).value(), 2);
    EXPECT_EQ(Both([] { PushLd(-2.9L); NumPrimTable.trunc(); }).value(), -2);
    // 1e18 and above are not nudged
    long double big = 1e19L - 1;
    EXPECT_EQ(Both([&] { PushLd(big); NumPrimTable.trunc(); }).value(), big);
}

TEST_F(NumericTest, DecimalRoundingIsHalfAwayFromZero) {
    // Values as typed: digits / 10^k in the extended format, so 2.675 lies
    // a few units of the last place below the half and the nudge lifts it.
    struct Case {
        int32_t digits;
        int scale;
        int places;
        int32_t expectDigits;
        int expectScale;
    };
    // 2675 and scale 3 is 2.675, which at 2 places becomes 268 / 100. Negative places round left
    // of the point: 1250 at -2 is 12.5 hundreds and goes to 1300, where half-to-even would give
    // 1200.
    const Case cases[] = {
        {2675, 3, 2, 268, 2},   {-2675, 3, 2, -268, 2}, {1250, 0, -2, 1300, 0}, {-1250, 0, -2, -1300, 0},
        {5, 1, 0, 1, 0},        {-5, 1, 0, -1, 0},      {25, 1, 0, 3, 0},       {1005, 3, 2, 101, 2},
        {123456, 3, 1, 1235, 1}, {1234, 3, 2, 123, 2},
    };
    // The engine under test does the division itself, and the expected value is built the same
    // way, so 268 / 100 can be compared for equality although 2.68 has no exact binary form.
    auto typed = [](int32_t digits, int scale) {
        ValPushLong(digits);
        uint8_t p[10];
        X80ToBytes(X80Pow10(scale), p);
        ValPushReal(p);
        ValDiv();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        Outcome o = Both([&] { typed(c.digits, c.scale); NumPrimTable.round(c.places); });
        Outcome expect = Both([&] { typed(c.expectDigits, c.expectScale); });
        EXPECT_EQ(o.tag, kTagNumber);
        EXPECT_EQ(o.value(), expect.value());
    }
}

TEST_F(NumericTest, IntegerStoresRoundToNearestEven) {
    struct Case {
        long double x;
        int32_t expect32;
        int16_t expect16;
    };
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4. A number too large for the target gives
    // its minimum, so 40000 is kept in 32 bits but becomes INT16_MIN in 16, and 1e12 overflows
    // both.
    const Case cases[] = {
        {2.5L, 2, 2},     {3.5L, 4, 4},           {-2.5L, -2, -2},     {0.49L, 0, 0},
        {40000, 40000, INT16_MIN}, {-32768, -32768, -32768}, {1e12L, INT32_MIN, INT16_MIN},
    };
    for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
        NumEngineSelect(mode);
        for (const auto& c : cases) {
            SCOPED_TRACE(static_cast<double>(c.x));
            ValStackInit();
            PushLd(c.x);
            EXPECT_EQ(ValPopLong(), c.expect32);
            PushLd(c.x);
            EXPECT_EQ(ValPopInt(), c.expect16);
            EXPECT_EQ(ValDepth(), 0);
        }
    }
    NumEngineSelect(kNumEngineProcessor);
}

TEST_F(NumericTest, ConversionsAgreeWithTheProcessor) {
    // The list takes in -0, the smallest normal double and subnormals below it. The extended
    // format holds each double exactly, so the widened value must be equal.
    const double doubles[] = {0.0, -0.0, 1.0, 0.1, -123.456, 1e308, 4.9e-324, 2.2250738585072014e-308,
                              1.5e-310, 1e-300};
    for (double d : doubles) {
        Outcome o = Both([&] { ValPushDouble(&d); });
        EXPECT_EQ(o.value(), static_cast<long double>(d));
    }
    // stores as 8- and 4-byte reals, including values that become subnormal
    const long double values[] = {1.0L / 3, -2.0L / 3, 0x1.fffffffffffff8p-1023L, 0x1p-1074L, 0x1.8p-1075L,
                                  1e-320L, 1e308L * 10, 3.4e38L, 1e-40L, 0x1.000001p0L};
    // Among these, 1.5 x 2^-1075 is three quarters of the smallest subnormal double and rounds up
    // to it, 1e309 is beyond a double, and 1 + 2^-24 lies halfway between two floats.
    for (long double v : values) {
        SCOPED_TRACE(static_cast<double>(v));
        uint8_t hw8[8], sw8[8], hw4[4], sw4[4];
        int okHw = 0, okSw = 0;
        for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
            NumEngineSelect(mode);
            ValStackInit();
            PushLd(v);
            int ok = NumPrimTable.popDouble(mode ? sw8 : hw8);
            (mode ? okSw : okHw) = ok;
            PushLd(v);
            NumPrimTable.popFloat(mode ? sw4 : hw4);
        }
        NumEngineSelect(kNumEngineProcessor);
        EXPECT_EQ(std::memcmp(hw8, sw8, 8), 0);
        EXPECT_EQ(std::memcmp(hw4, sw4, 4), 0);
        EXPECT_EQ(okHw, okSw);
    }
}

TEST_F(NumericTest, PackedCellNumbers) {
    struct Case {
        long double x;
        uint16_t packed;
    };
    // A clear low bit means a whole number in the upper 15 bits, hence the limits 16383 and
    // -16384. A set low bit means a signed multiplier in the upper 12 bits and a scale code in
    // bits 1 to 3: here code 0 is x 5000, 2 is / 20, 6 is / 16 and 7 is / 64. So 0.5 is multiplier
    // 8 with code 6, 8 / 16, or 128 + 12 + 1 = 141.
    const Case cases[] = {
        {0, kPackedZero},
        {16383, static_cast<uint16_t>(16383 << 1)},
        {-16384, static_cast<uint16_t>(-16384 << 1)},
        {1, 2},
        {0.5L, static_cast<uint16_t>((8 << 4) | (6 << 1) | 1)},
        {20000, static_cast<uint16_t>((4 << 4) | (0 << 1) | 1)},
        {0.05L, static_cast<uint16_t>((1 << 4) | (2 << 1) | 1)},  // 1/20 as the engine divides
        {static_cast<long double>(0.1), 0},  // the double nearest 0.1 is no quotient of the forms
        {1.0L / 3, 0},
        {1e9L, 0},
        {0.015625L, static_cast<uint16_t>((1 << 4) | (7 << 1) | 1)},  // 1/64
        // the forms in their order, though m x 2000 misses 1 in binary
        {1.0L / 2000, static_cast<uint16_t>((1 << 4) | (4 << 1) | 1)},
        {3.0L / 2000, static_cast<uint16_t>((3 << 4) | (4 << 1) | 1)},
        {-7.0L / 200, static_cast<uint16_t>((-7 << 4) | (3 << 1) | 1)},
        {1.0L / 20000, static_cast<uint16_t>((1 << 4) | (5 << 1) | 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.x));
        for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
            NumEngineSelect(mode);
            ValStackInit();
            PushLd(c.x);
            EXPECT_EQ(ValPopPacked(), c.packed);
            EXPECT_EQ(ValDepth(), c.packed ? 0 : 1);  // kept when no form is exact
            if (c.packed) {
                ValPushPacked(c.packed);
                EXPECT_EQ(ValPopLongDouble(), c.x);
            }
        }
        NumEngineSelect(kNumEngineProcessor);
    }
    // scaled forms give their quotients exactly as the engine divides
    Outcome twentieth = Both([] { ValPushPacked(static_cast<uint16_t>((1 << 4) | (2 << 1) | 1)); });
    EXPECT_EQ(twentieth.value(), 1.0L / 20);
    Outcome neg = Both([] { ValPushPacked(static_cast<uint16_t>((-3 << 4) | (1 << 1) | 1)); });
    EXPECT_EQ(neg.value(), -1500);
}

// Every 16-bit pattern (the store's compact numbers, formula opcode 5):
// both engines and the evaluator's own unpacking give the same bits.
TEST_F(NumericTest, EveryPackedPatternUnpacksAlike) {
    // The counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and never end
    // the loop.
    for (uint32_t p = 0; p <= 0xFFFF; ++p) {
        uint16_t packed = static_cast<uint16_t>(p);
        X80 own = X80FromLd(NumPackedToLd(packed));
        X80 engine[2];
        int i = 0;
        for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
            NumEngineSelect(mode);
            ValStackInit();
            ValPushPacked(packed);
            ASSERT_EQ(ValTopTag(), kTagNumber);
            engine[i++] = X80FromLd(g_valStack.num[g_valStack.sp]);
            ValStackReset(0);
        }
        NumEngineSelect(kNumEngineProcessor);
        ASSERT_TRUE(engine[0].m == engine[1].m && engine[0].se == engine[1].se) << std::hex << p;
        ASSERT_TRUE(own.m == engine[0].m && own.se == engine[0].se) << std::hex << p;
    }
}

// A whole number of 16,384 and more has a form only as a scaled multiple
// of 500: every such number a pattern gives back packs again, on both
// engines, and whole numbers between the multiples keep their reals.
TEST_F(NumericTest, LargeWholeNumbersPackExactlyWhenAFormGivesThemBack) {
    for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
        NumEngineSelect(mode);
        // Steps of 2 from 1 visit the odd patterns, the scaled forms; even patterns hold whole
        // numbers from -16384 to 16383.
        for (uint32_t p = 1; p <= 0xFFFF; p += 2) {
            long double v = NumPackedToLd(static_cast<uint16_t>(p));
            if (v != truncl(v) || fabsl(v) < 16384) continue;
            ValStackInit();
            PushLd(v);
            uint16_t again = ValPopPacked();
            ASSERT_NE(again, 0) << mode << " " << std::hex << p;
            // Values are compared, not patterns, because one number can have several: 20000 is 4 x
            // 5000 and also 40 x 500.
            EXPECT_EQ(NumPackedToLd(again), v);
            ValStackReset(0);
        }
        // The multiplier ends at 2047, so 500 reaches 1023500 and 5000 reaches 10235000. 10235500
        // is a multiple of 500 but would need 20471, and 5000 does not divide it; 1e12 is far past
        // both; 16384 and 16385 are no multiples of 500.
        for (long double v : {16384.0L, 16385.0L, 16501.0L, 20001.0L, -17250.0L, 1023500.0L + 250, 10235001.0L,
                              10235500.0L, 4194304.0L, 1e12L}) {
            SCOPED_TRACE(static_cast<double>(v));
            ValStackInit();
            PushLd(v);
            EXPECT_EQ(ValPopPacked(), 0);
            ValStackReset(0);
        }
    }
    NumEngineSelect(kNumEngineProcessor);
}

TEST_F(NumericTest, DecimalDigitRecords) {
    struct Case {
        long double x;
        // The digits hold x / 10^scale: 12.345 at -3 is stored as 12345, and 1e20 at 3 as 10^17.
        int8_t scale;
        int digits;
        const char* expect;  // sign and 18 digits, or null when refused
    };
    // Halves round away from zero, so -0.5 gives 1 with a minus sign. The digit limit applies
    // after rounding, which is why 999.5 is refused at 3 digits and 999.4 is not.
    const Case cases[] = {
        {12.345L, -3, 18, "+000000000000012345"},
        {-0.5L, 0, 18, "-000000000000000001"},
        {999.5L, 0, 3, nullptr},  // rounds to 1000: four digits
        {999.4L, 0, 3, "+000000000000000999"},
        {1e20L, 0, 18, nullptr},
        {1e20L, 3, 18, "+100000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.x));
        for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
            NumEngineSelect(mode);
            ValStackInit();
            PushLd(c.x);
            uint8_t rec[20] = {};
            // Byte 19 is input: the scale must be in place before ValPopDecimal fills the sign and
            // digits in bytes 0 to 18.
            rec[19] = static_cast<uint8_t>(c.scale);
            int r = ValPopDecimal(rec, c.digits);
            if (!c.expect) {
                EXPECT_EQ(r, 1);
                EXPECT_EQ(ValDepth(), 1);
                continue;
            }
            EXPECT_EQ(r, 0);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 19), c.expect);
        }
    }
    NumEngineSelect(kNumEngineProcessor);
    uint8_t rec[20];
    std::memcpy(rec, "-000000000000012345", 19);
    rec[19] = static_cast<uint8_t>(-2);
    Outcome o = Both([&] { ValPushDecimal(rec); });
    EXPECT_EQ(o.value(), -12345.0L / 100);
}

TEST_F(NumericTest, DecimalExponent) {
    struct Case {
        long double x;
        int expect;
    };
    // The exponent is that of the leading digit: 999 is 9.99 x 10^2 and gives 2, 0.5 is 5 x 10^-1
    // and gives -1. Zero answers -128, and 1e150 and 1e-150 answer -127 in place of an exponent.
    const Case cases[] = {{0, -128}, {999, 2}, {1000, 3}, {1, 0}, {0.5L, -1}, {0.001L, -3}, {-45, 1},
                          {1e150L, -127}, {1e-150L, -127}, {1e99L, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.x));
        for (int mode : {kNumEngineProcessor, kNumEngineSoftware}) {
            NumEngineSelect(mode);
            ValStackInit();
            PushLd(c.x);
            EXPECT_EQ(NumPrimTable.decimalExponent(), c.expect);
        }
    }
    NumEngineSelect(kNumEngineProcessor);
}

TEST_F(NumericTest, TranscendentalFunctionsAgreeAndAreAccurate) {
    struct Case {
        const char* name;
        void (*slot)();
        long double x;
        long double (*reference)(long double);
    };
    const Case cases[] = {
        {"ln 2", [] { NumPrimTable.ln(); }, 2, logl},
        {"ln 1e300", [] { NumPrimTable.ln(); }, 1e300L, logl},
        {"ln 0.001", [] { NumPrimTable.ln(); }, 0.001L, logl},
        {"log10 1000", [] { NumPrimTable.log10(); }, 1000, log10l},
        {"log10 2", [] { NumPrimTable.log10(); }, 2, log10l},
        {"exp 1", [] { NumPrimTable.exp(); }, 1, expl},
        {"exp -30", [] { NumPrimTable.exp(); }, -30, expl},
        {"exp 700", [] { NumPrimTable.exp(); }, 700, expl},
        {"sin 1", [] { NumPrimTable.sin(); }, 1, sinl},
        {"sin 4e9", [] { NumPrimTable.sin(); }, 4e9L, sinl},
        {"cos 2", [] { NumPrimTable.cos(); }, 2, cosl},
        {"tan 1", [] { NumPrimTable.tan(); }, 1, tanl},
        {"asin 0.5", [] { NumPrimTable.asin(); }, 0.5L, asinl},
        {"acos -0.3", [] { NumPrimTable.acos(); }, -0.3L, acosl},
        {"sqrt 2", [] { NumPrimTable.sqrt(); }, 2, sqrtl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Both([&] { PushLd(c.x); c.slot(); });
        ASSERT_EQ(o.tag, kTagNumber);
        long double ref = c.reference(c.x);
        // The difference is taken in long double before narrowing. 1e-17 relative is some 90 steps
        // of 2^-63, far finer than a double could resolve; the division needs a nonzero reference,
        // so sin 0 is checked apart.
        EXPECT_NEAR(static_cast<double>((o.value() - ref) / ref), 0.0, 1e-17);
    }
    EXPECT_EQ(Both([] { PushLd(1000); NumPrimTable.log10(); }).value(), 3);
    EXPECT_EQ(Both([] { PushLd(0); NumPrimTable.sin(); }).value(), 0);
    // atan2: quadrants and the exact diagonal
    struct A2 {
        long double x, y;
    };
    // x is pushed first and y second, while std::atan2 takes y first. The points cover the four
    // quadrants and the four half-axes.
    const A2 points[] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {0, 2}, {0, -2}, {-3, 0}, {3, 0}, {2, 1}, {-1, 5}};
    for (const auto& p : points) {
        SCOPED_TRACE(static_cast<double>(p.x) * 100 + static_cast<double>(p.y));
        Outcome o = Both([&] { PushLd(p.x); PushLd(p.y); NumPrimTable.atan2(); });
        EXPECT_NEAR(static_cast<double>(o.value()), std::atan2(static_cast<double>(p.y), static_cast<double>(p.x)),
                    1e-15);
    }
}

TEST_F(NumericTest, FourteenDigitCompatibilityRounding) {
    uint8_t r[10];
    auto roundTrip = [&](long double v, bool on) {
        X80ToBytes(X80FromLd(v), r);
        // The switch is global, so it is turned off again right after the call; RealRoundCompat
        // changes the ten bytes in place.
        NumSetRound14(on);
        RealRoundCompat(r);
        NumSetRound14(false);
        return X80ToLd(X80FromBytes(r));
    };
    EXPECT_EQ(roundTrip(1.0L / 3, false), 1.0L / 3);
    long double third = roundTrip(1.0L / 3, true);
    EXPECT_NEAR(static_cast<double>(third), 0.33333333333333, 1e-16);
    EXPECT_NE(third, 1.0L / 3);
    // Fourteen digits keep 12345678901234, and the 567 left over rounds that up to 12345678901235,
    // followed by three zeros.
    EXPECT_EQ(roundTrip(12345678901234567.0L, true), 12345678901235000.0L);
    EXPECT_EQ(roundTrip(0, true), 0);
    EXPECT_EQ(ValDepth(), 0);
}

TEST_F(NumericTest, RoundToSignificantDigits) {
    struct Case {
        long double value;
        int digits;
        long double want;
    };
    const Case cases[] = {
        {123.456L, 2, 120},    {123.456L, 4, 123.5L}, {-0.0012345L, 3, -0.00123L}, {987654321, 1, 1e9L},
        {1.5e-105L, 3, 1.5e-105L},  // no usable exponent: kept
        {0, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        ValPushLongDouble(c.value);
        ValRoundSignificant(c.digits);
        // The tolerance is relative to want, so it is 0 for the zero case, which must match
        // exactly.
        EXPECT_NEAR(static_cast<double>(ValPopLongDouble()), static_cast<double>(c.want),
                    std::fabs(static_cast<double>(c.want)) * 1e-15);
    }
    EXPECT_EQ(ValDepth(), 0);
}

TEST_F(NumericTest, EngineSelection) {
    // Selection by number returns 0 here for 2 and 0, and 1 when 1 is asked for; NumEngineChoose
    // takes a flag and returns an error code.
    EXPECT_EQ(NumEngineSelect(2), 0);
    EXPECT_EQ(NumEngineMode(), kNumEngineSoftware);
    EXPECT_EQ(NumEngineSelect(0), 0);
    EXPECT_EQ(NumEngineMode(), kNumEngineProcessor);
    EXPECT_EQ(NumEngineSelect(1), 1);
    EXPECT_EQ(NumEngineChoose(true), kErrOk);
    EXPECT_EQ(NumEngineMode(), kNumEngineSoftware);
    EXPECT_EQ(NumEngineChoose(false), kErrOk);
    EXPECT_EQ(NumEngineMode(), kNumEngineProcessor);
}

// ---- the far ends of the exponent range, where the processor can lose a
// value to zero while the software arithmetic reports the underflow ----
const long double kMinNormal = 0x1p-16382L;

// Powers of two reach every normal exponent, down to the smallest normal
// number, and e^x down to the same bound.
TEST_F(NumericTest, PowersOfTwoCoverTheWholeNormalRange) {
    // 2^-16383 could still be held as a subnormal, yet it must be ERR: powers end at the smallest
    // normal number. 4^-8191 is 2^-16382, just inside, and the odd exponent -16381 keeps the minus
    // sign of the base -2.
    const struct {
        long double x, y;
        bool err;
        long double expect;
    } cases[] = {
        {2, -16382, false, kMinNormal},
        {0.5L, 16382, false, kMinNormal},
        {2, 16383, false, 0x1p16383L},
        {-2, -16381, false, -0x1p-16381L},
        {4, -8191, false, kMinNormal},
        {2, -16383, true, 0},
        {2, 16384, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.y));
        Outcome r = Both([&] { ValPushLongDouble(c.x); ValPushLongDouble(c.y); ValPow(); });
        EXPECT_EQ(r.tag, c.err ? kTagErr : kTagNumber);
        if (!c.err) {
            EXPECT_EQ(r.value(), c.expect);
        }
    }
    // ln(2^-16382) = -11355.1371...: just above it e^x is a number
    Outcome low = Both([] { PushLd(-11355.13L); NumPrimTable.exp(); });
    ASSERT_EQ(low.tag, kTagNumber);
    // Taking the logarithm back turns the relative error of the tiny result into an absolute one
    // that a double can hold; the result itself would be 0 as a double.
    EXPECT_NEAR(static_cast<double>(logl(low.value()) + 11355.13L), 0.0, 1e-12);
    EXPECT_EQ(Both([] { PushLd(-11355.2L); NumPrimTable.exp(); }).tag, kTagErr);
}

// A power whose exact squaring steps fall below the smallest number is an
// underflow, never 0.
TEST_F(NumericTest, PowerUnderflowIsErr) {
    // The results would be 2^-20000, 2^-18000, 2^-18000 and 2^-20000, all below the smallest
    // subnormal. In the last case the square 2^20000 is itself too large, before any reciprocal.
    const struct {
        long double x, y;
    } cases[] = {{0x1p-10000L, 2}, {0x1p-6000L, 3}, {-0x1p-9000L, 2}, {0x1p10000L, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.y));
        Outcome r = Both([&] { ValPushLongDouble(c.x); ValPushLongDouble(c.y); ValPow(); });
        EXPECT_EQ(r.tag, kTagErr);
    }
}

// Rounding a tiny number to tens or more is 0 (with the number's sign),
// whether the scaled value lands below the smallest number or beyond.
TEST_F(NumericTest, RoundingATinyNumberToNegativePlacesGivesZero) {
    // 2^-16382 / 10^117 is about 2^-16771, past the smallest subnormal 2^-16445, while 2^-16380 /
    // 10^5 is about 2^-16397, still among the subnormals.
    const struct {
        long double x;
        int places;
    } cases[] = {{kMinNormal, -117}, {-kMinNormal, -117}, {0x1p-16380L, -5}, {-0x1p-16380L, -5}, {kMinNormal, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.places);
        Outcome r = Both([&] { ValPushLongDouble(c.x); NumPrimTable.round(c.places); });
        EXPECT_EQ(r.tag, kTagNumber);
        EXPECT_TRUE(X80IsZero(r.bits));
    }
    // a huge number rounded to many places overflows the scaling: unchanged
    Outcome big = Both([] { ValPushLongDouble(0x1p16380L); NumPrimTable.round(5); });
    // 2^16380 x 10^5 would be about 2^16397, above the range; a number of this size has no decimal
    // places to round, so its own value is the right answer.
    EXPECT_EQ(X80ToLd(big.bits), 0x1p16380L);
}

// A digit record of a number far below its scale holds zero digits.
TEST_F(NumericTest, DigitRecordOfATinyNumberIsZero) {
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
            // The negative case also expects a plus sign, so a zero record carries none of the
            // number's sign.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 19), "+000000000000000000");
            EXPECT_EQ(ValDepth(), 0);
        }
    }
}

// The angle of a point far out on the negative x axis, just off it, is pi
// (with the sign of y); just off the positive axis the angle underflows.
TEST_F(NumericTest, AngleOfAPointJustOffTheNegativeAxis) {
    // |y / x| is 2^-32000, too small to hold. Left of the origin the angle differs from pi by that
    // amount and rounds to pi itself; on the right that amount is the whole angle, so it
    // underflows to ERR.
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
        Outcome r = Both([&] { ValPushLongDouble(c.x); ValPushLongDouble(c.y); NumPrimTable.atan2(); });
        EXPECT_EQ(r.tag, c.err ? kTagErr : kTagNumber);
        if (!c.err) {
            EXPECT_EQ(X80ToLd(r.bits), c.expect);
        }
    }
}

}  // namespace
