/*
 * Tests the commands that copy whole views between sheets or between the two tables: grouping,
 * keeping views for a delete, and splitting. Two sets of hooks, one for titles and one for column
 * layouts, lend out the same g_views entries, so an image taken or put covers both. g_second says
 * which sheets have a table 1 view, and Exists makes the hooks refuse the others. A test usually
 * gives the views distinct values, opens a command, runs it, and compares the views before, after
 * and after undo.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "model/views/collayout.h"
#include "model/views/groups.h"
#include "model/views/splitviews.h"
#include "testsupport/memory_fixture.h"

namespace {

// The views of three sheets in both tables, as the display keeps them.
struct FakeView {
    uint16_t pointerRow = 0, topRow = 0, firstTitleRow = 0, titleRows = 0;
    uint8_t pointerColumn = 0, leftColumn = 0, firstTitleColumn = 0, titleColumns = 0;
    uint8_t widths[256], saved[256] = {};
    uint16_t explicitWords[16] = {};
    uint8_t hidden = 0, defaultWidth = 9, flags = 0;
    FakeView() { std::memset(widths, 9, sizeof widths); }
};
FakeView g_views[2][3];
int g_active = 1;
bool g_split = false;
// Only existence is kept here. The contents of g_views[1] outlive a freed view, which lets a test
// check that an absent table was not written to.
bool g_second[3];   // which sheets have a view in table 1

bool Exists(int table, int sheet) { return sheet >= 0 && sheet <= 2 && (table == 0 || g_second[sheet]); }

// StartUndo takes a single function, so the replays these tests rely on are bundled into one.
void RegisterReplays() {
    SheetGroupsUndoRegister();
    ViewImagesUndoRegister();
    SplitViewsUndoRegister();
    FileListUndoRegister();
}

class ViewCopiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(RegisterReplays));
        StylePoolsReset();
        ASSERT_EQ(AttrInit(false), kErrOk);
        FileListReset();
        ASSERT_EQ(FileSheetsInsert(0, 2), kErrOk);   // sheets 0..2
        for (auto& table : g_views)
            for (auto& v : table) v = FakeView{};
        g_active = 1;
        Split(false);
        ViewAccessHooks h;
        h.titlesOf = [](int table, int sheet, ViewTitles* out) {
            if (!Exists(table, sheet)) return false;
            FakeView& v = g_views[table][sheet];
            *out = ViewTitles{&v.pointerRow, &v.pointerColumn, &v.topRow, &v.leftColumn, &v.firstTitleRow,
                              &v.titleRows, &v.firstTitleColumn, &v.titleColumns, v.widths};
            return true;
        };
        h.activeSheet = [] { return g_active; };
        h.split = [] { return g_split; };
        // An existing view is kept as it is. A new one starts blank, so values found in it later
        // must have been copied there.
        h.viewMake = [](int table, int sheet) {
            if (table == 1 && !g_second[sheet]) {
                g_second[sheet] = true;
                g_views[1][sheet] = FakeView{};
            }
            return true;
        };
        h.viewFree = [](int table, int sheet) {
            if (table == 1) g_second[sheet] = false;
        };
        ViewAccessHooksSet(h);
        ColumnLayoutHooks l;
        l.layoutOf = [](int table, int sheet, ColumnLayout* out) {
            if (!Exists(table, sheet)) return false;
            FakeView& v = g_views[table][sheet];
            *out = ColumnLayout{v.widths, v.saved, v.explicitWords, &v.hidden, &v.defaultWidth, &v.flags};
            return true;
        };
        ColumnLayoutHooksSet(l);
    }
    void TearDown() override {
        ViewAccessHooksSet(ViewAccessHooks{});
        ColumnLayoutHooksSet(ColumnLayoutHooks{});
        UndoDiscard(kUndoNotRecording);
        FileListReset();
        // The file list goes first, then the attributes, then the style pools, and undo last: the
        // reverse of the order in SetUp.
        AttrTerm();
        StylePoolsReset();
        testsupport::EndUndo();
    }
    // The flag and the table 1 views are switched together, so that split sheets have a second
    // view to be read and written.
    static void Split(bool on) {
        g_split = on;
        for (bool& b : g_second) b = on;
    }
    static void Command() {
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
    }
    // Each sheet's view told apart by its pointer row and column B's width.
    static void Distinct() {
        for (int t = 0; t < 2; ++t)
            for (int s = 0; s < 3; ++s) {
                // Pointer rows are 10, 11, 12 in table 0 and 20, 21, 22 in table 1; column B is
                // 12, 13 or 14 wide by sheet in both. Shown(0) then reads "10/12 11/13 12/14".
                g_views[t][s].pointerRow = static_cast<uint16_t>(10 * (t + 1) + s);
                g_views[t][s].widths[1] = static_cast<uint8_t>(12 + s);
            }
    }
    static std::string Shown(int table) {
        std::string out;
        for (int s = 0; s < 3; ++s)
            out += (s ? " " : "") + std::to_string(g_views[table][s].pointerRow) + "/" +
                   std::to_string(g_views[table][s].widths[1]);
        return out;
    }
};

TEST_F(ViewCopiesTest, GroupingShowsTheActiveSheetsViewOnEverySheetAndUndoGivesEachItsOwn) {
    // Sheet 1 is active, so its 11/13 spreads over table 0. When split, table 1 spreads its own
    // sheet 1 view, 21/13, and not the one from table 0.
    struct Case {
        const char* name;
        bool split;
        const char* table0;
        const char* table1;   // the second table, untouched unless split
    } cases[] = {
        {"one table", false, "11/13 11/13 11/13", "20/12 21/13 22/14"},
        {"split in two", true, "11/13 11/13 11/13", "21/13 21/13 21/13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Distinct();
        Split(c.split);
        // Taken after Distinct and before the command, as the state undo has to bring back.
        const std::string before0 = Shown(0), before1 = Shown(1);
        Command();
        ASSERT_EQ(SheetsGroup(), kErrOk);
        EXPECT_EQ(FileGetWord8(0), 1);
        EXPECT_EQ(Shown(0), c.table0);
        EXPECT_EQ(Shown(1), c.table1);
        EXPECT_EQ(SheetsGroup(), kErrOk);   // grouped already: nothing more
        // One undo has to go back past both calls, so the second must not disturb what the first
        // recorded.
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(FileGetWord8(0), 0);
        EXPECT_EQ(Shown(0), before0);
        EXPECT_EQ(Shown(1), before1);
    }
}

TEST_F(ViewCopiesTest, UngroupingKeepsTheViewsAndClearsTheGroupWord) {
    Distinct();
    ASSERT_EQ(SheetsGroup(), kErrOk);
    const std::string grouped = Shown(0);
    Command();
    ASSERT_EQ(SheetsUngroup(), kErrOk);
    EXPECT_EQ(FileGetWord8(0), 0);
    EXPECT_EQ(Shown(0), grouped);   // each keeps a copy
    g_views[0][2].pointerRow = 99;  // and goes its own way
    EXPECT_EQ(g_views[0][0].pointerRow, 11);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(FileGetWord8(0), 1);
    // The undo set the group word to 1 again, so the first of these calls really ungroups and the
    // second finds nothing grouped.
    EXPECT_EQ(SheetsUngroup(), kErrOk);
    EXPECT_EQ(SheetsUngroup(), kErrOk);   // not grouped: nothing to do

    ASSERT_EQ(SheetsGroup(), kErrOk);
    SheetsUngroupAll();
    EXPECT_EQ(FileGetWord8(0), 0);
}

TEST_F(ViewCopiesTest, ASealedFileIsNeitherGroupedNorUngrouped) {
    FileSetLocked(0, true);
    EXPECT_EQ(SheetsGroup(), kErrFileSealed);
    EXPECT_EQ(FileGetWord8(0), 0);
    // The lock is lifted only to get a grouped file. Locked again, the file refuses ungrouping as
    // well, and in both directions the group word stays as it was.
    FileSetLocked(0, false);
    ASSERT_EQ(SheetsGroup(), kErrOk);
    FileSetLocked(0, true);
    EXPECT_EQ(SheetsUngroup(), kErrFileSealed);
    EXPECT_EQ(FileGetWord8(0), 1);
}

// Deleting sheets keeps their views, so that undoing the delete gives the
// sheets back as they were shown.
TEST_F(ViewCopiesTest, ViewsOfDeletedSheetsComeBackOnUndo) {
    Distinct();
    // With the split on, the sheets have views in both tables, and both must be kept.
    Split(true);
    const std::string before0 = Shown(0), before1 = Shown(1);
    Command();
    ASSERT_EQ(ViewsKeepForDelete(1, 2), kErrOk);
    // The sheets go and come back with fresh views, as the display makes them.
    for (auto& table : g_views) table[1] = table[2] = FakeView{};
    // The views of sheets 1 and 2 are blank at this point and would show as "0/9", so a match with
    // the strings from before means that undo wrote them back.
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Shown(0), before0);
    EXPECT_EQ(Shown(1), before1);
}

// The second pane's views start as copies of the first's, without the
// titles it cannot show; undo and the end of the split free them.
TEST_F(ViewCopiesTest, SplittingGivesTheSecondPaneCopiesWithoutItsTitles) {
    // Starting from 2 title rows and 3 title columns, a split above drops the rows and keeps 3
    // columns; a split beside keeps the 2 rows and drops the columns.
    struct Case {
        int kind;
        int titleRows, titleColumns;   // what the copies keep
    } cases[] = {{kSplitAbove, 0, 3}, {kSplitBeside, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Distinct();
        // The comma joins both assignments into the loop's single statement.
        for (auto& v : g_views[0]) v.titleRows = 2, v.titleColumns = 3;
        Command();
        ASSERT_EQ(ViewsSplitMake(c.kind), kErrOk);
        for (int s = 0; s < 3; ++s) {
            ASSERT_TRUE(g_second[s]) << s;
            // viewMake left the pointer row at 0, so equality here shows that the first pane's
            // image arrived.
            EXPECT_EQ(g_views[1][s].pointerRow, g_views[0][s].pointerRow);
            EXPECT_EQ(g_views[1][s].widths[1], g_views[0][s].widths[1]);
            EXPECT_EQ(g_views[1][s].titleRows, c.titleRows);
            EXPECT_EQ(g_views[1][s].titleColumns, c.titleColumns);
        }
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_FALSE(g_second[0] || g_second[1] || g_second[2]);
        // Undo has freed the copies, so the split is made anew to give ViewsSplitDrop something to
        // free.
        ASSERT_EQ(ViewsSplitMake(c.kind), kErrOk);
        ViewsSplitDrop();
        EXPECT_FALSE(g_second[0] || g_second[1] || g_second[2]);
    }
}

}  // namespace
