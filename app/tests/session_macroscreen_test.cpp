// The screen after a macro: the user types a macro into cells, names its
// first cell \A with Område > Navn and runs it with Ctrl+A. The macro
// stores values with {LA}, moves the pointer with {GATIL} or the arrow
// keywords and types an entry where the pointer went; the sheet window
// then shows the cells and the pointer as they stand, with no Home or Gå
// til needed to bring the screen up to date. Typed by hand or by the
// macro, an entry beside a long label clears all the label covered.
#include <string>
#include <vector>

#include "app/tests/session_steps.h"

namespace {

struct Cell {
    const char* at;
    const char* holds;
};

struct MacroRun {
    const char* what;
    std::vector<std::string> lines;   // typed down from G1
    const char* pointer;              // where the macro leaves the pointer
    std::vector<Cell> cells;
    std::vector<const char*> inked;   // cells that must show text
    std::vector<const char*> blank;   // cells that must show none
    const char* away;                 // a cell in neither the pointer's column nor its row
};

void PrintTo(const MacroRun& run, std::ostream* out) { *out << run.what; }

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

struct MacroScreen : ScreenChecks, testing::WithParamInterface<MacroRun> {};
struct TypedScreen : ScreenChecks {};

TEST_P(MacroScreen, TheSheetShowsWhatTheMacroStoredAndWhereItLeftThePointer) {
    const MacroRun& run = GetParam();
    GoTo("G1");
    for (const std::string& line : run.lines) Entry(line, VK_DOWN);
    NameRange("\\a", "g1");
    GoTo("G1");
    Ctrl('A');
    Settle();
    ASSERT_EQ(ErrorBoxText(), "");
    for (const Cell& c : run.cells) EXPECT_EQ(At(c.at), c.holds) << c.at;
    ASSERT_TRUE(Pointer(run.pointer));
    EXPECT_FALSE(EditLineActive());
    UserFlushScreen();
    Shot(std::string("macroscreen_") + run.what + ".png");

    for (const char* cell : run.inked) EXPECT_GT(Ink(cell), 0) << cell << " is drawn empty";
    for (const char* cell : run.blank) EXPECT_EQ(Ink(cell), 0) << cell << " is drawn with text";
    EXPECT_TRUE(Boxed(run.pointer)) << "the box stands on " << run.pointer;
    EXPECT_FALSE(Boxed(run.away));
    EXPECT_NE(ColumnHeading(run.pointer), ColumnHeading(run.away)) << "the pointer's column letter is lit";
    EXPECT_NE(RowHeading(run.pointer), RowHeading(run.away)) << "the pointer's row number is lit";
    EXPECT_EQ(StalePixels(), 0) << "the screen is what a whole repaint draws";
}

const MacroRun kRuns[] = {
    // Gå til puts the cell it goes to at the window's top-left corner.
    {"goto",
     {"{LA H1,42}", "{GATIL}H3~", "Hallo~", "{LA H2,H1*2}"},
     "H3",
     {{"H1", "N42"}, {"H2", "N84"}, {"H3", "L'Hallo"}},
     {"H3"},
     {"I3", "H5"},
     "I4"},
    // The arrow keywords leave the corner where it was.
    {"arrows",
     {"{LA H1,42}", "{NED 2}{HOYRE}Hallo~", "{LA H2,H1*2}"},
     "H3",
     {{"H1", "N42"}, {"H2", "N84"}, {"H3", "L'Hallo"}},
     {"G1", "H1", "H2", "H3"},
     {"I3", "J5"},
     "G1"},
    // Gå til the corner's own cell: only the pointer moves on the screen.
    {"goto_corner",
     {"{HOYRE}{NED}{GATIL}G1~", "{LA H1,42}"},
     "G1",
     {{"H1", "N42"}},
     {"G1", "H1"},
     {"I1", "I3"},   // G1's text ran on to I1 until {LA} filled H1
     "H2"},
};

// Typed by hand the same way: an entry beside a label that ran over two
// cells cuts it, and the second cell it covered is cleared too.
TEST_F(TypedScreen, AnEntryBesideALongLabelClearsAllTheLabelCovered) {
    GoTo("B2");
    Entry("A label that runs over two more cells");
    GoTo("C2");
    Entry("42");
    UserFlushScreen();
    EXPECT_EQ(Ink("D2"), 0);
    EXPECT_EQ(StalePixels(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, MacroScreen, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<MacroRun>& info) { return std::string(info.param.what); });

}  // namespace
