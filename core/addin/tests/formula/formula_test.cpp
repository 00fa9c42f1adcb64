// Add-in @functions inside formulas of the running program: the formula
// reaches the add-in by name through the lookup @functions, and a direct
// routine works on the real value stack through the value services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/addr.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/addin/host.h"
#include "model/cells/entry.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "model/formula/compiler.h"
#include "model/formula/filecode.h"
#include "platform/kernel/memory.h"
#include "testsupport/full_start.h"

namespace {

class AddinFormulaTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "the resource or container library is not built";
        testsupport::FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        ASSERT_EQ(testsupport::FullStart(), 0);
        AddinListEntry* e = nullptr;
        ASSERT_EQ(AddinLoadFile("TSTADDIN", true, &e), 2);
    }
    void TearDown() override { testsupport::FullStartEnd(); }

    // The formula's value: its number, or NaN for ERR and other kinds.
    static long double Evaluate(const char* text) {
        CellAddr cell = AddrMake(0, 0, 0);
        uint8_t code[kFormulaCodeBuffer];
        CompileResult compiled;
        EXPECT_EQ(FormulaCompile(text, cell, code, &compiled), 0) << text;
        FormulaEvalAtCell(code, cell, compiled.codeLength);
        FormulaCodeRelease(code, compiled.codeLength);
        bool number = (ValTopTag() & kTagNumber) != 0;
        long double v = ValPopLongDouble();
        return number ? v : std::numeric_limits<long double>::quiet_NaN();
    }
};

TEST_F(AddinFormulaTest, AddinFunctionsAreEvaluatedInsideFormulas) {
    EXPECT_EQ(Evaluate("@ADDINCALL(\"TDOUBLE\",21)+1"), 43);
    EXPECT_EQ(Evaluate("@ADDINCALL(\"tadd\",2,3)*2"), 10);
    EXPECT_EQ(Evaluate("@ADDINCALL(\"TLEN\",\"abc\")"), 3);
    // A direct routine pops and pushes through the value services.
    EXPECT_EQ(Evaluate("@ADDINCALL(\"TSUM\",1,2,3)"), 6);
    EXPECT_EQ(Evaluate("@ADDINKNOWN(\"TJOIN\")"), 1);
    EXPECT_EQ(Evaluate("@ADDINKNOWN(\"NOSUCH\")"), 0);
    // A wrong kind, or an unknown name, gives ERR.
    EXPECT_TRUE(std::isnan(Evaluate("@ADDINCALL(\"TADD\",\"x\",1)")));
    EXPECT_TRUE(std::isnan(Evaluate("@ADDINCALL(\"NOSUCH\",1)")));
}

TEST_F(AddinFormulaTest, AddinNamesAreWrittenIntoARangeAsLabels) {
    // B1..B3 holds three of the add-in's nine @function names; the rest are left out.
    FarAddr node = RefNodeForRange(RangeMake(AddrMake(1, 0, 0), AddrMake(1, 2, 0)), 0);
    ASSERT_NE(node, 0u);
    EXPECT_EQ(AddinFunctionNamesToRange(node, 1), 0);
    std::vector<std::string> names = AddinNames(true, false);
    for (int row = 0; row < 3; ++row) {
        const char* text = TextCellAt(AddrMake(1, static_cast<uint16_t>(row), 0));
        ASSERT_NE(text, nullptr) << row;
        EXPECT_EQ(text, names[static_cast<size_t>(row)]);
    }
    EXPECT_EQ(TextCellAt(AddrMake(1, 3, 0)), nullptr);
    RefNodeFree(node);
}

// An iterator record in memory of the add-in's kind, handed to the range
// services by far address as an add-in does.
class IterRecord {
public:
    IterRecord() : h_(GlobalAlloc(GHND, 26)), far_(GlobalLockFar(h_)) {}
    ~IterRecord() {
        GlobalUnlock(h_);
        GlobalFree(h_);
    }
    uint16_t lo() const { return static_cast<uint16_t>(far_); }
    uint16_t hi() const { return static_cast<uint16_t>(far_ >> 16); }
    CellAddr current() const { return AbiGetU32(static_cast<const uint8_t*>(FarPtr(far_)) + 6); }

private:
    HGLOBAL h_;
    AddinFar far_;
};

int g_cellsSeen = 0;
uint32_t CountCell(const uint8_t*, uint16_t bytes) {
    if (bytes == 4) ++g_cellsSeen;   // the cell's address
    return 0;
}

TEST_F(AddinFormulaTest, RangeIteratorsKeptByAnAddinGoOnWhereTheyStopped) {
    for (uint16_t row = 0; row < 3; ++row) ASSERT_EQ(CellStoreNumberValue(AddrMake(0, row, 0), row + 1), 0);
    FarAddr node = RefNodeForRange(RangeMake(AddrMake(0, 0, 0), AddrMake(1, 2, 0)), 0);   // A1..B3
    ASSERT_NE(node, 0u);
    IterRecord rec;
    uint16_t init[6] = {rec.lo(), rec.hi(), static_cast<uint16_t>(node), static_cast<uint16_t>(node >> 16), 0, 0};
    ASSERT_EQ(HostDispatch(569, 6, init), 1u);
    uint16_t step[2] = {rec.lo(), rec.hi()};
    for (uint16_t row = 0; row < 3; ++row) {   // one call at a time, down column A
        ASSERT_EQ(HostDispatch(568, 2, step), 1u);
        EXPECT_EQ(rec.current(), AddrMake(0, row, 0));
    }
    ASSERT_EQ(HostDispatch(568, 2, step), 1u);
    EXPECT_EQ(rec.current(), AddrMake(1, 0, 0)) << "then column B";

    // Every cell, or only the stored ones, through the add-in's routine.
    auto routine = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&CountCell));
    for (uint16_t storedOnly : {0, 1}) {
        g_cellsSeen = 0;
        uint16_t walk[7] = {static_cast<uint16_t>(node), static_cast<uint16_t>(node >> 16), static_cast<uint16_t>(routine),
                            static_cast<uint16_t>(routine >> 16), static_cast<uint16_t>(routine >> 32),
                            static_cast<uint16_t>(routine >> 48), storedOnly};
        EXPECT_EQ(HostDispatch(741, 7, walk), 0u);
        EXPECT_EQ(g_cellsSeen, storedOnly != 0 ? 3 : 6);
    }

    // Rows stored from the value stack, down from the node's first cell.
    FarAddr column = RefNodeForRange(RangeMake(AddrMake(2, 0, 0), AddrMake(2, 0, 0)), 0);   // C1
    uint16_t toLast[5] = {rec.lo(), rec.hi(), static_cast<uint16_t>(column), static_cast<uint16_t>(column >> 16), 1};
    ASSERT_EQ(HostDispatch(566, 5, toLast), 1u);
    uint16_t store[3] = {rec.lo(), rec.hi(), 1};
    for (long double v : {10.0L, 20.0L}) {
        ValPushLongDouble(v);
        ASSERT_EQ(HostDispatch(567, 3, store), 0u);
    }
    long double got = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(2, 1, 0), &got));
    EXPECT_EQ(got, 20);
    RefNodeFree(column);
    RefNodeFree(node);
}

std::vector<std::string> g_namesSeen;
uint32_t NameSeen(const uint8_t* args, uint16_t bytes) {
    if (bytes != 6 || AbiGetU16(args) != 42) return 1;   // the context word comes first
    g_namesSeen.emplace_back(RangeNameText(AbiGetU32(args + 2)));
    return g_namesSeen.size() == 2 ? 7 : 0;
}

TEST_F(AddinFormulaTest, ANameWalkCallsTheAddinForEachNameUntilItAnswers) {
    for (const char* name : {"ALFA", "BETA", "GAMMA"}) ASSERT_EQ(RangeNameAssign(name, AddrMake(0, 0, 0), AddrMake(0, 0, 0), 0), 0);
    auto routine = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&NameSeen));
    uint16_t walk[6] = {0, static_cast<uint16_t>(routine), static_cast<uint16_t>(routine >> 16),
                        static_cast<uint16_t>(routine >> 32), static_cast<uint16_t>(routine >> 48), 42};
    g_namesSeen.clear();
    EXPECT_EQ(HostDispatch(453, 6, walk), 7u) << "the last answer";
    EXPECT_EQ(g_namesSeen, (std::vector<std::string>{"ALFA", "BETA"}));
    // A name without a range is not counted among those that stand for one.
    ASSERT_NE(RangeNameDeclare("DELTA", 0), 0u);
    uint16_t file[1] = {0};
    EXPECT_EQ(HostDispatch(534, 1, file), 3u);
}

TEST_F(AddinFormulaTest, ReferenceTextIsParsedWithTheCallersCursorMoved) {
    HGLOBAL h = GlobalAlloc(GHND, 64);
    AddinFar far = GlobalLockFar(h);
    auto* b = static_cast<uint8_t*>(FarPtr(far));
    std::strcpy(reinterpret_cast<char*>(b + 32), "A1..B2,C3");
    AbiPutU32(b, far + 32);   // the cursor cell: far address of the text
    uint16_t words[8] = {static_cast<uint16_t>(far), static_cast<uint16_t>(far >> 16), 0,
                         static_cast<uint16_t>(far + 8), static_cast<uint16_t>(far >> 16), kRefParseTerminated, 0, 0};
    ASSERT_EQ(HostDispatch(720, 8, words), 0u);
    EXPECT_EQ(AbiGetU32(b), far + 32 + 6) << "the cursor stops before the comma";
    RangeRecord r = RangeRecordRead(b + 8);
    EXPECT_EQ(r.start, AddrMake(0, 0, 0));
    EXPECT_EQ(r.end, AddrMake(1, 1, 0));
    // No reference there: the parser's code, the cursor where it was.
    std::strcpy(reinterpret_cast<char*>(b + 32), "+-");
    AbiPutU32(b, far + 32);
    EXPECT_EQ(HostDispatch(720, 8, words), static_cast<uint32_t>(kErrBadRef));
    EXPECT_EQ(AbiGetU32(b), far + 32);
    GlobalUnlock(h);
    GlobalFree(h);
}

}  // namespace
