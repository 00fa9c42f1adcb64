// Add-in @functions inside formulas of the running program: the formula
// reaches the add-in by name through the lookup @functions, and a direct
// routine works on the real value stack through the value services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/addr.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/addin/host.h"
#include "core/addin/tests/addin_fixture.h"
#include "core/app/errors.h"
#include "model/cells/entry.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/names/rangenames.h"
#include "model/formula/compiler.h"
#include "model/formula/filecode.h"
#include "model/numbers/intl.h"
#include "model/structure/structure.h"
#include "platform/kernel/memory.h"
#include "platform/outside/QZWLCI/lci_api.h"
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
        id_ = static_cast<uint16_t>(e->driverId);
    }
    void TearDown() override { testsupport::FullStartEnd(); }

    // The test add-in's settings and probes, and its id once loaded.
    addintest::TestAddin driver_{"TSTADDIN"};
    uint16_t id_ = 0;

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

// The words of the number-text services: trim, currency, format word,
// width, buffer, the international mode word, eight words not read.
std::vector<uint16_t> NumberTextWords(uint32_t buffer, uint16_t format, uint16_t mode = 0) {
    std::vector<uint16_t> w(16, 0);
    w[2] = format;
    w[4] = 20;
    w[5] = static_cast<uint16_t>(buffer);
    w[6] = static_cast<uint16_t>(buffer >> 16);
    w[7] = mode;
    return w;
}

TEST_F(AddinFormulaTest, TheNumberOnTheValueStackBecomesTextInTheAddinsBuffer) {
    uint32_t buffer = driver_.Memory();
    ASSERT_NE(buffer, 0u);
    const char* text = reinterpret_cast<const char*>(driver_.MemoryBytes());
    uint16_t mode = IntlBlockCur.international;
    struct Case {
        uint16_t service;
        long double value;
        uint16_t format;
        const char* want;
    };
    const Case cases[] = {{412, 4567.5L, 0x02, "4567.50"}, {449, -1234.5L, 0x12, "-1.23E+03"}};
    for (const Case& c : cases) {
        int depth = ValDepth();
        ValPushLongDouble(c.value);
        EXPECT_EQ(driver_.CallService(id_, c.service, NumberTextWords(buffer, c.format, 1)), std::strlen(c.want));
        EXPECT_STREQ(text, c.want) << c.service;
        EXPECT_EQ(ValDepth(), depth) << "the number is taken";
        uint16_t after = IntlBlockCur.international;   // a packed field: read by value
        EXPECT_EQ(after, mode) << "the caller's mode word lasts for the call only";
    }
    // No buffer, no number, a word short.
    ValPushLongDouble(1);
    EXPECT_EQ(driver_.CallService(id_, 412, NumberTextWords(0, 0x02)), static_cast<uint32_t>(kErrAddinServiceBad));
    ValDropN(ValDepth());
    EXPECT_EQ(driver_.CallService(id_, 449, NumberTextWords(buffer, 0x02)), static_cast<uint32_t>(kErrAddinServiceBad));
    EXPECT_EQ(driver_.CallService(id_, 412, {0, 0, 2, 0, 20}), static_cast<uint32_t>(kErrAddinWordCount));
}

TEST_F(AddinFormulaTest, WatchedAddressesFollowTheirSheetsWhenSheetsAreInsertedAndDeleted) {
    ASSERT_EQ(SheetsInsert(0, 3, true), 0);   // sheets 0..3
    for (CellAddr a : {AddrMake(0, 0, 0), AddrMake(2, 4, 2), AddrMake(1, 1, 3)}) {
        EXPECT_NE(driver_.CallService(id_, 876, {static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16)}), 0u);
    }
    // Newest first. One sheet before sheet 1: sheets 2 and 3 become 3 and 4.
    ASSERT_EQ(SheetsInsert(1, 1, false), 0);
    EXPECT_EQ(AddinWatchedAddresses(),
              (std::vector<uint32_t>{AddrMake(1, 1, 4), AddrMake(2, 4, 3), AddrMake(0, 0, 0)}));
    // Deleting sheet 3 loses its address; the one above moves down.
    ASSERT_EQ(SheetsDelete(3, 1), 0);
    EXPECT_EQ(AddinWatchedAddresses(), (std::vector<uint32_t>{AddrMake(1, 1, 3), kAddrNone, AddrMake(0, 0, 0)}));
}

TEST_F(AddinFormulaTest, TheProgramHandsAddinsTheCountryDriversEntriesAndAsksForTheirHelp) {
    const LibTable* country = AppCountryDriver();
    uint32_t far = driver_.CallService(id_, 211, {3});
    if (country->entries[0] != nullptr) {
        auto* table = static_cast<const uint8_t*>(FarPtr(far));
        ASSERT_NE(table, nullptr);
        for (uint16_t i = 0; i < country->count; ++i) EXPECT_EQ(LciGetEntry(table + 8 * i), country->entries[i]) << i;
    } else {
        EXPECT_EQ(far, 0u);
    }
    // A message outside the program's own runs is the add-ins' to explain.
    EXPECT_EQ(ErrHelpOfCode(9470), 0);
    EXPECT_EQ(AddinHelpAsked(), 9470);
}

}  // namespace
