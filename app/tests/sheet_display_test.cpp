// The worksheet window of a full start on the headless screen: what the
// user sees after storing numbers, labels and formulas, what a one-cell
// change repaints, and scrolling by the bars.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/mainwin.h"
#include "core/app/mainloop.h"
#include "display/display.h"
#include "display/services/paneview.h"
#include "display/state/state.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "platform/gdi/gdi.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"
#include "testsupport/sheet_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

class SheetDisplayTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(IsWindowVisible(area_));
    }

    // Types into a cell as a user enters it.
    void Enter(int column, int row, const char* text) {
        ASSERT_EQ(CellEnterTyped(AddrMake(column, row, 0), text), 0) << text;
    }
    // A cell's rectangle on the screen.
    RECT Cell(int column, int row) {
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(Layout(), column, row, &r)) << column << "," << row;
        return ToScreen(r);
    }
    static RECT Inside(RECT r) { return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }
    static std::string PngPath(const char* name) {
        const char* home = std::getenv("CALCORA_HOME");
        return std::string(home ? home : "/tmp") + "/../" + name;
    }
};

TEST_F(SheetDisplayTest, NumbersLabelsFormulasAndThePointerAsAUserSeesThem) {
    Enter(0, 0, "Sales of the first quarter");   // runs over B1 and C1
    Enter(0, 2, "January");
    Enter(1, 2, "1234");
    Enter(0, 3, "February");
    Enter(1, 3, "2345.5");
    Enter(0, 4, "Total");
    Enter(1, 4, "+B3+B4");
    Enter(2, 6, "123456789012345");              // too wide in a fixed format
    ASSERT_EQ(RangeSetAttr(RangeMake(AddrMake(2, 6, 0), AddrMake(2, 6, 0)), 0x7F, 0x02), kErrOk);
    Enter(3, 6, "x");
    ASSERT_EQ(GotoCell(AddrMake(1, 4, 0)), 0);
    Settle();
    ASSERT_TRUE(HeadlessWritePng(PngPath("sheet.png").c_str()));

    PaneLayout l = Layout();
    RECT cells = ToScreen(l.cells);
    // Column letters above the cells, row numbers left of them.
    for (int c = 0; c < 3; ++c) {
        RECT a = Cell(c, 0);
        EXPECT_GT(Dark(RECT{a.left + 2, cells.top - l.frameHeight + 1, a.right - 2, cells.top - 1}), 4) << "letter " << c;
    }
    for (int r = 0; r < 3; ++r) {
        RECT a = Cell(0, r);
        EXPECT_GT(Dark(RECT{cells.left - l.frameWidth + 1, a.top + 1, cells.left - 2, a.bottom - 1}), 4) << "row " << r;
    }
    // The label runs over its empty neighbours B1 and C1.
    EXPECT_GT(Dark(Inside(Cell(1, 0))), 10);
    EXPECT_GT(Dark(Inside(Cell(2, 0))), 10);
    // A label with a filled neighbour stays in its cell: B3 is not covered.
    RECT b3 = Cell(1, 2);
    int mid = (b3.left + b3.right) / 2;
    // Numbers right-aligned: ink only in the right half.
    EXPECT_EQ(Dark(RECT{b3.left + 1, b3.top + 1, mid - 6, b3.bottom - 1}), 0);
    EXPECT_GT(Dark(RECT{mid, b3.top + 1, b3.right - 1, b3.bottom - 1}), 10);
    // The formula's result shows (3579.5), right-aligned too.
    long double total = 0;
    EXPECT_TRUE(CellNumberAt(AddrMake(1, 4, 0), &total));
    EXPECT_EQ(total, 3579.5L);
    RECT b5 = Cell(1, 4);
    EXPECT_GT(Dark(RECT{(b5.left + b5.right) / 2, b5.top + 2, b5.right - 3, b5.bottom - 2}), 10);
    // Asterisks fill the too-narrow cell, and stay inside it.
    RECT c7 = Cell(2, 6);
    EXPECT_GT(Dark(RECT{c7.left + 1, c7.top + 1, mid - b3.left + c7.left, c7.bottom - 1}), 5);
    EXPECT_GT(Dark(RECT{(c7.left + c7.right) / 2, c7.top + 1, c7.right - 1, c7.bottom - 1}), 5);
    // The cell pointer's box around B5, white inside.
    int y = (b5.top + b5.bottom) / 2;
    EXPECT_EQ(HeadlessPixel(b5.left, y), 0u);
    EXPECT_EQ(HeadlessPixel(b5.right, y), 0u);
    EXPECT_EQ(HeadlessPixel(b5.left + 3, b5.bottom - 3), kWhite);
    // A cell nobody wrote stays white.
    EXPECT_EQ(Dark(Inside(Cell(5, 9))), 0);
}

TEST_F(SheetDisplayTest, AOneCellChangeRepaintsOnlyThatCell) {
    Enter(0, 0, "Names");
    Enter(1, 2, "10");
    Enter(2, 2, "20");
    Enter(3, 2, "+B3+C3");
    Enter(0, 6, "A long label running on");
    Settle();
    // The sheet area's paints as the window manager hands them over.
    testsupport::PaintRecorder recorder(area_);
    std::vector<RECT>& paints = recorder.Paints();
    PaneLayout l = Layout();
    auto cellRect = [&](int column, int row) {
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(PaneCellRect(l, column, row, &r));
        return r;
    };
    auto area = [](const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); };

    // A number into a cell with filled neighbours: that cell and the
    // formula that reads it.
    paints.clear();
    Enter(1, 2, "11");
    Settle();
    ASSERT_EQ(paints.size(), 1u);
    RECT b3 = cellRect(1, 2), d3 = cellRect(3, 2);
    EXPECT_EQ(paints[0].left, b3.left);
    EXPECT_EQ(paints[0].right, d3.right);
    EXPECT_EQ(paints[0].top, b3.top);
    EXPECT_EQ(paints[0].bottom, b3.bottom);

    // A number into an empty cell among empty ones: exactly its rectangle.
    paints.clear();
    Enter(5, 10, "42");
    Settle();
    ASSERT_EQ(paints.size(), 1u);
    RECT f11 = cellRect(5, 10);
    EXPECT_EQ(area(paints[0]), area(f11));
    EXPECT_EQ(paints[0].left, f11.left);
    EXPECT_EQ(paints[0].top, f11.top);
    EXPECT_GT(Dark(Inside(ToScreen(f11))), 5) << "the new number is painted";

    // A number over a label that ran on: the neighbours it covered too, and
    // they are blank afterwards.
    paints.clear();
    Enter(0, 6, "7");
    Settle();
    ASSERT_EQ(paints.size(), 1u);
    RECT a7 = cellRect(0, 6), b7 = cellRect(1, 6);
    EXPECT_EQ(paints[0].left, a7.left);
    EXPECT_GE(paints[0].right, b7.right);
    EXPECT_EQ(Dark(Inside(ToScreen(b7))), 0) << "no stale text of the label";

    // Nothing changed: nothing is painted.
    paints.clear();
    ViewUpdateNow();
    Settle();
    EXPECT_TRUE(paints.empty());
}

TEST_F(SheetDisplayTest, ScrollBarsScrollThePaneWithinTheSheet) {
    for (int r = 0; r < 200; ++r) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", r + 1);
        Enter(0, r, text);
    }
    Settle();
    HWND bar = record_->children->vert1;
    HWND window = record_->window;
    SheetView* v = SheetViewSelectActive();
    ASSERT_NE(v, nullptr);
    auto scroll = [&](UINT msg, int code, int pos, HWND from) {
        SendMessage(window, msg, static_cast<WPARAM>(code), MAKELONG(pos, from));
        Settle();
    };
    // The arrow: one row; the row numbers and the cells follow.
    RECT down{0, 0, 0, 0};
    GetWindowRect(bar, &down);
    int arrowX = (down.left + down.right) / 2, arrowY = down.bottom - 4;
    HeadlessPostMouseButton(0, true, arrowX, arrowY);
    HeadlessPostMouseButton(0, false, arrowX, arrowY);
    Settle();
    EXPECT_EQ(v->topRow, 1);
    // Row 2 is now the first shown: A2 holds 2, painted in the first row.
    EXPECT_EQ(Layout().rows.front(), 1);
    int shown = static_cast<int>(Layout().rows.size());
    // A page down: a pane's worth of rows further.
    scroll(WM_VSCROLL, SB_PAGEDOWN, 0, bar);
    EXPECT_GT(v->topRow, 1);
    EXPECT_LE(v->topRow, 1 + shown);
    int afterPage = v->topRow;
    scroll(WM_VSCROLL, SB_PAGEUP, 0, bar);
    EXPECT_LT(v->topRow, afterPage);
    // The thumb at the end of the range: the last used row, never beyond
    // the sheet.
    scroll(WM_VSCROLL, SB_THUMBPOSITION, kThumbRows, bar);
    EXPECT_EQ(v->topRow, 199);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), kThumbRows);
    ASSERT_TRUE(HeadlessWritePng(PngPath("scrolled.png").c_str()));
    // What is painted is row 200 at the top: ink in A's first row, the
    // rows below empty.
    RECT top = Cell(0, 199);
    EXPECT_GT(Dark(Inside(top)), 5);
    EXPECT_EQ(Dark(Inside(Cell(0, 200))), 0);
    // Line down at the end of the sheet stays inside it.
    v->topRow = 8191;
    scroll(WM_VSCROLL, SB_LINEDOWN, 0, bar);
    EXPECT_EQ(v->topRow, 8191);
    scroll(WM_VSCROLL, SB_TOP, 0, bar);
    EXPECT_EQ(v->topRow, 0);
    // Columns: line right, and a thumb past the range stays in the sheet.
    HWND hbar = record_->children->horz1;
    scroll(WM_HSCROLL, SB_LINEDOWN, 0, hbar);
    EXPECT_EQ(v->leftColumn, 1);
    scroll(WM_HSCROLL, SB_THUMBPOSITION, 30000, hbar);
    EXPECT_LE(v->leftColumn, 255);
    scroll(WM_HSCROLL, SB_TOP, 0, hbar);
    EXPECT_EQ(v->leftColumn, 0);
}

}  // namespace

namespace {

// Keys typed into the worksheet window move the cell pointer.
TEST_F(SheetDisplayTest, NavigationKeysMoveThePointer) {
    for (int row = 0; row < 5; ++row) Enter(0, row, "1");
    Settle();
    struct Step {
        const char* what;
        std::vector<uint16_t> keys;   // VK_END marks END mode as a user presses it
        uint32_t column, row;
    };
    const Step steps[] = {
        {"down twice and right", {VK_DOWN, VK_DOWN, VK_RIGHT}, 1, 2},
        {"left back to the filled column", {VK_LEFT}, 0, 2},
        {"END then down runs to the end of the filled run", {VK_END, VK_DOWN}, 0, 4},
        {"END then down again jumps over the blanks to the last row", {VK_END, VK_DOWN}, 0, 8191},
        {"down at the last row stays there", {VK_DOWN}, 0, 8191},
        {"home", {VK_HOME}, 0, 0},
        {"up at the first row stays there", {VK_UP}, 0, 0},
        {"page down keeps the column", {VK_NEXT}, 0, 0xFFFF},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (uint16_t vk : s.keys) HeadlessPressKey(vk);
        Settle();
        CellAddr p = CellPointerGet();
        EXPECT_EQ(AddrColumn(p), s.column);
        if (s.row == 0xFFFF) {
            EXPECT_GT(AddrRow(p), 5u);
        } else {
            EXPECT_EQ(AddrRow(p), s.row);
        }
    }
}

}  // namespace
