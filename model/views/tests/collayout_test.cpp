/*
 * Runs the column commands against fake views and compares the outcome as short strings. The
 * layout hook lends out pointers into g_views, so the commands, the undo replay and the record
 * readers change those arrays directly, and Shows reads them back. Since g_views is global, SetUp
 * gives each test fresh views. Tests that undo call Command first, which parts the preparation
 * from the change to be taken back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/undo/undo.h"
#include "model/views/collayout.h"
#include "testsupport/memory_fixture.h"

namespace {

// Views as the display keeps them: two tables of four sheets.
struct FakeView {
    uint8_t widths[256];
    uint8_t saved[256] = {};
    uint16_t explicitWords[16] = {};
    uint8_t hidden = 0;
    uint8_t defaultWidth = 9;
    uint8_t flags = 0;
    // Nines match defaultWidth and no explicit bit is set, so in a fresh view all columns follow
    // the default.
    FakeView() { std::memset(widths, 9, sizeof widths); }
};
FakeView g_views[2][4];

bool FakeLayoutOf(int table, int sheet, ColumnLayout* out) {
    if (table < 0 || table > 1 || sheet < 0 || sheet > 3) return false;
    FakeView& f = g_views[table][sheet];
    *out = ColumnLayout{f.widths, f.saved, f.explicitWords, &f.hidden, &f.defaultWidth, &f.flags};
    return true;
}

// The hook's result is not looked at, so callers must pass a sheet from 0 to 3 and a table of 0 or
// 1.
ColumnLayout View(int sheet, int table = 0) {
    ColumnLayout v;
    FakeLayoutOf(table, sheet, &v);
    return v;
}

class ColumnLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside StartUndo leaves only that function; the wrapper makes SetUp stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(ColumnLayoutUndoRegister));
        for (auto& table : g_views)
            for (auto& v : table) v = FakeView{};
        ColumnLayoutHooks hooks;
        hooks.layoutOf = FakeLayoutOf;
        ColumnLayoutHooksSet(hooks);
    }
    void TearDown() override {
        ColumnLayoutHooksSet(ColumnLayoutHooks{});
        UndoDiscard(kUndoNotRecording);
        testsupport::EndUndo();
    }
    // Drops what was recorded so far and opens a new command, so a later UndoCommand leaves
    // earlier settings of the test in place.
    static void Command() {
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
    }
    // "width*" per column from first to last, "*" marking an explicit width,
    // "h<saved>" for a hidden column.
    static std::string Shows(int sheet, int first, int last, int table = 0) {
        ColumnLayout v = View(sheet, table);
        std::string out;
        for (int c = first; c <= last; ++c) {
            if (!out.empty()) out += ' ';
            // Width 0 is what marks a hidden column; the width it will get back is then in
            // savedWidths.
            out += v.widths[c] ? std::to_string(v.widths[c]) : "h" + std::to_string(v.savedWidths[c]);
            if (ColExplicit(v, c)) out += '*';
        }
        return out;
    }
};

TEST_F(ColumnLayoutTest, WidthCommandsSetResetAndUndo) {
    // 240 is the widest width taken, as the next command shows; 241 is refused.
    EXPECT_EQ(ColWidthSet(0, 0, 0, 0, 241), kColWidthRefused);
    Command();
    ASSERT_EQ(ColWidthSet(0, 1, 1, 2, 240), kErrOk);
    EXPECT_EQ(Shows(0, 0, 3), "9 240* 240* 9");
    EXPECT_EQ(Shows(1, 0, 3), "9 240* 240* 9");
    EXPECT_TRUE(g_views[0][0].flags & kLayoutChanged);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Shows(0, 0, 3), "9 9 9 9");
    EXPECT_EQ(Shows(1, 0, 3), "9 9 9 9");

    // A width equal to the default still counts as explicit, giving "9*" until the reset clears
    // the mark.
    ASSERT_EQ(ColWidthSet(0, 0, 1, 2, 9), kErrOk);
    ASSERT_EQ(ColWidthReset(0, 0, 2, 2), kErrOk);
    EXPECT_EQ(Shows(0, 0, 3), "9 9* 9 9");
}

// Columns that follow the default take a new one, hidden ones in their
// saved width; columns set to 9 explicitly stay at 9.
TEST_F(ColumnLayoutTest, TheDefaultWidthReachesColumnsThatFollowIt) {
    ASSERT_EQ(ColWidthSet(0, 0, 1, 1, 9), kErrOk);
    ASSERT_EQ(ColHide(0, 0, 2, 2), kErrOk);
    Command();
    ASSERT_EQ(ColDefaultWidthSet(0, 12), kErrOk);
    // Column 0 follows to 12, column 1 holds its explicit 9, and hidden column 2 stays hidden
    // while its saved width goes from 9 to 12.
    EXPECT_EQ(Shows(0, 0, 3), "12 9* h12 12");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Shows(0, 0, 3), "9 9* h9 9");
    EXPECT_EQ(g_views[0][0].defaultWidth, 9);
}

TEST_F(ColumnLayoutTest, HidingKeepsAVisibleColumnAndUnhidingGivesTheWidthBack) {
    EXPECT_EQ(ColHide(0, 0, 0, 255), kErrColumnsAllHidden);
    EXPECT_EQ(g_views[0][0].hidden, 0);
    ASSERT_EQ(ColHide(0, 0, 0, 254), kErrOk);
    // The count of hidden columns is one byte. It can hold the largest count possible, 255,
    // because a hide that would leave no visible column is refused.
    EXPECT_EQ(g_views[0][0].hidden, 255);
    EXPECT_EQ(Shows(0, 255, 255), "9");
    ASSERT_EQ(ColUnhide(0, 0, 0, 254), kErrOk);
    ASSERT_EQ(ColWidthSet(0, 0, 3, 3, 20), kErrOk);
    ASSERT_EQ(ColHide(0, 0, 3, 3), kErrOk);
    EXPECT_EQ(Shows(0, 3, 3), "h20*");
    ASSERT_EQ(ColUnhide(0, 0, 3, 3), kErrOk);
    EXPECT_EQ(Shows(0, 3, 3), "20*");
    EXPECT_EQ(g_views[0][0].hidden, 0);
}

// Inserted columns follow the default; deleted ones take their widths
// along; bits pushed past IV are lost; undo restores both tables.
TEST_F(ColumnLayoutTest, InsertedAndDeletedColumnsShiftTheLayout) {
    ASSERT_EQ(ColWidthSet(0, 0, 1, 1, 15), kErrOk);
    ASSERT_EQ(ColWidthSet(0, 0, 255, 255, 30), kErrOk);
    ASSERT_EQ(ColHide(0, 0, 2, 2), kErrOk);
    Command();
    ColShiftSheets(0, 0, 1, 2);
    // Two columns went in at 1, so the explicit 15 moved from column 1 to 3 and the hidden column
    // from 2 to 4. The explicit 30 in column 255 was pushed off the sheet, and its mark with it.
    EXPECT_EQ(Shows(0, 0, 5), "9 9 9 15* h9 9");
    EXPECT_EQ(Shows(0, 255, 255), "9");
    EXPECT_EQ(g_views[0][0].hidden, 1);
    ColShiftSheets(0, 0, 0, -4);
    // Columns 0 to 3 are gone, which brings the hidden column from 4 down to 0.
    EXPECT_EQ(Shows(0, 0, 1), "h9 9");
    // Both shifts belong to one command, so a single undo takes back the two, and the 30 that had
    // left the sheet returns.
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Shows(0, 0, 3), "9 15* h9 9");
    EXPECT_EQ(Shows(0, 255, 255), "30*");
}

TEST_F(ColumnLayoutTest, FileRecordsCarryExplicitAndHiddenColumns) {
    ASSERT_EQ(ColWidthSet(0, 0, 2, 2, 14), kErrOk);
    ASSERT_EQ(ColWidthSet(0, 0, 5, 5, 30), kErrOk);
    ASSERT_EQ(ColHide(0, 0, 5, 6), kErrOk);
    ASSERT_EQ(ColDefaultWidthSet(0, 11), kErrOk);
    uint8_t def[4], widths[64], hidden[64];
    ColumnLayout v = View(0);
    size_t nd = ColRecDefaultBody(v, def, sizeof def);
    size_t nw = ColRecWidthsBody(v, 0, widths, sizeof widths);
    size_t nh = ColRecHiddenBody(v, 0, hidden, sizeof hidden);
    // Pairs of column and width, for explicit columns only. Column 5 is hidden by now, so its 30
    // comes from the saved width; hidden column 6 merely follows the default and appears only in
    // the hidden list.
    EXPECT_EQ(std::vector<uint8_t>(widths, widths + nw), (std::vector<uint8_t>{2, 14, 5, 30}));
    EXPECT_EQ(std::vector<uint8_t>(hidden, hidden + nh), (std::vector<uint8_t>{5, 6}));
    EXPECT_EQ(ColRecWidthsBody(View(1), 0, widths, sizeof widths), 0u);   // nothing to write

    ColumnLayout fresh = View(2);
    // Default first, then widths, then hidden columns: column 5 has its 30 before it is hidden and
    // ends as h30*, and column 6 has only the default 11 and ends as h11.
    ColRecReadDefault(fresh, def, nd);
    ColRecReadWidths(fresh, 0, widths, nw);
    ColRecReadHidden(fresh, 0, hidden, nh);
    EXPECT_EQ(Shows(2, 0, 7), Shows(0, 0, 7));
    EXPECT_EQ(Shows(2, 0, 7), "11 11 14* 11 11 h30* h11 11");
}

}  // namespace
