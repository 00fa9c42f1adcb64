#include "print/scale.h"

#include <cstdint>
#include <cstdlib>

int ScaleMulDiv(int a, int b, int c) {
    const int16_t a16 = static_cast<int16_t>(a), b16 = static_cast<int16_t>(b), c16 = static_cast<int16_t>(c);
    if (c16 == 0) {
        return 32767;
    }
    const int32_t product = static_cast<int32_t>(a16) * b16;
    int32_t quotient = product / c16;
    const int32_t remainder = product % c16;
    // Away from zero only past the half: an exact half stays toward zero.
    if (std::abs(remainder) > std::abs(static_cast<int32_t>(c16)) / 2) {
        quotient += ((product < 0) != (c16 < 0)) ? -1 : 1;
    }
    if (quotient < -32768 || quotient > 32767) {
        return 32767;
    }
    return quotient;
}
