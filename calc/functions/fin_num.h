// Arithmetic of the financial @functions. The four basic operations are
// done in long double: both numeric engines round them correctly to the
// same 80-bit format, so they agree bit for bit. Powers, logarithms and
// exponentials go through the selected engine's slots, so a formula that
// spells an annuity out by hand gives the same bits as the @function.
// Anything that is not a normal number or zero marks the computation
// failed, which the handler turns into ERR.
#pragma once

#include <cstdint>
#include <vector>

#include "calc/engine/valstack.h"

struct FinCalc {
    bool bad = false;

    long double Pow(long double x, long double y);
    long double Ln(long double x);
    long double Exp(long double x);
    long double Sqrt(long double x);
    long double Div(long double a, long double b);
    // Toward zero after the engine's nudge (the engine's slot).
    long double Trunc(long double x);
    // Decimal rounding to places (the engine's slot).
    long double Round(long double x, int places);
    // Marks the computation failed unless v is a normal number or zero.
    long double Check(long double v);
};

// Screens the top n arguments as numbers (labels and blanks 0; ERR or NA
// are the result). On success fills args[0..n-1] in argument order, leaves
// the arguments on the stack and answers true.
bool FinArgsNumeric(int n, long double* args);
// Extended functions: every argument must be a number (a blank counts 0);
// otherwise the bad-argument exit runs. Same contract as FinArgsNumeric.
bool FinArgsExtended(int n, long double* args);
// Drops the n arguments and pushes v, or ERR when the computation failed.
void FinFinish(int n, const FinCalc& f, long double v);

// A handler of N numeric arguments computed by one routine.
template <int N, long double (*Compute)(FinCalc&, const long double*)>
void FinNumeric(int n) {
    if (n != N) {
        ValDropNPushErr(n);
        return;
    }
    long double a[N];
    if (!FinArgsNumeric(N, a)) return;
    FinCalc f;
    long double v = Compute(f, a);
    FinFinish(N, f, v);
}

// Values of the cells of a range in range order (down each column, then the
// next column, then the next sheet), every cell counting: labels, strings
// and blanks as 0. *status ends 3 when an ERR cell was seen, 1 when only NA
// cells were, else 0. False when the reference does not resolve.
bool FinRangeValues(ValPayload ref, std::vector<long double>* out, uint8_t* status);
