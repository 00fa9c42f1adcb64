#include "base/muldiv.h"

#include <cstdlib>

int MulDivRound(int a, int b, int c) {
    long long product = static_cast<long long>(a) * b;
    if (product == 0) return 0;
    bool negative = (product < 0) != (c < 0);
    constexpr long long kLimit = 0x7FFF;
    if (c == 0) return negative ? static_cast<int>(-kLimit) : static_cast<int>(kLimit);
    long long magnitude = std::llabs(product);
    long long divisor = std::llabs(static_cast<long long>(c));
    long long quotient = magnitude / divisor;
    if (magnitude % divisor > divisor / 2) ++quotient;
    if (quotient > kLimit) quotient = kLimit;
    return static_cast<int>(negative ? -quotient : quotient);
}
