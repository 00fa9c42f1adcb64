// The list statistics walk stored columns a stretch at a time with the
// processor engine; whatever the cells hold, every result must have the same
// bits as the cell-by-cell walk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "base/cellref.h"
#include "calc/engine/eval.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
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

// ---- sums against a plain add in range order ----

// What a formula or the reference leaves: its kind (number, NA, ERR) and,
// for a number, its ten bytes.
Outcome Popped() {
    Outcome o{};
    char* text = nullptr;
    ValPayload ref = 0;
    o.kind = ValPopResult(o.bits, &text, &ref);
    if (o.kind != kPopNumber) std::memset(o.bits, 0, sizeof o.bits);
    return o;
}

// Runs a formula as if it stood in a cell far right of the data.
Outcome Evaluate(const std::string& text) {
    uint8_t code[kFormulaCodeBuffer];
    CompileResult res;
    EXPECT_EQ(FormulaCompile(text.c_str(), AddrMake(200, 0, 0), code, &res), 0) << text;
    FormulaEval(code, res.codeLength);
    return Popped();
}

// The sum as written out: from zero, every stored cell of the range in
// range order pushed and added by the selected engine.
Outcome ReferenceSum(CellAddr start, CellAddr end) {
    ValPushZero();
    for (uint32_t s = AddrSheet(start); s <= AddrSheet(end); ++s)
        for (uint32_t c = AddrColumn(start); c <= AddrColumn(end); ++c)
            for (uint32_t r = AddrRow(start); r <= AddrRow(end); ++r) {
                CellRef ref = CellRefGet(AddrMake(c, r, s));
                if (CellRefIsEmpty(ref)) continue;
                ValPushCellRef(ref);
                ValAdd();
            }
    return Popped();
}

std::string ColumnName(uint32_t c) {
    char col[3] = {0, 0, 0};
    ColumnLettersPut(col, c);
    return col;
}

// A real stored as its ten bytes, whatever they hold.
void StoreRealBytes(CellAddr a, uint64_t mantissa, uint16_t signExponent) {
    FarAddr far = CellDataAlloc(kCellTypeNumber, 10, AddrSheet(a));
    ASSERT_NE(far, 0u);
    std::memcpy(CellFarPtr(far), &mantissa, 8);
    std::memcpy(CellFarPtr(far) + 8, &signExponent, 2);
    ASSERT_EQ(CellStoreData(a, far), 0);
}

// Columns side by side, each a case, summed in column order so that
// neighbouring sums are taken together; every sum must have the bits (or
// the NA or ERR) of the plain add in range order, on both engines.
TEST_F(RangeSums, SumsOfRealsHaveTheBitsOfAPlainAddInRangeOrder) {
    struct Column {
        const char* what;
        void (*fill)(CellAddr a, uint32_t row);
    };
    static const Column columns[] = {
        {"cancelling pairs", [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, (r % 2 ? -1.0L : 1.0L) * (r / 2 + 0.1L) / 7); }},
        {"cancelling to a remainder",
         [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, r == 1999 ? 1e-20L : (r % 2 ? -1e20L : 1e20L)); }},
        {"huge", [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, 1e4900L * (1 + r % 9) / 3); }},
        {"tiny", [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, 1e-4900L * (1 + r % 7) / 3); }},
        {"below the normal numbers", [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, 3.6e-4951L * (r % 5)); }},
        {"huge, then cancelled",
         [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, r < 1000 ? 1e4000L / (r + 3) : -1e4000L / (r - 997)); }},
        {"beyond a double's range", [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, (r % 3 ? 1e-400L : 1e400L) * (r + 1) / 7); }},
        {"exponents where a double's scale ends",
         [](CellAddr a, uint32_t r) {
             static const long double edge[] = {0x1p-960L, 0x1p-959L, 0x1p1086L, 0x1p1087L};
             CellStoreNumberValue(a, edge[r % 4] * (1 + (r % 11) / 13.0L) * (r % 3 ? 1 : -1));
         }},
        {"sevenths and packed thousandths", [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, (r % 100) / 7.0L + 0.001L); }},
        {"mixed signs", [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, (r % 3 ? 1 : -1) * (r + 0.3L) / 11); }},
        {"blanks and labels among the reals",
         [](CellAddr a, uint32_t r) {
             if (r % 7 == 3) CellStoreText(a, "tekst", '\'');
             else if (r % 5 != 1) CellStoreNumberValue(a, r / 9.0L);
         }},
        {"halves, whole numbers and reals",
         [](CellAddr a, uint32_t r) { CellStoreNumberValue(a, r % 3 == 0 ? r / 2.0L : r % 3 == 1 ? r : r / 3.0L); }},
        {"with NA",
         [](CellAddr a, uint32_t r) {
             if (r == 1300) CellStoreSpecial(a, kSpecialNa);
             else CellStoreNumberValue(a, r / 7.0L + 0.001L);
         }},
        {"with ERR after NA",
         [](CellAddr a, uint32_t r) {
             if (r == 200) CellStoreSpecial(a, kSpecialNa);
             else if (r == 1700) CellStoreSpecial(a, kSpecialErr);
             else CellStoreNumberValue(a, r / 7.0L - 3);
         }},
        {"an unnormal real among them",
         [](CellAddr a, uint32_t r) {
             if (r == 900) StoreRealBytes(a, 0x4000000000000000u, 16383);
             else CellStoreNumberValue(a, r / 13.0L);
         }},
        {"a formula among them",
         [](CellAddr a, uint32_t r) {
             if (r == 1100) CellEnterTyped(a, "+A2*3");
             else CellStoreNumberValue(a, r / 17.0L);
         }},
    };
    const uint32_t n = sizeof columns / sizeof columns[0];
    FileSheetsInsert(0, 1);
    for (uint32_t c = 0; c < n; ++c)
        for (uint32_t r = 0; r < 2000; ++r) columns[c].fill(AddrMake(c, r, 0), r);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t r = 0; r < 2000; ++r) CellStoreNumberValue(AddrMake(c, r, 1), (r + c) / 3.0L);
    FormulaMarkAllDirty();
    RecalcIfNeeded(true);  // the formula cell's value

    struct Sum {
        std::string text;
        CellAddr start, end;
    };
    std::vector<Sum> sums;
    for (uint32_t c = 0; c < n; ++c) {
        const std::string col = ColumnName(c);
        sums.push_back({"@SUM(" + col + "1.." + col + "2000)", AddrMake(c, 0, 0), AddrMake(c, 1999, 0)});
    }
    // Stretches that start and end inside blocks, and ranges over sheets.
    for (uint32_t c = 0; c < n; ++c) {
        const std::string col = ColumnName(c);
        sums.push_back({"@SUM(" + col + "3.." + col + "1537)", AddrMake(c, 2, 0), AddrMake(c, 1536, 0)});
    }
    sums.push_back({"@SUM(A:A1..B:B2000)", AddrMake(0, 0, 0), AddrMake(1, 1999, 1)});
    sums.push_back({"@SUM(A:C1..B:C2000)", AddrMake(2, 0, 0), AddrMake(2, 1999, 1)});

    std::vector<Outcome> processor;
    for (int engine : {kNumEngineProcessor, kNumEngineSoftware}) {
        NumEngineSelect(engine);
        for (size_t i = 0; i < sums.size(); ++i) {
            const Outcome got = Evaluate(sums[i].text);
            EXPECT_TRUE(got == ReferenceSum(sums[i].start, sums[i].end))
                << sums[i].text << (i < n ? std::string(" (") + columns[i].what + ")" : "") << " engine " << engine;
            if (engine == kNumEngineProcessor) processor.push_back(got);
            else EXPECT_TRUE(got == processor[i]) << sums[i].text << ": the engines differ";
        }
    }
    NumEngineSelect(kNumEngineProcessor);
    // The cases do what they say.
    EXPECT_EQ(processor[12].kind, kPopNa);
    EXPECT_NE(processor[13].kind, kPopNumber);
    EXPECT_NE(processor[13].kind, kPopNa);
}

// A sum taken together with the one before it must see every change made
// to its cells in between, and only a sum of exactly its range from zero
// may take it.
TEST_F(RangeSums, ASumTakenWithItsNeighbourSeesChangesMadeBetween) {
    struct Between {
        const char* what;
        void (*act)();
        const char* sum;  // of column B
    };
    static const Between cases[] = {
        {"nothing", [] {}, "@SUM(B1..B600)"},
        {"a number rewritten in place", [] { CellStoreNumberValue(AddrMake(1, 7, 0), 1.0L / 7); }, "@SUM(B1..B600)"},
        {"a number into a blank", [] { CellStoreNumberValue(AddrMake(1, 19, 0), 1.7L); }, "@SUM(B1..B600)"},
        {"a number erased", [] { CellErase(AddrMake(1, 4, 0)); }, "@SUM(B1..B600)"},
        {"a label over a number", [] { CellStoreText(AddrMake(1, 10, 0), "x", '\''); }, "@SUM(B1..B600)"},
        {"ERR over a number", [] { CellStoreSpecial(AddrMake(1, 11, 0), kSpecialErr); }, "@SUM(B1..B600)"},
        {"a whole number over a real", [] { CellStoreNumberValue(AddrMake(1, 12, 0), 4); }, "@SUM(B1..B600)"},
        {"a formula over a number", [] { CellEnterTyped(AddrMake(1, 13, 0), "+A1+1"); }, "@SUM(B1..B600)"},
        {"nothing, fewer rows", [] {}, "@SUM(B1..B599)"},
        {"nothing, more rows", [] {}, "@SUM(B1..B601)"},
        {"nothing, a value before the range", [] {}, "@SUM(5,B1..B600)"},
        {"nothing, an average", [] {}, "@AVG(B1..B600)"},
        {"evaluations between", [] { for (int i = 0; i < 6; ++i) Evaluate("@SUM(D1..D9)"); }, "@SUM(B1..B600)"},
    };
    for (const Between& c : cases) {
        SCOPED_TRACE(c.what);
        ModelReset();
        testsupport::StartModel();
        RecalcSetAutomatic(false);
        for (uint32_t r = 0; r < 600; ++r) {
            CellStoreNumberValue(AddrMake(0, r, 0), r / 7.0L + 0.5L);
            if (r != 19) CellStoreNumberValue(AddrMake(1, r, 0), r / 3.0L + 0.25L);
        }
        Evaluate("@SUM(A1..A600)");
        c.act();
        const Outcome got = Evaluate(c.sum);
        // The same formula once more, with nothing kept from before.
        ModelReset();
        testsupport::StartModel();
        RecalcSetAutomatic(false);
        for (uint32_t r = 0; r < 600; ++r) {
            CellStoreNumberValue(AddrMake(0, r, 0), r / 7.0L + 0.5L);
            if (r != 19) CellStoreNumberValue(AddrMake(1, r, 0), r / 3.0L + 0.25L);
        }
        c.act();
        EXPECT_TRUE(got == Evaluate(c.sum)) << c.sum;
    }
}

}  // namespace
