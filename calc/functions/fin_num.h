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

// The cells of a range as the cash-flow functions see them: in range order
// (down each column, then the next column, then the next sheet), every cell
// counting, labels, strings and blanks as 0. Only the stored cells are read,
// so a range of a whole workbook costs what its filled cells cost.

// A stretch of cells of one column, in range order: the place of the
// first in the range (0 for the range's first cell) and every cell's value
// (labels, strings, blanks and NA as 0). Cells of the range that hold
// nothing fall between stretches.
using FinRunFn = void (*)(void* ctx, uint32_t first, const long double* values, uint32_t count);
// Hands the range's stored cells on by stretches. *cells is the number of
// cells of the range, blanks included; *status ends 3 when an ERR cell was
// seen (the walk stops there), 1 when only NA cells were, else 0. False
// when the reference does not resolve.
bool FinWalkRange(ValPayload ref, FinRunFn fn, void* ctx, uint32_t* cells, uint8_t* status);

struct FinFlow {
    uint32_t index;
    long double value;
};
// The nonzero values of a range kept for functions that pass over them more
// than once; memory grows with the filled cells, not with the range.
class FinFlows {
public:
    FinFlows() = default;
    FinFlows(const FinFlows&) = delete;
    FinFlows& operator=(const FinFlows&) = delete;
    ~FinFlows();
    // False when memory runs out.
    bool Add(uint32_t index, long double value);
    const FinFlow* begin() const { return items_; }
    const FinFlow* end() const { return items_ + size_; }
    size_t size() const { return size_; }
    const FinFlow& operator[](size_t i) const { return items_[i]; }
    void Clear() { size_ = 0; }

    uint32_t cells = 0;  // of the range, blanks included
    uint8_t status = 0;  // as FinWalkRange

private:
    FinFlow* items_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
// Reads the range into out. False when the reference does not resolve or
// its values do not fit in memory; either is ERR for the caller.
bool FinRangeFlows(ValPayload ref, FinFlows* out);
