#include <gtest/gtest.h>

#include <string>

#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace {

// Typed entries go through cell entry, compile, store and recalculate as a
// user's Enter would.
TEST(EntryFlow, TypedEntriesRecalculate) {
    testsupport::StartModel();
    ASSERT_EQ(FileSheetsInsert(0, 2), 0);  // sheets A, B and C
    const auto at = testsupport::CellAt;
    struct Entry {
        const char* cell;
        const char* typed;
    } entries[] = {
        {"A1", "123"},         {"A2", "'text"},          {"A3", "7"},
        {"B1", "+A1*2"},       {"B2", "@SUM(A1..A10)"},  {"B:C3", "0.5"},
        {"B3", "+B:C3*4"},     {"B4", "+B2+B1"},         {"B5", "@sum(a1..a3)/2"},
    };
    for (const auto& e : entries) ASSERT_EQ(CellEnterTyped(at(e.cell), e.typed), 0) << e.typed;
    EXPECT_TRUE(RecalcPending());
    RecalcIfNeeded(false);
    struct Expect {
        const char* cell;
        long double value;
    } values[] = {{"A1", 123}, {"B1", 246}, {"B2", 130}, {"B3", 2}, {"B4", 376}, {"B5", 65}};
    for (const auto& v : values) {
        long double got = -1;
        ASSERT_TRUE(CellNumberAt(at(v.cell), &got)) << v.cell;
        EXPECT_EQ(got, v.value) << v.cell;
    }
    EXPECT_STREQ(TextCellAt(at("A2")), "text");
    EXPECT_EQ(LabelPrefixAt(at("A2")), '\'');
    EXPECT_EQ(CellKind(CellRefGet(at("B1"))), kCellFormula);
    EXPECT_TRUE(CellRefIsImmediate(CellRefGet(at("A1"))));
    // A syntax error is reported with its position and stores nothing.
    size_t pos = 0;
    EXPECT_EQ(CellEnterTyped(at("C1"), "+A1+*2", &pos), -1);
    EXPECT_EQ(CellRefGet(at("C1")), 0u);
    // Plain words become labels.
    ASSERT_EQ(CellEnterTyped(at("C2"), "hello"), 0);
    EXPECT_STREQ(TextCellAt(at("C2")), "hello");
    // Changing a number updates its dependants.
    ASSERT_EQ(CellEnterTyped(at("A1"), "1"), 0);
    RecalcIfNeeded(false);
    long double b4 = 0;
    ASSERT_TRUE(CellNumberAt(at("B4"), &b4));
    EXPECT_EQ(b4, 8 + 2);
    ModelReset();
}

// Typed text is read by the program's own number reader, as the edit line
// reads it: what it takes whole (blanks after it allowed) is a number;
// other text that starts a value is a formula, or a label when it is none.
TEST(EntryFlow, TypedTextIsClassifiedAsTheEditLineDoes) {
    testsupport::StartModel();
    const CellAddr a = testsupport::CellAt("A1");
    struct Case {
        const char* typed;
        int kind;            // kCellNumber, kCellLabel or kCellFormula
        long double number;  // the number stored (numbers only)
        const char* label;   // the text stored (labels only)
    };
    const Case cases[] = {
        {"12", kCellNumber, 12, nullptr},
        {"12 ", kCellNumber, 12, nullptr},
        {"12   ", kCellNumber, 12, nullptr},
        {"50%", kCellNumber, 0.5L, nullptr},
        {"1,000", kCellNumber, 1000, nullptr},
        {".25", kCellNumber, 0.25L, nullptr},
        {"1e3", kCellNumber, 1000, nullptr},
        {"1+2", kCellFormula, 0, nullptr},
        {"+A2*2", kCellFormula, 0, nullptr},
        {"@SUM(A2..A3)", kCellFormula, 0, nullptr},
        {"hello", kCellLabel, 0, "hello"},
        {"'12", kCellLabel, 0, "12"},
        {"^mid", kCellLabel, 0, "mid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(CellEnterTyped(a, c.typed), 0);
        EXPECT_EQ(CellKind(CellRefGet(a)), c.kind);
        if (c.kind == kCellNumber) {
            long double got = -1;
            EXPECT_TRUE(CellNumberAt(a, &got));
            EXPECT_EQ(got, c.number);
        }
        if (c.label) {
            EXPECT_STREQ(TextCellAt(a), c.label);
        }
    }
    // A currency sign in front is a number or a label, never refused.
    ASSERT_EQ(CellEnterTyped(a, "$5"), 0);
    const int kind = CellKind(CellRefGet(a));
    EXPECT_TRUE(kind == kCellNumber || kind == kCellLabel) << kind;
    // Trailing text after a number that is no formula is refused.
    size_t pos = 0;
    EXPECT_EQ(CellEnterTyped(a, "12 apples", &pos), -1);
    ModelReset();
}

}  // namespace

namespace {

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        ASSERT_EQ(FileSheetsInsert(0, 1), 0);
    }
    void TearDown() override { ModelReset(); }
    static CellAddr At(const char* t) { return testsupport::CellAt(t); }
    static void Enter(const char* cell, const char* typed) { ASSERT_EQ(CellEnterTyped(At(cell), typed), 0) << typed; }
    static long double Num(const char* cell) {
        long double v = -999;
        EXPECT_TRUE(CellNumberAt(At(cell), &v)) << cell;
        return v;
    }
};

// A copied formula reads the cells at the same offsets from its new place;
// absolute parts stay.
TEST_F(CopyTest, CopiedFormulasMoveTheirRelativeReferences) {
    for (int r = 1; r <= 6; ++r)
        for (const char* c : {"A", "B"}) Enter((std::string(c) + std::to_string(r)).c_str(), std::to_string(r * (c[0] == 'A' ? 1 : 100)).c_str());
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        long double want;
    } cases[] = {
        {"+A1*2", "C1", "C3", 6},
        {"+$A$1*2", "C1", "C3", 2},
        {"+A$1+$A1", "C1", "D2", 100 + 2},
        {"@SUM(A1..A2)", "C1", "D3", 300 + 400},
        {"@SUM($A$1..$A$2)", "C1", "D3", 3},
        {"+A1", "C1", "B:C2", 0},  // sheet B is empty there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Enter(c.from, c.text);
        ASSERT_EQ(CellCopyTo(At(c.from), At(c.to)), 0);
        RecalcIfNeeded(true);
        EXPECT_EQ(Num(c.to), c.want);
        // The copy owns its nodes: erasing the source leaves it whole.
        ASSERT_EQ(CellErase(At(c.from)), 0);
        RecalcIfNeeded(true);
        EXPECT_EQ(Num(c.to), c.want);
        ASSERT_EQ(CellErase(At(c.to)), 0);
    }
}

TEST_F(CopyTest, ValuesOnlyAndPlainCells) {
    Enter("A1", "'text");
    Enter("A2", "5");
    Enter("A3", "2.5");
    Enter("A4", "+\"A\"&\"B\"");
    Enter("A5", "+A2*3");
    RecalcIfNeeded(true);
    for (int r = 1; r <= 6; ++r) {
        std::string from = "A" + std::to_string(r), to = "C" + std::to_string(r);
        ASSERT_EQ(CellCopyTo(At(from.c_str()), At(to.c_str()), true), 0) << from;
    }
    EXPECT_STREQ(TextCellAt(At("C1")), "text");
    EXPECT_EQ(Num("C2"), 5);
    EXPECT_EQ(Num("C3"), 2.5);
    EXPECT_STREQ(TextCellAt(At("C4")), "AB");
    EXPECT_EQ(CellKind(CellRefGet(At("C5"))), kCellNumber);
    EXPECT_EQ(Num("C5"), 15);
    EXPECT_EQ(CellRefGet(At("C6")), 0u);
    // An empty source erases the destination.
    ASSERT_EQ(CellCopyTo(At("A9"), At("C1")), 0);
    EXPECT_EQ(CellRefGet(At("C1")), 0u);
}

}  // namespace

namespace {

TEST_F(CopyTest, MovedCellsKeepTheirContentAndOrder) {
    Enter("A1", "2");
    Enter("B1", "+A1*10");
    Enter("C1", "'old");
    RecalcIfNeeded(true);
    // The formula moves onto the label; the number moves down.
    ASSERT_EQ(CellMoveRef(At("B1"), At("C1")), 0);
    EXPECT_EQ(CellRefGet(At("B1")), 0u);
    EXPECT_EQ(CellKind(CellRefGet(At("C1"))), kCellFormula);
    EXPECT_EQ(RecalcFormulaCount(), 1);
    ASSERT_EQ(CellMoveRef(At("A1"), At("A5")), 0);
    Enter("A1", "3");
    RecalcIfNeeded(false);
    EXPECT_EQ(Num("C1"), 30);  // still reads A1 (references are adjusted elsewhere)
    EXPECT_EQ(Num("A5"), 2);
}

}  // namespace
