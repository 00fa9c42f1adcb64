// A user's session with range names: names over a column, a single cell and
// three sheets, formulas that use them plainly, with "$" and before they
// are defined; then rows, columns and sheets are inserted and deleted across
// them, their formulas copied and moved, and the names redefined, undefined
// and deleted. After each step the names and formulas read as the step
// leaves them, and its undo gives back the whole model exactly: every cell,
// every name and every formula's text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/cells/entry.h"
#include "model/formula/decompile.h"
#include "model/names/rangenames.h"
#include "model/names/tests/names_fixture.h"
#include "model/structure/copymove.h"
#include "model/structure/structure.h"
#include "model/structure/tests/structfixture.h"

namespace {

class NamesSession : public structtest::StructFixture {
protected:
    void SetUp() override {
        StructFixture::SetUp();
        ArgSeparatorSet(',');
        for (int row = 1; row <= 4; ++row) {
            Enter("A:A" + std::to_string(row), std::to_string(row));
            Enter("B:A" + std::to_string(row), std::to_string(10 * row));
        }
        Enter("C:A1", "100");
        Enter("A:D1", "7");
        ASSERT_EQ(RangeNameAssign("TOTAL", At("A:A1"), At("A:A3"), 0), kErrOk);
        ASSERT_EQ(RangeNameAssign("RATE", At("A:D1"), At("A:D1"), 0), kErrOk);
        ASSERT_EQ(RangeNameAssign("CUBE", At("A:A1"), At("C:A1"), 0), kErrOk);
        Enter("C:C1", "@SUM(TOTAL)");
        Enter("C:C2", "@SUM($TOTAL)");
        Enter("C:C3", "+RATE*2");
        Enter("C:C4", "@SUM(CUBE)");
        Enter("C:C5", "+NOTYET+1");
        Enter("C:C6", "+$RATE+A:A2");
    }
    static void Enter(const std::string& cell, const std::string& text) {
        testsupport::Enter(cell.c_str(), text.c_str());
    }
    // Every formula as the user reads it, cell by cell, and every name.
    static std::string Texts() {
        std::string out;
        RangeForEachStored(AddrMake(0, 0, 0), AddrMake(kMaxColumn, kMaxRow, kMaxSheet), kFilterFormulas,
                           [](void* ctx, CellAddr a, CellRef) {
                               char buf[512];
                               CellFormulaText(a, buf, sizeof buf);
                               *static_cast<std::string*>(ctx) += structtest::AddrText(a, 3) + " " + buf + "\n";
                               return 0;
                           },
                           &out);
        return out;
    }
    static std::string Text(const char* cell) {
        char buf[512];
        CellFormulaText(At(cell), buf, sizeof buf);
        return buf;
    }
    static int16_t File() { return FileOfSheet(0); }
    // A name's range with its sheets.
    static std::string RangeOf(const char* name) { return names_test::NameRangeText(name, File(), kFmtSheet); }
    static long double Value(const char* cell) {
        RecalcIfNeeded(true);
        long double v = -999;
        if (!CellNumberAt(At(cell), &v)) return -1;  // ERR
        return v;
    }
    // Runs a step as one command, checks what it left with `after`, undoes
    // it (the whole model as before) and runs it again, so that the session
    // goes on from what the step left.
    void Step(const char* what, const std::function<ErrCode()>& step, const std::function<void()>& after) {
        SCOPED_TRACE(what);
        RecalcIfNeeded(true);
        const std::string dump = structtest::ModelDump(), texts = Texts();
        UndoBeginCommand();
        ASSERT_EQ(step(), kErrOk);
        after();
        const std::string changed = Texts();
        ASSERT_EQ(UndoCommand(), kErrOk);
        RecalcIfNeeded(true);
        EXPECT_EQ(Texts(), texts);
        EXPECT_EQ(structtest::ModelDump(), dump);
        UndoBeginCommand();
        ASSERT_EQ(step(), kErrOk);
        EXPECT_EQ(Texts(), changed);
    }
};

TEST_F(NamesSession, StructureChangesCopiesAndNameCommandsUndoExactly) {
    EXPECT_EQ(Value("C:C1"), 1 + 2 + 3);
    EXPECT_EQ(Value("C:C4"), 1 + 10 + 100);
    Step("RATE moved to another cell", [] {
        Enter("A:E1", "9");
        return RangeNameAssign("RATE", At("A:E1"), At("A:E1"), kAssignRedefine);
    }, [] {
        EXPECT_EQ(Text("C:C3"), "+RATE*2");
        EXPECT_EQ(Text("C:C6"), "+$RATE+A:A2");
        EXPECT_EQ(Value("C:C3"), 18);
    });
    Step("a row inserted inside TOTAL", [] { return RowsInsert(Range("A:A2")); }, [] {
        EXPECT_EQ(RangeOf("TOTAL"), "A:A1..A:A4");
        EXPECT_EQ(Text("C:C1"), "@SUM(TOTAL)");
        EXPECT_EQ(Text("C:C6"), "+$RATE+A:A3");
        EXPECT_EQ(Value("C:C1"), 1 + 2 + 3);
    });
    Step("the first row deleted", [] { return RowsDelete(Range("A:A1")); }, [] {
        // TOTAL and CUBE lose their first cell; RATE's cell goes.
        EXPECT_EQ(RangeOf("TOTAL"), "A:A1..A:A3");
        EXPECT_EQ(RangeOf("CUBE"), "B:A1..C:A1");
        EXPECT_EQ(RangeOf("RATE"), "undefined");
        EXPECT_EQ(Text("C:C3"), "+ERR*2");
        EXPECT_EQ(Value("C:C3"), -1);
        EXPECT_EQ(Value("C:C1"), 2 + 3);
    });
    Step("a column inserted before A", [] { return ColumnsInsert(Range("A:A1")); }, [] {
        EXPECT_EQ(RangeOf("TOTAL"), "A:B1..A:B3");
        EXPECT_EQ(Text("C:C1"), "@SUM(TOTAL)");
        EXPECT_EQ(Text("C:C2"), "@SUM($TOTAL)");
    });
    Step("a sheet inserted after A", [] { return SheetsInsert(0, 1, true); }, [] {
        EXPECT_EQ(RangeOf("CUBE"), "C:A1..D:A1");
        EXPECT_EQ(Text("D:C4"), "@SUM(CUBE)");
        EXPECT_EQ(Value("D:C4"), 10 + 100);
    });
    Step("the formulas copied", [] { return RangeCopy(Range("D:C1..D:C6"), Range("D:F11")); }, [] {
        EXPECT_EQ(Text("D:F11"), "@SUM(A:E11..A:E13)");
        EXPECT_EQ(Text("D:F12"), "@SUM($TOTAL)");
        EXPECT_EQ(Text("D:F14"), "@SUM(C:D11..D11)");
        EXPECT_EQ(Text("D:F15"), "+NOTYET+1");
    });
    Step("TOTAL's cells moved", [] { return RangeMove(Range("A:B1..A:B3"), Range("A:H20")); }, [] {
        EXPECT_EQ(RangeOf("TOTAL"), "A:H20..A:H22");
        EXPECT_EQ(Text("D:C1"), "@SUM(TOTAL)");
        EXPECT_EQ(Text("D:F12"), "@SUM($TOTAL)");
        EXPECT_EQ(Value("D:C2"), 2 + 3);
    });
    Step("the new sheet deleted", [] { return SheetsDelete(1, 1); }, [] {
        EXPECT_EQ(RangeOf("CUBE"), "B:A1..C:A1");
        EXPECT_EQ(Text("C:C4"), "@SUM(CUBE)");
    });
    Step("NOTYET defined", [] { return RangeNameAssign("NOTYET", At("B:A1"), At("B:A1"), 0); }, [] {
        EXPECT_EQ(Text("C:C5"), "+NOTYET+1");
        EXPECT_EQ(Text("C:F15"), "+NOTYET+1");
        EXPECT_EQ(Value("C:C5"), 11);
    });
    Step("TOTAL redefined", [] { return RangeNameAssign("TOTAL", At("A:A1"), At("A:A2"), kAssignRedefine); }, [] {
        EXPECT_EQ(RangeOf("TOTAL"), "A:A1..A:A2");
        // Written with "$" or without, the references follow the name.
        EXPECT_EQ(Text("C:C1"), "@SUM(TOTAL)");
        EXPECT_EQ(Text("C:C2"), "@SUM($TOTAL)");
        EXPECT_EQ(Text("C:F12"), "@SUM($TOTAL)");
        EXPECT_EQ(Value("C:C2"), Value("C:C1"));
    });
    Step("CUBE deleted", [] { return RangeNameDelete(RangeNameFind("CUBE", File())); }, [] {
        EXPECT_EQ(RangeOf("CUBE"), "none");
        EXPECT_EQ(Text("C:C4"), "@SUM(B:A1..A1)");
        EXPECT_EQ(Value("C:C4"), 110);
    });
    Step("TOTAL undefined", [] { return RangeNameUndefine(RangeNameFind("TOTAL", File())); }, [] {
        EXPECT_EQ(RangeOf("TOTAL"), "undefined");
        EXPECT_EQ(Text("C:C1"), "@SUM(TOTAL)");
        EXPECT_EQ(Value("C:C1"), -1);
    });
}

}  // namespace
