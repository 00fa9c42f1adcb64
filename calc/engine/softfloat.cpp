// Software arithmetic on the 80-bit extended format: 64-bit significands,
// round to nearest even with guard and sticky bits, exactly as the
// processor's extended arithmetic rounds.
#include "calc/engine/real80.h"

namespace {

using u128 = unsigned __int128;

// The low half is tested for zero as well, because __builtin_clzll(0) is undefined; a zero v gives
// 128.
int Clz128(u128 v) {
    uint64_t hi = static_cast<uint64_t>(v >> 64);
    if (hi) return __builtin_clzll(hi);
    uint64_t lo = static_cast<uint64_t>(v);
    return lo ? 64 + __builtin_clzll(lo) : 128;
}

// value = sig * 2^(e - 16383 - 127); rounds to 64 bits.
X80 Pack(bool neg, int64_t e, u128 sig) {
    if (sig == 0) return X80Zero(neg);
    int s = Clz128(sig);
    // The top set bit moves to bit 127 and e drops by the same count, so the value is unchanged
    // and e becomes the biased exponent. SoftMul of 1 by 1 passes 2^126 with e = 16384; one shift
    // gives 2^127 and 16383, which is 1.
    sig <<= s;
    e -= s;
    uint64_t m = static_cast<uint64_t>(sig >> 64);
    uint64_t rest = static_cast<uint64_t>(sig);
    const uint64_t half = 1ull << 63;
    if (rest > half || (rest == half && (m & 1))) {
        ++m;
        // Rounding up an m of all ones wraps to 0. The true value is 2^64, so m becomes 2^63 and
        // the exponent goes up by one.
        if (m == 0) {
            m = half;
            ++e;
        }
    }
    if (e < 1 || e > 0x7FFE) return X80Invalid();
    return X80Make(neg, static_cast<int>(e), m);
}

// Shifts right by n keeping a sticky bit.
u128 ShiftRightSticky(u128 v, int n) {
    if (n <= 0) return v;
    if (n >= 128) return v ? 1 : 0;
    // The lost bits are ORed into bit 0: binary 1011 shifted by 2 gives 10 and then 11, so later
    // rounding still sees that something was there.
    u128 lost = v & ((static_cast<u128>(1) << n) - 1);
    return (v >> n) | (lost ? 1 : 0);
}

}  // namespace

X80 SoftAdd(X80 a, X80 b) {
    if (!X80IsValid(a) || !X80IsValid(b)) return X80Invalid();
    bool za = X80IsZero(a), zb = X80IsZero(b);
    if (za && zb) return X80Zero(X80Neg(a) && X80Neg(b));
    if (za) return b;
    if (zb) return a;
    int ea = X80Exp(a), eb = X80Exp(b);
    // The larger magnitude goes into a. That keeps the shift count ea - eb from being negative,
    // keeps sa - sb from wrapping, and makes a's sign the sign of the result.
    if (ea < eb || (ea == eb && a.m < b.m)) {
        X80 t = a;
        a = b;
        b = t;
        int te = ea;
        ea = eb;
        eb = te;
    }
    // |a| >= |b|. Significands at bit 126 leave room for a carry.
    u128 sa = static_cast<u128>(a.m) << 63;
    // b.m << 63 ends in 63 zero bits, so bits are lost only for exponent gaps above 63. A
    // difference then still has its top bit at 125 or higher, and the sticky bit stays well below
    // Pack's rounding point.
    u128 sb = ShiftRightSticky(static_cast<u128>(b.m) << 63, ea - eb);
    bool neg = X80Neg(a);
    u128 sum;
    if (X80Neg(a) == X80Neg(b)) {
        sum = sa + sb;
    } else {
        sum = sa - sb;
        if (sum == 0) return X80Zero(false);
    }
    // sa's top bit at 126 stands for 2^(ea-16383): e = ea + 1.
    return Pack(neg, static_cast<int64_t>(ea) + 1, sum);
}

X80 SoftSub(X80 a, X80 b) { return SoftAdd(a, X80Negate(b)); }

// Two significands with bit 63 set give a product from 2^126 to below 2^128. It is exact in u128,
// so Pack does the one rounding.
X80 SoftMul(X80 a, X80 b) {
    if (!X80IsValid(a) || !X80IsValid(b)) return X80Invalid();
    bool neg = X80Neg(a) != X80Neg(b);
    if (X80IsZero(a) || X80IsZero(b)) return X80Zero(neg);
    u128 p = static_cast<u128>(a.m) * b.m;
    return Pack(neg, static_cast<int64_t>(X80Exp(a)) + X80Exp(b) - kX80Bias + 1, p);
}

// Long division in two 64-bit steps: q1 and q2 together are a.m / b.m scaled by 2^128. The zero
// divisor is refused before the zero dividend is looked at, so 0 / 0 is invalid too.
X80 SoftDiv(X80 a, X80 b) {
    if (!X80IsValid(a) || !X80IsValid(b) || X80IsZero(b)) return X80Invalid();
    bool neg = X80Neg(a) != X80Neg(b);
    if (X80IsZero(a)) return X80Zero(neg);
    u128 num = static_cast<u128>(a.m) << 64;
    u128 q1 = num / b.m;
    u128 r1 = num % b.m;
    u128 n2 = r1 << 64;
    uint64_t q2 = static_cast<uint64_t>(n2 / b.m);
    // The scaled quotient can have 129 bits, so its two lowest are dropped; they and the final
    // remainder survive in the sticky bit.
    bool sticky = (n2 % b.m) != 0 || (q2 & 3) != 0;
    u128 sig = (q1 << 62) | (q2 >> 2) | (sticky ? 1 : 0);
    return Pack(neg, static_cast<int64_t>(X80Exp(a)) - X80Exp(b) + kX80Bias + 1, sig);
}

X80 SoftSqrt(X80 a) {
    if (!X80IsValid(a)) return X80Invalid();
    if (X80IsZero(a)) return a;
    if (X80Neg(a)) return X80Invalid();
    // value = m * 2^(E - 63); N = m * 2^k with E - 63 - k even.
    int64_t E = static_cast<int64_t>(X80Exp(a)) - kX80Bias;
    // E - 63 - k is halved for the root's exponent, so it must be even. For the value 4, E is 2
    // and k is 67: N is 2^130, its root 2^65, half is -64, and the result is 2.
    int k = ((E - 63 - 68) % 2 == 0) ? 68 : 67;
    auto bitOf = [&](int pos) -> unsigned {
        int p = pos - k;
        if (p < 0 || p > 63) return 0;
        return static_cast<unsigned>((a.m >> p) & 1);
    };
    u128 root = 0, rem = 0;
    for (int j = 65; j >= 0; --j) {
        rem = (rem << 2) | (bitOf(2 * j + 1) << 1) | bitOf(2 * j);
        // Appending a 1 to root raises its square by (2 root + 1)^2 - (2 root)^2 = 4 root + 1. The
        // new digit is 1 when the remainder covers that.
        u128 trial = (root << 2) | 1;
        root <<= 1;
        if (rem >= trial) {
            rem -= trial;
            root |= 1;
        }
    }
    u128 sig = (root << 62) | (rem ? 1 : 0);
    int64_t half = (E - 63 - k) / 2;
    return Pack(false, kX80Bias + 65 + half, sig);
}

// Signs decide first, then the exponent, then the significand; this order works because valid
// normals have the integer bit set. A zero never counts as negative, so -0 equals 0.
int SoftCompare(X80 a, X80 b) {
    bool za = X80IsZero(a), zb = X80IsZero(b);
    if (za && zb) return 0;
    bool na = X80Neg(a) && !za, nb = X80Neg(b) && !zb;
    if (na != nb) return na ? -1 : 1;
    int mag;
    if (za) mag = -1;
    else if (zb) mag = 1;
    else if (X80Exp(a) != X80Exp(b)) mag = X80Exp(a) < X80Exp(b) ? -1 : 1;
    else if (a.m != b.m) mag = a.m < b.m ? -1 : 1;
    else mag = 0;
    return na ? -mag : mag;
}

X80 SoftTrunc(X80 a) {
    if (!X80IsValid(a) || X80IsZero(a)) return a;
    int e = X80Exp(a) - kX80Bias;
    if (e >= 63) return a;
    if (e < 0) return X80Zero(X80Neg(a));
    // The 63 - e fraction bits are cleared: 2.5 has e = 1, so the low 62 bits go and 2 remains.
    // The integer bit stays, so the result is still normal.
    uint64_t mask = ~0ull << (63 - e);
    a.m &= mask;
    return a;
}

// Truncation differs from the floor for negative values with a fraction: -2.5 truncates to -2 and
// is then lowered to -3.
X80 SoftFloor(X80 a) {
    X80 t = SoftTrunc(a);
    if (X80Neg(a) && SoftCompare(t, a) != 0) return SoftSub(t, kX80One);
    return t;
}

// Works on the significands as integers, so nothing is rounded. A remainder of zero keeps a's
// sign, and a nonzero one below the normal range comes out of Pack as invalid.
X80 SoftFmod(X80 a, X80 b) {
    if (!X80IsValid(a) || !X80IsValid(b) || X80IsZero(b)) return X80Invalid();
    if (X80IsZero(a)) return a;
    int ea = X80Exp(a), eb = X80Exp(b);
    if (ea < eb || (ea == eb && a.m < b.m)) return a;
    // r = a.m * 2^(ea - eb) mod b.m, shifting in at most 64 bits at a time.
    uint64_t r = a.m % b.m;
    int shift = ea - eb;
    while (shift > 0) {
        int step = shift > 64 ? 64 : shift;
        // r is below b.m and so below 2^64; shifted by up to 64 it still fits u128. For 7 mod 3, r
        // starts as 2^61, one step makes it 2^62, and Pack reads that as 1.
        u128 v = static_cast<u128>(r) << step;
        r = static_cast<uint64_t>(v % b.m);
        shift -= step;
    }
    // remainder = r * 2^(eb - 16383 - 63)
    return Pack(X80Neg(a), static_cast<int64_t>(eb) + 64, static_cast<u128>(r));
}

X80 SoftFromInt(int64_t v) {
    if (v == 0) return X80Zero();
    bool neg = v < 0;
    // Negating as unsigned gives 2^63 for the most negative int64 without signed overflow.
    uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return Pack(neg, kX80Bias + 127, static_cast<u128>(u));
}

bool SoftToInt64(X80 a, int64_t* out) {
    if (!X80IsValid(a)) return false;
    if (X80IsZero(a)) {
        *out = 0;
        return true;
    }
    int e = X80Exp(a) - kX80Bias;
    if (e > 62) return false;
    uint64_t ip;
    bool up = false;
    if (e < 0) {
        ip = 0;
        // fraction below 1: > 0.5 rounds up; exactly 0.5 to even (0)
        if (e == -1 && a.m > (1ull << 63)) up = true;
    } else {
        int fb = 63 - e;
        ip = fb >= 64 ? 0 : (a.m >> fb);
        uint64_t frac = fb == 0 ? 0 : (a.m & ((1ull << fb) - 1));
        uint64_t half = fb == 0 ? 0 : (1ull << (fb - 1));
        // Ties go to the even integer: 2.5 has ip = 2 and stays there, 3.5 has ip = 3 and goes up
        // to 4.
        if (fb > 0 && (frac > half || (frac == half && (ip & 1)))) up = true;
    }
    if (up) ++ip;
    *out = X80Neg(a) ? -static_cast<int64_t>(ip) : static_cast<int64_t>(ip);
    return true;
}

namespace {

// Widening finite values is exact, since 64 bits hold the whole fraction and the exponent range is
// wider. Subnormals of the small format become normal here, which is why they go through Pack.
X80 FromBinary(uint64_t bits, int fracBits, int expBits) {
    int bias = (1 << (expBits - 1)) - 1;
    bool neg = (bits >> (fracBits + expBits)) & 1;
    int e = static_cast<int>((bits >> fracBits) & ((1u << expBits) - 1));
    uint64_t f = bits & ((1ull << fracBits) - 1);
    if (e == (1 << expBits) - 1) {
        // Infinity or NaN, as the processor loads them.
        if (f == 0) return X80Make(neg, 0x7FFF, 1ull << 63);
        return X80Make(neg, 0x7FFF, (1ull << 63) | (1ull << 62) | (f << (63 - fracBits)));
    }
    if (e == 0) {
        if (f == 0) return X80Zero(neg);
        // subnormal: f * 2^(1 - bias - fracBits)
        return Pack(neg, static_cast<int64_t>(kX80Bias) + 1 - bias - fracBits + 127, static_cast<u128>(f));
    }
    uint64_t m = ((1ull << fracBits) | f) << (63 - fracBits);
    return X80Make(neg, e - bias + kX80Bias, m);
}

// Rounds to a binary format with fracBits stored fraction bits; answers the
// bits and whether the value is normal or zero there.
uint64_t ToBinary(X80 a, int fracBits, int expBits, bool* normal) {
    int bias = (1 << (expBits - 1)) - 1;
    int emax = (1 << expBits) - 1;
    uint64_t signBit = static_cast<uint64_t>(X80Neg(a)) << (fracBits + expBits);
    *normal = false;
    int ea = X80Exp(a);
    if (ea == 0x7FFF) {
        uint64_t f = (a.m << 1) == 0 ? 0 : ((a.m & ~(1ull << 63)) >> (63 - fracBits)) | (1ull << (fracBits - 1));
        return signBit | (static_cast<uint64_t>(emax) << fracBits) | f;
    }
    if (X80IsZero(a)) {
        *normal = true;
        return signBit;
    }
    int64_t e = static_cast<int64_t>(ea) - kX80Bias + bias;  // target biased exponent
    int keep = fracBits + 1;                                   // significant bits kept
    int shift;
    if (e >= 1) {
        shift = 64 - keep;
    } else {
        // Each step below exponent 1 costs one more bit: for a double, e = 1 shifts by 11 and e =
        // 0 by 12. Setting e to 0 then marks the subnormal path below.
        shift = 64 - keep + static_cast<int>(1 - e);  // subnormal: fewer bits
        e = 0;
    }
    uint64_t m;
    bool roundUp = false;
    if (shift >= 64) {
        m = 0;
        // At a shift of 64 the value is at least half of the smallest subnormal and may round up
        // to it; beyond 64 it is less than half and becomes 0.
        if (shift == 64) roundUp = a.m > (1ull << 63);  // > half; half rounds to even 0
    } else {
        m = a.m >> shift;
        uint64_t rest = a.m & ((1ull << shift) - 1);
        uint64_t half = 1ull << (shift - 1);
        roundUp = rest > half || (rest == half && (m & 1));
    }
    if (roundUp) ++m;
    if (e == 0) {
        // subnormal (or rounded up into the smallest normal)
        if (m >> fracBits) {
            *normal = true;
            return signBit | (1ull << fracBits) | (m & ((1ull << fracBits) - 1));
        }
        return signBit | m;
    }
    if (m >> keep) {
        m >>= 1;
        ++e;
    }
    // Tested after the rounding carry, which can itself reach the exponent of infinity. *normal is
    // still false here.
    if (e >= emax) return signBit | (static_cast<uint64_t>(emax) << fracBits);  // infinity
    *normal = true;
    return signBit | (static_cast<uint64_t>(e) << fracBits) | (m & ((1ull << fracBits) - 1));
}

}  // namespace

X80 SoftFromDouble(const void* p8) {
    const uint8_t* b = static_cast<const uint8_t*>(p8);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
    return FromBinary(bits, 52, 11);
}

X80 SoftFromFloat(const void* p4) {
    const uint8_t* b = static_cast<const uint8_t*>(p4);
    uint64_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | b[i];
    return FromBinary(bits, 23, 8);
}

bool SoftToDouble(X80 a, void* p8) {
    bool normal;
    uint64_t bits = ToBinary(a, 52, 11, &normal);
    uint8_t* b = static_cast<uint8_t*>(p8);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    return normal;
}

bool SoftToFloat(X80 a, void* p4) {
    bool normal;
    uint64_t bits = ToBinary(a, 23, 8, &normal);
    uint8_t* b = static_cast<uint8_t*>(p4);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    return normal;
}

X80 SoftScale2(X80 a, int k) {
    if (!X80IsValid(a)) return X80Invalid();
    if (X80IsZero(a)) return a;
    int64_t e = static_cast<int64_t>(X80Exp(a)) + k;
    if (e < 1 || e > 0x7FFE) return X80Invalid();
    return X80Make(X80Neg(a), static_cast<int>(e), a.m);
}

// ---- constants ----

const X80 kX80One = X80Make(false, kX80Bias, 1ull << 63);
const X80 kX80Pi = X80Make(false, kX80Bias + 1, 0xC90FDAA22168C235ull);

namespace {

struct Pow10Table {
    X80 v[kPow10Max + 1];
    Pow10Table() {
        // Exact big integer 10^k in 32-bit limbs, rounded to 64 bits.
        uint32_t limb[16] = {1};
        int n = 1;
        for (int k = 0; k <= kPow10Max; ++k) {
            if (k > 0) {
                uint64_t carry = 0;
                for (int i = 0; i < n; ++i) {
                    uint64_t t = static_cast<uint64_t>(limb[i]) * 10 + carry;
                    limb[i] = static_cast<uint32_t>(t);
                    carry = t >> 32;
                }
                if (carry) limb[n++] = static_cast<uint32_t>(carry);
            }
            // top 128 bits of the integer, with a sticky bit for the rest
            int bits = (n - 1) * 32 + (32 - __builtin_clz(limb[n - 1]));
            u128 sig = 0;
            bool sticky = false;
            for (int bit = bits - 1, taken = 0; bit >= 0; --bit, ++taken) {
                unsigned b = (limb[bit / 32] >> (bit % 32)) & 1;
                // The first 127 bits are taken and later ones feed the sticky bit. Up to 10^27 the
                // integer has no more than 64 significant bits, so those entries are exact.
                if (taken < 127) sig = (sig << 1) | b;
                else if (b) sticky = true;
            }
            int used = bits < 127 ? bits : 127;
            if (sticky) sig |= 1;
            // sig has `used` bits standing for the top of a `bits`-bit integer
            v[k] = Pack(false, static_cast<int64_t>(kX80Bias) + 127 + (bits - used), sig);
        }
    }
};

// Built on first use, so callers do not depend on the order of static initialization across files.
const Pow10Table& Pow10() {
    static const Pow10Table t;
    return t;
}

}  // namespace

// k indexes the table unchecked, so the caller must keep it in 0..kPow10Max.
X80 X80Pow10(int k) { return Pow10().v[k]; }
