// A long list looked at through the window's scroll bars and panes: the
// thumbs dragged with the mouse to the far ends stop at the sheet's last
// row and column, never past them; Vis > Del side by side scrolls the two
// panes apart, and with Synkronisert together; the three-sheet view shows
// three consecutive sheets, each with its own figures on the screen.
#include "app/tests/session_steps.h"

#include "display/state/state.h"

namespace {

constexpr UINT kSplit = 582;      // Vis > Del
constexpr UINT kSplitOff = 583;   // Vis > Opphev deling
constexpr int kRows = 8192;
constexpr int kColumns = 256;

struct PanesSession : SessionSteps {
    static PaneGeometry Pane(int pane) {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), pane, &g)) << pane;
        return g;
    }
    // The last row and column the pane shows whole or in part.
    static void LastShown(int pane, int* column, int* row) {
        PaneGeometry g = Pane(pane);
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        *column = g.leftColumn;
        *row = g.topRow;
        RECT r{};
        while (*column + 1 < kColumns && PaneCellRect(l, *column + 1, g.topRow, &r) && r.left < g.pane.right) ++*column;
        while (*row + 1 < kRows && PaneCellRect(l, g.leftColumn, *row + 1, &r) && r.top < g.pane.bottom) ++*row;
    }
    // The thumb of a scroll bar pressed near its start and dragged past the
    // bar's far end, where the user lets go.
    void DragThumbToEnd(HWND bar, bool vertical) {
        RECT r{};
        GetWindowRect(bar, &r);
        const int arrow = vertical ? r.right - r.left : r.bottom - r.top;
        POINT from = vertical ? POINT{(r.left + r.right) / 2, r.top + arrow + 3}
                              : POINT{r.left + arrow + 3, (r.top + r.bottom) / 2};
        POINT to = vertical ? POINT{from.x, r.bottom + 40} : POINT{r.right + 40, from.y};
        HeadlessPostMouseMove(from.x, from.y);
        HeadlessPostMouseButton(0, true, from.x, from.y);
        main.RunUntilIdle();
        for (int step = 1; step <= 4; ++step) {
            Move(POINT{from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
        }
        Button(to, false);
    }
    void Split(char kind, bool linked) {
        PickById('V', kSplit);
        HWND page = Page();
        ASSERT_NE(page, 0);
        Choose(kind);
        if ((SendDlgItemMessage(page, 113, BM_GETCHECK, 0, 0) != 0) != linked) Choose('Y');
        EXPECT_EQ(SendDlgItemMessage(page, 113, BM_GETCHECK, 0, 0) != 0, linked);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
};

TEST_F(PanesSession, ThumbsStopAtTheSheetsEndsAndPanesScrollApartOrTogether) {
    for (int row = 1; row <= 60; ++row) Entry(std::to_string(row * 10), VK_DOWN);
    Press(VK_HOME);
    SheetWindowRecord* w = WindowCurrent();
    ASSERT_NE(w, nullptr);

    // The thumbs span the part of the sheet in use. The vertical one
    // dragged to the bottom brings the list's last row, the 60th, to the
    // top of the pane.
    DragThumbToEnd(w->children->vert1, true);
    Shot("s17_panes_thumb_bottom.png");
    EXPECT_EQ(Pane(0).topRow, 59);
    int low = 0, high = 0;
    GetScrollRange(w->children->vert1, SB_CTL, &low, &high);
    EXPECT_EQ(GetScrollPos(w->children->vert1, SB_CTL), high) << "the thumb stays where it was let go";

    // A figure typed in the sheet's very last cell makes the whole sheet
    // the part in use: the thumbs at their ends show that cell, and no row
    // or column past the sheet's edge.
    Ctrl(VK_HOME);
    GoTo("IV8192");
    Entry("1");
    Ctrl(VK_HOME);
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        DragThumbToEnd(vertical ? w->children->vert1 : w->children->horz1, vertical);
        HWND bar = vertical ? w->children->vert1 : w->children->horz1;
        GetScrollRange(bar, SB_CTL, &low, &high);
        const int pos = GetScrollPos(bar, SB_CTL);
        EXPECT_GE(pos, low);
        EXPECT_LE(pos, high);
    }
    int lastColumn = 0, lastRow = 0;
    LastShown(0, &lastColumn, &lastRow);
    Shot("s17_panes_thumb_corner.png");
    EXPECT_LE(Pane(0).topRow, kRows - 1);
    EXPECT_LE(Pane(0).leftColumn, kColumns - 1);
    EXPECT_EQ(lastRow, kRows - 1) << "the sheet's last row is on the screen";
    EXPECT_EQ(lastColumn, kColumns - 1) << "the sheet's last column is on the screen";
    // The arrow keys still reach the corner cell and stop there.
    Press(VK_END);
    Press(VK_HOME);
    Ctrl(VK_HOME);
    EXPECT_TRUE(Pointer("A1"));
    EXPECT_EQ(Pane(0).topRow, 0);
    EXPECT_EQ(Pane(0).leftColumn, 0);

    // Side by side at column C, each pane on its own: paging the right
    // pane leaves the left one where it was.
    Press(VK_RIGHT, 2);
    Split('S', false);
    ASSERT_EQ(DisplayStateLive().paneCount, 2);
    Press(VK_F6);
    Press(VK_NEXT, 2);
    const int leftTop = Pane(0).topRow, rightTop = Pane(1).topRow;
    Shot("s17_panes_apart.png");
    EXPECT_EQ(leftTop, 0) << "the left pane did not move";
    EXPECT_GT(rightTop, 0) << "the right pane paged down";
    PickById('V', kSplitOff);
    ASSERT_EQ(DisplayStateLive().paneCount, 1);

    // Again, scrolling together: both panes show the same rows.
    Ctrl(VK_HOME);
    Press(VK_RIGHT, 2);
    Split('S', true);
    ASSERT_EQ(DisplayStateLive().paneCount, 2);
    Press(VK_F6);
    Press(VK_NEXT, 2);
    Shot("s17_panes_together.png");
    EXPECT_GT(Pane(1).topRow, 0);
    EXPECT_EQ(Pane(0).topRow, Pane(1).topRow) << "linked panes scroll as one";
    PickById('V', kSplitOff);
    ASSERT_EQ(DisplayStateLive().paneCount, 1);

    // Three sheets in perspective: each pane on its own sheet, in order.
    Ctrl(VK_HOME);
    InsertSheetsAfter(2);
    ASSERT_EQ(SheetCount(), 3);
    // Ctrl+PgUp goes on to the next sheet, Ctrl+PgDn back.
    Ctrl(VK_PRIOR);
    Entry("ark B");
    Ctrl(VK_PRIOR);
    Entry("ark C");
    Ctrl(VK_NEXT);
    Ctrl(VK_NEXT);
    Split('P', false);
    ASSERT_EQ(DisplayStateLive().paneCount, 3);
    Shot("s17_panes_perspective.png");
    const int s0 = Pane(0).sheet, s1 = Pane(1).sheet, s2 = Pane(2).sheet;
    EXPECT_EQ(s1, s0 + 1);
    EXPECT_EQ(s2, s0 + 2);
    EXPECT_EQ(wstest::CellText(AddrMake(0, 0, static_cast<uint32_t>(s0))), "N10") << "the list's sheet";
    EXPECT_EQ(wstest::CellText(AddrMake(0, 0, static_cast<uint32_t>(s1))), "L'ark B");
    EXPECT_EQ(wstest::CellText(AddrMake(0, 0, static_cast<uint32_t>(s2))), "L'ark C");
    // Each pane shows its own sheet's first cell: ink in A1 of every pane.
    for (int pane = 0; pane < 3; ++pane) {
        SCOPED_TRACE(pane);
        PaneGeometry g = Pane(pane);
        PaneLayout l;
        PaneLayoutCompute(g, &l);
        RECT r{};
        ASSERT_TRUE(PaneCellRect(l, 0, 0, &r));
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ClientToScreen(w->children->area, &tl);
        ClientToScreen(w->children->area, &br);
        UserFlushScreen();
        int ink = 0;
        // Clear of the pointer's box, which stands on the cell's edges.
        for (int y = tl.y + 4; y < br.y - 4; ++y) {
            for (int x = tl.x + 4; x < br.x - 4; ++x) {
                const uint32_t p = main.Pixel(x, y);
                ink += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 5);
    }
    PickById('V', kSplitOff);
    EXPECT_EQ(DisplayStateLive().paneCount, 1);
}

}  // namespace
