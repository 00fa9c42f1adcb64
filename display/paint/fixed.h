// Small services that the display and the frame share: the three program
// fonts and the system font selected into a device context, and the
// arithmetic of the drawing code's 16.16 fixed-point geometry (32-bit
// values with 16-bit factors and divisors, as the drawing transform keeps
// them).
#pragma once

#include <cstdint>

#include "platform/types.h"

// The three program-wide fonts (kinds 0, 1, 2; kind 1 measures the sheet
// area's characters). The frame's font set-up owns them; 0: no such font.
void DcSharedFontSet(int kind, HFONT font);
HFONT DcSharedFont(int kind);
// Selects the shared font of a kind when it exists; always answers 1.
int DcSelectSharedFont(HDC dc, int kind);
int DcSelectSystemFont(HDC dc);

// a x b, the low 32 bits of the two's-complement product.
int32_t MulFix(int32_t a, int16_t b);
// a / b truncated towards zero; 0 for a = 0, 65536 for b = 0.
int32_t DivFix(int32_t a, int16_t b);
// a / b as a 16.16 number.
int32_t FixRatio(int16_t a, int16_t b);
