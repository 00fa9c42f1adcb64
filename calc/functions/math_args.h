// Argument helpers shared by the mathematical, date and statistical
// @functions.
#pragma once

#include "calc/functions/math_real.h"

// Screens the top n arguments as numbers (a one-cell reference becomes its
// cell's value); false after the bad-argument exit.
bool FnNumberArgs(int n);
// Replaces the top n values by the result (ERR when it is bad).
void FnAnswer(int n, Real r);
// The argument count within lo..hi; otherwise the bad-argument exit and
// false.
bool FnCountIn(int n, int lo, int hi);
// The one argument of an opcode function, screened as a number (strings,
// labels and blanks count 0) and popped; false when the function has
// answered (a wrong count gives ERR, an ERR or NA argument itself).
bool FnOpcodeNumber(int n, Real* v);
// An integer argument: truncated toward zero after the nudge.
inline Real FnIntArg(int pos) { return RTrunc(ValRealAt(pos)); }
