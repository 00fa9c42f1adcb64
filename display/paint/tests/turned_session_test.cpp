// Turned text as a user makes it: a label typed into the sheet and turned
// by the orientation command of a macro. Its row grows to hold the turned
// text, and a right-aligned label turned on a slant runs left over the
// empty cells beside it, never over one that holds something. Stood on
// end, a label rises or falls in its column; stacked, its letters stand
// one below the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "display/paint/geometry.h"
#include "display/services/turnedfit.h"
#include "display/state/state.h"
#include "display/windows/sheetwin.h"
#include "frame/editline/tests/typing_fixture.h"
#include "platform/screen/testapi.h"
#include "testsupport/model_fixture.h"

namespace {

class TurnedSession : public testsupport::TypingSheetTest {
protected:
    // One line of macro text run as a macro runs it.
    static void Macro(const char* line) {
        std::string all = std::string(line) + '\0' + '\0';
        char* block = static_cast<char*>(std::malloc(all.size()));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, all.data(), all.size());
        MacroRunText(block, 0, nullptr, nullptr);
        MacroPlay();
        Settle();
    }
    // The box of the dark pixels of a screen rectangle (empty: left > right).
    static RECT Ink(RECT r) {
        RECT ink{32767, 32767, -1, -1};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (IsDark(HeadlessPixel(x, y))) {
                    ink.left = std::min<int>(ink.left, x), ink.top = std::min<int>(ink.top, y);
                    ink.right = std::max<int>(ink.right, x + 1), ink.bottom = std::max<int>(ink.bottom, y + 1);
                }
        return ink;
    }
    static int Width(const RECT& r) { return r.right - r.left; }
    static int Height(const RECT& r) { return r.bottom - r.top; }
    // The bands of rows of a rectangle that hold ink, top to bottom: one per
    // letter of a stacked text.
    static std::vector<RECT> InkBands(RECT r) {
        std::vector<RECT> bands;
        bool inBand = false;
        for (int y = r.top; y < r.bottom; ++y) {
            RECT line = Ink(RECT{r.left, y, r.right, y + 1});
            if (line.left > line.right) {
                inBand = false;
                continue;
            }
            if (!inBand) bands.push_back(line);
            RECT& b = bands.back();
            b.left = std::min(b.left, line.left), b.right = std::max(b.right, line.right), b.bottom = line.bottom;
            inBand = true;
        }
        return bands;
    }
    void Undo() {
        HeadlessPostKey(VK_CONTROL, true);
        Press('Z');
        HeadlessPostKey(VK_CONTROL, false);
        Settle();
    }
    static void Shot(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name).c_str());
    }
};

TEST_F(TurnedSession, ARowGrowsToHoldATurnedLabelWhole) {
    Type("Quarterly");
    Press(VK_RETURN);
    const int upright = RowHeight(0, 0);
    Macro("{RETNING 4;90;A1}");
    Shot("turned-row.png");
    const int turned = RowHeight(0, 0);
    EXPECT_GT(turned, 3 * upright) << "the row holds the label standing up";
    HDC dc = GetDC(area_);
    EXPECT_GE(turned, TurnedTextRowPoints(dc, testsupport::CellAt("A1")));
    ReleaseDC(area_, dc);
    Press(VK_DOWN);   // the pointer's box off the cell
    Shot("turned-row-down.png");
    RECT cell = CellOnScreen(0, 0);
    RECT ink = Ink(cell);
    ASSERT_LT(ink.left, ink.right) << "the label shows";
    EXPECT_GT(ink.bottom - ink.top, 3 * (ink.right - ink.left)) << "standing up";
    // Undone, the label stands upright in a row of its font's height.
    HeadlessPostKey(VK_CONTROL, true);
    Press('Z');
    HeadlessPostKey(VK_CONTROL, false);
    Settle();
    EXPECT_EQ(RowHeight(0, 0), upright) << "the undo takes the row's height back";
    // Whole: as long as the label is wide when upright.
    Macro("{RETNING 4;90;A1}");
    ink = Ink(CellOnScreen(0, 0));
    Macro("{RETNING 0;;A1}");
    RECT flat = Ink(CellOnScreen(0, 0));
    EXPECT_GE(ink.bottom - ink.top, flat.right - flat.left - 1);
    EXPECT_EQ(RowHeight(0, 0), upright) << "back upright, the row follows its font again";
}

// A longer text stored into a turned or stacked cell needs a taller row:
// the refit after an entry grows it; an upright cell's entry leaves its
// row alone.
TEST_F(TurnedSession, ALongerTextInATurnedCellRefitsItsRow) {
    for (const char* turn : {"{RETNING 4;90;A1}", "{RETNING 2;;A1}", "{RETNING 3;;A1}", "{RETNING 1;;A1}"}) {
        SCOPED_TRACE(turn);
        testsupport::Enter("A1", "'Sales");
        testsupport::Enter("B3", "'Upright");
        Macro(turn);
        const int shorter = RowHeight(0, 0), upright = RowHeight(0, 2);
        testsupport::Enter("A1", "'Sales over the whole year");
        EXPECT_EQ(RowHeight(0, 0), shorter) << "storing alone does not refit";
        ASSERT_EQ(RowHeightsRefitForCell(RangeMake(testsupport::CellAt("A1"), testsupport::CellAt("A1"))), kErrOk);
        EXPECT_GT(RowHeight(0, 0), 2 * shorter);
        testsupport::Enter("B3", "'Upright and much longer");
        ASSERT_EQ(RowHeightsRefitForCell(RangeMake(testsupport::CellAt("B3"), testsupport::CellAt("B3"))), kErrOk);
        EXPECT_EQ(RowHeight(0, 2), upright);
        Macro("{RETNING 0;;A1}");
    }
}

TEST_F(TurnedSession, ARightAlignedLabelOnASlantRunsLeftOverEmptyCells) {
    // E1 and E2 hold the same label turned by 20 degrees; D1 beside the
    // first is empty, D2 beside the second holds a blank label.
    testsupport::Enter("E1", "\"Summer sales figures");
    testsupport::Enter("E2", "\"Summer sales figures");
    testsupport::Enter("D2", "' ");
    Macro("{RETNING 4;20;E1..E2}");
    Shot("turned-left.png");
    RECT open = CellOnScreen(3, 0), held = CellOnScreen(3, 1);
    RECT inOpen = Ink(open);
    EXPECT_LT(inOpen.left, inOpen.right) << "the label runs over the empty cell";
    RECT inHeld = Ink(held);
    EXPECT_GT(inHeld.left, inHeld.right) << "but not over one that holds something";
    // Its own cell shows it too, and its right end stays in its cell.
    RECT own = CellOnScreen(4, 0);
    RECT inOwn = Ink(own);
    EXPECT_LT(inOwn.left, inOwn.right);
    RECT right = CellOnScreen(5, 0);
    RECT inRight = Ink(right);
    EXPECT_GT(inRight.left, inRight.right) << "nothing to its right";
}

// The choices that stand a label on end carry no angle: rising, its first
// letters are at the foot of the column; falling, at the top. Either way
// the label stays in its column, whole, in a row grown to hold it, and the
// undo gives the row its height back.
TEST_F(TurnedSession, ALabelStoodOnEndRisesOrFallsInItsColumn) {
    // Its heavy end is where it starts.
    Type("MMMM.........");
    Press(VK_RETURN);
    Press(VK_DOWN);
    const int upright = RowHeight(0, 0);
    const RECT flat = Ink(CellOnScreen(0, 0));
    struct Case {
        const char* macro;
        bool rising;
    } cases[] = {{"{RETNING 2;;A1}", true}, {"{RETNING 3;;A1}", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        Macro(c.macro);
        Shot(c.rising ? "turned-rising.png" : "turned-falling.png");
        EXPECT_GT(RowHeight(0, 0), 3 * upright) << "the row holds the label standing up";
        const RECT cell = CellOnScreen(0, 0);
        const RECT ink = Ink(cell);
        ASSERT_LT(ink.left, ink.right) << "the label shows";
        EXPECT_GT(Height(ink), 3 * Width(ink)) << "standing up";
        EXPECT_GE(Height(ink), Width(flat) - 1) << "whole";
        EXPECT_GT(ink.top, cell.top) << "clear of the row's top";
        EXPECT_LT(ink.bottom, cell.bottom) << "clear of the row's foot";
        RECT beside = Ink(CellOnScreen(1, 0));
        EXPECT_GT(beside.left, beside.right) << "it stays in its column";
        const int middle = (ink.top + ink.bottom) / 2;
        const int upper = Dark(RECT{ink.left, ink.top, ink.right, middle});
        const int lower = Dark(RECT{ink.left, middle, ink.right, ink.bottom});
        if (c.rising) {
            EXPECT_GT(lower, 2 * upper) << "rising: it starts at the foot";
        } else {
            EXPECT_GT(upper, 2 * lower) << "falling: it starts at the top";
        }
        Undo();
        EXPECT_EQ(RowHeight(0, 0), upright) << "the undo takes the row's height back";
    }
}

// Stacked, a label's letters stand one below the other, each centred on
// its column; the row grows to hold them all and gets its height back by
// the undo.
TEST_F(TurnedSession, StackedLettersStandOneBelowTheOtherCentredOnTheColumn) {
    Type("TAK");
    Press(VK_RETURN);
    Press(VK_DOWN);
    // C1 makes its A bold by a code: the code stacks no letters of its own.
    testsupport::Enter("C1", "'T\x01\x1E" "bAK");
    const int upright = RowHeight(0, 0);
    Macro("{RETNING 1;;A1..C1}");
    Shot("stacked.png");
    EXPECT_GT(RowHeight(0, 0), 2 * upright) << "the row holds three letters";
    for (int column : {0, 2}) {
        SCOPED_TRACE(column);
        const RECT cell = CellOnScreen(column, 0);
        const std::vector<RECT> letters = InkBands(cell);
        ASSERT_EQ(letters.size(), 3u) << "one band of ink per letter";
        const int centre = cell.left + Width(cell) / 2;
        for (const RECT& letter : letters) {
            EXPECT_LE(std::abs((letter.left + letter.right) / 2 - centre), 2) << "centred on the column";
            EXPECT_LT(Width(letter), Width(cell) / 2);
        }
        EXPECT_LT(letters[1].top - letters[0].top, 2 * Height(letters[0])) << "one below the other, line by line";
        EXPECT_GT(letters[2].bottom, cell.bottom - Height(letters[0])) << "standing on the row's foot";
    }

    Undo();
    EXPECT_EQ(RowHeight(0, 0), upright) << "the undo takes the row's height back";
    EXPECT_EQ(InkBands(CellOnScreen(0, 0)).size(), 1u) << "the label lies on one line again";
}

// In a row made tall by a label stood on end beside it, stacked letters
// keep to the top, the middle or the foot of the row as the cell's
// vertical alignment says.
TEST_F(TurnedSession, StackedLettersTakeTheirPlaceInATallRowByTheVerticalAlignment) {
    testsupport::Enter("A1", "'AB");
    // Short enough for the row to show whole in a small window.
    testsupport::Enter("B1", "'Stood on end");
    Macro("{RETNING 2;;B1}");
    Macro("{RETNING 1;;A1}");
    struct Case {
        const char* align;   // empty: the style's own, the baseline
        int place;           // 0 top, 1 middle, 2 foot
    } cases[] = {{"", 2}, {"{JUSTER-LODDRETT TOPP;A1}", 0}, {"{JUSTER-LODDRETT MIDTEN;A1}", 1},
                 {"{JUSTER-LODDRETT GRUNNLINJE;A1}", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        if (c.align[0] != 0) Macro(c.align);
        const RECT cell = CellOnScreen(0, 0);
        const RECT ink = Ink(cell);
        ASSERT_LT(ink.top, ink.bottom);
        const int above = ink.top - cell.top, below = cell.bottom - ink.bottom;
        ASSERT_GT(above + below, 2 * Height(ink)) << "the row is much taller than the letters";
        const int slack = (above + below) / 4;
        switch (c.place) {
            case 0: EXPECT_LT(above, slack) << "at the top"; break;
            case 1: EXPECT_GT(std::min(above, below), slack) << "in the middle"; break;
            default: EXPECT_LT(below, slack) << "on the foot"; break;
        }
    }
    Shot("stacked-middle-foot.png");
}

// A turned label scrolled out of the pane to the left still shows in it
// as far as its turned box reaches: on a slant it runs on into the pane
// over empty cells; stood on end it stays in its own column, and the
// pane's cells keep their grid lines.
TEST_F(TurnedSession, ATurnedLabelLeftOfThePaneRunsIntoItAsFarAsItReaches) {
    struct Case {
        const char* turn;
        bool reaches;   // into B1, the pane's first cell once A is out
    } cases[] = {{"{RETNING 4;20;A1}", true}, {"{RETNING 4;60;A1}", true}, {"{RETNING 2;;A1}", false}};
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        testsupport::Enter("A1", "'Summer sales figures for the whole year");
        Macro(c.turn);
        Press(VK_HOME);
        Press(VK_DOWN);
        const int inkBefore = Dark(CellOnScreen(1, 0));
        EXPECT_EQ(inkBefore > 0, c.reaches);
        // One column right by the scroll bar's right arrow.
        RECT bar;
        GetWindowRect(record_->children->horz1, &bar);
        const int x = bar.right - 4, y = (bar.top + bar.bottom) / 2;
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
        Settle();
        ASSERT_EQ(Layout().columns.front(), 1) << "column A is left of the pane";
        // Painted afresh, as the pane is after any change.
        InvalidateRect(area_, nullptr, FALSE);
        Settle();
        Shot(("turned-left-of-pane-" + std::to_string(++shot) + ".png").c_str());
        EXPECT_EQ(Dark(CellOnScreen(1, 0)), inkBefore) << "B1 shows what it showed with A in the pane";
        // The grid line at the right of every empty cell the text does not
        // reach.
        for (int column = 2; column <= 5; ++column) {
            const RECT cell = CellOnScreen(column, 0);
            if (Dark(cell) > 0) continue;
            const uint32_t line = HeadlessPixel(cell.right, (cell.top + cell.bottom) / 2);
            EXPECT_NE(line & 0xFFFFFF, 0xFFFFFFu) << "the grid line right of column " << column;
        }
        Press(VK_HOME);
        Macro("{RETNING 0;;A1}");
    }
}

// A double click on a column's border fits the column to its heading as
// the heading stands: stacked, to its widest letter; stood on end, to its
// height; lying, to its length.
TEST_F(TurnedSession, AColumnFitsItsHeadingAsTheHeadingStands) {
    struct Case {
        const char* cell;
        int column;
        const char* turn;   // empty: the heading lies
        int most, least;    // characters of width
    } cases[] = {{"B1", 1, "{RETNING 1;;B1}", 3, 1}, {"C1", 2, "{RETNING 2;;C1}", 4, 2}, {"D1", 3, "", 40, 12}};
    for (const Case& c : cases) {
        testsupport::Enter(c.cell, "'Quarterly totals");
        if (c.turn[0] != 0) Macro(c.turn);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        PaneLayout l = Layout();
        size_t slot = 0;
        while (slot < l.columns.size() && l.columns[slot] != c.column) ++slot;
        ASSERT_LT(slot, l.columns.size());
        POINT p{l.colX[slot] + l.colWidth[slot] - 2, (l.pane.top + l.cells.top) / 2};
        ClientToScreen(area_, &p);
        for (int i = 0; i < 2; ++i) {
            HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, p.x, p.y);
            HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, p.x, p.y);
        }
        Settle();
        const int width = SheetViewOf(0, 0)->widths[c.column];
        EXPECT_LE(width, c.most);
        EXPECT_GE(width, c.least);
    }
    Press(VK_DOWN);
    Shot("turned-columns-fitted.png");
    // Each heading still shows whole in its narrow column.
    for (const Case& c : cases) {
        const RECT cell = CellOnScreen(c.column, 0), ink = Ink(cell);
        EXPECT_GT(ink.left, cell.left) << c.column;
        EXPECT_LT(ink.right, cell.right) << c.column;
    }
}

// A longer label typed into a turned or stacked cell grows its row.
TEST_F(TurnedSession, TypingALongerLabelIntoATurnedCellGrowsItsRow) {
    for (const char* turn : {"{RETNING 2;;A1}", "{RETNING 1;;A1}"}) {
        SCOPED_TRACE(turn);
        Press(VK_HOME);
        Type("Sales");
        Press(VK_RETURN);
        Macro(turn);
        const int shorter = RowHeight(0, 0);
        Type("Sales over the whole year");
        Press(VK_RETURN);
        EXPECT_GT(RowHeight(0, 0), shorter) << "the row grows to hold the longer text";
        Macro("{RETNING 0;;A1}");
    }
}

}  // namespace
