// The 80-bit extended real as bits, and the software arithmetic on it. The
// software engine is built from these routines; both engines share the
// powers-of-ten table and the constants.
#pragma once

#include <cstdint>
#include <cstring>

#include "calc/engine/numeric.h"

struct X80 {
    uint64_t m = 0;   // significand with explicit integer bit
    uint16_t se = 0;  // sign bit 15, exponent biased by 16383
};

constexpr int kX80Bias = 16383;

inline int X80Exp(X80 x) { return x.se & 0x7FFF; }
inline bool X80Neg(X80 x) { return (x.se & 0x8000) != 0; }
inline bool X80IsZero(X80 x) { return (x.se & 0x7FFF) == 0 && x.m == 0; }
inline bool X80IsNormal(X80 x) {
    int e = X80Exp(x);
    return e >= 1 && e <= 0x7FFE && (x.m >> 63) != 0;
}
// Normal or zero: the only values the number stack keeps.
inline bool X80IsValid(X80 x) { return X80IsNormal(x) || (x.m == 0 && X80Exp(x) == 0); }
inline X80 X80Make(bool neg, int exp, uint64_t m) {
    X80 r;
    r.m = m;
    r.se = static_cast<uint16_t>((neg ? 0x8000 : 0) | (exp & 0x7FFF));
    return r;
}
// The result of an invalid operation: a quiet NaN pattern, never valid.
inline X80 X80Invalid() { return X80Make(true, 0x7FFF, 0xC000000000000000ull); }
inline X80 X80Zero(bool neg = false) { return X80Make(neg, 0, 0); }
inline X80 X80Negate(X80 x) {
    x.se ^= 0x8000;
    return x;
}
inline X80 X80Abs(X80 x) {
    x.se &= 0x7FFF;
    return x;
}

inline X80 X80FromBytes(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    X80 r;
    for (int i = 7; i >= 0; --i) r.m = (r.m << 8) | b[i];
    r.se = static_cast<uint16_t>(b[8] | (b[9] << 8));
    return r;
}
inline void X80ToBytes(X80 x, void* p) {
    uint8_t* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(x.m >> (8 * i));
    b[8] = static_cast<uint8_t>(x.se);
    b[9] = static_cast<uint8_t>(x.se >> 8);
}
// The stack keeps numbers as long double, whose first 10 bytes are this format.
inline X80 X80FromLd(long double v) {
    X80 r;
    unsigned char b[sizeof(long double)];
    std::memcpy(b, &v, sizeof v);
    return X80FromBytes(b);
}
inline long double X80ToLd(X80 x) {
    unsigned char b[sizeof(long double)] = {};
    X80ToBytes(x, b);
    long double v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

// Software arithmetic, round to nearest even. Results outside the normal
// range (overflow, underflow) and invalid operations answer X80Invalid().
X80 SoftAdd(X80 a, X80 b);
X80 SoftSub(X80 a, X80 b);
X80 SoftMul(X80 a, X80 b);
X80 SoftDiv(X80 a, X80 b);
X80 SoftSqrt(X80 a);
X80 SoftFmod(X80 a, X80 b);     // exact remainder, sign of a
X80 SoftTrunc(X80 a);           // toward zero
X80 SoftFloor(X80 a);
int SoftCompare(X80 a, X80 b);  // -1, 0, 1 (a against b); both valid
X80 SoftFromInt(int64_t v);
// Rounds to an integer (nearest even); false when it does not fit int64.
bool SoftToInt64(X80 a, int64_t* out);
X80 SoftFromDouble(const void* p8);
X80 SoftFromFloat(const void* p4);
// Stores as an 8- or 4-byte real (nearest even, overflow to infinity,
// tiny values to subnormals); answers true when the stored value is a
// normal number or zero.
bool SoftToDouble(X80 a, void* p8);
bool SoftToFloat(X80 a, void* p4);
X80 SoftScale2(X80 a, int k);   // a * 2^k (exact unless out of range)

// Shared constants.
X80 X80Pow10(int k);            // 10^k, 0 <= k <= 117, correctly rounded
extern const X80 kX80Pi;
extern const X80 kX80One;
