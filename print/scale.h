// The rounding multiply-divide that page layout, printer metrics and
// pictures share: a x b / c on 16-bit values with a 32-bit product, rounded
// to the nearest integer with an exact half going toward zero.
#pragma once

// 32767 when c is 0 or the rounded quotient lies outside -32768..32767.
int ScaleMulDiv(int a, int b, int c);
