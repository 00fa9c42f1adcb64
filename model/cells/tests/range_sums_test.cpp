// The list statistics walk stored columns a stretch at a time with the
// processor engine; whatever the cells hold, every result must have the same
// bits as the cell-by-cell walk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/cellref.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;
using testsupport::Enter;

struct Outcome {
    uint8_t kind;  // CellKind of the formula's value: number, ERR, NA ...
    uint8_t bits[10];
    bool operator==(const Outcome& o) const { return kind == o.kind && std::memcmp(bits, o.bits, 10) == 0; }
};

Outcome ResultAt(CellAddr a) {
    Outcome o{};
    long double v = 0;
    o.kind = CellNumberAt(a, &v) ? 1 : 0;
    if (o.kind) std::memcpy(o.bits, &v, 10);
    return o;
}

class RangeSums : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        RecalcSetAutomatic(false);
    }
    void TearDown() override { ModelReset(); }

    // Evaluates every formula with the stretch walk and again with the
    // cell-by-cell walk, and compares them formula by formula.
    void ExpectSameBothWays(const std::vector<std::string>& formulas) {
        std::vector<CellAddr> at;
        for (size_t i = 0; i < formulas.size(); ++i) {
            CellAddr a = AddrMake(40, static_cast<uint32_t>(i), 0);
            ASSERT_EQ(CellEnterTyped(a, formulas[i].c_str()), 0) << formulas[i];
            at.push_back(a);
        }
        FormulaMarkAllDirty();
        RecalcIfNeeded(true);
        std::vector<Outcome> fast;
        for (CellAddr a : at) fast.push_back(ResultAt(a));

        CalcModelHooks saved = g_calcModel;
        g_calcModel.forEachRun = nullptr;
        g_calcModel.heapSegBase = nullptr;
        g_calcModel.heapSegTag = nullptr;
        FormulaMarkAllDirty();
        RecalcIfNeeded(true);
        g_calcModel = saved;
        for (size_t i = 0; i < at.size(); ++i) EXPECT_TRUE(ResultAt(at[i]) == fast[i]) << formulas[i];

        // The software engine adds cell by cell with its own arithmetic.
        NumEngineSelect(kNumEngineSoftware);
        FormulaMarkAllDirty();
        RecalcIfNeeded(true);
        NumEngineSelect(kNumEngineProcessor);
        for (size_t i = 0; i < at.size(); ++i) EXPECT_TRUE(ResultAt(at[i]) == fast[i]) << "software " << formulas[i];
    }
};

TEST_F(RangeSums, WholeNumbersSumExactlyAsOneByOne) {
    for (uint32_t r = 0; r < 3000; ++r) {
        CellStoreNumberValue(AddrMake(0, r, 0), static_cast<long double>((r * 37) % 16000) - 8000);
        CellStoreNumberValue(AddrMake(1, r, 0), static_cast<long double>(r % 400) * 5000);  // packed with a scale
        if (r % 3) CellStoreNumberValue(AddrMake(2, r, 0), r % 50);                            // blanks between
    }
    ExpectSameBothWays({"@SUM(A1..A3000)", "@SUM(B1..B3000)", "@SUM(A1..C3000)", "@AVG(A1..C3000)",
                        "@COUNT(A1..C3000)", "@SUM(C2..C2999)"});
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(40, 5, 0), &v));  // the sum of C2..C2999, counted independently
    long double expect = 0;
    for (uint32_t r = 1; r < 2999; ++r)
        if (r % 3) expect += r % 50;
    EXPECT_EQ(v, expect);
}

TEST_F(RangeSums, MixedCellsGiveTheSameBits) {
    // Rounding everywhere: fractions among the whole numbers, a running
    // value too large for exact integer sums, reals of every size, and the
    // cells the general step handles (labels, ERR, NA, formulas).
    const long double reals[] = {0.1L, 1e19L, -1e19L, 1e300L, 1e4000L, 1e-4000L, 1e-4930L, 3.3e-4932L,
                                 1.1e4932L, -7.25L, 9.3e18L, 1.0L / 3.0L};
    for (uint32_t r = 0; r < 1200; ++r) {
        CellAddr a = AddrMake(0, r, 0);
        switch (r % 11) {
        case 0: CellStoreNumberValue(a, 1.0L / 64); break;  // a packed fraction
        case 1: CellStoreNumberValue(a, reals[(r / 11) % 12]); break;
        case 2: ASSERT_EQ(CellEnterTyped(a, "'label"), 0); break;
        case 3: if (r % 7 == 0) CellStoreSpecial(a, kSpecialErr); break;
        case 4: if (r % 13 == 0) CellStoreSpecial(a, kSpecialNa); break;
        case 5: ASSERT_EQ(CellEnterTyped(a, "+B1*3"), 0); break;
        default: CellStoreNumberValue(a, static_cast<long double>(r)); break;
        }
        CellStoreNumberValue(AddrMake(1, r, 0), reals[r % 12]);
    }
    std::vector<std::string> formulas;
    for (int first : {1, 12, 100, 600})
        for (int last : {11, 250, 700, 1200})
            if (first <= last)
                for (const char* fn : {"@SUM", "@AVG", "@COUNT"}) {
                    formulas.push_back(std::string(fn) + "(A" + std::to_string(first) + "..A" + std::to_string(last) + ")");
                    formulas.push_back(std::string(fn) + "(B" + std::to_string(first) + "..B" + std::to_string(last) + ")");
                }
    formulas.push_back("@SUM(A1..B1200,5,B3)");
    ExpectSameBothWays(formulas);
}

// A row of sums over columns of reals, each column a case: sums that
// cancel to nothing or to a last small remainder, huge and tiny
// magnitudes, running values that leave and re-enter the range where adds
// need no check, and columns with NA or ERR among the reals.
TEST_F(RangeSums, RowsOfRealSumsGiveTheSameBitsOnBothEngines) {
    struct Column {
        const char* what;
        long double (*value)(uint32_t row);
        int special;   // every this many rows NA (odd columns) or ERR; 0 none
    };
    const Column columns[] = {
        {"cancelling pairs", [](uint32_t r) { return (r % 2 ? -1.0L : 1.0L) * (r / 2 + 0.1L) / 7; }, 0},
        {"cancelling to a remainder", [](uint32_t r) { return r == 1999 ? 1e-20L : (r % 2 ? -1e20L : 1e20L); }, 0},
        {"huge", [](uint32_t r) { return 1e4900L * (1 + r % 9) / 3; }, 0},
        {"tiny", [](uint32_t r) { return 1e-4900L * (1 + r % 7) / 3; }, 0},
        {"below the normal numbers", [](uint32_t r) { return 3.6e-4951L * (r % 5); }, 0},
        {"huge, then cancelled", [](uint32_t r) { return r < 1000 ? 1e4000L / (r + 3) : -1e4000L / (r - 997); }, 0},
        {"thirds", [](uint32_t r) { return (r + 1) / 3.0L; }, 0},
        {"with NA", [](uint32_t r) { return r / 7.0L + 0.001L; }, 500},
        {"with ERR", [](uint32_t r) { return r / 7.0L - 3; }, 700},
        {"sevenths", [](uint32_t r) { return (r % 100) / 7.0L + 0.001L; }, 0},
    };
    const uint32_t n = sizeof columns / sizeof columns[0];
    std::vector<std::string> formulas;
    for (uint32_t c = 0; c < n; ++c) {
        for (uint32_t r = 0; r < 2000; ++r) {
            CellAddr a = AddrMake(c, r, 0);
            if (columns[c].special && r % columns[c].special == 250)
                CellStoreSpecial(a, c % 2 ? kSpecialNa : kSpecialErr);
            else
                CellStoreNumberValue(a, columns[c].value(r));
        }
        char col = static_cast<char>('A' + c);
        formulas.push_back(std::string("@SUM(") + col + "1.." + col + "2000)");
    }
    SCOPED_TRACE("a row of sums, one per column");
    ExpectSameBothWays(formulas);
}

TEST_F(RangeSums, RangesOverSheetsAndStretches) {
    FileSheetsInsert(0, 2);
    for (uint32_t s = 0; s < 3; ++s)
        for (uint32_t r = 0; r < 1500; r += (s + 1)) CellStoreNumberValue(AddrMake(s, r, s), r + s * 0.5L);
    ExpectSameBothWays({"@SUM(A:A1..C:C1500)", "@SUM(A:A500..C:C1100)", "@COUNT(A:A1..C:C1500)", "@AVG(B:A1..C:C8192)"});
}

}  // namespace
