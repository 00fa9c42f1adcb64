/*
 * Keeps three shared font handles in a file-wide table, selects fonts into a device context, and
 * does 16.16 multiplication and division.
 */
#include "display/paint/fixed.h"

#include "platform/gdi/gdi.h"

namespace {
HFONT g_shared[3] = {0, 0, 0};
}  // namespace

void DcSharedFontSet(int kind, HFONT font) {
    if (kind >= 0 && kind < 3) g_shared[kind] = font;
}

HFONT DcSharedFont(int kind) { return kind >= 0 && kind < 3 ? g_shared[kind] : 0; }

int DcSelectSharedFont(HDC dc, int kind) {
    if (dc != 0 && kind >= 0 && kind < 3 && g_shared[kind] != 0) SelectObject(dc, g_shared[kind]);
    return 1;
}

int DcSelectSystemFont(HDC dc) {
    if (dc != 0) SelectObject(dc, GetStockObject(SYSTEM_FONT));
    return 1;
}

int32_t MulFix(int32_t a, int16_t b) {
    // Multiplying as unsigned lets an overflow wrap to the low 32 bits; the signed product would
    // be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(static_cast<int32_t>(b)));
}

int32_t DivFix(int32_t a, int16_t b) {
    if (a == 0) return 0;
    if (b == 0) return 0x00010000;
    bool negative = (a < 0) != (b < 0);
    uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    uint32_t ub = b < 0 ? static_cast<uint32_t>(-static_cast<int32_t>(b)) : static_cast<uint32_t>(b);
    // 32 by 16 bits in two steps, as the 16-bit divide instruction allows.
    uint32_t high = (ua >> 16) / ub;
    uint32_t rest = (ua >> 16) % ub;
    // The remainder of the high half leads the low half, so this quotient stays below 65536. For
    // 0x00050000 / 2, high is 2, rest 1 and low 0x8000, giving 0x00028000, or 2.5.
    uint32_t low = ((rest << 16) | (ua & 0xFFFF)) / ub;
    uint32_t q = (high << 16) | (low & 0xFFFF);
    return static_cast<int32_t>(negative ? 0u - q : q);
}

int32_t FixRatio(int16_t a, int16_t b) { return DivFix(static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(a)) << 16), b); }
