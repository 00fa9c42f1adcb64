// Evaluation on both numeric engines (they must agree bit for bit; the
// processor's result is answered) and the expectations of the financial,
// text, lookup and information tables.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "calc/engine/tests/fakecells.h"
#include "calc/functions/tests/math_fixture.h"

inline EvalResult EvalBothEngines(const Code& code) { return fntest::Both(code); }

struct Expected {
    uint8_t kind;
    long double value;
    long double tolerance;  // relative
};
inline Expected Near(long double v, long double tolerance = 1e-12L) { return {kPopNumber, v, tolerance}; }
inline Expected Exactly(long double v) { return {kPopNumber, v, 0}; }
inline const Expected kErrResult{kPopErr, 0, 0};
inline const Expected kNaResult{kPopNa, 0, 0};

inline void ExpectResult(const EvalResult& r, const Expected& e) {
    EXPECT_EQ(r.kind, e.kind);
    if (e.kind != kPopNumber || r.kind != kPopNumber) return;
    if (e.tolerance == 0) {
        EXPECT_EQ(r.value, e.value);
    } else {
        long double scale = fabsl(e.value) > 1 ? fabsl(e.value) : 1;
        EXPECT_LE(fabsl(r.value - e.value) / scale, e.tolerance)
            << static_cast<double>(r.value) << " against " << static_cast<double>(e.value);
    }
}

struct NumberCase {
    const char* name;
    Code code;
    Expected expect;
};

// Evaluates each case on both engines; nothing may stay on the stack.
inline void RunNumberCases(const NumberCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        ExpectResult(EvalBothEngines(cases[i].code), cases[i].expect);
        EXPECT_EQ(ValDepth(), 0);
    }
}

// A result of any kind, for the families whose results are texts as often
// as numbers; numbers compare exactly.
struct Want {
    uint8_t kind;
    long double number;
    std::string text;
};
inline Want WantNumber(long double v) { return {kPopNumber, v, ""}; }
inline Want WantText(const std::string& s) { return {kPopText, 0, s}; }
inline const Want kWantErr{kPopErr, 0, ""};
inline const Want kWantNa{kPopNa, 0, ""};

struct WantCase {
    const char* name;
    Code code;
    Want want;
};

// Evaluates each case on both engines; nothing may stay on the stack.
inline void RunWantCases(const WantCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        EvalResult r = EvalBothEngines(cases[i].code);
        EXPECT_EQ(r.kind, cases[i].want.kind);
        if (cases[i].want.kind == kPopNumber) {
            EXPECT_EQ(r.value, cases[i].want.number);
        }
        if (cases[i].want.kind == kPopText) {
            EXPECT_EQ(r.text, cases[i].want.text);
        }
        EXPECT_EQ(ValDepth(), 0);
    }
}
