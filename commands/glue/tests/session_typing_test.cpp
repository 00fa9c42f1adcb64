// Sessions at the edit line: a cell edited with F2, Backspace and Escape, a
// formula the program refuses, find and replace from the Rediger menu, the
// Vis menu's titles and split, and Norwegian letters in cells and on tabs.
#include "commands/glue/tests/session_fixture.h"

#include <utility>

#include "core/text/tmbcs.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "display/state/state.h"
#include "display/tabs/tabs.h"
#include "display/windows/sheetwin.h"
#include "frame/editline/editline.h"
#include "frame/modes/status.h"
#include "model/names/sheetnames.h"

namespace {

struct Typing : Session {
    static std::string Line() { return EditLineActive() ? EditLineRecord().text : ""; }
    static std::string Status() {
        char line[256] = {};
        bool message = false;
        return StatusLineText(line, sizeof line, &message) ? line : "";
    }
    HWND Page() {
        HWND w = GetActiveWindow();
        return w != frame ? w : 0;
    }
};

TEST_F(Typing, F2EditsTheCellAndEscapeGivesItBack) {
    Entry("1250");
    Press(VK_F2);
    EXPECT_EQ(Line(), "1250");
    Press(VK_BACK, 2);
    Type("75");
    EXPECT_EQ(Line(), "1275");
    Shot("session_f2.png");
    // Escape empties the line, a second one leaves it; nothing is stored.
    Press(VK_ESCAPE);
    EXPECT_EQ(Line(), "");
    Press(VK_ESCAPE);
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(At("A1"), "N1250");

    Press(VK_F2);
    Press(VK_BACK);
    Entry("9");
    EXPECT_EQ(At("A1"), "N1259");

    // A label edited keeps its prefix.
    Press(VK_DOWN);
    Entry("^midt");
    Press(VK_F2);
    EXPECT_EQ(Line(), "^midt");
    Entry("e");
    EXPECT_EQ(At("A2"), "L^midte");
}

// The columns a row's text inks, from its cell's left edge to the pane's
// right: first and last x of a dark pixel (the grid is lighter).
std::pair<int, int> InkSpan(const char* cell) {
    PaneGeometry g;
    EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), 0, &g));
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    CellAddr a = testsupport::CellAt(cell);
    RECT r{};
    EXPECT_TRUE(PaneCellRect(l, AddrColumn(a), AddrRow(a), &r)) << cell;
    HWND area = WindowCurrent()->children->area;
    int first = -1, last = -1;
    for (int x = r.left + 1; x < l.cells.right; ++x) {
        for (int y = r.top + 2; y < r.bottom - 1; ++y) {
            POINT p{x, y};
            ClientToScreen(area, &p);
            uint32_t px = HeadlessPixel(p.x, p.y);
            if ((px & 0xFF) < 0x60 && ((px >> 8) & 0xFF) < 0x60 && ((px >> 16) & 0xFF) < 0x60) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(Typing, NorwegianLettersInCellsAndOnSheetTabsShowAsTheLettersTheyAre) {
    // The same words with the three letters and with plain ones in their
    // place: æ and ø are a little wider than a and o, å is as wide as a.
    // Drawn as the program's own two-byte codes, each would show as a box
    // and another glyph, far wider.
    Entry("Bl\xE5" "b\xE6r og \xF8l", VK_DOWN);
    Entry("Blabar og ol", VK_DOWN);
    Shot("session_norwegian.png");
    auto [left1, right1] = InkSpan("A1");
    auto [left2, right2] = InkSpan("A2");
    ASSERT_GT(left1, 0);
    ASSERT_GT(left2, 0);
    EXPECT_EQ(left1, left2);
    EXPECT_GE(right1, right2);
    EXPECT_LE(right1 - right2, 8) << "A1 inks " << left1 << ".." << right1 << ", A2 " << left2 << ".." << right2;

    // A sheet named on its tab keeps the letters in the program's form and
    // the tab shows them.
    TabStrip* strip = &WindowCurrent()->children->strips[0];
    int x = 0;
    TabEntry* tab = TabEntryFind(strip, 0, &x);
    ASSERT_NE(tab, nullptr);
    POINT at{(tab->rect.left + tab->rect.right) / 2, (tab->rect.top + tab->rect.bottom) / 2};
    ClientToScreen(strip->window, &at);
    main.Click(at.x, at.y);
    main.Click(at.x, at.y);
    Type("\xD8l");
    Shot("session_norwegian_tab_edit.png");
    Press(VK_RETURN);
    char expected[8] = {};
    TmbcsFromHost("\xD8l", expected, sizeof expected);
    ASSERT_NE(SheetNameGet(0), nullptr);
    EXPECT_STREQ(SheetNameGet(0), expected);
    Shot("session_norwegian_tab.png");
}

TEST_F(Typing, ARefusedFormulaStaysInTheEditLineWithItsError) {
    Entry("5", VK_RIGHT);
    Type("+A1+*2");
    Press(VK_RETURN);
    EXPECT_TRUE(EditLineActive()) << "the text is not lost";
    EXPECT_EQ(Line(), "+A1+*2");
    EXPECT_EQ(At("B1"), "");
    EXPECT_NE(EditLineErrorShown(), 0);
    Shot("session_refused.png");
    // The user mends it where the cursor stopped and stores it.
    Press(VK_END);
    Press(VK_BACK, 2);
    Entry("2");
    EXPECT_FALSE(EditLineActive());
    EXPECT_EQ(At("B1"), "F+A1+2=7");
}

TEST_F(Typing, FindGoesToTheMatchAndReplaceAllChangesEveryLabel) {
    Entry("eple", VK_DOWN);
    Entry("p\xE6re", VK_DOWN);
    Entry("eplekake", VK_DOWN);
    Press(VK_HOME);
    PickById('R', 562);
    HWND page = Page();
    ASSERT_NE(page, 0);
    Type("kake");
    Press(VK_RETURN);
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(Pointer("A3"));

    PickById('R', 562);
    page = Page();
    ASSERT_NE(page, 0);
    Type("eple");
    Press(VK_TAB);
    Type("plomme");
    // The letter of "Bytt ut alle" checks it.
    Alt('L');
    EXPECT_EQ(SendDlgItemMessage(page, 113, BM_GETCHECK, 0, 0), 1);
    Shot("session_replace.png");
    // The letter of Bytt ut moves to it; Space presses it.
    Alt('B');
    Type(" ");
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(At("A1"), "L'plomme");
    EXPECT_EQ(At("A2"), "L'p\x01\x91re");
    EXPECT_EQ(At("A3"), "L'plommekake");
}

}  // namespace
