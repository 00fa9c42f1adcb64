// The program started in full for checking computed values: formulas are
// typed into the first worksheet's cells as a user enters them, the sheet is
// recalculated, and the value a cell ends with is compared with one the test
// works out on its own. Every check runs twice, on the processor's numbers
// and on the software engine the -s switch chooses, which must agree.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calc/engine/numeric.h"
#include "core/app/mainloop.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "testsupport/cell_value.h"
#include "testsupport/full_start.h"
#include "testsupport/model_fixture.h"

namespace values {

// What a value check expects: a number within a relative tolerance, a
// text, ERR or NA.
struct Expect {
    enum Kind { kNumber, kText, kErr, kNa } kind;
    long double number = 0;
    long double tolerance = 0;
    const char* text = nullptr;
};
inline Expect Num(long double v, long double tolerance = 1e-12L) { return {Expect::kNumber, v, tolerance, nullptr}; }
inline Expect Text(const char* t) { return {Expect::kText, 0, 0, t}; }
inline const Expect kErr{Expect::kErr, 0, 0, nullptr};
inline const Expect kNa{Expect::kNa, 0, 0, nullptr};

struct Case {
    const char* formula;
    Expect expect;
};

// The parameter: true for the software engine.
class ValuesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "the resource or container library is not built";
        testsupport::FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        static testsupport::StartArguments start;
        ASSERT_EQ(start.Start(GetParam() ? std::vector<std::string>{"-s"} : std::vector<std::string>{}), 0);
        if (GetParam()) {
            ASSERT_EQ(g_numEngineMode, kNumEngineSoftware);
        }
        AppMainLoop();
    }
    void TearDown() override { testsupport::FullStartEnd(); }

    static void Put(const char* cell, const char* typed) { testsupport::Enter(cell, typed); }

    // The value a cell holds: "n:<number>", "s:<text>", "ERR", "NA", "" blank.
    static std::string ValueAt(const char* cell) { return testsupport::CellValueText(testsupport::CellAt(cell), 17); }

    // Types a formula into a cell of its own, recalculates and answers
    // the value it ends with.
    static std::string Eval(const char* formula, const char* cell = "IV8000") {
        size_t pos = 0;
        int rc = CellEnterTyped(testsupport::CellAt(cell), formula, &pos);
        if (rc != 0) return "refused at " + std::to_string(pos);
        RecalcIfNeeded(true);
        return ValueAt(cell);
    }

    static void Check(const Case& c) {
        std::string got = Eval(c.formula);
        const Expect& e = c.expect;
        switch (e.kind) {
        case Expect::kErr: EXPECT_EQ(got, "ERR") << c.formula; return;
        case Expect::kNa: EXPECT_EQ(got, "NA") << c.formula; return;
        case Expect::kText: EXPECT_EQ(got, std::string("s:") + e.text) << c.formula; return;
        case Expect::kNumber: break;
        }
        ASSERT_EQ(got.rfind("n:", 0), 0u) << c.formula << " gave " << got;
        long double v = std::strtold(got.c_str() + 2, nullptr);
        long double room = e.tolerance * std::max<long double>(1, std::fabs(e.number));
        EXPECT_NEAR(static_cast<double>(v), static_cast<double>(e.number), static_cast<double>(room))
            << c.formula;
    }
    template <size_t N>
    static void CheckAll(const Case (&cases)[N]) {
        for (const Case& c : cases) Check(c);
    }
};

inline std::string EngineName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Software" : "Processor";
}

// Days since 30 December 1899 of a civil date, worked out from the
// proleptic Gregorian calendar: the serial every date from 1 March 1900 on
// must have.
inline long DaySerial(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = era * 146097 + doe - 719468;  // since 1 January 1970
    return days + 25569;
}

}  // namespace values
