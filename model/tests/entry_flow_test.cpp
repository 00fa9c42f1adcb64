#include <gtest/gtest.h>

#include <string>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"

namespace {

// Typed entries go through cell entry, compile, store and recalculate as a
// user's Enter would.
TEST(EntryFlow, TypedEntriesRecalculate) {
    NumEngineChoose(false);
    ValStackInit();
    FnDispatchInit();
    ModelInstallCalcHooks();
    ModelReset();
    ASSERT_EQ(FileSheetsInsert(0, 2), 0);  // sheets A, B and C
    auto at = [](const char* t) {
        const char* p = t;
        RangeRecord r;
        RangeParseText(&p, 0, &r, 0);
        return r.start;
    };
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

}  // namespace
