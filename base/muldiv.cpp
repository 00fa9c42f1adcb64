/*
 * Integer helpers that compute in a wider type, then round and clamp before narrowing to int.
 */
#include "base/muldiv.h"

#include <climits>
#include <cmath>
#include <cstdlib>

int MulDivRound(int a, int b, int c) {
    long long product = static_cast<long long>(a) * b;
    if (product == 0) return 0;
    // With c zero this is just the product's sign, which the next branch relies on.
    bool negative = (product < 0) != (c < 0);
    constexpr long long kLimit = 0x7FFF;
    if (c == 0) return negative ? static_cast<int>(-kLimit) : static_cast<int>(kLimit);
    long long magnitude = std::llabs(product);
    long long divisor = std::llabs(static_cast<long long>(c));
    long long quotient = magnitude / divisor;
    // The halving truncates, yet odd divisors still round to nearest: 35 / 3 leaves 2 > 1, giving
    // 12.
    if (magnitude % divisor > divisor / 2) ++quotient;
    if (quotient > kLimit) quotient = kLimit;
    return static_cast<int>(negative ? -quotient : quotient);
}

int IntHypot(int x, int y) {
    long double length = std::sqrt(static_cast<long double>(x) * x + static_cast<long double>(y) * y);
    // Clamped before the cast, because converting an out-of-range value to int is undefined.
    if (length >= static_cast<long double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(length + 0.5L);
}
