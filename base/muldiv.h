// Scaling of the display and the formatting module: a x b / c rounded to
// the nearest integer (a remainder of exactly half goes toward zero), held
// to 16 bits. An overflow, and a division by zero, answer 0x7FFF with the
// sign of the true result, so a scaling that overflows never flips a
// coordinate; 0 when a or b is 0.
#pragma once

int MulDivRound(int a, int b, int c);

// The length of the vector (x, y) rounded to the nearest integer, held to
// the int range.
int IntHypot(int x, int y);
