// The program in front of a user who works it by keys and mouse: every
// item of the worksheet's menus answers to its own underlined letter, also
// when the clipboard holds cells; typing into a cell keeps the cell
// pointer's box whole around the in-cell window; scrolling with the scroll
// bars leaves the screen as a whole repaint would draw it; the mouse
// dragged over an entry in the edit line or the in-cell window selects
// what the next key replaces, and shows the text pointer there; a right
// click on the column letters, the row numbers or the corner selects what
// the quick menu then offers its items for.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "display/select/selection.h"
#include "frame/panel/panel.h"

namespace {

// The quick menu opened last, as the frame is told when it opens.
WNDPROC g_frameBefore = nullptr;
HMENU g_quickMenu = 0;
LRESULT QuickMenuSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENUPOPUP && HIWORD(lParam) == 0) g_quickMenu = static_cast<HMENU>(wParam);
    return CallWindowProc(g_frameBefore, hwnd, msg, wParam, lParam);
}

struct ScreenSession : SessionSteps {
    // The underlined letter of a menu text, upper case; 0 when none.
    static char Mnemonic(const std::string& text) {
        size_t amp = text.find('&');
        if (amp == std::string::npos || amp + 1 >= text.size()) return 0;
        char c = text[amp + 1];
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // The items a user can pick in a popup (and its popups, each on its
    // own), as they stand once the popup has been opened: the same letter
    // twice leaves the later item out of reach of its letter.
    static void ExpectOwnLetters(HMENU menu, const std::string& path) {
        std::map<char, std::string> seen;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            UINT state = GetMenuState(menu, i, MF_BYPOSITION);
            const bool popup = (state & MF_POPUP) != 0;
            if (popup) state &= 0xFF;
            if ((state & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) != 0) continue;
            char text[80] = {};
            GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
            const char letter = Mnemonic(text);
            if (letter != 0) {
                auto [at, fresh] = seen.emplace(letter, text);
                EXPECT_TRUE(fresh) << path << ": \"" << text << "\" has the letter of \"" << at->second << "\"";
            }
            if (popup) ExpectOwnLetters(GetSubMenu(menu, i), path + " > " + text);
        }
    }
};

TEST_F(ScreenSession, EveryMenuItemAnswersToItsOwnLetter) {
    // Cells on the clipboard make Lim inn pickable beside Slett.
    Entry("4");
    Ctrl('C');
    HMENU bar = GetMenu(frame);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char text[80] = {};
        GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
        const char letter = Mnemonic(text);
        ASSERT_NE(letter, 0) << text;
        // Opened as the user opens it: its items come and go as it opens.
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey(static_cast<uint16_t>(letter), static_cast<uint8_t>(letter - 'A' + 'a'));
        ExpectOwnLetters(GetSubMenu(bar, i), text);
        if (letter == 'R') Shot("s24_edit_menu.png");
        Press(VK_ESCAPE, 2);
    }

    // The items that stood behind an earlier item's letter open their pages
    // by their letters now.
    struct Case {
        char popup, item;
        const char* page;
    };
    const Case cases[] = {
        {'R', 'Y', "Finn og bytt ut"},
        {'R', 'E', "Slett"},
        {'S', 'U', "Skjul"},
        {'E', 'I', "Tilleggsprogram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.popup) + c.item);
        Pick(c.popup, c.item);
        ASSERT_NE(Page(), 0);
        EXPECT_EQ(Text(Page()), c.page);
        Press(VK_ESCAPE);
        EXPECT_EQ(Page(), 0);
    }
    // Lim inn keeps its letter beside them: the copied cell lands.
    GoTo("B2");
    Pick('R', 'L');
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("B2"), "N4");
}

TEST_F(ScreenSession, TheInCellWindowKeepsThePointersBoxWhole) {
    GoTo("C4");
    const RECT cell = CellOnScreen("C4");
    ASSERT_LT(cell.left, cell.right);
    // The box's lines lie on the cell's edges.
    const int x = (cell.left + cell.right) / 2;
    auto boxLines = [&] {
        UserFlushScreen();
        return std::vector<uint32_t>{main.Pixel(x, cell.top), main.Pixel(x, cell.bottom - 1),
                                     main.Pixel(cell.left, (cell.top + cell.bottom) / 2),
                                     main.Pixel(cell.right - 1, (cell.top + cell.bottom) / 2)};
    };
    const std::vector<uint32_t> ready = boxLines();
    for (size_t i = 0; i < ready.size(); ++i) ASSERT_EQ(ready[i] & 0xFFFFFF, 0u) << "the box is black at ready, line " << i;

    // Typed, and started by a double click: the box stays as it was.
    Type("gjpq");
    Shot("s24_incell_typed.png");
    EXPECT_EQ(boxLines(), ready) << "typing";
    Press(VK_RETURN);
    Shot("s24_incell_entered.png");
    EXPECT_EQ(At("C4"), "L'gjpq");
    const POINT middle = CellMiddle("C4");
    main.Click(middle.x, middle.y);
    main.Click(middle.x, middle.y);
    Type("x");
    EXPECT_EQ(boxLines(), ready) << "editing after a double click";
    Press(VK_RETURN);
    EXPECT_EQ(At("C4"), "L'gjpqx");
}

TEST_F(ScreenSession, ScrollingByTheBarsLeavesNothingStale) {
    for (int row = 1; row <= 40; ++row) Entry(std::to_string(row * 11), VK_DOWN);
    // The pointer in the pane's first column and row, with a label running
    // over its neighbours beside it.
    Ctrl(VK_HOME);
    GoTo("B1");
    Entry("a label running on");
    Ctrl(VK_HOME);
    Press(VK_DOWN);
    ASSERT_EQ(StalePixels(), 0);
    SheetWindowRecord* w = WindowCurrent();
    ASSERT_NE(w, nullptr);
    RECT h{}, v{};
    GetWindowRect(w->children->horz1, &h);
    GetWindowRect(w->children->vert1, &v);
    const POINT left{h.left + 4, (h.top + h.bottom) / 2}, right{h.right - 4, (h.top + h.bottom) / 2};
    const POINT up{(v.left + v.right) / 2, v.top + 4}, down{(v.left + v.right) / 2, v.bottom - 4};
    // Each click of an arrow scrolls the pane one column or row; the
    // pointer's cell goes out of sight and comes back.
    struct Case {
        const char* what;
        POINT there, back;
    };
    const Case cases[] = {{"a column", right, left}, {"a row", down, up}, {"two rows", down, up}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int clicks = std::string(c.what) == "two rows" ? 2 : 1;
        for (int i = 0; i < clicks; ++i) main.Click(c.there.x, c.there.y);
        PaneGeometry g;
        ASSERT_TRUE(PaneGeometryFor(w, 0, &g));
        EXPECT_TRUE(g.leftColumn > 0 || g.topRow > 0) << "the pane scrolled";
        EXPECT_EQ(StalePixels(), 0) << "scrolled away";
        for (int i = 0; i < clicks; ++i) main.Click(c.back.x, c.back.y);
        ASSERT_TRUE(PaneGeometryFor(w, 0, &g));
        EXPECT_EQ(g.leftColumn, 0);
        EXPECT_EQ(g.topRow, 0);
        Shot(std::string("s24_scrolled_back_") + c.what + ".png");
        EXPECT_EQ(StalePixels(), 0) << "scrolled back";
    }
    EXPECT_TRUE(Pointer("A2")) << "the bars leave the pointer where it was";
}

TEST_F(ScreenSession, DraggingOverAnEntrySelectsWhatTheNextKeyReplaces) {
    Entry("hello wide world");
    ASSERT_EQ(At("A1"), "L'hello wide world");
    // The selection shows in the highlight colour.
    auto highlighted = [this](HWND w) {
        const COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
        const uint32_t pixel = static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
        RECT r{};
        GetWindowRect(w, &r);
        UserFlushScreen();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) n += (main.Pixel(x, y) & 0xFFFFFF) == pixel;
        }
        return n;
    };
    auto drag = [this](HWND w, bool leftwards) {
        RECT r{};
        GetWindowRect(w, &r);
        const int y = (r.top + r.bottom) / 2;
        const POINT start{r.left + 1, y}, end{r.right - 2, y};
        const POINT from = leftwards ? end : start, to = leftwards ? start : end;
        Move(from);
        Button(from, true);
        Move(POINT{(from.x + to.x) / 2, y});
        Move(to);
        Button(to, false);
    };

    // F2, then the whole text dragged over from its end to its start in
    // the edit line: the label is retyped with its prefix.
    Press(VK_F2);
    const HWND line = PanelEditWindow();
    ASSERT_NE(line, 0);
    EXPECT_EQ(highlighted(line), 0);
    // A press and a let-go in one place selects nothing.
    RECT lr{};
    GetWindowRect(line, &lr);
    const POINT inside{(lr.left + lr.right) / 2, (lr.top + lr.bottom) / 2};
    Move(inside);
    EXPECT_EQ(HeadlessCursorShape(), IDC_IBEAM) << "over the edit line";
    main.Click(inside.x, inside.y);
    EXPECT_EQ(EditLineRecord().selected, 0);
    drag(line, true);
    EXPECT_EQ(EditLineRecord().cursor, 0);
    EXPECT_EQ(EditLineRecord().selected, std::strlen("'hello wide world"));
    EXPECT_GT(highlighted(line), 0) << "the selection shows";
    Shot("s24_dragged_edit_line.png");
    Type("'bye");
    Press(VK_RETURN);
    EXPECT_EQ(At("A1"), "L'bye");

    // A number typed into B1 and dragged over in the in-cell window from
    // its start rightwards: the next digits replace it.
    GoTo("B1");
    Type("12345");
    const HWND ice = PanelIceWindow();
    ASSERT_NE(ice, 0);
    RECT ir{};
    GetWindowRect(ice, &ir);
    Move(POINT{(ir.left + ir.right) / 2, (ir.top + ir.bottom) / 2});
    EXPECT_EQ(HeadlessCursorShape(), IDC_IBEAM) << "over the in-cell window";
    Move(CellMiddle("D4"));
    EXPECT_EQ(HeadlessCursorShape(), IDC_ARROW) << "over the cells";
    drag(ice, false);
    EXPECT_EQ(EditLineRecord().cursor, 0);
    EXPECT_EQ(EditLineRecord().selected, 5);
    EXPECT_GT(highlighted(ice), 0) << "the selection shows in the cell too";
    Shot("s24_dragged_in_cell.png");
    Type("7");
    Press(VK_RETURN);
    EXPECT_EQ(At("B1"), "N7");
}

TEST_F(ScreenSession, ARightClickOnTheFrameSelectsWhatTheQuickMenuActsOn) {
    g_frameBefore = SetWindowProc(frame, QuickMenuSpy);
    // The quick menu keeps the program in its own loop; there the program
    // waits for the user as its main loop does.
    UserModalIdleHook idleBefore = UserSetModalIdleHook([](HWND) { ProgramDriver::WaitHook(); });
    const RECT c1 = CellOnScreen("C1"), a4 = CellOnScreen("A4"), a1 = CellOnScreen("A1");
    const POINT letterC{(c1.left + c1.right) / 2, c1.top - 6}, number4{a4.left - 12, (a4.top + a4.bottom) / 2};
    const POINT corner{a1.left - 12, a1.top - 6};
    auto rightClick = [this](POINT p) {
        g_quickMenu = 0;
        main.Click(p.x, p.y, SCREEN_BUTTON_RIGHT);
    };
    auto selected = [] {
        RangeRecord r{};
        EXPECT_NE(SelListCurrent(&r), 0) << "a range is selected";
        return CellName(AddrColumn(r.start), AddrRow(r.start)) + ".." + CellName(AddrColumn(r.end), AddrRow(r.end));
    };
    struct Case {
        const char* what;
        POINT at;
        const char* range;
        UINT sizeItem;   // Kolonnebredde, Radhøyde or Standardvalg
    };
    const Case cases[] = {
        {"column letter", letterC, "C1..C8192", 595},
        {"row number", number4, "A4..IV4", 596},
        {"corner", corner, "A1..IV8192", 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rightClick(c.at);
        ASSERT_TRUE(UserMenuActive());
        EXPECT_EQ(selected(), c.range);
        const HMENU menu = g_quickMenu;
        ASSERT_NE(menu, 0);
        EXPECT_NE(GetMenuState(menu, c.sizeItem, MF_BYCOMMAND), static_cast<UINT>(-1)) << "the size item is offered";
        // The groups of items stand apart by one line each.
        const int n = GetMenuItemCount(menu);
        ASSERT_GT(n, 0);
        bool lineBefore = true;
        for (int i = 0; i < n; ++i) {
            const bool line = (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) != 0;
            EXPECT_FALSE(line && lineBefore) << "a line at " << i << " of " << MenuTexts(menu);
            lineBefore = line;
        }
        EXPECT_FALSE(lineBefore) << "the menu ends in a line: " << MenuTexts(menu);
        Shot(std::string("s24_quick_") + c.what + ".png");
        Press(VK_ESCAPE);
        EXPECT_FALSE(UserMenuActive());
    }

    // Columns C to E picked by their letters with the left button; a right
    // click on D's letter keeps them for the menu.
    const RECT e1 = CellOnScreen("E1");
    const POINT letterE{(e1.left + e1.right) / 2, e1.top - 6};
    Move(letterC);
    Button(letterC, true);
    Move(letterE);
    Button(letterE, false);
    ASSERT_EQ(selected(), "C1..E8192");
    const RECT d1 = CellOnScreen("D1");
    rightClick(POINT{(d1.left + d1.right) / 2, d1.top - 6});
    ASSERT_TRUE(UserMenuActive());
    EXPECT_EQ(selected(), "C1..E8192") << "the columns already picked stay picked";
    Press(VK_ESCAPE);

    SetWindowProc(frame, g_frameBefore);
    UserSetModalIdleHook(idleBefore);
}

}  // namespace
