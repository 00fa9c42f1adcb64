// Numbers inside the @functions. Every rounding step (the four operations,
// roots, logarithms, powers, trigonometry, truncation) runs through the
// selected numeric engine's routine table on the value stack, so both
// engines give the same bits and a function computes exactly what the same
// steps written as a formula would. Negation, magnitude and comparisons are
// exact and run natively. A step that the engine answers with ERR makes the
// value bad, and every later step keeps it bad.
#pragma once

#include <cstdint>

class Real {
public:
    constexpr Real() = default;
    constexpr Real(long double v) : v_(v) {}  // NOLINT: constants read as numbers
    constexpr Real(int v) : v_(v) {}          // NOLINT
    static constexpr Real Bad() {
        Real r;
        r.bad_ = true;
        return r;
    }
    constexpr long double v() const { return v_; }
    constexpr bool bad() const { return bad_; }

    friend Real operator+(Real a, Real b);
    friend Real operator-(Real a, Real b);
    friend Real operator*(Real a, Real b);
    friend Real operator/(Real a, Real b);
    friend constexpr Real operator-(Real a) {
        a.v_ = -a.v_;
        return a;
    }
    Real& operator+=(Real b) { return *this = *this + b; }
    Real& operator-=(Real b) { return *this = *this - b; }
    Real& operator*=(Real b) { return *this = *this * b; }
    Real& operator/=(Real b) { return *this = *this / b; }
    friend constexpr bool operator<(Real a, Real b) { return a.v_ < b.v_; }
    friend constexpr bool operator>(Real a, Real b) { return a.v_ > b.v_; }
    friend constexpr bool operator<=(Real a, Real b) { return a.v_ <= b.v_; }
    friend constexpr bool operator>=(Real a, Real b) { return a.v_ >= b.v_; }
    friend constexpr bool operator==(Real a, Real b) { return a.v_ == b.v_; }

private:
    long double v_ = 0;
    bool bad_ = false;
};

Real RSqrt(Real x);
Real RLn(Real x);
Real RLog10(Real x);
Real RExp(Real x);
Real RPow(Real x, Real y);
Real RSin(Real x);
Real RCos(Real x);
Real RTan(Real x);
Real RAtan(Real x);               // the angle of the point (1, x)
Real RAsin(Real x);
Real RAcos(Real x);
Real RMod(Real a, Real b);        // remainder with the sign of a
Real RTrunc(Real x);              // toward zero after the relative nudge
Real RRound(Real x, int places);  // half away from zero, as the ROUND function
Real RPi();
constexpr Real RAbs(Real x) { return x < Real(0) ? -x : x; }
// A bad value when either is bad, else the first.
inline Real RKeepBad(Real x, Real y) { return y.bad() ? y : x; }

// Pushes the value as a number, or ERR when it is bad.
void ValPushRealValue(Real x);
// The number n places down the value stack (screened as a number first).
Real ValRealAt(int n);
// A value known to be an integer, as a 64-bit integer (saturating).
int64_t RInt(Real x);
