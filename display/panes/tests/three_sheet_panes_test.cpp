// The three-sheet view: three overlapping panes on consecutive visible
// sheets of the window's file, the first sheet in front. The sheet tabs are hidden
// while it is on, the pane of the pointer's sheet is the active one, and
// moving past the last pane moves all three sheets on. Undo, clearing and
// the layout saved with the file treat it as they treat a split.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/addin/host.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/nav/moves.h"
#include "display/panes/layoutrec.h"
#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "model/cells/entry.h"
#include "model/structure/structure.h"
#include "model/views/viewrecs.h"
#include "platform/screen/testapi.h"
#include "display/panes/tests/pane_fixture.h"

namespace {

// Builds a file of a few labelled sheets, turns the three-pane view on by command or host service,
// and checks which sheet each pane shows, which pane is active and where the sheet area begins.
// The sheets must exist and the pointer must stand on its sheet before the view is turned on,
// because both decide which three sheets appear. Later moves, zooming, undo and a stored record
// are then judged by the same few values. The tests share the live display state and the undo
// recording, and the latter is switched off again after each test.
class ThreeSheetPanesTest : public panetest::PaneWindowTest {
protected:
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        PaneWindowTest::TearDown();
    }
    // The file gets `count` sheets, each naming itself in A1.
    static void Sheets(int count) {
        // A new file already has one sheet, so one less than the count is inserted, and for a
        // count of one the call is left out.
        if (count > 1) {
            ASSERT_EQ(SheetsInsert(0, count - 1, true), kErrOk);
        }
        for (int s = 0; s < count; ++s) {
            char text[16];
            // Sheet 0 is labelled "Ark A" and sheet 4 "Ark E". The labels give A1 of each sheet
            // something dark to paint.
            std::snprintf(text, sizeof text, "Ark %c", 'A' + s);
            ASSERT_EQ(CellStoreText(AddrMake(0, 0, s), text, '\''), kErrOk);
        }
    }
    // The sheet each pane shows, -1 for a pane without one.
    static std::vector<int> PaneSheets() {
        std::vector<int> sheets;
        // The in-use flag is asked first, since the sheet number of an unused pane means nothing.
        // A file of two sheets gives 0, 1, -1.
        for (int p = 0; p < kDisplayPanes; ++p)
            sheets.push_back((State().panes[p].flags & kPaneInUse) ? State().panes[p].sheet : -1);
        return sheets;
    }
    // Where the sheet area starts in its window: below the tab row or not.
    int AreaTop() {
        // Both tops are brought to screen coordinates before they are subtracted: the area's by
        // GetWindowRect, the window's client origin by ClientToScreen.
        RECT area{};
        GetWindowRect(area_, &area);
        POINT o{0, 0};
        ClientToScreen(record_->window, &o);
        return area.top - o.y;
    }
    static void Shot(const char* name) {
        if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/" + name).c_str());
    }
};

TEST_F(ThreeSheetPanesTest, ThreeSheetsStandBehindOneAnotherWithoutTheTabRow) {
    Sheets(4);
    // The pointer goes to sheet 1, not 0, so that panes 0 to 2 show sheets 1 to 3 and a mix-up of
    // pane and sheet numbers is noticed.
    ASSERT_EQ(GotoCell(AddrMake(2, 4, 1)), 0);
    Settle();
    ASSERT_EQ(AreaTop(), TabStripHeight()) << "one pane shows the tab row";
    // Kept from the single pane for two comparisons: the grid must grow while the tab row is gone
    // and return to this number after clearing.
    const int gridRows = State().gridRows;

    ASSERT_EQ(SplitWindow(kSplitPerspective, true), 0);
    Settle();
    Shot("three-sheets.png");
    ASSERT_EQ(State().paneCount, 3);
    EXPECT_EQ(PaneLayoutKind(), 3);
    EXPECT_EQ(PaneSheets(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(State().activePane, 0) << "the pointer's sheet is in front";
    EXPECT_EQ(AreaTop(), 0) << "the sheet area takes the tab row";
    EXPECT_GT(State().gridRows, gridRows) << "and its grid the rows it gave";

    // Each pane behind starts higher up and two columns further right; the
    // panes share the rows between them without overlapping.
    const int cw = record_->children->charWidth;
    for (int p = 1; p < kDisplayPanes; ++p) {
        const GridArea& front = State().panes[p - 1].whole;
        const GridArea& back = State().panes[p].whole;
        EXPECT_EQ(back.column, front.column + 2) << p;
        // Strictly less leaves at least one row between two panes: one from row 2 with 8 rows ends
        // before row 10, so the pane in front starts at 11 or later.
        EXPECT_LT(back.row + back.rows, front.row) << p;
        PaneGeometry g;
        ASSERT_TRUE(PaneGeometryFor(record_, p, &g)) << p;
        // Two character widths for each step back: pane 1 begins at 2 widths and pane 2 at 4.
        EXPECT_EQ(g.pane.left, 2 * p * cw) << p;
        EXPECT_EQ(g.sheet, p + 1);
    }
    // Every pane paints its own sheet's first cell.
    for (int p = 0; p < kDisplayPanes; ++p) {
        PaneGeometry g;
        ASSERT_TRUE(PaneGeometryFor(record_, p, &g));
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        RECT a1{};
        ASSERT_TRUE(PaneCellRect(l, 0, 0, &a1)) << p;
        EXPECT_GT(Dark(ToScreen(a1)), 0) << "A1 of pane " << p << " shows its label";
    }

    // Zoomed, the active pane fills the area; unzoomed, the stack is back.
    const GridArea back = State().panes[2].whole;
    ASSERT_EQ(PaneZoomToggle(), 0);
    Settle();
    PaneGeometry zoomed;
    ASSERT_TRUE(PaneGeometryFor(record_, State().activePane, &zoomed));
    RECT area{};
    GetClientRect(area_, &area);
    EXPECT_EQ(zoomed.pane.left, 0);
    EXPECT_EQ(zoomed.pane.top, 0);
    EXPECT_EQ(zoomed.pane.bottom, area.bottom);
    ASSERT_EQ(PaneZoomToggle(), 0);
    Settle();
    EXPECT_EQ(State().panes[2].whole.row, back.row);
    EXPECT_EQ(State().panes[2].whole.column, back.column);

    EXPECT_EQ(SplitPerspective(), kLayoutRefused) << "already three panes";
    EXPECT_EQ(SplitHorizontal(), kLayoutRefused);
    ASSERT_EQ(SplitClear(), 0);
    Settle();
    EXPECT_EQ(State().paneCount, 1);
    // The active pane was pane 0 on sheet 1, so that sheet remains and not sheet 0 of the file.
    EXPECT_EQ(State().panes[0].sheet, 1) << "one pane goes on with the pointer's sheet";
    EXPECT_EQ(AreaTop(), TabStripHeight()) << "the tab row is back";
    EXPECT_EQ(State().gridRows, gridRows);
}

TEST_F(ThreeSheetPanesTest, TheFrontPaneMovesBackSoThatThreeSheetsShowWhereTheFileHasThem) {
    struct Case {
        const char* name;
        int sheets;
        int pointer;
        std::vector<int> panes;
        int active;
    };
    // The front pane takes the pointer's sheet unless fewer than three are left from there; then
    // it moves back, but not below sheet 0. With four sheets and the pointer on 3, the panes start
    // at 1 and the active pane is 3 - 1 = 2.
    const Case cases[] = {
        {"first of four", 4, 0, {0, 1, 2}, 0},
        {"last of four", 4, 3, {1, 2, 3}, 2},
        {"next to last", 4, 2, {1, 2, 3}, 1},
        {"two sheets", 2, 1, {0, 1, -1}, 1},
        {"one sheet", 1, 0, {0, -1, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own number of sheets, so the fixture is taken down and set up again
        // to start from a new window in place of the last case's panes.
        TearDown();
        SetUp();
        Sheets(c.sheets);
        ASSERT_EQ(GotoCell(AddrMake(0, 0, c.pointer)), 0);
        ASSERT_EQ(SplitPerspective(), 0);
        Settle();
        EXPECT_EQ(PaneSheets(), c.panes);
        EXPECT_EQ(State().activePane, c.active);
        EXPECT_EQ(DisplayPaneSheet(), c.pointer);
        if (c.sheets == 2) Shot("three-sheets-two-sheets.png");
    }
}

TEST_F(ThreeSheetPanesTest, MovingToASheetBehindActivatesItsPaneAndGoingFurtherMovesAllThree) {
    Sheets(5);
    ASSERT_EQ(GotoCell(AddrMake(1, 1, 0)), 0);
    ASSERT_EQ(SplitPerspective(), 0);
    Settle();
    ASSERT_EQ(PaneSheets(), (std::vector<int>{0, 1, 2}));

    SheetMoveBy(1);
    Settle();
    EXPECT_EQ(PaneSheets(), (std::vector<int>{0, 1, 2})) << "the sheet was shown already";
    EXPECT_EQ(State().activePane, 1);
    SheetMoveBy(1);
    Settle();
    EXPECT_EQ(State().activePane, 2);
    // The pointer is on sheet 2 in the last pane. Sheet 3 is not shown, so all the panes move on
    // by one and the last stays active.
    SheetMoveBy(1);
    Settle();
    EXPECT_EQ(PaneSheets(), (std::vector<int>{1, 2, 3})) << "the back pane shows the sheet moved to";
    EXPECT_EQ(State().activePane, 2);
    EXPECT_EQ(DisplayPaneSheet(), 3);
    // The other direction: sheet 0 lies before the shown 1 to 3, so the panes shift just far
    // enough for the front one to hold it.
    ASSERT_EQ(PaneGotoSheet(0), kErrOk);
    EXPECT_EQ(PaneSheets(), (std::vector<int>{0, 1, 2})) << "going back, the front pane takes it";
    EXPECT_EQ(State().activePane, 0);

    // F6 goes from pane to pane, front to back and round.
    for (int expected : {1, 2, 0}) {
        PaneNext();
        EXPECT_EQ(State().activePane, expected);
    }
}

TEST_F(ThreeSheetPanesTest, LinkedPanesShowTheSameCellsOfTheirSheets) {
    Sheets(3);
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
    ASSERT_EQ(SplitPerspective(), 0);
    ASSERT_EQ(LinkedScrollQuery(), 1);
    // Column 30 and row 200 lie far outside the first screen, so the front pane has to scroll both
    // ways and the linked ones have to follow.
    ASSERT_EQ(GotoCell(AddrMake(30, 200, 0)), 0);
    Settle();
    const SheetView* front = SheetViewOf(0, 0);
    for (int s = 1; s < 3; ++s) {
        // The three panes show different sheets and find their views in table 0 by sheet number,
        // unlike a split, whose second pane has table 1.
        const SheetView* v = SheetViewOf(0, s);
        EXPECT_EQ(v->leftColumn, front->leftColumn) << s;
        EXPECT_EQ(v->topRow, front->topRow) << s;
        EXPECT_EQ(v->pointerRow, 200) << s;
    }
}

TEST_F(ThreeSheetPanesTest, UndoAndAStoredRecordBringTheLayoutBack) {
    Sheets(3);
    ASSERT_EQ(GotoCell(AddrMake(0, 0, 1)), 0);
    // Recording has to be on and a command begun before the split, or the undo below would have no
    // step to take back.
    UndoDiscard(kUndoRecording);
    UndoBeginCommand();
    ASSERT_EQ(SplitPerspective(), 0);
    ASSERT_EQ(WindowLayoutSave(false), kErrOk);
    uint8_t record[kWindowLayoutBytes];
    // The record is copied into a local buffer while three panes are up, so it can be applied
    // again after the undo has brought back one pane.
    FileGetBlock40(FileOfSheet(0), record);
    EXPECT_EQ(record[0], 3);
    // The record counts panes from one: active pane 1 is stored as 2, and applying the record
    // makes it 1 again.
    EXPECT_EQ(record[2], 2) << "the middle pane is active";
    ASSERT_EQ(UndoCommand(), kErrOk);
    Settle();
    EXPECT_EQ(State().paneCount, 1);
    EXPECT_EQ(AreaTop(), TabStripHeight());

    ASSERT_EQ(PaneLayoutApply(record, FileFirstSheet(FileOfSheet(0)), false), kErrOk);
    Settle();
    EXPECT_EQ(State().paneCount, 3);
    EXPECT_EQ(PaneSheets(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(State().activePane, 1);
    EXPECT_EQ(AreaTop(), 0);
}

}  // namespace

// Add-ins reach the layouts through the host services.
TEST_F(ThreeSheetPanesTest, AnAddInLaysTheWindowOutThroughTheHostServices) {
    Sheets(3);
    ASSERT_EQ(GotoCell(AddrMake(3, 11, 0)), 0);
    // The steps run in this order on one window, each starting from the layout the last one left.
    // A second request for three panes is refused and the kind stays 3; clearing gives kind 0,
    // which makes room for the next split. The pointer at D12 has rows above it and columns to its
    // left, so both splits find room.
    const struct {
        uint16_t service;
        uint32_t answer;
        int kind;
    } steps[] = {
        {kServicePerspective, 0, 3},
        {kServiceLayoutKind, 3, 3},
        {kServicePerspective, static_cast<uint32_t>(kLayoutRefused), 3},
        {kServiceSplitClear, 0, 0},
        {kServiceSplitAbove, 0, 1},
        {kServiceLayoutKind, 1, 1},
        {kServiceSplitClear, 0, 0},
        {kServiceSplitSideBySide, 0, 2},
        {kServiceSplitClear, 0, 0},
    };
    for (const auto& s : steps) {
        // The answer and the resulting layout are checked apart, since a service can return 0
        // without having changed the window.
        EXPECT_EQ(HostDispatch(s.service, 0, nullptr), s.answer) << s.service;
        EXPECT_EQ(PaneLayoutKind(), s.kind) << s.service;
    }
}
