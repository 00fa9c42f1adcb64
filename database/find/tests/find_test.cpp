// Find mode and the Modify commands over a small staff list typed into the
// running program: the query settings name the table, the criteria and the
// output; find mode's keys move the cell pointer between the matching
// records; the Modify steps change the table and are taken back by undo.
#include <string>
#include <vector>

#include "core/addin/host.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "database/find/find.h"
#include "database/query/ops.h"
#include "database/tables/table.h"
#include "database/tests/query_fixture.h"
#include "display/display.h"
#include "display/views.h"
#include "frame/keys/keycodes.h"
#include "model/attrs/attrs.h"
#include "testsupport/model_fixture.h"

namespace {

using dbtest::QueryTest;

// Runs find mode and the Modify commands against a six-record table in A1..C7, with criteria in
// F1..F2 and a header-only output in H1..I1. SetUp registers these ranges as the query settings,
// which is why the tests can pass null requests. A test then calls a command directly, through a
// host service or through Command, and reads the outcome back from cells, the cell pointer and the
// state queries. Find mode and a pending modify both outlast the call that starts them, so
// TearDown ends both before the base class takes the model down.
struct FindModify : QueryTest {
    void SetUp() override {
        QueryTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // typing below would still run.
        if (IsSkipped()) return;
        const std::vector<std::vector<std::string>> rows = {
            {"Navn", "Avdeling", "Lonn"},
            {"Kari", "Salg", "500"},
            {"Ola", "Lager", "300"},
            {"Nils", "Salg", "450"},
            {"Siri", "Lager", "700"},
            {"Per", "Salg", "200"},
            {"Liv", "Lager", "650"},
        };
        // The header lands in row 1, which puts the Salg records in rows 2, 4 and 6 and the Lager
        // records in rows 3, 5 and 7. The expected rows in the tests rest on this alternation.
        PutRows(rows);
        Put("F1", "Avdeling");
        Put("F2", "Salg");
        Put("H1", "Navn");
        Put("I1", "Lonn");
        std::vector<RangeRecord> inputs = {Range("A1..C7")};
        RangeRecord criteria = Range("F1..F2"), output = Range("H1..I1");
        ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    }
    void TearDown() override {
        FindEnd(kFindEndFull);
        ModifyCancel();
        QueryTest::TearDown();
    }

    // Both row bounds are included and count from 1 as in cell names. Text comes back with an "s:"
    // prefix and a blank cell as an empty string.
    static std::vector<std::string> Column(const char* column, int from, int to) {
        std::vector<std::string> v;
        for (int r = from; r <= to; ++r) v.push_back(ValueAt((std::string(column) + std::to_string(r)).c_str()));
        return v;
    }
    // AddrRow counts from 0, so 1 is added to match cell names: a pointer on A2 gives 2.
    // PointerColumn stays zero-based, with column A as 0.
    static int PointerRow() { return static_cast<int>(AddrRow(CellPointerGet())) + 1; }
    static int PointerColumn() { return static_cast<int>(AddrColumn(CellPointerGet())); }
    // Runs f as one command, so that a single UndoCommand afterwards takes back everything f
    // wrote.
    template <class F>
    static ErrCode Command(F f) {
        return testsupport::InOneCommand(f);
    }
};

TEST_F(FindModify, AFindWithoutMatchLeavesNothingOpen) {
    Put("F2", "Regnskap");
    EXPECT_EQ(QueryFindMode(), 2);
    EXPECT_FALSE(FindModeActive());
    EXPECT_EQ(CursorsHead(), nullptr);
    // With no find mode active, even a movement key is answered as not handled.
    EXPECT_EQ(FindKey(kKeyDown), -1);
}

TEST_F(FindModify, FindKeysMoveBetweenTheMatchingRecords) {
    ASSERT_EQ(QueryFindMode(), kErrOk);
    ASSERT_TRUE(FindModeActive());
    EXPECT_EQ(CursorsHead(), nullptr) << "the find cursor is outside the list of open cursors";
    EXPECT_EQ(PointerRow(), 2);
    // Salg: rows 2, 4 and 6. Each key, the row it leaves the pointer on.
    struct Step {
        uint32_t key;
        int answer;
        int row;
    };
    // The steps form one chain, each starting on the row the previous one left. The flagged Up
    // near the end shows that the high word counts: plain Up from row 6 would go to row 4, but
    // with the flag it is not handled and the pointer stays.
    const Step steps[] = {
        {kKeyUp, -1, 2},   {kKeyDown, 0, 4},  {kKeyDown, 0, 6},  {kKeyDown, -1, 6}, {kKeyHome, 0, 2},
        {kKeyEnd, 0, 6},   {6249, 0, 2},      {6250, 0, 6},      {6257, 0, 4},      {6258, 0, 6},
        {kKeyEnter, 0, 6}, {0x10000u | kKeyUp, -1, 6}, {'x', -1, 6},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        // An answer of -1 does not itself end find mode; that is left to the caller, so the loop
        // can go on after a refused key.
        EXPECT_EQ(FindKey(s.key), s.answer);
        EXPECT_EQ(PointerRow(), s.row);
    }
    RangeRecord record;
    // The range spans all the table's columns, although the pointer sits on one cell.
    ASSERT_TRUE(FindRecordRange(&record));
    EXPECT_EQ(record.start, At("A6"));
    EXPECT_EQ(record.end, At("C6"));
}

TEST_F(FindModify, TheFindOperationEntersFindModeAsTheCommandDoes) {
    ASSERT_EQ(QueryFind(), kErrOk);
    EXPECT_TRUE(FindModeActive());
    EXPECT_EQ(PointerRow(), 2);
    EXPECT_EQ(FileGetWord78(FileCurrent()), kLastQueryFind);
}

TEST_F(FindModify, LeftAndRightStayWithinTheRecord) {
    ASSERT_EQ(QueryFindMode(), kErrOk);
    ASSERT_EQ(PointerColumn(), 0);
    // The pointer starts in column A, the table's first, so there is no field to the left. Column
    // C is the matching limit on the right.
    EXPECT_EQ(FindKey(kKeyLeft), -1);
    EXPECT_EQ(PointerColumn(), 0);
    EXPECT_EQ(FindKey(kKeyRight), 0);
    EXPECT_EQ(FindKey(kKeyRight), 0);
    EXPECT_EQ(PointerColumn(), 2);
    EXPECT_EQ(FindKey(kKeyRight), -1);
    EXPECT_EQ(PointerColumn(), 2);
    // The pointer keeps its column as it moves to the next record.
    EXPECT_EQ(FindKey(kKeyDown), 0);
    EXPECT_EQ(PointerColumn(), 2);
    EXPECT_EQ(PointerRow(), 4);
}

TEST_F(FindModify, TheKeyFilterEndsFindModeOnAKeyItDoesNotTake) {
    ASSERT_EQ(QueryFindMode(), kErrOk);
    uint32_t key = kKeyDown;
    FindKeyFilter(&key);
    EXPECT_EQ(key, 0u) << "used up";
    EXPECT_EQ(PointerRow(), 4);
    key = kKeyEscape;
    FindKeyFilter(&key);
    EXPECT_EQ(key, 0u);
    EXPECT_FALSE(FindModeActive());
    key = kKeyDown;
    FindKeyFilter(&key);
    EXPECT_EQ(key, static_cast<uint32_t>(kKeyDown)) << "outside find mode keys pass";
}

TEST_F(FindModify, AddInsNavigateAndEndFindMode) {
    ASSERT_EQ(QueryFindMode(), kErrOk);
    // Starts on row 1, which no successful case expects, so a call that failed to fill r would be
    // noticed.
    RangeRecord r = Range("A1..C1");
    struct Case {
        int action;
        int answer;
        int row;
    };
    // Starting from row 2, the moves go to 4, 6, 4 and back to 2. Stepping back from the first
    // record then gives an error, and 9 is not an action. The rows of r are compared only when the
    // answer is 0.
    const Case cases[] = {{2, 0, 4}, {3, 0, 6}, {1, 0, 4}, {4, 0, 2}, {1, kErrDbNoRecord, 2}, {9, -1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(FindNavigate(&r, c.action), c.answer);
        if (c.answer == 0) {
            EXPECT_EQ(static_cast<int>(AddrRow(r.start)) + 1, c.row);
            EXPECT_EQ(static_cast<int>(AddrRow(r.end)) + 1, c.row);
        }
    }
    EXPECT_EQ(FindNavigate(&r, 0), 0);
    EXPECT_FALSE(FindModeActive());
}

TEST_F(FindModify, AddInsReachFindModeAndModifyThroughHostServices) {
    ASSERT_EQ(QueryFindMode(), kErrOk);
    auto* rect = static_cast<uint8_t*>(PoolAlloc(kPoolZero, 8, 2));
    const uint32_t far = MemFarOf(rect);
    auto navigate = [&](uint16_t action) {
        // The far address travels low word first, then high word, with the action as the third
        // word, the order in which the service reads them.
        const uint16_t words[3] = {static_cast<uint16_t>(far), static_cast<uint16_t>(far >> 16), action};
        return HostDispatch(766, 3, words);
    };
    EXPECT_EQ(navigate(3), 0u);
    // The start row is at byte 2 and the end row at byte 6 of the eight-byte block.
    EXPECT_EQ(MemRd16(rect + 2), 5) << "rows count from 0: the last Salg record is row 6";
    EXPECT_EQ(MemRd16(rect + 6), 5);
    EXPECT_EQ(navigate(7), static_cast<uint32_t>(-1));
    EXPECT_EQ(navigate(0), 0u);
    EXPECT_FALSE(FindModeActive());
    PoolFree(rect, 8);

    // Two zero words make a null request address, the form service 1013 accepts; it then uses the
    // file's query settings.
    const uint16_t none[2] = {0, 0};
    EXPECT_EQ(HostDispatch(1013, 2, none), kErrOk);
    EXPECT_TRUE(ModifyPending());
    EXPECT_EQ(HostDispatch(1012, 0, none), kErrOk);
    EXPECT_FALSE(ModifyPending());
    EXPECT_EQ(HostDispatch(1015, 0, none), 9311u);
}

TEST_F(FindModify, ExtractThenReplaceWritesTheEditedRecordsBackAndUndoTakesThemBack) {
    ASSERT_EQ(Command([] { return ModifyExtract(nullptr); }), kErrOk);
    EXPECT_TRUE(ModifyPending());
    EXPECT_EQ(FileGetWord78(FileCurrent()), kLastQueryModify);
    EXPECT_EQ(QueryResultCount(), 3);
    EXPECT_EQ(Column("H", 2, 4), (std::vector<std::string>{"s:Kari", "s:Nils", "s:Per"}));
    RangeRecord output;
    ASSERT_TRUE(QueryOutputGet(&output));
    EXPECT_EQ(output.end, At("I4")) << "the header-only output grew to hold the records";

    // The user edits the copies; Replace writes them over their sources.
    Put("I3", "475");
    // Row 3 of the output is the copy of Nils from row 4, and row 4 is the copy of Per from row 6.
    // The edits must therefore land in C4 and A6.
    Put("H4", "Peder");
    ASSERT_EQ(Command([] { return ModifyReplace(nullptr); }), kErrOk);
    EXPECT_FALSE(ModifyPending());
    EXPECT_EQ(Column("A", 2, 7), (std::vector<std::string>{"s:Kari", "s:Ola", "s:Nils", "s:Siri", "s:Peder", "s:Liv"}));
    EXPECT_EQ(ValueAt("C4"), Num(475));
    EXPECT_EQ(ValueAt("C3"), Num(300)) << "the other department's records are untouched";

    // Only the Replace is taken back here, which restores the source records to their values
    // before it.
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(ValueAt("A6"), "s:Per");
    EXPECT_EQ(ValueAt("C4"), Num(450));
}

TEST_F(FindModify, UndoingTheExtractEndsThePendingModify) {
    ASSERT_EQ(Command([] { return ModifyExtract(nullptr); }), kErrOk);
    ASSERT_TRUE(ModifyPending());
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_FALSE(ModifyPending());
    EXPECT_EQ(ValueAt("H2"), "");
    EXPECT_EQ(ModifyReplace(nullptr), 9311);
}

TEST_F(FindModify, ReplaceAfterAnOutputRowWentAwayWritesNothing) {
    ASSERT_EQ(Command([] { return ModifyExtract(nullptr); }), kErrOk);
    Put("H2", "Karin");
    Erase("H4..I4");  // the last copy deleted
    // Three records were extracted but two copies remain, so Replace refuses as a whole: the edit
    // in H2 does not reach A2, and the modify is no longer pending.
    EXPECT_EQ(Command([] { return ModifyReplace(nullptr); }), 9327);
    EXPECT_EQ(ValueAt("A2"), "s:Kari");
    EXPECT_FALSE(ModifyPending());
}

TEST_F(FindModify, ReplaceWhenTheCriteriaNowSelectOtherRecordsWritesNothing) {
    ASSERT_EQ(Command([] { return ModifyExtract(nullptr); }), kErrOk);
    Put("H2", "Karin");
    // The criteria now match four records, while the extract took three.
    Put("B3", "Salg");  // Ola moves to the department
    EXPECT_EQ(Command([] { return ModifyReplace(nullptr); }), 9327);
    EXPECT_EQ(ValueAt("A2"), "s:Kari");
}

TEST_F(FindModify, CancelForgetsTheModifyAndTheLastQuery) {
    ASSERT_EQ(Command([] { return ModifyExtract(nullptr); }), kErrOk);
    ASSERT_EQ(ModifyCancel(), kErrOk);
    EXPECT_EQ(FileGetWord78(FileCurrent()), 0);
    EXPECT_FALSE(ModifyPending());
    EXPECT_EQ(ModifyReplace(nullptr), 9311);
}

TEST_F(FindModify, AResetOfTheQuerySettingsEndsThePendingModify) {
    ASSERT_EQ(Command([] { return ModifyExtract(nullptr); }), kErrOk);
    ASSERT_EQ(QueryReset(), kErrOk);
    EXPECT_FALSE(ModifyPending());
    EXPECT_EQ(ModifyReplace(nullptr), 9311);
}

TEST_F(FindModify, InsertAppendsTheOutputRowsWithDataBelowTheTable) {
    // The output names the fields the new records carry; a blank row
    // between them is skipped.
    Put("H2", "Eva");
    Put("I2", "610");
    Put("H4", "Tor");
    Put("I4", "380");
    RangeRecord output = Range("H1..I4");
    // The null arguments leave the input and criteria ranges as SetUp made them.
    ASSERT_EQ(QueryRangesSet(nullptr, nullptr, &output), kErrOk);
    ASSERT_EQ(Command([] { return ModifyInsert(nullptr); }), kErrOk);
    EXPECT_EQ(QueryResultCount(), 2);
    // The blank output row leaves no gap: Eva goes to row 8, Tor to row 9, and A10 stays empty.
    EXPECT_EQ(Column("A", 8, 10), (std::vector<std::string>{"s:Eva", "s:Tor", ""}));
    EXPECT_EQ(Column("C", 8, 9), (std::vector<std::string>{Num(610), Num(380)}));
    EXPECT_EQ(ValueAt("B8"), "");
    std::vector<RangeRecord> inputs;
    ASSERT_TRUE(QueryInputsGet(&inputs));
    // The input range grows from C7 to C9, so later queries include the new records.
    EXPECT_EQ(inputs.front().end, At("C9"));

    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Column("A", 8, 9), (std::vector<std::string>{"", ""}));
}

TEST_F(FindModify, InsertRefusesBeforeWritingWhenCellsBelowTheTableHoldData) {
    Put("H2", "Eva");
    Put("H3", "Tor");
    RangeRecord output = Range("H1..I3");
    ASSERT_EQ(QueryRangesSet(nullptr, nullptr, &output), kErrOk);
    // The output has no Avdeling field, yet data in that column still blocks the insert: the room
    // needed is the full table width, rows 8 and 9.
    Put("B9", "notat");  // where the second record's department would go
    EXPECT_EQ(Command([] { return ModifyInsert(nullptr); }), kErrDbNoRoom);
    EXPECT_EQ(ValueAt("A8"), "") << "not even the first record is written";
    EXPECT_EQ(ValueAt("B9"), "s:notat");
}

}  // namespace

namespace {

TEST_F(FindModify, TheMouseCursorShowsFindModeUntilItEnds) {
    // Only the low four bits are compared, here and below; the other bits of the value are
    // ignored.
    const uint16_t before = MouseCursorKind() & 0x0F;
    ASSERT_EQ(QueryFindMode(), kErrOk);
    EXPECT_EQ(MouseCursorKind() & 0x0F, 8);
    // A move, and a move that reaches no record, leave the find cursor.
    EXPECT_EQ(FindKey(kKeyDown), 0);
    EXPECT_EQ(MouseCursorKind() & 0x0F, 8);
    EXPECT_EQ(FindKey(kKeyUp), 0);
    // Down went to row 4 and the first Up back to row 2, so this second Up finds no earlier
    // record.
    EXPECT_EQ(FindKey(kKeyUp), -1);
    EXPECT_EQ(MouseCursorKind() & 0x0F, 8);
    FindEnd(kFindEndFull);
    EXPECT_EQ(MouseCursorKind() & 0x0F, before);
}

}  // namespace
