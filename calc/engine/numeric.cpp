// The numeric engine: the 65 slot routines, written once over an arithmetic
// policy and instantiated for the processor's extended format and for the
// software arithmetic of softfloat.cpp. Everything that is not a basic
// operation (rounding rules, decimal forms, packed numbers, transcendental
// functions) is the same code in both sets, so the two sets agree bit for bit
// as long as the basic operations do.
#include "calc/engine/numeric.h"

#include <cfloat>
#include <cmath>
#include <bit>
#include <cstring>
#include <type_traits>

#include "calc/engine/fndispatch.h"
#include "calc/engine/real80.h"
#include "calc/engine/valstack.h"

// Implements number handling on the value stack as a table of slot routines, with two
// interchangeable sets. Eng holds the algorithms and takes its basic arithmetic from HwArith or
// SoftArith; NumEngineSelect copies one finished set into NumPrimTable, through which callers
// work. A slot reads operands from the top of g_valStack, computes in the policy's type T and
// stores a long double back. A result that is not zero or a normal number becomes ERR through
// SetChecked, while a missing operand or a full stack raises S.fault.
static_assert(std::endian::native == std::endian::little && LDBL_MANT_DIG == 64,
              "the processor engine keeps numbers as the 80-bit extended format");

namespace {

ValStack& S = g_valStack;

// ---- arithmetic policies ----

struct HwArith {
    using T = long double;
    // The processor keeps a long double in memory as the 10-byte format
    // itself (little-endian significand, then sign and exponent).
    static T fromBytes10(const void* p) {
        // Starting from 0 clears the padding, since only 10 bytes of the long double are copied
        // in.
        long double v = 0;
        std::memcpy(&v, p, 10);
        return v;
    }
    static void toBytes10(T v, void* p) { std::memcpy(p, &v, 10); }
    static T load(long double v) { return v; }
    static long double store(T v) { return v; }
    static T fromX(X80 x) { return X80ToLd(x); }
    static X80 toX(T v) { return X80FromLd(v); }
    static T add(T a, T b) { return a + b; }
    static T sub(T a, T b) { return a - b; }
    static T mul(T a, T b) { return a * b; }
    static T div(T a, T b) { return a / b; }
    // Tests a < 0 rather than the sign bit, so -0 goes through to sqrtl.
    static T sqrt(T a) { return a < 0 ? fromX(X80Invalid()) : sqrtl(a); }
    static T fmod(T a, T b) { return b == 0 ? fromX(X80Invalid()) : fmodl(a, b); }
    static T trunc(T a) { return truncl(a); }
    static int cmp(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }
    static T fromInt(int64_t v) { return static_cast<long double>(v); }
    static bool toInt64(T a, int64_t* out) {
        // Written as a negated comparison so that a NaN is refused too. The bound lies a little
        // below 2^63, which keeps llrintl within its range; llrintl rounds to a whole number, it
        // does not cut.
        if (!(fabsl(a) < 9.2e18L)) return false;
        *out = llrintl(a);
        return true;
    }
    static bool valid(T v) {
        // Accepts zero and normal finite numbers. Infinities, denormals and NaN fail, the last
        // because its comparisons are false.
        long double m = fabsl(v);
        return (m >= LDBL_MIN && m <= LDBL_MAX) || v == 0;
    }
    static bool isZero(T v) { return v == 0; }
    // Reads the sign bit, so -0 counts as negative; callers that care test for zero as well.
    static bool isNeg(T v) { return std::signbit(v); }
    static T neg(T v) { return -v; }
    static T abs(T v) { return fabsl(v); }
    static T fromDouble(const void* p) {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    static T fromFloat(const void* p) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    static bool toDouble(T a, void* p) {
        double d = static_cast<double>(a);
        std::memcpy(p, &d, 8);
        // The bytes are written whatever the answer. Overflow and denormal doubles answer false,
        // but a number so small that it becomes 0 answers true.
        return std::isnormal(d) || d == 0;
    }
    static bool toFloat(T a, void* p) {
        float f = static_cast<float>(a);
        std::memcpy(p, &f, 4);
        return std::isnormal(f) || f == 0;
    }
};

// The same operations under the same names on the X80 form. Eng relies on the two policies
// matching name for name, so an operation added to one is needed in the other.
struct SoftArith {
    using T = X80;
    static T fromBytes10(const void* p) { return X80FromBytes(p); }
    static void toBytes10(T v, void* p) { X80ToBytes(v, p); }
    static T load(long double v) { return X80FromLd(v); }
    static long double store(T v) { return X80ToLd(v); }
    static T fromX(X80 x) { return x; }
    static X80 toX(T v) { return v; }
    static T add(T a, T b) { return SoftAdd(a, b); }
    static T sub(T a, T b) { return SoftSub(a, b); }
    static T mul(T a, T b) { return SoftMul(a, b); }
    static T div(T a, T b) { return SoftDiv(a, b); }
    static T sqrt(T a) { return SoftSqrt(a); }
    static T fmod(T a, T b) { return SoftFmod(a, b); }
    static T trunc(T a) { return SoftTrunc(a); }
    static int cmp(T a, T b) { return SoftCompare(a, b); }
    static T fromInt(int64_t v) { return SoftFromInt(v); }
    static bool toInt64(T a, int64_t* out) { return SoftToInt64(a, out); }
    static bool valid(T v) { return X80IsValid(v); }
    static bool isZero(T v) { return X80IsZero(v); }
    static bool isNeg(T v) { return X80Neg(v); }
    static T neg(T v) { return X80Negate(v); }
    static T abs(T v) { return X80Abs(v); }
    static T fromDouble(const void* p) { return SoftFromDouble(p); }
    static T fromFloat(const void* p) { return SoftFromFloat(p); }
    static bool toDouble(T a, void* p) { return SoftToDouble(a, p); }
    static bool toFloat(T a, void* p) { return SoftToFloat(a, p); }
};

// Constants (bit patterns of correctly rounded values).
const X80 kLn2Hi32 = X80Make(false, kX80Bias - 1, 0xB17217F700000000ull);
const X80 kLn2Lo = X80Make(false, kX80Bias - 33, 0xD1CF79ABC9E3B398ull);
// pi/2 in four parts. The first three have at most 30 significant bits, so their products with a
// quadrant count of up to 34 bits fit in 64 bits without rounding; Reduce depends on that.
const X80 kPio2P1 = X80Make(false, kX80Bias, 0xC90FDAA000000000ull);
const X80 kPio2P2 = X80Make(false, kX80Bias - 30, 0x885A308C00000000ull);
const X80 kPio2P3 = X80Make(false, kX80Bias - 61, 0x9898CC5000000000ull);
const X80 kPio2P4 = X80Make(false, kX80Bias - 92, 0xB80DC1CD129024E1ull);
const X80 kPio2 = X80Make(false, kX80Bias, 0xC90FDAA22168C235ull);
const X80 kPio4 = X80Make(false, kX80Bias - 1, 0xC90FDAA22168C235ull);
const X80 kTwoOverPi = X80Make(false, kX80Bias - 1, 0xA2F9836E4E44152Aull);
const X80 kLog2e = X80Make(false, kX80Bias, 0xB8AA3B295C17F0BCull);
const X80 kLn10 = X80Make(false, kX80Bias + 1, 0x935D8DDDAAA8AC17ull);
const X80 kHalf = X80Make(false, kX80Bias - 1, 1ull << 63);
const X80 kSqrt2 = X80Make(false, kX80Bias, 0xB504F333F9DE6484ull);
const X80 kTrigLimit = X80Make(false, kX80Bias + 33, 0xC90FDAA22168C235ull);  // pi * 2^32
const X80 kRemThreshold = X80Make(false, kX80Bias - 1, 0xFFFFFFFFFFFFFF00ull);  // 1 - 2^-56

// Unbiased binary exponent: 0 for numbers in [1, 2), 3 for 8.
inline int ExpOf(X80 x) { return X80Exp(x) - kX80Bias; }

// The slot algorithms, written once over policy A. The members are static and keep no state of
// their own; what they share is the value stack. Helpers work on values of type T, slots on the
// stack.
template <class A>
struct Eng {
    using T = typename A::T;

    static T C(X80 x) { return A::fromX(x); }
    static T Int(int64_t v) { return A::fromInt(v); }
    static T Bad() { return A::fromX(X80Invalid()); }

    // ---- stack access ----
    static bool Has(int n) {
        // Fewer than n values on the stack sets the fault, and the slot then returns without
        // touching anything. Get and Set do not check, so a slot calls this first.
        if (S.sp + n > kValStackMax) {
            S.fault = true;
            return false;
        }
        return true;
    }
    static T Get(int i) { return A::load(S.num[S.sp + i]); }
    static void Set(int i, T v) { S.num[S.sp + i] = A::store(v); }
    static void Push(T v) {
        // The stack grows down to index 0; a push on a full stack changes nothing but the fault
        // flag.
        if (S.sp <= 0) {
            S.fault = true;
            return;
        }
        --S.sp;
        S.tag[S.sp] = kTagNumber;
        S.payload[S.sp] = 0;
        S.num[S.sp] = A::store(v);
    }
    // Replaces the top with a checked result.
    static void SetChecked(T v) {
        // The tag is left alone on success, so callers must already have a suitable tag on the
        // top.
        if (A::valid(v)) {
            S.num[S.sp] = A::store(v);
        } else {
            S.num[S.sp] = 0;
            S.tag[S.sp] = kTagErr;
        }
    }

    // ---- shared pieces ----
    static T Nudge(T v) {
        // Moves a number two units in the last place away from zero, so that a result which fell
        // just short of a whole number or a half is still taken as one: the neighbour just below 3
        // lands just above 3, and Trunc gives 3.
        X80 x = A::toX(v);
        if (X80IsZero(x) || !X80IsValid(x)) return v;
        // From 2^63 upward two last places are 2 or more and would change whole numbers; the limit
        // of 10^18 stays below that.
        if (SoftCompare(X80Abs(x), X80Pow10(18)) >= 0) return v;
        x.m += 2;
        // The addition wrapped past 64 bits, so the number moves up to the next power of two.
        if (x.m < 2) {
            x.m = 1ull << 63;
            x.se = static_cast<uint16_t>(x.se + 1);
        }
        return A::fromX(x);
    }
    static T RoundHalfAway(T v) {
        T half = C(kHalf);
        // 2.5 gives 3 and -2.5 gives -3.
        return A::trunc(A::isNeg(v) ? A::sub(v, half) : A::add(v, half));
    }
    static T Floor(T v) {
        T t = A::trunc(v);
        // Truncation goes toward zero, so a negative number with a fraction needs one less: -1.5
        // is cut to -1 and becomes -2.
        if (A::isNeg(v) && A::cmp(t, v) != 0) return A::sub(t, Int(1));
        return t;
    }
    static bool IsInteger(T v) { return A::cmp(A::trunc(v), v) == 0; }
    // Significant bits of the significand (trailing zeros stripped).
    static int SigBits(T v) {
        X80 x = A::toX(v);
        // 3 has 2 bits and 8 has 1. Two factors whose counts add up to at most 64 have an exact
        // product, which PowCore uses.
        return x.m == 0 ? 0 : 64 - __builtin_ctzll(x.m);
    }
    // |a| small against |b| by more than 70 binary places.
    static bool Negligible(T a, T b) {
        X80 xa = A::toX(a), xb = A::toX(b);
        if (X80IsZero(xa)) return true;
        // A term this far below the sum lies under its 64-bit significand, so adding it would not
        // change the sum; the series stop here.
        return ExpOf(xb) - ExpOf(xa) > 70;
    }

    // ---- transcendental cores (arguments already screened) ----
    static T LnCore(T v) {
        // Writes v as 2^k * f with f between about 0.707 and 1.414 and sums ln f = 2(s + s^3/3 +
        // s^5/5 + ...) for s = (f - 1)/(f + 1). For 1.5, f becomes 0.75 with k = 1 and s is -1/7.
        X80 x = A::toX(v);
        int k = ExpOf(x);
        X80 f = X80Make(false, kX80Bias, x.m);  // [1, 2)
        // Centring f around 1 keeps |s| below 0.172, so few terms are needed.
        if (SoftCompare(f, kSqrt2) > 0) {
            f = X80Make(false, kX80Bias - 1, x.m);
            ++k;
        }
        T ff = A::fromX(f);
        T one = Int(1);
        T s = A::div(A::sub(ff, one), A::add(ff, one));
        T s2 = A::mul(s, s);
        T sum = s, term = s;
        for (int n = 3; n < 200; n += 2) {
            term = A::mul(term, s2);
            T t = A::div(term, Int(n));
            if (Negligible(t, sum)) break;
            sum = A::add(sum, t);
        }
        T kk = Int(k);
        T twice = A::add(sum, sum);
        // The small parts are added together first and the large exact part last, which limits the
        // rounding error.
        return A::add(A::mul(kk, C(kLn2Hi32)), A::add(A::mul(kk, C(kLn2Lo)), twice));
    }
    static T ExpCore(T v) {
        // e^v is 2^k * e^r with k = floor(v * log2 e) and r = v - k * ln 2. For v = 1: k = 1, r is
        // about 0.3069, the series gives 1.35914, and doubling it gives 2.71828.
        T t = A::mul(v, C(kLog2e));
        // The limits are those of the exponent range of a normal number; outside them the result
        // is ERR, for very small powers as well as for large ones.
        if (!A::valid(t) || A::cmp(t, Int(-16382)) < 0 || A::cmp(t, Int(16384)) >= 0) return Bad();
        // Split toward minus infinity: the fraction's power lies in [1, 2),
        // so every t down to -16382 scales to a normal number.
        T kf = Floor(t);
        int64_t k = 0;
        A::toInt64(kf, &k);
        // The large part goes first, as its product is exact; r then keeps the digits that one
        // rounded ln 2 would lose.
        T r = A::sub(A::sub(v, A::mul(kf, C(kLn2Hi32))), A::mul(kf, C(kLn2Lo)));
        T sum = Int(1), term = Int(1);
        for (int n = 1; n < 60; ++n) {
            term = A::div(A::mul(term, r), Int(n));
            if (Negligible(term, sum)) break;
            sum = A::add(sum, term);
        }
        return A::fromX(SoftScale2(A::toX(sum), static_cast<int>(k)));
    }
    static T SinSeries(T r) {
        // Each term comes from the one before: n = 2 divides by 2 * 3, n = 4 by 4 * 5, with the
        // sign changing each time. Reduce keeps r small enough for this to converge quickly.
        T r2 = A::mul(r, r);
        T sum = r, term = r;
        for (int n = 2; n < 60; n += 2) {
            term = A::div(A::mul(term, r2), Int(static_cast<int64_t>(n) * (n + 1)));
            term = A::neg(term);
            if (Negligible(term, sum)) break;
            sum = A::add(sum, term);
        }
        return sum;
    }
    static T CosSeries(T r) {
        // Same scheme as SinSeries but starting at 1: n = 1 divides by 1 * 2, n = 3 by 3 * 4.
        T r2 = A::mul(r, r);
        T sum = Int(1), term = Int(1);
        for (int n = 1; n < 60; n += 2) {
            term = A::div(A::mul(term, r2), Int(static_cast<int64_t>(n) * (n + 1)));
            term = A::neg(term);
            if (Negligible(term, sum)) break;
            sum = A::add(sum, term);
        }
        return sum;
    }
    // Reduces by pi/2: answers the quadrant, r in [-pi/4, pi/4].
    static bool Reduce(T v, T* r, int* quadrant) {
        // Beyond this the quadrant count would need more bits than the split of pi/2 allows for,
        // so the caller answers ERR.
        if (A::cmp(A::abs(v), C(kTrigLimit)) >= 0) return false;
        // Adding a half before the floor picks the nearest multiple of pi/2, which leaves r small
        // on either side of 0.
        T kf = Floor(A::add(A::mul(v, C(kTwoOverPi)), C(kHalf)));
        // The parts must be subtracted from largest to smallest, in separate steps; joining them
        // into one constant would lose the exact products.
        T x = A::sub(v, A::mul(kf, C(kPio2P1)));
        x = A::sub(x, A::mul(kf, C(kPio2P2)));
        x = A::sub(x, A::mul(kf, C(kPio2P3)));
        x = A::sub(x, A::mul(kf, C(kPio2P4)));
        int64_t k = 0;
        // The quadrant is the count modulo 4 and holds for negative counts too: -1 & 3 is 3.
        A::toInt64(kf, &k);
        *quadrant = static_cast<int>(k & 3);
        *r = x;
        return true;
    }
    static T SinCore(T v, bool cosine) {
        T r;
        int q;
        if (!Reduce(v, &r, &q)) return Bad();
        // cos x is sin(x + pi/2), one quadrant further on. For v = 3 the quadrant is 2 and r about
        // -0.1416: sine takes -sin r = 0.1411, cosine moves to quadrant 3 and takes -cos r =
        // -0.9900.
        if (cosine) q = (q + 1) & 3;
        switch (q) {
            case 0: return SinSeries(r);
            case 1: return CosSeries(r);
            case 2: return A::neg(SinSeries(r));
            default: return A::neg(CosSeries(r));
        }
    }
    // atan of 0 <= z <= 1.
    static T AtanSmall(T z) {
        T one = Int(1);
        // Halves the angle twice through tan(a/2) = z / (1 + sqrt(1 + z^2)), which brings z from
        // at most 1 down to at most 0.199. The factor 4 at the end undoes it.
        for (int i = 0; i < 2; ++i) z = A::div(z, A::add(one, A::sqrt(A::add(one, A::mul(z, z)))));
        T z2 = A::mul(z, z);
        T sum = z, pw = z;
        for (int n = 3; n < 200; n += 2) {
            pw = A::neg(A::mul(pw, z2));
            T t = A::div(pw, Int(n));
            if (Negligible(t, sum)) break;
            sum = A::add(sum, t);
        }
        return A::mul(sum, Int(4));
    }
    // Angle of the point (x, y).
    static T Atan2Core(T x, T y) {
        bool zx = A::isZero(x), zy = A::isZero(y);
        // The origin has no angle. Points on the axes are settled here, so both coordinates are
        // nonzero in the divisions below.
        if (zx && zy) return Bad();
        if (zx) return A::isNeg(y) ? A::neg(C(kPio2)) : C(kPio2);
        if (zy) return A::isNeg(x) ? C(kX80Pi) : Int(0);
        T ax = A::abs(x), ay = A::abs(y);
        int c = A::cmp(ay, ax);
        T a;
        if (c == 0) {
            a = C(kPio4);
        } else {
            // Divides the smaller by the larger, so AtanSmall gets an argument no greater than 1;
            // when y was the larger, the angle is taken from pi/2 afterwards.
            T q = c < 0 ? A::div(ay, ax) : A::div(ax, ay);
            if (!A::valid(q) || A::isZero(q)) {
                // Off the positive x axis the angle itself is below the
                // range; off the negative one it is pi to the last place.
                if (c < 0 && !A::isNeg(x)) return Bad();
                a = Int(0);
            } else {
                a = AtanSmall(q);
            }
            if (c > 0) a = A::sub(C(kPio2), a);
        }
        // The angle so far is for the first quadrant. For (-1, 1) it is pi/4, and reflection makes
        // it 3 pi/4; a negative y then changes the sign.
        if (A::isNeg(x)) a = A::sub(C(kX80Pi), a);
        if (A::isNeg(y)) a = A::neg(a);
        return a;
    }
    static T PowCore(T x, T y) {
        // 10^integer from the table.
        if (A::cmp(x, Int(10)) == 0 && IsInteger(y) && A::cmp(A::abs(y), Int(118)) < 0) {
            int64_t k = 0;
            A::toInt64(y, &k);
            if (k >= 0) return C(X80Pow10(static_cast<int>(k)));
            return A::div(Int(1), C(X80Pow10(static_cast<int>(-k))));
        }
        if (A::isZero(x)) {
            // 0 to a positive power is 0; 0 to the power 0 or to a negative power is ERR.
            if (!A::isZero(y) && !A::isNeg(y)) return Int(0);
            return Bad();
        }
        bool yInt = IsInteger(y);
        bool negResult = false;
        if (A::isNeg(x)) {
            // A negative base needs a whole exponent, and an odd one makes the result negative.
            // The rest works with |x| and negResult puts the sign back.
            if (!yInt) return Bad();
            X80 half = A::toX(A::fmod(y, Int(2)));
            negResult = !X80IsZero(half);
        }
        T ax = A::abs(x);
        // A power of two to an integer power is exact wherever it is a
        // normal number (2^-16382 included); logarithms would lose the ends.
        X80 bx = A::toX(ax);
        // A significand of just the top bit means a power of two. The exponents are simply
        // multiplied: 8^5 has 3 * 5 = 15 and gives 2^15. The limit on |y| keeps that product far
        // within int64_t.
        if (yInt && bx.m == (1ull << 63) && A::cmp(A::abs(y), Int(1 << 20)) < 0) {
            int64_t n = 0;
            A::toInt64(y, &n);
            int64_t e = static_cast<int64_t>(ExpOf(bx)) * n;
            if (e < -16382 || e > 16383) return Bad();
            T r = A::fromX(X80Make(false, static_cast<int>(e + kX80Bias), 1ull << 63));
            return negResult ? A::neg(r) : r;
        }
        // Repeated squaring for small whole exponents, kept only while no product needs rounding.
        // 3^5 goes through bases 3, 9 and 81 and gives 3 * 81 = 243 exactly. Once a product would
        // not fit in 64 bits the partial result is given up and logarithms take over.
        if (yInt && A::cmp(A::abs(y), Int(40)) <= 0) {
            int64_t n = 0;
            A::toInt64(y, &n);
            bool negExp = n < 0;
            uint64_t e = static_cast<uint64_t>(negExp ? -n : n);
            T result = Int(1), base = ax;
            bool exact = true;
            while (e && exact) {
                if (e & 1) {
                    exact = SigBits(result) + SigBits(base) <= 64;
                    result = A::mul(result, base);
                    // the processor loses a deep underflow to 0: not exact
                    exact = exact && A::valid(result) && !A::isZero(result);
                }
                e >>= 1;
                if (e && exact) {
                    exact = 2 * SigBits(base) <= 64;
                    base = A::mul(base, base);
                    exact = exact && A::valid(base) && !A::isZero(base);
                }
            }
            if (exact) {
                // The power itself is exact, so a negative exponent costs a single rounding, in
                // this division.
                if (negExp) result = A::div(Int(1), result);
                return negResult ? A::neg(result) : result;
            }
        }
        // General case: |x|^y = e^(y * ln |x|).
        T w = A::mul(y, LnCore(ax));
        if (!A::valid(w)) return Bad();
        T r = ExpCore(w);
        return negResult ? A::neg(r) : r;
    }

    // ---- slots ----
    static void Init() {
        ValStackReset(0);
        S.fault = false;
    }
    static void PushZero() { Push(Int(0)); }
    static void PushOne() { Push(Int(1)); }
    static void PushPi() { Push(C(kX80Pi)); }
    static void PushInt16(const void* p) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        Push(Int(static_cast<int16_t>(b[0] | (b[1] << 8))));
    }
    // Shared by the integer pops. The number is rounded, not cut, and leaves the stack even when
    // it lies outside lo..hi, where the answer is the indefinite value.
    static int64_t PopRounded(int64_t lo, int64_t hi, int64_t indefinite) {
        if (!Has(1)) return indefinite;
        int64_t v = 0;
        bool ok = A::toInt64(Get(0), &v);
        ValDrop();
        if (!ok || v < lo || v > hi) return indefinite;
        return v;
    }
    static void PopInt16(void* p) {
        // An out-of-range number such as 40000 is delivered as -32768, which a true -32768 gives
        // as well.
        int64_t v = PopRounded(-32768, 32767, -32768);
        uint8_t* b = static_cast<uint8_t*>(p);
        b[0] = static_cast<uint8_t>(v);
        b[1] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> 8);
    }
    static void PushWord(const void* p) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        // Unsigned, unlike PushInt16: the bytes FF FF give 65535 here and -1 there.
        Push(Int(b[0] | (b[1] << 8)));
    }
    static void PushLong(int32_t v) { Push(Int(v)); }
    static int32_t PopLong() {
        return static_cast<int32_t>(PopRounded(INT32_MIN, INT32_MAX, INT32_MIN));
    }
    static void PushFloat(const void* p) { Push(A::fromFloat(p)); }
    static void PopFloat(void* p) {
        // With an empty stack the destination is left unwritten, so callers cannot count on it
        // after a fault.
        if (!Has(1)) return;
        A::toFloat(Get(0), p);
        ValDrop();
    }
    static void PushDouble(const void* p) { Push(A::fromDouble(p)); }
    static int PopDouble(void* p) {
        if (!Has(1)) return 0;
        bool ok = A::toDouble(Get(0), p);
        ValDrop();
        // The value is gone from the stack even when the answer is 0.
        return ok ? 1 : 0;
    }
    static void PushReal(const void* p) { Push(A::fromBytes10(p)); }
    static void PopReal(void* p) {
        if (!Has(1)) return;
        A::toBytes10(Get(0), p);
        ValDrop();
    }
    static T Unpack(uint16_t p) {
        // Low bit 0: the upper 15 bits are a signed whole number. Low bit 1: bits 1 to 3 choose a
        // scale and the upper 12 bits are a signed multiplier. 0x35 has multiplier 3 and scale 2,
        // so it is 3 / 20 = 0.15.
        int16_t s = static_cast<int16_t>(p);
        if (!(p & 1)) return Int(s >> 1);
        T m = Int(s >> 4);
        switch ((p >> 1) & 7) {
            case 0: return A::mul(m, Int(5000));
            case 1: return A::mul(m, Int(500));
            case 2: return A::div(m, Int(20));
            case 3: return A::div(m, Int(200));
            case 4: return A::div(m, Int(2000));
            case 5: return A::div(m, Int(20000));
            case 6: return A::div(m, Int(16));
            default: return A::div(m, Int(64));
        }
    }
    static void PushPacked(uint16_t p) {
        if constexpr (std::is_same_v<A, HwArith>) {
            Push(NumPackedToLd(p));
            return;
        }
        if (!(p & 1)) {
            Push(Int(static_cast<int16_t>(p) >> 1));
            return;
        }
        Push(Unpack(p));
    }
    static uint16_t PackOf(T v) {
        // 0 means that the number has no packed form. Zero itself would come out as that same 0 in
        // the whole-number form, so it has a code of its own, kPackedZero.
        if (!A::valid(v)) return 0;
        if (A::isZero(v)) return kPackedZero;
        if (IsInteger(v)) {
            int64_t i = 0;
            bool fits = A::toInt64(v, &i);
            // Whole numbers that fit in 15 signed bits are shifted past the flag bit: 100 gives
            // 200 and -1 gives 0xFFFE.
            if (fits && i >= -16384 && i <= 16383) return static_cast<uint16_t>((static_cast<uint16_t>(i) << 1) & 0xFFFE);
            // Beyond that a whole number has a form only as a multiple of
            // 500 (scales 0 and 1): the others are turned away before the
            // divisions of the search.
            if (!fits || i % 500 != 0) return 0;
        }
        X80 x = A::toX(v);
        int e = ExpOf(x);
        static const int kLargeScales[] = {0, 1};
        // The first scale that fits decides the form, so the order matters for numbers with
        // several. 0.5 is found at scale 6 as 8 / 16 and packs as 0x8D.
        static const int kSmallScales[] = {6, 7, 2, 3, 4, 5};
        auto attempt = [&](int scale) -> uint16_t {
            T m;
            switch (scale) {
                case 0: m = A::div(v, Int(5000)); break;
                case 1: m = A::div(v, Int(500)); break;
                case 2: m = A::mul(v, Int(20)); break;
                case 3: m = A::mul(v, Int(200)); break;
                case 4: m = A::mul(v, Int(2000)); break;
                case 5: m = A::mul(v, Int(20000)); break;
                case 6: m = A::mul(v, Int(16)); break;
                default: m = A::mul(v, Int(64)); break;
            }
            // The product may miss the integer by the rounding of v (1/2000
            // is not exact in binary): the nearest m counts when its form
            // gives back exactly this number, checked below.
            if (!A::valid(m)) return 0;
            m = RoundHalfAway(m);
            // The multiplier has 12 signed bits.
            if (A::cmp(m, Int(-2048)) < 0 || A::cmp(m, Int(2047)) > 0) return 0;
            int64_t mi = 0;
            A::toInt64(m, &mi);
            uint16_t p = static_cast<uint16_t>((static_cast<uint16_t>(mi) << 4) | (scale << 1) | 1);
            // The form must give back exactly this number.
            X80 back = A::toX(Unpack(p));
            X80 self = A::toX(v);
            // Compared bit for bit, since the packed form stands in for the number itself. 0.15 at
            // scale 6 rounds to 2 / 16 = 0.125 and is turned down; scale 2 gives 3 / 20 and
            // matches.
            if (back.m != self.m || back.se != self.se) return 0;
            return p;
        };
        // The exponent bounds skip hopeless divisions: the largest form, 2047 * 5000, is below
        // 2^24, and the smallest, 1 / 20000, is above 2^-15.
        if (e >= 14 && e < 24) {
            for (int s : kLargeScales)
                if (uint16_t p = attempt(s)) return p;
        } else if (e >= -15 && e < 14) {
            for (int s : kSmallScales)
                if (uint16_t p = attempt(s)) return p;
        }
        return 0;
    }
    static uint16_t PopPacked() {
        if (!Has(1)) return 0;
        uint16_t p = PackOf(Get(0));
        // With no packed form the number stays on the stack, so the caller can still pop it in
        // another format.
        if (p) ValDrop();
        return p;
    }
    static void Drop() {
        if (Has(1)) ValDrop();
    }
    static void Swap() {
        if (!Has(2)) return;
        // Just the numbers change places; tags and payloads stay where they are, so this suits
        // values that are both plain numbers. Exchange works the same way.
        long double t = S.num[S.sp];
        S.num[S.sp] = S.num[S.sp + 1];
        S.num[S.sp + 1] = t;
    }
    static void Dup() {
        if (!Has(1)) return;
        Push(Get(0));
    }
    static void Exchange(int n) {
        if (n < 0 || !Has(n + 1)) return;
        long double t = S.num[S.sp];
        S.num[S.sp] = S.num[S.sp + n];
        S.num[S.sp + n] = t;
    }
    static void Pick(int n) {
        if (n < 0 || !Has(n + 1)) return;
        // The copy is pushed as a plain number, whatever tag the original has.
        Push(Get(n));
    }
    static void Trunc() {
        if (!Has(1)) return;
        // The nudge makes up for a result that rounding left a hair below a whole number. Frac
        // takes no such step.
        Set(0, A::trunc(Nudge(Get(0))));
    }
    static void Frac() {
        if (!Has(1)) return;
        T v = Get(0);
        // The fraction keeps the sign: -1.25 gives -0.25.
        SetChecked(A::sub(v, A::trunc(v)));
    }
    // After Binary(): a is second, b is top; stores the result in the second.
    template <class F>
    static void RunBinary(F f) {
        if (!Has(2)) return;
        bool numbers = (S.tag[S.sp] & S.tag[S.sp + 1] & kTagNumber) != 0;
        // When this refuses, it has already replaced both operands by NA or ERR, so there is
        // nothing left to compute.
        if (!numbers && !ValOperandsToNumbers(2)) return;
        T b = Get(0), a = Get(1);
        // Both operands are numbers by now and own nothing, so the top can go by moving sp alone.
        // The tag is set anew because SetChecked writes one only for ERR.
        ++S.sp;
        S.tag[S.sp] = kTagNumber;
        SetChecked(f(a, b));
    }
    static void Add() { RunBinary([](T a, T b) { return A::add(a, b); }); }
    static void Sub() { RunBinary([](T a, T b) { return A::sub(a, b); }); }
    static void Mul() {
        RunBinary([](T a, T b) {
            T r = A::mul(a, b);
            if (A::isZero(r) && !A::isZero(a) && !A::isZero(b)) return Bad();  // underflow
            return r;
        });
    }
    // Works on the number in the top entry without converting operands, unlike the two-operand
    // slots.
    static void MulLong(int32_t v) {
        if (!Has(1)) return;
        T a = Get(0), b = Int(v);
        T r = A::mul(a, b);
        if (A::isZero(r) && !A::isZero(a) && v != 0) r = Bad();
        SetChecked(r);
    }
    static void Div() {
        RunBinary([](T a, T b) {
            if (A::isZero(b)) return Bad();
            T r = A::div(a, b);
            if (A::isZero(r) && !A::isZero(a)) return Bad();  // underflow
            return r;
        });
    }
    static void Mod() {
        // Does not screen its operands: FnMod and FnModFloor turn them into numbers first.
        if (!Has(2)) return;
        T b = Get(0), a = Get(1);
        ValDrop();
        T r;
        if (A::isZero(b)) {
            r = Bad();
        } else {
            r = A::fmod(a, b);
            if (A::valid(r) && !A::isZero(r)) {
                T q = A::abs(A::div(r, b));
                // A remainder within 2^-56 of a whole divisor means the dividend was a multiple
                // that rounding left slightly short, so the remainder counts as 0. A remainder
                // otherwise takes the dividend's sign.
                if (A::cmp(q, C(kRemThreshold)) > 0) r = Int(0);
            }
        }
        SetChecked(r);
    }
    // Runs a one-operand function on the top value. The function answers Bad() for arguments
    // outside its domain, and SetChecked turns that into ERR.
    template <class F>
    static void Unary(F f) {
        if (!Has(1)) return;
        if (S.tag[S.sp] & kTagSpecialMask) return;  // ERR, NA, blank keep their 0
        SetChecked(f(Get(0)));
    }
    static void Sqrt() { Unary([](T v) { return A::isNeg(v) && !A::isZero(v) ? Bad() : A::sqrt(v); }); }
    static void Neg() {
        if (Has(1)) Set(0, A::neg(Get(0)));
    }
    static void Abs() {
        if (Has(1)) Set(0, A::abs(Get(0)));
    }
    static void Ln() {
        Unary([](T v) { return (A::isZero(v) || A::isNeg(v)) ? Bad() : LnCore(v); });
    }
    static void Log10() {
        Unary([](T v) {
            if (A::isZero(v) || A::isNeg(v)) return Bad();
            X80 x = A::toX(v);
            // 19728 / 65536 is close to log10 of 2, so this estimates the decimal exponent from
            // the binary one. For 1000 the exponent is 9 and the guess 2; trying 2 and 3 finds the
            // exact power, so the answer is 3 without rounding.
            int guess = (ExpOf(x) * 19728) >> 16;
            for (int k = guess; k <= guess + 1; ++k) {
                if (k >= 0 && k <= kPow10Max) {
                    X80 p = X80Pow10(k);
                    if (p.m == x.m && p.se == x.se) return Int(k);
                }
            }
            return A::div(LnCore(v), C(kLn10));
        });
    }
    static void Pow() {
        RunBinary([](T x, T y) { return PowCore(x, y); });
    }
    static void Exp() { Unary([](T v) { return ExpCore(v); }); }
    static void Sin() { Unary([](T v) { return SinCore(v, false); }); }
    static void Cos() { Unary([](T v) { return SinCore(v, true); }); }
    static void Tan() {
        Unary([](T v) {
            T r;
            int q;
            if (!Reduce(v, &r, &q)) return Bad();
            T s = SinSeries(r), c = CosSeries(r);
            // In odd quadrants tan(r + pi/2) is -cos r / sin r.
            if (q & 1) return A::neg(A::div(c, s));
            return A::div(s, c);
        });
    }
    static T OneMinusSquare(T v) { return A::sqrt(A::sub(Int(1), A::mul(v, v))); }
    static void Asin() {
        Unary([](T v) {
            if (A::cmp(A::abs(v), Int(1)) > 0) return Bad();
            // The arcsine of v is the angle of the point (sqrt(1 - v^2), v); Acos swaps the
            // coordinates. For v = 1 the point is (0, 1), and the axis case gives pi/2 directly.
            return Atan2Core(OneMinusSquare(v), v);
        });
    }
    static void Acos() {
        Unary([](T v) {
            if (A::cmp(A::abs(v), Int(1)) > 0) return Bad();
            return Atan2Core(v, OneMinusSquare(v));
        });
    }
    static void Atan2() {
        if (!Has(2)) return;
        // y is on top and x beneath it, the order that SlotAtan sets up.
        T y = Get(0), x = Get(1);
        ValDrop();
        if (S.tag[S.sp] & kTagSpecialMask) return;
        SetChecked(Atan2Core(x, y));
    }
    // Any nonzero number counts as true, and the result is 1 or 0.
    static void And() { RunBinary([](T a, T b) { return Int(!A::isZero(a) && !A::isZero(b)); }); }
    static void Or() { RunBinary([](T a, T b) { return Int(!A::isZero(a) || !A::isZero(b)); }); }
    static void Not() {
        if (Has(1)) Set(0, Int(A::isZero(Get(0))));
    }
    static void Min() { RunBinary([](T a, T b) { return A::cmp(b, a) < 0 ? b : a; }); }
    static void Max() { RunBinary([](T a, T b) { return A::cmp(b, a) > 0 ? b : a; }); }
    static int IsZero() { return Has(1) && A::isZero(Get(0)) ? 1 : 0; }
    // Positive when the top is greater than v. With an empty stack the answer is 0, the same as
    // for equal, and the fault is set.
    static int CmpInt16(int16_t v) { return Has(1) ? A::cmp(Get(0), Int(v)) : 0; }
    static int CmpLong(int32_t v) { return Has(1) ? A::cmp(Get(0), Int(v)) : 0; }
    // Compares the top with the value beneath it, so a positive answer means the top is the
    // greater.
    static int Cmp() { return Has(2) ? A::cmp(Get(0), Get(1)) : 0; }
    static T ScaleByPow10(T v, int k) {  // v * 10^k through the table
        if (k >= 0) return A::mul(v, C(X80Pow10(k)));
        // Divides by the positive power instead of multiplying by a negative one, because 0.1 and
        // its powers have no exact binary form.
        return A::div(v, C(X80Pow10(-k)));
    }
    // Writes the top as sign, digits and the exponent that the caller has put into rec[19]: 12.34
    // with exponent -2 becomes the digits 1234. Answers 0 and pops on success; 1 means it did not
    // fit, and the value stays on the stack.
    static int PopDecimal(uint8_t* rec, int digits) {
        if (!Has(1)) return 1;
        int k = static_cast<int8_t>(rec[19]);
        if (k > kPow10Max || k < -kPow10Max) return 1;
        T v = ScaleByPow10(Get(0), -k);
        if (!A::valid(v)) {
            if (k <= 0) return 1;  // too large for the record
            // Scaled down below the smallest number: no digit survives.
            v = A::isNeg(Get(0)) ? A::neg(Int(0)) : Int(0);
        }
        v = RoundHalfAway(Nudge(v));
        if (digits > kDecimalDigits) digits = kDecimalDigits;
        if (digits < 0) digits = 0;
        T a = A::abs(v);
        // Checked after rounding, since rounding can add a digit: 99.7 with two digits becomes 100
        // and is refused.
        if (A::cmp(a, C(X80Pow10(digits))) >= 0) return 1;
        int64_t iv = 0;
        if (!A::toInt64(a, &iv)) return 1;
        // A number that rounds to 0 gets a plus sign, so no -0 is written.
        rec[0] = A::isNeg(v) && iv != 0 ? '-' : '+';
        uint64_t u = static_cast<uint64_t>(iv);
        // Filled from the last place backwards, which leaves leading zeros in front.
        for (int i = kDecimalDigits; i >= 1; --i) {
            rec[i] = static_cast<uint8_t>('0' + u % 10);
            u /= 10;
        }
        ValDrop();
        return 0;
    }
    static void PushDecimal(const uint8_t* rec) {
        uint64_t u = 0;
        for (int i = 1; i <= kDecimalDigits; ++i) {
            uint8_t d = rec[i];
            // A character that is not a digit counts as 0 and keeps its place.
            u = u * 10 + (d >= '0' && d <= '9' ? d - '0' : 0);
        }
        int k = static_cast<int8_t>(rec[19]);
        T v = A::fromX(SoftFromInt(static_cast<int64_t>(u)));
        if (k > kPow10Max || k < -kPow10Max) {
            v = Bad();
        } else {
            v = ScaleByPow10(v, k);
        }
        // Anything other than '+' in the sign place makes the number negative.
        if (rec[0] != '+') v = A::neg(v);
        // Tested before the push: if Push failed silently, SetChecked would overwrite the value
        // that was on top before.
        if (S.sp <= 0) {
            S.fault = true;
            return;
        }
        // Puts a number entry in place first, so that SetChecked can fill it or mark it ERR.
        Push(Int(0));
        SetChecked(v);
    }
    // Finds the e for which 10^e <= |x| < 10^(e + 1). -128 stands for zero or an empty stack, -127
    // for exponents outside -99..99.
    static int DecimalExponent() {
        if (!Has(1)) return -128;
        X80 x = X80Abs(A::toX(Get(0)));
        if (X80IsZero(x)) return -128;
        int e = ExpOf(x);
        // The estimate is put one up and lowered again if x turns out smaller. 1000 starts at 3
        // and stays; 1.5 starts at 1, is below 10 and ends at 0; 0.05 starts at -1, is below 0.1
        // and ends at -2.
        int est = ((e * 19728) >> 16) + 1;  // floor for negative values too
        T ax = A::fromX(x);
        if (est > kPow10Max || est < -kPow10Max) return -127;
        bool below;
        if (est >= 0) below = A::cmp(ax, C(X80Pow10(est))) < 0;
        else below = A::cmp(ax, A::div(Int(1), C(X80Pow10(-est)))) < 0;
        if (below) --est;
        if (est <= -100 || est >= 100) return -127;
        return est;
    }
    static int Sign() {
        if (!Has(1)) return 0;
        T v = Get(0);
        if (A::isZero(v)) return 0;
        return A::isNeg(v) ? -1 : 1;
    }
    static void Round(int n) {
        if (!Has(1) || (S.tag[S.sp] & kTagSpecialMask)) return;
        // Place counts outside the table of powers leave the number as it is.
        if (n > kPow10Max || n < -kPow10Max) return;
        T x = Get(0);
        T p = C(X80Pow10(n >= 0 ? n : -n));
        T scaled = n >= 0 ? A::mul(x, p) : A::div(x, p);
        if (!A::valid(scaled)) {
            if (n >= 0) return;  // scaling overflowed: unchanged
            // Dividing can only underflow: the number rounds to 0, as it
            // does where the quotient comes out as an exact 0.
            scaled = A::isNeg(x) ? A::neg(Int(0)) : Int(0);
        }
        // With n = 2, 1.005 scales to about 100.5, and the nudge makes sure it counts as a half:
        // it rounds to 101 and gives 1.01. With n = -2, 1250 becomes 12.5, then 13, then 1300.
        T r = RoundHalfAway(Nudge(scaled));
        r = n >= 0 ? A::div(r, p) : A::mul(r, p);
        SetChecked(r);
    }
    // Takes u as a fraction of 2^32: 0x80000000 gives 0.5.
    static void PushFraction(uint32_t u) { Push(A::fromX(SoftScale2(SoftFromInt(u), -32))); }
    static void PushErrSlot() { Push(Int(0)); }
    // Nothing to report here: failures show as ERR tags or in S.fault.
    static uint16_t Status() { return 0; }
    static void Nothing() {}
    static void PushRealTagged(const void* p) { PushReal(p); }
    static void DropValue() {
        if (Has(1)) ValDrop();
    }

    static constexpr NumPrimSlots Table() {
        // The entries are matched to NumPrimSlots by position, so their order must follow its
        // members. Neighbours of the same signature, such as Sin and Cos, could change places
        // without an error from the compiler.
        return NumPrimSlots{
            Init,        PushZero,  PushOne,    PushPi,    PushInt16,  PopInt16,   PushWord,   PushLong,
            PopLong,     PushFloat, PopFloat,   PushDouble, PopDouble, PushReal,   PopReal,    PushPacked,
            PopPacked,   Drop,      Swap,       Dup,       Exchange,   Pick,       Trunc,      Frac,
            Add,         Sub,       Mul,        MulLong,   Div,        Mod,        Sqrt,       Neg,
            Abs,         Ln,        Log10,      Pow,       Exp,        Sin,        Cos,        Tan,
            Asin,        Acos,      Atan2,      And,       Or,         Not,        Min,        Max,
            IsZero,      CmpInt16,  CmpLong,    Cmp,       PopDecimal, PushDecimal, DecimalExponent, Sign,
            Round,       PushFraction, PushErrSlot, Status, Status,    Nothing,    Nothing,    PushRealTagged,
            DropValue};
    }
};

bool g_round14 = false;

}  // namespace

uint16_t g_numEngineMode = kNumEngineProcessor;

const NumPrimSlots kNumPrimProcessor = Eng<HwArith>::Table();
const NumPrimSlots kNumPrimSoftware = Eng<SoftArith>::Table();
// Starts as the processor set, in step with g_numEngineMode, so the slots can be used before an
// engine is selected.
NumPrimSlots NumPrimTable = Eng<HwArith>::Table();

// Answers 0 when the engine is in use and 1 when it is not; an unknown mode leaves the table and
// the mode as they were.
int NumEngineSelect(int mode) {
    if (mode == kNumEngineProcessor) {
        // The processor's extended format is always there on this target:
        // the probe is the check that long double is the 80-bit format.
        if (LDBL_MANT_DIG != 64) return 1;
        NumPrimTable = kNumPrimProcessor;
        g_numEngineMode = kNumEngineProcessor;
        return 0;
    }
    if (mode == kNumEngineSoftware) {
        NumPrimTable = kNumPrimSoftware;
        g_numEngineMode = kNumEngineSoftware;
        return 0;
    }
    return 1;
}


ErrCode NumEngineChoose(bool softwareSwitch) {
    // The processor engine is tried unless the switch asks for the other one, and the software
    // engine is the fallback.
    if (!softwareSwitch && NumEngineSelect(kNumEngineProcessor) == 0) return kErrOk;
    if (NumEngineSelect(kNumEngineSoftware) == 0) return kErrOk;
    return kErrCannotLoad;
}

void NumSetRound14(bool on) { g_round14 = on; }

void RealRoundCompat(uint8_t* real10) {
    // Does nothing unless NumSetRound14 has switched it on.
    if (!g_round14) return;
    X80 x = X80FromBytes(real10);
    // Zero and numbers that are not normal are left untouched.
    if (!X80IsNormal(x)) return;
    // Goes by way of the value stack, so it needs one free place there; the rounded number is
    // written back over the input.
    ValPushReal(real10);
    ValRoundSignificant(14);
    ValPopReal(real10);
}

void ValRoundSignificant(int n) {
    // The decimal exponent of 1.5 is 0: n digits leave n - 1 - exponent
    // decimal places. Zero and numbers beyond 10^+-100 have no usable
    // exponent and give a count outside the range.
    int places = n - 1 - NumPrimTable.decimalExponent();
    if (places < -100 || places > 116) return;
    // For 1234.5 and n = 14 the exponent is 3, so 10 decimal places are kept.
    NumPrimTable.round(places);
}
