// What the @function tests of the mathematical, date and statistical
// families share: formulas run on both numeric engines (which must agree
// bit for bit), the expectations of a table row, and a small sheet of cells.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calc/engine/tests/fakecells.h"

namespace fntest {

inline CellAddr At(int col, int row, int sheet = 0) {
    return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

// Runs the formula on the processor engine and on the software engine and
// insists on the same kind and the same bits; answers the first.
inline EvalResult Both(const Code& code) {
    NumEngineSelect(kNumEngineProcessor);
    EvalResult hw = EvalCode(code);
    NumEngineSelect(kNumEngineSoftware);
    EvalResult sw = EvalCode(code);
    NumEngineSelect(kNumEngineProcessor);
    EXPECT_EQ(hw.kind, sw.kind);
    X80 a = X80FromLd(hw.value), b = X80FromLd(sw.value);
    EXPECT_EQ(a.m, b.m) << "the engines differ: " << static_cast<double>(hw.value) << " vs "
                        << static_cast<double>(sw.value);
    EXPECT_EQ(a.se, b.se);
    EXPECT_EQ(hw.text, sw.text);
    return hw;
}

// The expected outcome of a row: a number within a relative tolerance
// (0: exactly), a text, ERR or NA.
struct Expect {
    uint8_t kind;
    long double value = 0;
    long double tolerance = 0;
    std::string text;
};
inline Expect Exact(long double v) { return {kPopNumber, v, 0, {}}; }
inline Expect Near(long double v, long double relative) { return {kPopNumber, v, relative, {}}; }
inline Expect Text(const std::string& t) { return {kPopText, 0, 0, t}; }
inline const Expect kErr{kPopErr, 0, 0, {}};
inline const Expect kNa{kPopNa, 0, 0, {}};

inline void Check(const EvalResult& r, const Expect& e) {
    ASSERT_EQ(r.kind, e.kind) << "value " << static_cast<double>(r.value);
    if (e.kind == kPopText) {
        EXPECT_EQ(r.text, e.text);
    }
    if (e.kind != kPopNumber) return;
    if (e.tolerance == 0) {
        EXPECT_EQ(r.value, e.value) << static_cast<double>(r.value) << " expected " << static_cast<double>(e.value);
    } else {
        long double scale = std::fabs(e.value) > 1 ? std::fabs(e.value) : 1;
        EXPECT_LE(std::fabs(r.value - e.value) / scale, e.tolerance)
            << static_cast<double>(r.value) << " expected " << static_cast<double>(e.value);
    }
}

struct Row {
    const char* name;
    Code code;
    Expect expect;
};

inline void RunRows(const Row* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].name);
        Check(Both(rows[i].code), rows[i].expect);
        EXPECT_EQ(ValDepth(), 0);
    }
}
template <size_t N>
void RunRows(const Row (&rows)[N]) {
    RunRows(rows, N);
}

class FnTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
    }
    void TearDown() override {
        ValStackReset(0);
        NumEngineSelect(kNumEngineProcessor);
    }
    // A column of numbers from row 0 down; answers the range's node.
    uint32_t Column(int col, std::initializer_list<long double> values, int sheet = 0) {
        int row = 0;
        for (long double v : values) cells.SetNumber(At(col, row++, sheet), v);
        return cells.Node(At(col, 0, sheet), At(col, row - 1, sheet));
    }
    FakeCells& cells = FakeCells::Get();
};

}  // namespace fntest
