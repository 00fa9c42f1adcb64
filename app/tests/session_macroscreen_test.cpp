// What the sheet window shows after entries change cells: the text, the
// pointer and the lit letters and numbers as a whole repaint would draw them.
#include <string>
#include <vector>

#include "app/tests/session_steps.h"

namespace {

// What a user reads off the sheet area: text in a cell, the pointer's box,
// the lit column letter and row number.
struct ScreenChecks : SessionSteps {
    struct Layout {
        PaneLayout l;
        POINT origin{0, 0};   // the sheet area's client origin on the screen
    };
    static Layout Now() {
        Layout out;
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
        PaneLayoutCompute(g, &out.l);
        ClientToScreen(WindowCurrent()->children->area, &out.origin);
        return out;
    }
    static bool Dark(uint32_t rgb) {
        return ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
    }
    // The dark pixels inside a cell, clear of its grid lines and the
    // pointer's box: the ink of its text.
    int Ink(const char* cell) {
        const RECT r = CellOnScreen(cell);
        EXPECT_LT(r.left, r.right) << cell << " is not on the screen";
        int n = 0;
        for (int y = r.top + 3; y < r.bottom - 3; ++y) {
            for (int x = r.left + 3; x < r.right - 3; ++x) n += Dark(main.Pixel(x, y)) ? 1 : 0;
        }
        return n;
    }
    // The pointer's box: dark on all four edges of the cell.
    bool Boxed(const char* cell) {
        const RECT r = CellOnScreen(cell);
        const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        return Dark(main.Pixel(midX, r.top)) && Dark(main.Pixel(midX, r.bottom - 1)) &&
               Dark(main.Pixel(r.left, midY)) && Dark(main.Pixel(r.right - 1, midY));
    }
    // A pixel of the column letter's box above a cell, and of the row
    // number's box beside it, away from the letter and the digits.
    uint32_t ColumnHeading(const char* cell) {
        const Layout s = Now();
        const RECT r = CellOnScreen(cell);
        return main.Pixel(r.left + 3, s.origin.y + s.l.pane.top + 2);
    }
    uint32_t RowHeading(const char* cell) {
        const Layout s = Now();
        const RECT r = CellOnScreen(cell);
        return main.Pixel(s.origin.x + s.l.pane.left + 2, r.top + 3);
    }
};

struct TypedScreen : ScreenChecks {};

// An entry beside a label that ran over two cells cuts it, and the second
// cell it covered is cleared too.
TEST_F(TypedScreen, AnEntryBesideALongLabelClearsAllTheLabelCovered) {
    GoTo("B2");
    Entry("A label that runs over two more cells");
    GoTo("C2");
    Entry("42");
    UserFlushScreen();
    EXPECT_EQ(Ink("D2"), 0);
    EXPECT_EQ(StalePixels(), 0);
}

}  // namespace
