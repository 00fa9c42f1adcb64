// The cash-flow @functions over ranges with blanks, across columns and
// sheets, and over a whole workbook: every cell counts (blanks as 0, in
// range order), while only the stored cells are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "calc/functions/tests/finance_engines.h"

namespace {

CellAddr At(int col, int row, int sheet = 0) {
    return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

// Range order: down each column, then the next column, then the next sheet.
uint64_t OrderKey(CellAddr a) {
    return (uint64_t{AddrSheet(a)} << 32) | (uint64_t{AddrColumn(a)} << 16) | AddrRow(a);
}

// The fake store with the model's walk of stored cells, and a count of the
// cells read one at a time.
std::vector<CellAddr> g_stored;
CellRef (*g_plainRefAt)(CellAddr) = nullptr;
uint64_t g_reads = 0;

class FinanceRangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        g_stored.clear();
        g_reads = 0;
        g_plainRefAt = g_calcModel.cellRefAt;
        g_calcModel.cellRefAt = [](CellAddr a) {
            ++g_reads;
            return g_plainRefAt(a);
        };
    }
    void TearDown() override { ValStackReset(0); }

    void Number(CellAddr a, long double v) {
        cells.SetNumber(a, v);
        g_stored.push_back(a);
    }
    void Label(CellAddr a) {
        cells.SetLabel(a, "'x");
        g_stored.push_back(a);
    }
    void Special(CellAddr a, uint16_t code) {
        cells.SetSpecial(a, code);
        g_stored.push_back(a);
    }
    // Ranges are then walked by their stored cells, as the model does.
    static void WalkStoredOnly() {
        std::sort(g_stored.begin(), g_stored.end(),
                  [](CellAddr a, CellAddr b) { return OrderKey(a) < OrderKey(b); });
        g_calcModel.forEachStored = [](const RangeRecord& r, int (*fn)(void*, CellAddr, CellRef), void* ctx) {
            for (CellAddr a : g_stored) {
                if (AddrSheet(a) < AddrSheet(r.start) || AddrSheet(a) > AddrSheet(r.end)) continue;
                if (AddrColumn(a) < AddrColumn(r.start) || AddrColumn(a) > AddrColumn(r.end)) continue;
                if (AddrRow(a) < AddrRow(r.start) || AddrRow(a) > AddrRow(r.end)) continue;
                if (int answer = fn(ctx, a, g_plainRefAt(a))) return answer;
            }
            return 0;
        };
    }

    FakeCells& cells = FakeCells::Get();
};

// The textbook values of a dense list of flows (blanks as 0).
long double Npv(const std::vector<long double>& v, long double r) {
    long double s = 0;
    for (size_t i = 0; i < v.size(); ++i) s += v[i] / powl(1 + r, static_cast<long double>(i + 1));
    return s;
}
// Newton on the polynomial of every cell, one cell at a time.
long double IrrCellByCell(const std::vector<long double>& c, long double guess) {
    long double x = 1 + guess;
    for (int k = 0; k < 20; ++k) {
        long double p = 0, dp = 0;
        for (long double v : c) {
            dp = dp * x + p;
            p = p * x + v;
        }
        long double step = p / dp;
        x -= step;
        if (fabsl(step) < 1e-7L) return x - 1;
    }
    return NAN;
}
long double Mirr(const std::vector<long double>& v, long double finance, long double reinvest) {
    long double pos = 0, neg = 0;
    size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        long double p = static_cast<long double>(i + 1);
        if (v[i] >= 0) pos += v[i] * powl(1 + reinvest, static_cast<long double>(n) - p);
        else neg += v[i] / powl(1 + finance, p);
    }
    return powl(pos / -neg, 1.0L / static_cast<long double>(n)) - 1;
}

// Flows with blanks before, among and after them; the same cases once with
// every cell read and once with the stored cells only.
TEST_F(FinanceRangesTest, BlanksCountAsZeroFlowsInTheirPlace) {
    // B2..B10: blank, -1000, blank, 300, a label, blank, 400, 500, blank
    const std::vector<long double> dense = {0, -1000, 0, 300, 0, 0, 400, 500, 0};
    Number(At(1, 2), -1000);
    Number(At(1, 4), 300);
    Label(At(1, 5));
    Number(At(1, 7), 400);
    Number(At(1, 8), 500);
    uint32_t column = cells.Node(At(1, 1), At(1, 9));
    for (bool storedOnly : {false, true}) {
        SCOPED_TRACE(storedOnly ? "stored cells only" : "every cell read");
        if (storedOnly) WalkStoredOnly();
        const NumberCase cases[] = {
            {"NPV at 10%", Code().Num(0.1L).Range(column).Fn(86, 2).End(), Near(Npv(dense, 0.1L))},
            {"NPV at -50%", Code().Num(-0.5L).Range(column).Fn(86, 2).End(), Near(Npv(dense, -0.5L))},
            {"NPV at 0", Code().Int(0).Range(column).Fn(86, 2).End(), Exactly(200)},
            {"NPVEX type 1", Code().Num(0.1L).Range(column).Int(1).Ext(290, 3).End(),
             Near(Npv(dense, 0.1L) * 1.1L)},
            {"IRR", Code().Num(0.1L).Range(column).Fn(89, 2).End(), Near(IrrCellByCell(dense, 0.1L), 1e-9L)},
            {"MIRR", Code().Range(column).Num(0.1L).Num(0.12L).Ext(227, 3).End(),
             Near(Mirr(dense, 0.1L, 0.12L))},
        };
        RunNumberCases(cases, std::size(cases));
    }
}

// A block over two columns and two sheets is read down each column, then
// across, then through the sheets: any other order gives other values.
TEST_F(FinanceRangesTest, FlowsFollowColumnsThenSheets) {
    // sheet 0: A1 -500, A2 blank, B1 blank, B2 200; sheet 1: A1 100, A2 blank, B1 300, B2 blank
    Number(At(0, 0, 0), -500);
    Number(At(1, 1, 0), 200);
    Number(At(0, 0, 1), 100);
    Number(At(1, 0, 1), 300);
    const std::vector<long double> dense = {-500, 0, 0, 200, 100, 0, 300, 0};
    uint32_t block = cells.Node(At(0, 0, 0), At(1, 1, 1));
    WalkStoredOnly();
    const NumberCase cases[] = {
        {"NPV", Code().Num(0.05L).Range(block).Fn(86, 2).End(), Near(Npv(dense, 0.05L))},
        {"IRR", Code().Num(0.1L).Range(block).Fn(89, 2).End(), Near(IrrCellByCell(dense, 0.1L), 1e-9L)},
        {"MIRR", Code().Range(block).Num(0.1L).Num(0.12L).Ext(227, 3).End(), Near(Mirr(dense, 0.1L, 0.12L))},
    };
    RunNumberCases(cases, std::size(cases));
}

// A:A1..IV:IV8192 holds 2^29 cells: the functions read the few stored ones
// and keep nothing for the blanks.
TEST_F(FinanceRangesTest, AWholeWorkbookReadsOnlyItsStoredCells) {
    Number(At(0, 0), 100);
    Number(At(0, 1), 100);
    Number(At(0, 2), 100);
    Number(At(0, 0, 1), 7);        // 2,097,153rd place: discounted to nothing at 10%
    Number(At(255, 8191, 255), 5);  // the last cell
    uint32_t all = cells.Node(At(0, 0, 0), At(255, 8191, 255));
    WalkStoredOnly();
    const long double npv3 = 100 / 1.1L + 100 / (1.1L * 1.1L) + 100 / (1.1L * 1.1L * 1.1L);
    const NumberCase cases[] = {
        {"NPV at 10%", Code().Num(0.1L).Range(all).Fn(86, 2).End(), Near(npv3)},
        {"NPV at 0 sums every value", Code().Int(0).Range(all).Fn(86, 2).End(), Exactly(312)},
        // at -50% the last cell's value doubles 2^29 times
        {"NPV at -50%", Code().Num(-0.5L).Range(all).Fn(86, 2).End(), kErrResult},
        // the flows carried over 2^29 places at 12% overflow
        {"MIRR", Code().Range(all).Num(0.1L).Num(0.12L).Ext(227, 3).End(), kErrResult},
    };
    RunNumberCases(cases, std::size(cases));
    EXPECT_LT(g_reads, 1000u);
}

TEST_F(FinanceRangesTest, AnErrOrNaCellFarDownAWholeWorkbookIsTheResult) {
    Number(At(0, 0), 100);
    uint32_t all = cells.Node(At(0, 0, 0), At(255, 8191, 255));
    struct Case {
        const char* name;
        uint16_t special;
        Expected expect;
    };
    const Case cases[] = {{"ERR", kSpecialErr, kErrResult}, {"NA", kSpecialNa, kNaResult}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Special(At(200, 4000, 250), c.special);
        WalkStoredOnly();
        ExpectResult(EvalBothEngines(Code().Num(0.1L).Range(all).Fn(86, 2).End()), c.expect);
        ExpectResult(EvalBothEngines(Code().Num(0.1L).Range(all).Fn(89, 2).End()), c.expect);
        ExpectResult(EvalBothEngines(Code().Range(all).Num(0.1L).Num(0.12L).Ext(227, 3).End()), c.expect);
        g_stored.pop_back();
    }
    // an ERR cell wins over an NA cell before it
    Special(At(3, 0), kSpecialNa);
    Special(At(3, 1), kSpecialErr);
    WalkStoredOnly();
    ExpectResult(EvalBothEngines(Code().Num(0.1L).Range(all).Fn(86, 2).End()), kErrResult);
    EXPECT_LT(g_reads, 1000u);
}

// A range of a closed linked file reads the file's cached cells, not the
// cells at the same addresses of the current file.
std::map<CellAddr, CellRef> g_linked;
ErrCode (*g_plainNodeToRange)(uint32_t, RangeRecord*) = nullptr;
constexpr uint32_t kLinkedNode = 0x7F000000;

TEST_F(FinanceRangesTest, ARangeOfALinkedFileReadsThatFilesCells) {
    for (int r = 0; r < 3; ++r) Number(At(0, r), 1);
    g_linked.clear();
    const std::vector<long double> flows = {-100, 60, 60};
    for (int r = 0; r < 3; ++r) {
        uint8_t b[10];
        X80ToBytes(X80FromLd(flows[r]), b);
        g_linked[At(0, r)] = cells.AddData(kCellTypeNumber, b, 10);
    }
    g_calcModel.linkCellRefAt = [](int16_t link, CellAddr a) -> CellRef {
        auto it = g_linked.find(a);
        return link == 1 && it != g_linked.end() ? it->second : kCellRefEmpty;
    };
    g_plainNodeToRange = g_calcModel.nodeToRange;
    g_calcModel.nodeToRange = [](uint32_t far, RangeRecord* out) -> ErrCode {
        if (far != kLinkedNode) return g_plainNodeToRange(far, out);
        *out = RangeMake(At(0, 0), At(0, 2));
        out->link = 1;
        return kErrOk;
    };
    // -100 x^2 + 60 x + 60 = 0
    const long double irr = (60 + sqrtl(3600 + 24000)) / 200 - 1;
    for (bool storedOnly : {false, true}) {
        SCOPED_TRACE(storedOnly ? "stored cells only" : "every cell read");
        if (storedOnly) {
            // the model walks a linked file's cached cells one at a time
            g_calcModel.forEachStored = [](const RangeRecord& r, int (*fn)(void*, CellAddr, CellRef), void* ctx) {
                for (auto& [a, ref] : g_linked)
                    if (r.link == 1)
                        if (int answer = fn(ctx, a, ref)) return answer;
                return 0;
            };
        }
        ExpectResult(EvalBothEngines(Code().Num(0.1L).Range(kLinkedNode).Fn(86, 2).End()), Near(Npv(flows, 0.1L)));
        ExpectResult(EvalBothEngines(Code().Num(0.1L).Range(kLinkedNode).Fn(89, 2).End()), Near(irr, 1e-9L));
        ExpectResult(EvalBothEngines(Code().Range(kLinkedNode).Num(0.1L).Num(0.12L).Ext(227, 3).End()),
                     Near(Mirr(flows, 0.1L, 0.12L)));
    }
}

}  // namespace
