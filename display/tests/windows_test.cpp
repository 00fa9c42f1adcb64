// The display state's rules in tables: rounded scaling, the update
// handlers and their save stacks, the scroll-bar thumbs and scrolling by
// the bars within the sheet, where new windows go, the window limit, the
// view defaults and the pixel-to-cell conversion.
#include <gtest/gtest.h>

#include <vector>

#include "core/app/config.h"

#include "display/services/paneview.h"
#include "display/state/hooks.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "display/windows/records.h"
#include "display/windows/sheetwin.h"
#include "platform/user/user.h"

namespace {

// Shared by the tests through Counting, so a test that checks it sets it to 0 before
// ViewUpdateRun.
int g_calls = 0;
void Counting() { ++g_calls; }

// Handlers, save stacks and window state outlive a single test, so both resets run before each
// one. Without them the depths and default handlers checked below would depend on test order.
class UpdatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ViewWindowsReset();
        ViewUpdatesReset();
    }
};

TEST_F(UpdatesTest, AFifthSaveIsRefusedAndTheStackStaysWhole) {
    // The installed handler sits in its slot, not on the stack. Each push saves the handler it
    // replaces, so exactly kHandlerStackDepth pushes fit.
    for (int i = 0; i < kHandlerStackDepth; ++i) ASSERT_EQ(ViewUpdateHandlerPush(kHandlerWindow, Counting), kErrOk);
    // Pushes nullptr instead of Counting on purpose: Counting is already installed, so pushing it
    // again could not show whether a refused push had still changed the slot.
    EXPECT_EQ(ViewUpdateHandlerPush(kHandlerWindow, nullptr), kErrMemFull);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerWindow), Counting) << "the refused push installed nothing";
    EXPECT_EQ(ViewUpdateStackDepth(kHandlerWindow), kHandlerStackDepth);
    // Kind 7 saves three slots: refused as a whole when one stack is full.
    EXPECT_EQ(ViewUpdateHandlerPush(kHandlerAll, Counting), kErrMemFull);
    // The pointer stack had room, yet nothing was saved on it. A push to several slots has to
    // check every stack before it touches the first.
    EXPECT_EQ(ViewUpdateStackDepth(kHandlerPointer), 0);
    // The first save held the default handler and the later ones held Counting, so only the last
    // of these pops brings ViewWindowUpdate back.
    for (int i = 0; i < kHandlerStackDepth; ++i) ViewUpdateHandlersPop(kHandlerWindow);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerWindow), ViewWindowUpdate);
    ViewUpdateHandlersPop(kHandlerWindow);   // an empty stack leaves the slot
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerWindow), ViewWindowUpdate);
}

TEST_F(UpdatesTest, KindSevenReplacesAllAndPoppingAllRestoresThem) {
    ASSERT_EQ(ViewUpdateHandlerPush(kHandlerAll, Counting), kErrOk);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerWindow), Counting);
    // Only the window slot receives the handler; the pointer and panel slots become null. That is
    // why one run below counts 1 call and not 3.
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPointer), nullptr);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPanel), nullptr);
    g_calls = 0;
    ViewUpdateRun();
    EXPECT_EQ(g_calls, 1);
    ViewUpdateHandlersPop(kPopAll);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPointer), ViewPointerUpdate);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerWindow), ViewWindowUpdate);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPanel), ViewPanelUpdate);
    // Read after the pop has put the handlers back, so 7 does not mean that replacements are still
    // installed.
    EXPECT_EQ(ViewHandlersReplaced(), 7);
}

TEST_F(UpdatesTest, RefusalsWhileFrozenOrHeld) {
    // The frozen bit blocks the pointer slot, and with it the push to all slots, but a push to the
    // window slot alone still works.
    ViewRequests().bytes[1] |= kReq1Frozen;
    EXPECT_EQ(ViewUpdateHandlerPush(kHandlerPointer, Counting), kErrPanelUpdatesFrozen);
    EXPECT_EQ(ViewUpdateHandlerPush(kHandlerAll, Counting), kErrPanelUpdatesFrozen);
    EXPECT_EQ(ViewUpdateHandlerPush(kHandlerWindow, Counting), kErrOk);
    // Cleared so that the refusal below can only come from the held flag, which blocks the window
    // slot and leaves the panel slot open.
    ViewRequests().bytes[1] = 0;
    DisplayStateLive().viewFlags |= kVfUpdatesHeld;
    EXPECT_EQ(ViewUpdateHandlerPush(kHandlerWindow, Counting), kErrWindowUpdatesHeld);
    EXPECT_EQ(ViewUpdateHandlerPush(kHandlerPanel, Counting), kErrOk);
}

struct StatusCall {
    int id;
    bool on;
};
// Keeps the hook's calls in order, so a test can check that one panel is switched off before
// another is switched on.
std::vector<StatusCall> g_status;

TEST_F(UpdatesTest, CalcAndCircShareTheirPanelWhenBothAreWanted) {
    DisplayHooks hooks;
    hooks.statusIndicatorSet = [](int id, bool on, int, int) { g_status.push_back({id, on}); };
    DisplayHooksSet(hooks);
    g_status.clear();
    IndicatorSet(kIndCalc);
    IndicatorLineRefresh();
    ASSERT_EQ(g_status.size(), 1u);
    EXPECT_EQ(g_status[0].id, 610);
    EXPECT_TRUE(g_status[0].on);
    g_status.clear();
    IndicatorSet(kIndCirc);
    IndicatorLineRefresh();
    // Calc goes, Circ shows the combined state.
    ASSERT_EQ(g_status.size(), 2u);
    EXPECT_EQ(g_status[0].id, 610);
    EXPECT_FALSE(g_status[0].on);
    EXPECT_EQ(g_status[1].id, 617);
    // Both bits count as shown although only panel 617 was sent on: the combined panel stands for
    // the two indicators.
    EXPECT_EQ(IndicatorsShown(), kIndCalc | kIndCirc);
    IndicatorClear(kIndCirc | kIndCalc);
    EXPECT_EQ(IndicatorsWanted(), 0);
    // The hooks are global; empty ones go back so that later tests do not append to g_status.
    DisplayHooksSet(DisplayHooks{});
}

// The thumb is position * range / last, with the last position as the end of the range: row 50 of
// 100 gives 50 * 8192 / 100 = 4096. A small area uses a fixed scale instead, so row 20 with last
// row 5 gives 20 * 8192 / 100 = 1638, and rows below 20 stay at 0.
TEST(ThumbTest, PositionsFollowTheActiveArea) {
    struct Case {
        int top, last, expected;
    } rows[] = {
        {0, 5, 0}, {19, 5, 0}, {20, 5, 20 * 8192 / 100}, {119, 5, 119 * 8192 / 100}, {120, 5, 8192},
        {0, 100, 0}, {50, 100, 4096}, {100, 100, 8192}, {101, 100, 8192}, {8191, 8191, 8192},
    };
    for (const Case& c : rows) EXPECT_EQ(VertThumbPosition(c.top, c.last), c.expected) << c.top << " " << c.last;
    // The same struct serves columns, with top holding the left column. The range is 256 and the
    // small-area scale 35, so column 7 gives 7 * 256 / 35 = 51 after truncation.
    Case columns[] = {{0, 3, 0}, {6, 3, 0}, {7, 3, 7 * 256 / 35}, {42, 3, 256}, {10, 20, 128}, {30, 20, 256}};
    for (const Case& c : columns) EXPECT_EQ(HorzThumbPosition(c.top, c.last), c.expected) << c.top << " " << c.last;
}

TEST(ThumbTest, ScrollingByTheBarsStaysInsideTheSheet) {
    struct Case {
        // False means columns. They use the vertical code names because Windows gives the
        // horizontal codes the same values, SB_LINEDOWN and SB_LINERIGHT for instance.
        bool vertical;
        UINT code;
        // Position matters for the thumb codes only, where 4096 of 8192 with last row 100 gives
        // row 50. Line and page codes start from current and are clamped: 8185 + 20 stops at 8191,
        // and 10 - 20 stops at 0.
        int position, current, page, last, expected;
    } cases[] = {
        {true, SB_LINEDOWN, 0, 5, 20, 100, 6},
        {true, SB_LINEUP, 0, 0, 20, 100, 0},
        {true, SB_PAGEDOWN, 0, 8185, 20, 8191, 8191},
        {true, SB_PAGEUP, 0, 10, 20, 100, 0},
        {true, SB_THUMBTRACK, 4096, 0, 20, 100, 50},
        {true, SB_THUMBTRACK, 8192, 0, 20, 8191, 8191},
        {true, SB_THUMBPOSITION, 30000, 0, 20, 8191, 8191},   // a thumb past its range
        {true, SB_THUMBTRACK, 8192, 0, 20, 5, 100},            // small area: the 100-row scale
        {false, SB_THUMBTRACK, 256, 0, 8, 255, 255},
        {false, SB_THUMBTRACK, 1000, 0, 8, 255, 255},
        {false, SB_LINEDOWN, 0, 255, 8, 255, 255},
        {false, SB_PAGEDOWN, 0, 250, 8, 255, 255},
        {false, SB_TOP, 0, 40, 8, 255, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrollTarget(c.vertical, static_cast<int>(c.code), c.position, c.current, c.page, c.last), c.expected)
            << (c.vertical ? "rows " : "columns ") << c.code << " " << c.position;
    }
}

TEST(PlacementTest, NewWindowsCascadeAndStartAgainWhenTooSmall) {
    // The cascade depends on the windows already open, so the expected positions hold only with
    // none left from other tests.
    SheetWindowsCloseAll();
    SheetWindowCreateRequest q;
    WindowPlacement p;
    // A client smaller than six captions: at (c, c), 3/4 x 1/2 of the screen.
    ASSERT_TRUE(SheetWindowPlace(q, 1000, 800, 100, 500, 20, &p));
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.cx, 750);
    EXPECT_EQ(p.cy, 400);
    // No window yet: the cascade starts at 1.
    ASSERT_TRUE(SheetWindowPlace(q, 1000, 800, 1000, 800, 20, &p));
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.cx, 1000 - 20 - 20);
    // A window of this kind skips the cascade and leaves its position to Windows.
    q.kind = kKindKeyEdit;
    ASSERT_TRUE(SheetWindowPlace(q, 1000, 800, 1000, 800, 20, &p));
    EXPECT_EQ(p.x, CW_USEDEFAULT);
    EXPECT_STREQ(p.className, kKeyEditClass);
    // No window class belongs to kind 9, so placement fails instead of falling back to a default.
    q.kind = 9;
    EXPECT_FALSE(SheetWindowPlace(q, 1000, 800, 1000, 800, 20, &p));
}

TEST(PlacementTest, TheWindowLimitFollowsTheWindowsVersion) {
    struct Case {
        // The low byte is the major version and the high byte the minor, as GetVersion packs them.
        // 0x0A03 is 3.10 and gets 32, 0x0903 is 3.9 and gets 16. 0x0004 is 4.0, so comparing the
        // minor byte alone would give the wrong limit.
        uint32_t version;
        int limit;
    } cases[] = {{0x0003, 16}, {0x0903, 16}, {0x0A03, 32}, {0x5F03, 32}, {0x0004, 32}};
    for (const Case& c : cases) {
        WindowLimitSet(c.version);
        EXPECT_EQ(WindowLimit(), c.limit) << std::hex << c.version;
    }
}

TEST(ViewDefaultsTest, FrameTypesMapToRulerKinds) {
    struct Case {
        // The stored frame type is not the ruler kind: with frame 4, type 3 becomes kind 1 and
        // type 1 becomes kind 3, while 4 stays 4 and 7 gives the standard frame with kind 0.
        int frame, type;
        uint8_t style;
        uint16_t kind, across, down;
    } cases[] = {
        {4, 7, kFrameStandard, 0, 800, 720},
        {4, 3, kFrameRuler, 1, 315, 283},
        {4, 1, kFrameRuler, 3, 80, 120},
        {4, 4, kFrameRuler, 4, 133, 120},
        {0, 3, kFrameNone, 3, 800, 720},   // no frame: the type is kept unmapped
    };
    ASSERT_EQ(IniLoad(nullptr), kErrOk);   // the default configuration file
    for (const Case& c : cases) {
        IniPutInt("VIEW DEFAULTS", "worksheet_frame", c.frame);
        IniPutInt("VIEW DEFAULTS", "frame_type", c.type);
        WindowView v;
        ASSERT_EQ(WindowViewInit(&v, true), 0);
        EXPECT_EQ(v.frameStyle, c.style) << c.frame << "/" << c.type;
        EXPECT_EQ(v.frameKind, c.kind) << c.frame << "/" << c.type;
        EXPECT_EQ(v.rulerAcross, c.across);
        EXPECT_EQ(v.rulerDown, c.down);
        EXPECT_EQ(v.zoom, 87);
        EXPECT_EQ(v.viewBits, kViewGrid | kViewPageBreaks);
        EXPECT_EQ(v.tabRecords[1][0], 33);
        // Each pass initialises a new view, so each has to free its own.
        WindowViewFree(&v);
    }
}

TEST(ViewDefaultsTest, SavedDefaultSizesComeFromTheirDigits) {
    struct Case {
        const char* digits;
        int size;
    } cases[] = {{"", 12}, {"7", 7}, {"10", 10}, {"105", 105}};
    for (const Case& c : cases) {
        // The name starts at byte 0 and the size digits at byte 32. Three digits such as "105"
        // fill the record to its end with no terminator, so the reader must stop at the record's
        // length. With no digits the size falls back to 12.
        uint8_t record[35] = {'A', 'r', 'i', 'a', 'l'};
        for (int i = 0; c.digits[i]; ++i) record[32 + i] = static_cast<uint8_t>(c.digits[i]);
        StyleDefaultsSave(record);
        EXPECT_EQ(StyleDefaultsGet().size, c.size) << c.digits;
        EXPECT_STREQ(StyleDefaultsGet().fontName, "Arial");
    }
}

TEST(PixelToCellTest, ColumnsAndRowsUnderAPoint) {
    PaneGeometry g;
    g.pane = RECT{0, 0, 400, 300};
    g.leftColumn = 2;
    g.topRow = 10;
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    // The checks below read the first column's width, so an empty layout has to stop the test
    // here.
    ASSERT_FALSE(l.colX.empty());
    int inside = 0, edge = 0;
    int x0 = l.cells.left;
    int w = l.colWidth[0];
    struct Case {
        int x, column, inside;
    } cases[] = {
        {x0, 2, 0}, {x0 + w - 1, 2, w - 1}, {x0 + w, 3, 0}, {x0 - 5, 1, 0},   // left of the cells: the one before
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColumnAtPixel(l, c.x, &inside, &edge), c.column) << c.x;
        EXPECT_EQ(inside, c.inside) << c.x;
    }
    // 256 is one past the last column, 255; the row lookup likewise answers 8192, one past row
    // 8191.
    EXPECT_EQ(ColumnAtPixel(l, 100000, &inside, &edge), 256) << "beyond the last shown column";
    int y0 = l.cells.top;
    EXPECT_EQ(RowAtPixel(l, y0, &inside, &edge), 10);
    EXPECT_EQ(RowAtPixel(l, y0 + l.rowHeight[0], &inside, &edge), 11);
    EXPECT_EQ(RowAtPixel(l, y0 - 1, &inside, &edge), 9) << "above the cells: the row before";
    EXPECT_EQ(RowAtPixel(l, 100000, &inside, &edge), 8192);
}

TEST(StateTest, PaneTablesAndColumnsThatFit) {
    ViewWindowsReset();
    WindowDisplayState& s = DisplayStateLive();
    // With two panes, pane 1 has table 1 of its own even though it shows sheet 0, the same sheet
    // as table 0.
    s.paneCount = 2;
    s.panes[1].sheet = 0;
    EXPECT_EQ(SheetViewTableOfPane(s, 1), 1);
    EXPECT_EQ(SheetViewTableOfPane(s, 0), 0);
    s.paneCount = 3;
    EXPECT_EQ(SheetViewTableOfPane(s, 1), 0) << "three panes all read table 0";
    s.paneCount = 1;
    SheetView* v = SheetViewSelectIn(0, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ColumnsThatFit(0, 0, false), 1) << "never 0";
    EXPECT_EQ(ColumnsThatFit(0, 27, false), 3);
    // With the last argument true, a column that fits only in part counts too: three whole columns
    // and a piece of the fourth make 4.
    EXPECT_EQ(ColumnsThatFit(0, 30, true), 4);
    v->widths[3] = 0;
    EXPECT_EQ(ColumnsThatFit(0, 30, false), 3) << "a hidden column last in the run is not counted";
    v->widths[2] = 0;
    v->widths[3] = 0;
    EXPECT_EQ(ColumnsThatFit(0, 12, false), 1) << "trailing hidden columns are not counted";
    // Drops the zero widths and the pane count set here, which later tests would otherwise
    // inherit.
    ViewWindowsReset();
}

}  // namespace
