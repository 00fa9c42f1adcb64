// Numbers too large for the packed form but whole or with few binary places
// live in the cell word itself. Everything that reads a cell must find the
// same number there as in a ten-byte real of the cell heap, to the bit, on
// both numeric engines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/cellref.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// The way a number was kept before words held them: ten bytes of cell heap.
void StoreHeapReal(CellAddr a, long double v) {
    FarAddr far = CellDataAlloc(kCellTypeNumber, 10, AddrSheet(a));
    ASSERT_NE(far, 0u);
    std::memcpy(CellFarPtr(far), &v, 10);
    ASSERT_EQ(CellStoreData(a, far), 0);
}

std::string Bits(CellAddr a) {
    long double v = 0;
    if (!CellNumberAt(a, &v)) return "no number";
    char out[24];
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    for (int i = 0; i < 10; ++i) std::snprintf(out + 2 * i, 3, "%02x", b[9 - i]);
    return out;
}

class CompactNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        automatic_ = RecalcIsAutomatic();
        RecalcSetAutomatic(false);
    }
    void TearDown() override {
        NumEngineChoose(false);
        RecalcSetAutomatic(automatic_);
        ModelReset();
    }
    bool automatic_ = true;
};

TEST_F(CompactNumbers, TakeNoCellHeapAndReadBackTheirBits) {
    struct Case {
        long double v;
        bool compact;  // else a ten-byte real of the cell heap
    };
    const Case cases[] = {{128.5L, true}, {-999.5L, true}, {65536.0L, true}, {1234567.125L, true},
                          {1.0L / 3, false}, {1e10L, false},  {200.0L + 1.0L / 256, false}};
    size_t heap = CellHeapBytesInUse();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.v));
        CellAddr a = CellAt("C7");
        ASSERT_EQ(CellStoreNumberValue(a, c.v), 0);
        CellRef r = CellRefGet(a);
        EXPECT_EQ(CellRefIsCompact(r), c.compact);
        EXPECT_EQ(CellHeapBytesInUse(), heap + (c.compact ? 0 : 10));
        EXPECT_EQ(CellRefType(r), kCellTypeNumber);
        EXPECT_EQ(CellKind(r), kCellNumber);
        long double back = 0;
        ASSERT_TRUE(CellNumberAt(a, &back));
        EXPECT_EQ(std::memcmp(&back, &c.v, 10), 0);
        ASSERT_EQ(CellErase(a), 0);
        EXPECT_EQ(CellHeapBytesInUse(), heap);
    }
    // Numbers with a packed form keep it.
    ASSERT_EQ(CellStoreNumberValue(CellAt("C8"), 127.5L), 0);
    EXPECT_TRUE(CellRefIsImmediate(CellRefGet(CellAt("C8"))));
}

// Column A holds compact words, column B the same numbers as heap reals; each
// formula over A must give the bits of its twin over B.
TEST_F(CompactNumbers, FormulasGiveTheBitsOfHeapRealsOnBothEngines) {
    for (uint32_t r = 0; r < 700; ++r) {
        long double v = (r % 3 == 0) ? static_cast<long double>(r) * 1000.5L - 250300.25L
                                     : static_cast<long double>((r * 7919) % 100000) / 8 + 20000.0625L;
        if (r % 50 == 7) continue;  // blanks among them
        ASSERT_EQ(CellStoreNumberValue(AddrMake(0, r, 0), v), 0);
        ASSERT_TRUE(CellRefIsCompact(CellRefGet(AddrMake(0, r, 0)))) << r;
        StoreHeapReal(AddrMake(1, r, 0), v);
    }
    const char* shapes[] = {"@SUM(#1..#700)", "@AVG(#1..#700)", "@MIN(#1..#700)", "@MAX(#1..#700)",
                            "@COUNT(#1..#700)", "@STD(#1..#700)", "@VAR(#3..#650)", "+#5*2+1",
                            "+#4/3",        "+#10-#11*#12", "@SUM(#1..#700,#9,1.5)", "@ROUND(#301/7,4)",
                            "@IF(#7>#8,#7,#8)", "@SQRT(@ABS(#1))"};
    std::vector<std::pair<CellAddr, CellAddr>> twins;
    uint32_t row = 0;
    for (const char* shape : shapes) {
        std::string a = shape;
        std::string b = shape;
        for (size_t p; (p = a.find('#')) != std::string::npos;) a.replace(p, 1, "A");
        for (size_t p; (p = b.find('#')) != std::string::npos;) b.replace(p, 1, "B");
        CellAddr fa = AddrMake(10, row, 0);
        CellAddr fb = AddrMake(11, row++, 0);
        ASSERT_EQ(CellEnterTyped(fa, a.c_str()), 0) << a;
        ASSERT_EQ(CellEnterTyped(fb, b.c_str()), 0) << b;
        twins.push_back({fa, fb});
    }
    for (int engine : {kNumEngineProcessor, kNumEngineSoftware}) {
        ASSERT_EQ(NumEngineSelect(engine), 0);
        FormulaMarkAllDirty();
        RecalcIfNeeded(true);
        for (size_t i = 0; i < twins.size(); ++i)
            EXPECT_EQ(Bits(twins[i].first), Bits(twins[i].second)) << shapes[i] << " engine " << engine;
    }
}

// Cell entry skips the packed search for compact fractions from 128 up: the
// search must find nothing there, and find the forms just below.
TEST_F(CompactNumbers, NoFractionFrom128UpHasAPackedForm) {
    auto packed = [](long double v) {
        ValPushLongDouble(v);
        uint16_t p = ValPopPacked();
        if (!p) ValDrop();
        return p;
    };
    for (int engine : {kNumEngineProcessor, kNumEngineSoftware}) {
        ASSERT_EQ(NumEngineSelect(engine), 0);
        for (int s = 1; s < 8; ++s) {
            const int64_t from = int64_t{128} << s;
            for (int64_t m = from + 1; m < (int64_t{1} << 26); m += (m < from + 4000) ? 2 : 2 * 7919) {
                long double v = static_cast<long double>(m) / static_cast<long double>(1 << s);
                ASSERT_EQ(packed(v), 0) << v << " engine " << engine;
                ASSERT_EQ(packed(-v), 0) << -v << " engine " << engine;
            }
        }
        EXPECT_NE(packed(127.9375L), 0) << "engine " << engine;
        EXPECT_NE(packed(-127.5L), 0) << "engine " << engine;
    }
}

TEST_F(CompactNumbers, CopiesAndValueCopiesStayCompact) {
    ASSERT_EQ(CellStoreNumberValue(CellAt("A1"), 5000.25L), 0);
    ASSERT_EQ(CellEnterTyped(CellAt("A2"), "+A1*2"), 0);
    RecalcIfNeeded(true);
    ASSERT_EQ(CellCopyTo(CellAt("A1"), CellAt("B1")), 0);
    EXPECT_EQ(CellRefGet(CellAt("B1")), CellRefGet(CellAt("A1")));
    ASSERT_EQ(CellCopyTo(CellAt("A2"), CellAt("B2"), true), 0);  // the formula's value, 10000.5
    EXPECT_TRUE(CellRefIsCompact(CellRefGet(CellAt("B2"))));
    EXPECT_EQ(Bits(CellAt("B2")), Bits(CellAt("A2")));
}

class CompactNumbersUndo : public CompactNumbers {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(CellEntryUndoRegister));
        CompactNumbers::SetUp();
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        CompactNumbers::TearDown();
        testsupport::EndUndo();
    }
};

TEST_F(CompactNumbersUndo, UndoPutsTheWordBack) {
    for (const char* after : {"", "7", "0.1", "'text", "+1+1", "3000.5"}) {
        SCOPED_TRACE(after);
        ModelReset();
        UndoDiscard(kUndoRecording);
        ASSERT_EQ(CellStoreNumberValue(CellAt("B1"), 1000.5L), 0);
        CellRef before = CellRefGet(CellAt("B1"));
        ASSERT_TRUE(CellRefIsCompact(before));
        UndoBeginCommand();
        if (*after) ASSERT_EQ(CellEnterTyped(CellAt("B1"), after), 0);
        else ASSERT_EQ(CellErase(CellAt("B1")), 0);
        UndoMarkStep();
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(CellRefGet(CellAt("B1")), before);
    }
}

}  // namespace
