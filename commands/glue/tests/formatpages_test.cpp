// The style, view and macro pages on the running program: opened from
// their menus, filled with keys and the mouse, ended with Enter or Escape,
// and what they did to the worksheet; undo takes a page's change back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "dialogs/defs/defs.h"
#include "dialogs/dialogs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/menus/menus.h"
#include "commands/glue/tests/page_fixture.h"
#include "dialogs/menus/tests/running_program.h"
#include "dialogs/object/object.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "display/nav/pointer.h"
#include "display/paint/celltext.h"
#include "display/props/props.h"
#include "display/props/setter.h"
#include "display/select/selection.h"
#include "display/state/state.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "core/app/config.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/layer.h"
#include "model/cells/entry.h"
#include "model/names/rangenames.h"
#include "model/structure/structure.h"
#include "model/views/collayout.h"
#include "platform/screen/screen.h"
#include "platform/screen/testapi.h"
#include "files/tests/workbook_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

using pagetest::g_commands;

// Drives the pages with keys and mouse and then reads the result from the worksheet itself: the
// text a cell shows, its style record, widths, panes and hidden sheets. A test opens a page by its
// number, mostly through menu letters, fills the fields, ends the page and checks Closed() before
// it reads the effect. The command numbers sent on the way gather in g_commands in order, so a
// test can compare the whole sequence. Undo goes through the menu or Ctrl+Z as a user's would, and
// takes back the latest command.
struct FormatPages : pagetest::PageTest {
    void Undo() { MenuPick("RA"); }

    // The text is taken by its length, not up to a terminator. When CellTextGet gives nothing the
    // result is an empty string, so a comparison fails instead of reading an unfilled buffer.
    static std::string Shown(const char* cell) {
        CellText t;
        return CellTextGet(CellAt(cell), 12, 0, &t) ? std::string(t.text, static_cast<size_t>(t.length)) : "";
    }
    struct Style {
        uint8_t record[kStyleRecordSize] = {};
        FmtFontDesc font;
    };
    // Gives a copy of the style as it is now: after a page or an undo the test must call it again
    // to see the change. The sizes are asked for only because the call takes them, and are
    // dropped.
    static Style StyleOf(const char* cell) {
        Style s;
        int sizes[2] = {};
        CellStyleAccess(CellAt(cell), 0, true, s.record, &s.font, sizes);
        return s;
    }
    // Entries come in the order the list box holds them, so comparing the result also checks the
    // sorting. LB_GETTEXT is given no buffer size, so an entry must fit in 127 characters and its
    // terminator.
    static std::vector<std::string> Items(HWND dialog, int id) {
        std::vector<std::string> items;
        for (int i = 0; i < ListCount(dialog, id); ++i) {
            char item[128] = {};
            SendDlgItemMessage(dialog, id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
            items.push_back(item);
        }
        return items;
    }
    static int ListCount(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0)); }
};

TEST_F(FormatPages, NumberFormatShowsFixedCurrencyAndPercentAndUndoTakesItBack) {
    testsupport::Enter("A1", "1234.5");
    testsupport::Enter("B1", "7");
    testsupport::Enter("C1", "0.25");
    HWND dialog = Open(585, "SN");
    EXPECT_EQ(Text(dialog), "Numerisk format");
    EXPECT_EQ(ListCount(dialog, 101), 20) << "the format families are filled in as the page opens";
    EXPECT_EQ(ListCount(dialog, 108), 44) << "and the currencies' countries";
    EXPECT_EQ(Text(GetDlgItem(dialog, 103)), "2");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
    // The third family, Fast.
    Press(VK_HOME);
    Press(VK_DOWN, 2);
    Alt('O');
    Type("a1");
    Screenshot("format_number_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Shown("A1"), "1234.50");

    // One pass through the page. The family and country are rows counted from 0, reached with that
    // many presses of Down after Home, so family 7 is the eighth row. The text in shows need only
    // be part of what the cell displays.
    struct Case {
        int family;
        int country;   // in the currency list; -1 none chosen
        const char* decimals;
        const char* cell;
        const char* shows;
    };
    const Case cases[] = {
        {1, 27, "", "B1", "kr"},       // Valuta, Norge, with the currency's own decimals
        {1, -1, "0", "D1", "$"},       // the program's default currency
        {7, -1, "1", "C1", "25.0%"},   // percent
    };
    testsupport::Enter("D1", "7");
    for (const Case& k : cases) {
        dialog = Open(585, "SN");
        // Home comes first because the count of Down presses is right only from the top row,
        // whichever row the page opened on.
        Press(VK_HOME);
        Press(VK_DOWN, k.family);
        if (k.country >= 0) {
            Alt('V');
            Press(VK_HOME);
            Press(VK_DOWN, k.country);
        }
        Alt('D');
        // Backspace clears the number of decimals already there; with an empty string typed after
        // it the field stays empty, which is how the first case asks for the currency's own
        // decimals.
        Press(VK_BACK);
        Type(k.decimals);
        Alt('O');
        Type(k.cell);
        Click(dialog, IDOK);
        EXPECT_TRUE(Closed());
        EXPECT_NE(Shown(k.cell).find(k.shows), std::string::npos) << k.cell << " shows " << Shown(k.cell);
    }
    // Each page that is carried out leaves the pair 1957, 1731, and the first page with the three
    // cases makes four pairs. The list is compared before the cancelled page below is opened.
    EXPECT_EQ(g_commands, (std::vector<uint16_t>{1957, 1731, 1957, 1731, 1957, 1731, 1957, 1731}));

    // Escape leaves the cell as it is; undo puts the percent back to General.
    dialog = Open(585, "SN");
    Press(VK_HOME);
    Alt('O');
    Type("c1");
    // The first Escape empties the range typed, the second cancels.
    Press(VK_ESCAPE, 2);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Shown("C1"), "25.0%");
    // The cancelled page left nothing to undo, so this reaches the last case of the table, the
    // percent on C1. A1 was formatted by an earlier command and keeps its two decimals.
    Undo();
    EXPECT_EQ(Shown("C1"), "0.25");
    EXPECT_EQ(Shown("A1"), "1234.50");
}

TEST_F(FormatPages, AMouseClickOnTheItemOpensThePage) {
    // Alt pressed and released alone moves the keyboard to the menu bar, where S then opens the
    // Stil menu as a popup window of its own.
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    Letter('S');
    Continue();
    HWND popup = 0;
    // The lambda captures nothing, as it must to serve as a plain callback, so the window found
    // goes back through the LPARAM.
    EnumWindows(
        [](HWND w, LPARAM l) -> BOOL {
            char cls[16] = {};
            GetClassName(w, cls, sizeof cls);
            // #32768 is the window class of menus. Returning TRUE goes on to the next window, and
            // FALSE below ends the search at the first visible menu.
            if (std::string(cls) != "#32768" || !IsWindowVisible(w)) return TRUE;
            *reinterpret_cast<HWND*>(l) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&popup));
    ASSERT_NE(popup, 0);
    RECT r{};
    GetWindowRect(popup, &r);
    // Numerisk format is the first item of Stil.
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, r.left + 20, r.top + 8);
    // Both button events are only posted; the program handles them in the Continue() that follows.
    // The point lies 20 to the right of and 8 below the popup's corner, inside its first item.
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, r.left + 20, r.top + 8);
    Continue();
    HWND dialog = PageWindow(585);
    ASSERT_NE(dialog, 0);
    EXPECT_EQ(DlgModelessCount(), 1);
    EXPECT_EQ(Text(dialog), "Numerisk format");
    Press(VK_ESCAPE);
    EXPECT_TRUE(Closed());
}

TEST_F(FormatPages, NumberFormatResetGivesTheCellTheSheetsFormatBack) {
    testsupport::Enter("A1", "1234.5");
    Open(585, "SN");
    Press(VK_HOME);
    Press(VK_DOWN, 2);
    Press(VK_RETURN);
    EXPECT_EQ(Shown("A1"), "1234.50") << "the selection, the cell pointer's cell, when no range is typed";

    Open(585, "SN");
    Alt('N');
    // The space presses the button that Alt+N went to. This button ends the page by itself, so no
    // Enter follows, and as no range is typed it works on the pointer's cell.
    Type(" ");
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Shown("A1"), "1234.5");
}

TEST_F(FormatPages, FontPageShowsThePointersFontAndSetsBoldItalicUnderline) {
    testsupport::Enter("A1", "'tekst");
    HWND dialog = Open(586, "SS");
    EXPECT_EQ(Text(dialog), "Skrift og attributter");
    EXPECT_EQ(SendDlgItemMessage(dialog, 110, BM_GETCHECK, 0, 0), 0);
    Check('F');
    Check('U');
    Alt('T');
    Press(VK_END);
    // From the end of the field three backspaces clear a size of up to three digits, so 14
    // replaces the old size and isn't added to it.
    Press(VK_BACK, 3);
    Type("14");
    Screenshot("format_font_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    Style s = StyleOf("A1");
    EXPECT_NE(s.font.styleFlags & kFontBold, 0);
    EXPECT_EQ(s.font.styleFlags & kFontItalic, 0);
    // The top three bits of byte 1 hold the underlining. The check asks only that one of them is
    // set, not which kind of line it is.
    EXPECT_NE(s.record[1] & 0xE0, 0) << "underlined";
    EXPECT_EQ(s.font.size, 14);

    // Opened again it shows the cell's font; italic by the mouse, bold off.
    dialog = Open(586, "SS");
    EXPECT_EQ(SendDlgItemMessage(dialog, 110, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessage(dialog, 112, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(Text(GetDlgItem(dialog, 103)), "14");
    // A click turns a box over: italic was off and goes on, bold was on and goes off. The checks
    // above make sure of the bold box's starting state.
    Click(dialog, 111);
    Click(dialog, 110);
    Click(dialog, IDOK);
    EXPECT_TRUE(Closed());
    s = StyleOf("A1");
    EXPECT_EQ(s.font.styleFlags & kFontBold, 0);
    EXPECT_NE(s.font.styleFlags & kFontItalic, 0);

    // One undo takes back both changes of the second page together, while the bold set by the
    // first page stays.
    Undo();
    s = StyleOf("A1");
    EXPECT_NE(s.font.styleFlags & kFontBold, 0);
    EXPECT_EQ(s.font.styleFlags & kFontItalic, 0);
}

TEST_F(FormatPages, FontPageOnCellsOfOneFontInTwoColoursShowsFaceAndSize) {
    FmtSheetSelect(0);
    uint8_t keepNone[kStyleRecordSize] = {};
    // The two cells share face, size and italic and differ only in text colour, 3 against 9, so
    // one mixed property must not blank the fields they agree on.
    for (int i = 0; i < 2; ++i) {
        FmtFontDesc d;
        d.size = 16;
        d.colourFlags = 1;
        d.textColour = static_cast<uint8_t>(i == 0 ? 3 : 9);
        d.styleFlags = kFontItalic;
        std::strcpy(d.face, "Courier New");
        uint8_t record[kStyleRecordSize] = {};
        // Byte 0 of a style record holds the number of the font, so the description has to be
        // turned into a number before the style can be set.
        record[0] = static_cast<uint8_t>(FmtFontFind(&d, 0));
        CellAddr at = CellAt(i == 0 ? "B2" : "B3");
        ASSERT_EQ(RangeSetStyle(RangeMake(at, at), record, keepNone), kErrOk);
    }
    // The page works on the selection when it opens, so both cells must be selected before that.
    ASSERT_EQ(SelListAppend(RangeMake(CellAt("B2"), CellAt("B3"))), 1);
    HWND dialog = Open(586, "SS");
    EXPECT_EQ(Text(GetDlgItem(dialog, 101)), "Courier New");
    EXPECT_EQ(Text(GetDlgItem(dialog, 103)), "16");
    EXPECT_EQ(SendDlgItemMessage(dialog, 111, BM_GETCHECK, 0, 0), 1) << "both italic";
    uint8_t colour[2] = {};
    ASSERT_EQ(FmtPropertyAccess(FmtCellRequest(805), colour, sizeof colour, kFmtTargetCells), kErrOk);
    // The two bytes are joined low byte first and narrowed to a signed 16-bit value, so FF FF
    // reads as -1. Without the cast it would be 65535 and the comparison would fail.
    EXPECT_EQ(static_cast<int16_t>(colour[0] | colour[1] << 8), -1) << "the colour is mixed";
    Screenshot("format_font_page_mixed.png");
    Press(VK_ESCAPE);
    EXPECT_TRUE(Closed());
}

TEST_F(FormatPages, AlignmentAndLinesGoOnTheTypedRange) {
    HWND dialog = Open(591, "SJ");
    EXPECT_EQ(Text(dialog), "Justering");
    EXPECT_EQ(SendDlgItemMessage(dialog, 110, BM_GETCHECK, 0, 0), 1) << "General to start with";
    Type("b2");
    Check('M');
    Check('T');
    Check('R');
    Screenshot("format_alignment_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    Style s = StyleOf("B2");
    // Byte 5 holds two settings: the lowest two bits say where the text stands vertically, the
    // next three how it is aligned across. Centred is 3 in the upper field, that is 12 under the
    // mask 0x1C.
    EXPECT_EQ(s.record[5] & 0x1C, 3 << 2) << "centred";
    EXPECT_EQ(s.record[5] & 0x03, 2) << "at the top";
    EXPECT_EQ(s.record[6] & 0x01, 1) << "wrapped";

    dialog = Open(587, "SL");
    EXPECT_EQ(Text(dialog), "Linjer og farger");
    Type("b2..c3");
    Click(dialog, 110);
    Screenshot("format_lines_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // The outline: the left edge of B2, the bottom edge of C3, nothing inside.
    auto word = [](const Style& st, int at) { return st.record[at] | st.record[at + 1] << 8; };
    EXPECT_NE(word(StyleOf("B2"), 10) & 0x0F00, 0);
    EXPECT_NE(word(StyleOf("C3"), 8) & 0x3C00, 0);
    EXPECT_EQ(word(StyleOf("B2"), 10) & 0x00F0, 0) << "no right edge inside the range";

    // Ingen takes them away again.
    dialog = Open(587, "SL");
    Type("b2..c3");
    Check('I');
    Press(VK_RETURN);
    EXPECT_EQ(word(StyleOf("B2"), 10) & 0x0F00, 0);
    // Alignment sends 1818 and each use of the lines page 1819, also when it takes lines away.
    EXPECT_EQ(g_commands, (std::vector<uint16_t>{1818, 1819, 1819}));

    // A background and a pattern; the pattern colour left as it was.
    dialog = Open(589, "");
    EXPECT_EQ(Text(dialog), "Fyll og m\xF8nster");
    Type("5");
    Alt('M');
    Type("3");
    Alt('O');
    Type("c2");
    Screenshot("format_fill_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    s = StyleOf("C2");
    EXPECT_EQ(s.record[3], 5) << "background";
    // The pattern number sits above the two lowest bits, so pattern 3 with the lowest bit set
    // gives 13. Comparing the whole byte also shows that the other low bit stays clear.
    EXPECT_EQ(s.record[4], 3 << 2 | 0x01) << "pattern, the background given, no pattern colour";
}

TEST_F(FormatPages, HiddenColumnsAndSheetsComeBackWithVis) {
    // The usual width is measured before anything is hidden, so the test doesn't depend on a
    // particular default. A hidden column reports width 0.
    int standard = Width("B1");
    HWND dialog = Open(598, "");
    EXPECT_EQ(Text(dialog), "Skjul");
    Type("b1..c1");
    Screenshot("format_hide_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Width("B1"), 0);
    EXPECT_EQ(Width("C1"), 0);

    dialog = Open(598, "");
    Type("c1");
    // Button 102 shows again what the range covers and closes the page without Enter. Only C1 was
    // typed, so column B stays hidden.
    Click(dialog, 102);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Width("B1"), 0);
    EXPECT_EQ(Width("C1"), standard);

    // Takes back the latest command, the showing of C, so the column is hidden again.
    Undo();
    EXPECT_EQ(Width("C1"), 0);

    // The sheets choice hides the range's sheets and leaves the columns.
    ASSERT_EQ(SheetsInsert(0, 2, true), 0);
    dialog = Open(598, "");
    // Two sheets were added after sheet 0, so B and C are sheets 1 and 2 and this range covers
    // both of them.
    Type("b:a1..c:a1");
    Check('A');
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(SheetLockedInView(1));
    EXPECT_TRUE(SheetLockedInView(2));
    EXPECT_FALSE(SheetLockedInView(0));
    EXPECT_EQ(Width("C:A1"), standard);

    dialog = Open(598, "");
    Type("c:a1");
    // The choice of sheets must come before button 102, which carries out the page and closes it.
    Click(dialog, 111);
    Click(dialog, 102);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(SheetLockedInView(1));
    EXPECT_FALSE(SheetLockedInView(2));
}

TEST_F(FormatPages, TheStilItemsOfHidingAndPageBreaksCarryTheirPagesNumbers) {
    HMENU bar = GetMenu(frame);
    HMENU stil = 0;
    int n = GetMenuItemCount(bar);
    for (int i = 0; i < n && stil == 0; ++i) {
        char text[32] = {};
        GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == "&Stil") stil = GetSubMenu(bar, i);
    }
    ASSERT_NE(stil, 0);
    std::string found;
    for (const MenuItem& item : MenuItems(stil)) {
        // Which letter is underlined is the menu bar's own concern.
        std::string text = item.text;
        std::erase(text, '&');
        if (item.id == 598 || item.id == 599) found += text + "=" + std::to_string(item.id) + " ";
    }
    // The pieces are joined in menu order, so this one comparison checks the texts, the numbers
    // and that Sideskift stands before Skjul.
    EXPECT_EQ(found, "Sideskift=599 Skjul...=598 ");
}

TEST_F(FormatPages, APageBreakLineGoesAboveThePointersRow) {
    testsupport::Enter("A2", "7");
    Press(VK_DOWN);
    HWND dialog = Open(599, "");
    EXPECT_EQ(Text(dialog), "Sideskift");
    Screenshot("format_break_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // The page break takes a row of its own: the label |:: lands in A2, where the pointer was, and
    // the 7 moves down to A3.
    EXPECT_EQ(At("A2"), "L|::");
    EXPECT_EQ(At("A3"), "N7");

    // A break between columns is left to printing.
    dialog = Open(599, "");
    Check('K');
    Press(VK_RETURN);
    // The literal is split after \xF8 since the d of the next word would be read as another
    // hexadecimal digit.
    EXPECT_EQ(ErrorText(), "Kan ikke laste et n\xF8" "dvendig programbibliotek.");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
}

TEST_F(FormatPages, TheWindowSplitsAndTitlesFreezeAtThePointer) {
    // The pointer to C4 with the arrows: A1 stays the top-left cell.
    Press(VK_DOWN, 3);
    Press(VK_RIGHT, 2);
    ASSERT_EQ(CellPointerGet(), CellAt("C4"));
    HWND dialog = Open(582, "VD");
    EXPECT_EQ(Text(dialog), "Del");
    // These two choices are made only to be thrown away: after Escape the page opens with its
    // starting choice again, not with this one.
    Click(dialog, 111);
    Check('Y');
    Screenshot("view_split_page.png");
    Press(VK_ESCAPE);
    EXPECT_EQ(DisplayStateLive().paneCount, 1) << "Escape splits nothing";
    dialog = Open(582, "VD");
    EXPECT_EQ(SendDlgItemMessage(dialog, 110, BM_GETCHECK, 0, 0), 1) << "one above the other to start with";
    Click(dialog, IDOK);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(DisplayStateLive().paneCount, 2);
    // The pointer stays in the upper pane, on the row above the split.
    ASSERT_EQ(CellPointerGet(), CellAt("C3"));

    dialog = Open(580, "VF");
    EXPECT_EQ(Text(dialog), "Frys titler");
    Check('R');
    Screenshot("view_titles_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // The pointer now stands on C3, row 2 counted from 0, so rows 0 and 1 are frozen and the
    // titles end at 2.
    EXPECT_EQ(TitleRowsEnd(), 2) << "the two rows above the pointer";
    // The split sends 1823 and the titles 1822. The split page left with Escape adds nothing.
    EXPECT_EQ(g_commands, (std::vector<uint16_t>{1823, 1822}));
}

TEST_F(FormatPages, GoToListsTheRangeNamesAndGoesToThePickedOne) {
    ASSERT_EQ(RangeNameAssign("SLUTT", CellAt("D9"), CellAt("D9"), 0), kErrOk);
    ASSERT_EQ(RangeNameAssign("BUDSJETT", CellAt("B2"), CellAt("C4"), 0), kErrOk);
    Press(VK_F5);
    HWND dialog = PageWindow(563);
    ASSERT_NE(dialog, 0);
    // SLUTT was defined first, yet BUDSJETT leads the list: the names are sorted. One Down from
    // the top therefore picks SLUTT, which is D9.
    EXPECT_EQ(Items(dialog, 103), (std::vector<std::string>{"BUDSJETT", "SLUTT"}));
    Alt('O');
    Press(VK_HOME);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(CellPointerGet(), CellAt("D9"));
}

TEST_F(FormatPages, AMacroPickedFromTheNamesListRuns) {
    // The apostrophe stores the keystrokes as a label, so that 77~ isn't taken as a number. The
    // tilde stands for Enter: when the macro runs, 77 is entered at the cell pointer, in A1.
    testsupport::Enter("E1", "'77~");
    ASSERT_EQ(RangeNameAssign("LAGRE", CellAt("E1"), CellAt("E1"), 0), kErrOk);
    ASSERT_EQ(RangeNameAssign("ANNET", CellAt("F1"), CellAt("F2"), 0), kErrOk);
    HWND dialog = Open(627, "EMU");
    EXPECT_EQ(Text(dialog), "Utf\xF8r makro");
    EXPECT_EQ(Items(dialog, 103), (std::vector<std::string>{"ANNET", "LAGRE"})) << "the file's range names";
    Alt('O');
    Press(VK_HOME);
    Press(VK_DOWN);
    EXPECT_EQ(SendDlgItemMessage(dialog, 103, LB_GETCURSEL, 0, 0), 1);
    Screenshot("macro_run_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(wstest::CellText(CellAt("A1")), "N77");
}

}  // namespace

namespace {

TEST_F(FormatPages, ANamedStyleIsMadeFromTheCellAndPutOnARange) {
    // A1 in Fast with two decimals, made a style of.
    testsupport::Enter("A1", "1234.5");
    testsupport::Enter("B3", "7");
    HWND dialog = Open(585, "SN");
    Press(VK_HOME);
    Press(VK_DOWN, 2);
    Press(VK_RETURN);
    ASSERT_EQ(Shown("A1"), "1234.50");

    dialog = Open(594, "SA");
    EXPECT_EQ(Text(dialog), "Navngitt stil");
    Type("uth");
    Alt('B');
    Type("utheving");
    Alt('D');   // the button's letter presses it
    EXPECT_TRUE(Closed());

    dialog = Open(594, "SA");
    EXPECT_EQ(Items(dialog, 105), std::vector<std::string>{"uth"}) << "the new style is listed";
    Alt('S');
    Press(VK_HOME);
    Alt('O');
    Type("b2..b3");
    Screenshot("format_named_style_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Shown("B3"), "7.00") << "the range takes the style";
    // Three pairs, one for each page carried out: 1957, 1731 for the number format, 1828, 1826 for
    // making the style and 1828, 1827 for putting it on the range.
    EXPECT_EQ(g_commands, (std::vector<uint16_t>{1957, 1731, 1828, 1826, 1828, 1827}));
}

// The style page's definition goes through the formatting module's own
// undo: one Ctrl+Z takes back the cell's word and the style's name,
// description and word together.
TEST_F(FormatPages, CtrlZTakesANamedStylesDefinitionBackWithTheCell) {
    testsupport::Enter("A1", "1234.5");
    Open(585, "SN");
    Press(VK_HOME);
    Press(VK_DOWN, 2);
    Press(VK_RETURN);
    ASSERT_EQ(Shown("A1"), "1234.50");
    FmtSheetSelect(0);
    // A reference to the live record, so the later checks see each change. The values to compare
    // with must be copied before the page opens; the name and description are copied into strings
    // for that reason.
    FmtLayerRecord& layer = *FmtLayerCurrent();
    const AttrWord cellBefore = CellAttrRawGet(CellAt("A1"));
    const std::string nameBefore = layer.styleNames[0];
    const std::string descriptionBefore = layer.styleDescriptions[0];
    const AttrWord wordBefore = layer.styleWords[0];

    Open(594, "SA");
    Type("uth");
    Alt('B');
    Type("utheving");
    Alt('D');
    ASSERT_TRUE(Closed());
    // The name is stored with 1: in front of what was typed. Entry 0 of the layer's tables belongs
    // to style 1 in the cell's word, as the check on the cell shows.
    ASSERT_STREQ(layer.styleNames[0], "1:uth");
    ASSERT_STREQ(layer.styleDescriptions[0], "utheving");
    ASSERT_EQ(AttrStyleIndex(CellAttrRawGet(CellAt("A1"))), 1);

    main.KeyDown(VK_CONTROL);
    main.PressKey('Z');
    main.KeyUp(VK_CONTROL);
    Continue();
    EXPECT_EQ(CellAttrRawGet(CellAt("A1")), cellBefore);
    EXPECT_EQ(layer.styleNames[0], nameBefore);
    EXPECT_EQ(layer.styleDescriptions[0], descriptionBefore);
    EXPECT_EQ(layer.styleWords[0], wordBefore);
    EXPECT_EQ(Shown("A1"), "1234.50") << "the cell's own format is back";
}

// Page properties set by code as one command (the program has no page
// set-up page of its own yet) are saved by the formatting module, and one
// Ctrl+Z puts the header, a margin, the scale and the orientation back.
TEST_F(FormatPages, CtrlZPutsPagePropertiesSetByCodeBack) {
    FmtSheetSelect(0);
    FmtLayerRecord& layer = *FmtLayerCurrent();
    const std::string headerBefore = layer.header;
    const FmtPageLayout pageBefore = layer.page;
    // Opens the command that the four settings below belong to. It must come before the first of
    // them, as one Ctrl+Z is expected to take all four back.
    UndoBeginCommand();
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(129), "Side #"), kErrOk);
    // Values are given as two bytes, low byte first: E8 03 is 0x03E8, or 1000, and the scale below
    // is 75, 0 for 75.
    const uint8_t margin[2] = {0xE8, 0x03};   // 1000 thousandths
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(325), margin), kErrOk);
    const uint8_t scale[2] = {75, 0};
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(613), scale), kErrOk);
    const uint8_t landscape[2] = {1, 0};
    ASSERT_EQ(FmtPropertySet(FmtLayerRequest(901), landscape), kErrOk);
    ASSERT_STREQ(layer.header, "Side #");
    ASSERT_EQ(FmtPageWord(layer.page, FmtPage::kMarginLeft), 1000);
    ASSERT_EQ(FmtPageWord(layer.page, FmtPage::kScale), 75);
    Continue();

    main.KeyDown(VK_CONTROL);
    main.PressKey('Z');
    main.KeyUp(VK_CONTROL);
    Continue();
    EXPECT_EQ(layer.header, headerBefore);
    // The whole layout is compared, not just the three values that were set, so a byte changed by
    // the way is found too, and the message tells which one.
    for (uint32_t at = 0; at < kFmtPageLayoutBytes; ++at)
        EXPECT_EQ(layer.page.bytes[at], pageBefore.bytes[at]) << "page layout byte " << at;
}

TEST_F(FormatPages, SheetDefaultsGiveTheFormatAndWidthOfCellsWithoutTheirOwn) {
    testsupport::Enter("A5", "3.14159");
    HWND dialog = Open(600, "ST");
    EXPECT_EQ(Text(dialog), "Standardvalg");
    EXPECT_EQ(ListCount(dialog, 101), 20);
    Press(VK_HOME);
    Press(VK_DOWN, 2);
    Alt('B');
    Type("12");
    Screenshot("format_defaults_page.png");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    // A5 has no format of its own, so it follows the sheet's new default of two decimals, and D1
    // likewise takes the new width.
    EXPECT_EQ(Shown("A5"), "3.14");
    EXPECT_EQ(Width("D1"), 12);

    Undo();
    EXPECT_EQ(Shown("A5"), "3.14159");

    // The default font is kept, and shown when the page opens again; a
    // size that is no point size is told.
    dialog = Open(600, "ST");
    Alt('S');
    Type("Arial");
    Alt('T');
    Type("14");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_STREQ(StyleDefaultsGet().fontName, "Arial");
    EXPECT_EQ(StyleDefaultsGet().size, 14);
    // The size must also reach the settings file. The fallback is 0, so an entry that was never
    // written fails the check.
    EXPECT_EQ(IniGetInt("STYLE DEFAULTS", "DefaultSize", 0), 14);
    dialog = Open(600, "ST");
    EXPECT_EQ(Text(GetDlgItem(dialog, 107)), "Arial");
    EXPECT_EQ(Text(GetDlgItem(dialog, 109)), "14");
    Alt('T');
    Press(VK_END);
    // Two backspaces from the end remove the 14 the page showed, leaving the field empty for the
    // 0.
    Press(VK_BACK, 2);
    Type("0");
    Press(VK_RETURN);
    EXPECT_EQ(ErrorText(), "Verdien er mindre enn det laveste tillatte tallet.");
    // Enter answers the message, and the page is gone as well. The refused 0 isn't stored: the
    // default size is still 14.
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(StyleDefaultsGet().size, 14);
}

}  // namespace
