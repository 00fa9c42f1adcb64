// The lists that drop from the control panel, used on the running program
// with the mouse and keys: the @function button writes a favourite with its
// argument template into the entry, the first argument selected; the
// navigator goes to a range name, or writes it into a formula being typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/app/config.h"
#include "core/app/errors.h"
#include "frame/editline/editline.h"
#include "frame/editline/help.h"
#include "frame/panel/panel.h"
#include "frame/panel/panellist.h"
#include "frame/panel/tests/panel_lists_fixture.h"
#include "frame/statusbar/barwin.h"
#include "model/cells/entry.h"
#include "model/names/namecmds.h"

namespace {

using testsupport::g_boxes;
using testsupport::PanelListsHelpTest;
using testsupport::PanelListsTest;

// The parser is tried on plain strings, without the running program or the settings, so a failure
// here lies in the parsing alone.
TEST(AtFuncEntryParseTest, ReadsTheNameAndTheTwoTextIds) {
    struct Case {
        const char* value;
        bool ok;
        const char* name;
        uint16_t description;
        uint16_t argument;
    };
    // Between name and numbers a comma, a tab or stray letters all do: "IF\t12 x 7" gives 12 and
    // 7. A number left out reads as 0. One too large for 16 bits becomes 0xFFFF; cut to its low
    // bits, 99999 would have been 34463, which looks like a real id.
    const Case cases[] = {
        {"SUM, 4940, 4950", true, "SUM", 4940, 4950},
        {"ROUND,4944,4951", true, "ROUND", 4944, 4951},
        {"IF\t12 x 7", true, "IF", 12, 7},
        {"NOW", true, "NOW", 0, 0},             // no numbers: no texts
        {"PI, 31", true, "PI", 31, 0},           // no template
        {"-", true, "-", 0, 0},                  // a separator
        {"", false, "", 0, 0},                   // an empty name ends the list
        {" SUM, 1, 2", false, "", 0, 0},
        {"AVG, 99999, 3", true, "AVG", 0xFFFF, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        AtFuncEntry e;
        ASSERT_EQ(AtFuncEntryParse(c.value, &e), c.ok);
        // Of a refused value only the refusal is checked, since the entry's contents then mean
        // nothing.
        if (!c.ok) continue;
        EXPECT_STREQ(e.name, c.name);
        EXPECT_EQ(e.description, c.description);
        EXPECT_EQ(e.argument, c.argument);
    }
}

// The fixture's four favourites follow two fixed items, so the indices run 0 for the full list, 1
// for a separator, 2 for SUM, 3 for a separator, 4 for ROUND and 5 for IF. The steps with Down and
// Up below count on this.
TEST_F(PanelListsTest, TheFunctionListShowsTheFullListItemThenTheFavouritesWithTheirSeparators) {
    ClickButton(kPanelButtonFunctions);
    ASSERT_NE(PanelListWindow(), 0);
    EXPECT_EQ(PanelListKind(), kPanelListAtFuncs);
    EXPECT_EQ(Items(), (std::vector<std::string>{"Ta med alle...", "-", "SUM", "-", "ROUND", "IF"}));
    EXPECT_EQ(GetFocus(), PanelListWindow());
    // It drops below its button, inside the frame.
    RECT list = ScreenRect(PanelListWindow());
    // The bottom of a RECT lies one past its last row, so a list that starts exactly at
    // button.bottom passes.
    RECT button = Button(kPanelButtonFunctions);
    EXPECT_GT(list.top, button.bottom - 1);
    EXPECT_EQ(list.left, button.left);
    KeepScreenshot("panel_atfuncs.png");
    // Down from the item before a separator skips it, both times.
    EXPECT_EQ(PanelListCurrent(), 0);
    // From 0 the next index is the separator at 1, so the highlight lands on 2; from 2 it passes 3
    // and lands on 4.
    Press(VK_DOWN);
    EXPECT_EQ(PanelListCurrent(), 2);
    Press(VK_DOWN);
    EXPECT_EQ(PanelListCurrent(), 4);
    Press(VK_UP);
    EXPECT_EQ(PanelListCurrent(), 2);
    // Escape closes it and the keys go to the sheet again.
    Press(VK_ESCAPE);
    EXPECT_EQ(PanelListWindow(), 0);
    // Number gives -1 for a cell without a number, so a 7 in A1 shows that the keys reached the
    // sheet.
    Store("7");
    EXPECT_EQ(Number(AddrMake(0, 0, 0)), 7);
}

TEST_F(PanelListsTest, AGapInTheConfiguredKeysEndsTheList) {
    // Atfunc2 and Atfunc3 are still there after this, but reading stops at the first key missing,
    // so SUM is the only one loaded.
    IniPutString("ATFUNCS", "Atfunc1", nullptr);
    // With 0 as the second argument the favourites are read and no window opens, which the last
    // check of this test confirms.
    ASSERT_EQ(AtFuncSelectorOpen(GetParent(ControlPanelWindow()), 0), kErrOk);
    ASSERT_EQ(AtFuncCustomCount(), 1);
    AtFuncEntry e;
    ASSERT_TRUE(AtFuncCustomEntry(0, &e));
    EXPECT_STREQ(e.name, "SUM");
    EXPECT_EQ(e.argument, 4950);
    EXPECT_EQ(PanelListWindow(), 0) << "loading only opened the list";
}

TEST_F(PanelListsTest, ASavedListDropsDoubledSeparatorsAndReplacesTheWholeSection) {
    // Six keys are there at first and only four are saved over them. If the section were not
    // emptied, Atfunc4 and Atfunc5 would stay and AVG and MAX would be read back behind the new
    // list.
    Favourites({"SUM, 4940, 4950", "-", "ROUND, 4944, 4951", "IF, 4945, 4952", "AVG, 4941, 4950", "MAX"});
    AtFuncEntry entries[5];
    // The two separators in the middle become one, so five entries are saved as four. The single
    // one at the end is kept.
    const char* names[] = {"IF", "-", "-", "SUM", "-"};
    for (int i = 0; i < 5; ++i) std::snprintf(entries[i].name, sizeof entries[i].name, "%s", names[i]);
    entries[0].description = 4945;
    entries[0].argument = 4952;
    ASSERT_TRUE(AtFuncListSave(entries, 5));
    char value[64];
    IniGetString("ATFUNCS", "Atfunc0", "", value, sizeof value);
    EXPECT_STREQ(value, "IF, 4945, 4952");
    IniGetString("ATFUNCS", "Atfunc1", "", value, sizeof value);
    // A separator is written in the same form as a function, with both numbers 0, and must still
    // be read back as "-".
    EXPECT_STREQ(value, "-, 0, 0");
    // The list is read again from the settings, so the comparison below is with what was really
    // written.
    ASSERT_EQ(AtFuncSelectorOpen(GetParent(ControlPanelWindow()), 0), kErrOk);
    std::vector<std::string> loaded;
    for (uint16_t i = 0; i < AtFuncCustomCount(); ++i) {
        AtFuncEntry e;
        ASSERT_TRUE(AtFuncCustomEntry(i, &e));
        loaded.push_back(e.name);
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"IF", "-", "SUM", "-"})) << "old keys stayed or a doubled separator";
}

// Each case works in the same cells: 1, 2 and 3 go into A1..A3, and three more steps down put the
// pointer on A6. Enter leaves the pointer where it is, so the steps down are made by hand.
TEST_F(PanelListsTest, AChosenFunctionIsWrittenWithItsTemplateAndTypingReplacesTheFirstArgument) {
    // A1..A3 hold 1, 2 and 3; the formula goes below them.
    struct Case {
        const char* typedBefore;   // the entry under way when @ is clicked
        const char* pick;
        const char* shown;         // the entry after the choice
        const char* selected;
        const char* typedAfter;
        const char* formula;
        const char* stored;        // the cell's formula as it is written back
        long double value;
    };
    // A1..A3 sum to 6, and with 1 in front to 7. The plus that opens "+1+@SUM(A1..A3)" is not kept
    // in the cell's formula, so the stored text differs from the typed one.
    const Case cases[] = {
        {"", "SUM", "@SUM(liste)", "liste", "A1..A3", "@SUM(A1..A3)", "@SUM(A1..A3)", 6},
        {"+1+", "SUM", "+1+@SUM(liste)", "liste", "A1..A3", "+1+@SUM(A1..A3)", "1+@SUM(A1..A3)", 7},
        // Only the first argument is selected; the others stay to be typed over.
        {"", "ROUND", "@ROUND(x,n)", "x", "A3", "@ROUND(A3,n)", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Store("1");
        Press(VK_DOWN);
        Store("2");
        Press(VK_DOWN);
        Store("3");
        Press(VK_DOWN);
        Press(VK_DOWN);
        Press(VK_DOWN);
        // The address is taken before typing begins, because the stored formula and its number are
        // read back from it after Enter.
        CellAddr at = Pointer();
        Type(c.typedBefore);
        ClickButton(kPanelButtonFunctions);
        ClickItem(c.pick);
        EXPECT_EQ(PanelListWindow(), 0) << "the list stayed open";
        ASSERT_TRUE(EditLineActive());
        EXPECT_EQ(EntryText(), c.shown);
        EXPECT_EQ(Selected(), c.selected);
        if (std::strcmp(c.pick, "SUM") == 0 && c.typedBefore[0] == '\0') KeepScreenshot("panel_atfunc_chosen.png");
        Type(c.typedAfter);
        EXPECT_EQ(EntryText(), c.formula);
        // A value of 0 marks a case that is not entered: in "@ROUND(A3,n)" the second argument is
        // still a placeholder, so the entry is given up.
        if (c.value == 0) {
            Abandon();
            continue;
        }
        Press(VK_RETURN);
        EXPECT_FALSE(EditLineActive()) << "the formula was refused";
        EXPECT_EQ(CellText(at), c.stored);
        EXPECT_EQ(Number(at), c.value);
        // Home takes the pointer back to A1, so that the next case fills A1..A3 again and not the
        // cells below the formula.
        Press(VK_HOME);
    }
}

// Two ways to lose the placeholder: a pointing key puts a reference in its place, Backspace leaves
// the place empty.
TEST_F(PanelListsTest, PointingReplacesTheSelectedArgumentAndOtherKeysKeepIt) {
    ClickButton(kPanelButtonFunctions);
    ClickItem("SUM");
    ASSERT_EQ(Selected(), "liste");
    // The pointer is at A1: Down points at A2 in place of the placeholder.
    Press(VK_DOWN);
    // EditPointKey takes no notice of a selection, so the placeholder has to be out of the entry
    // before pointing starts. The cursor then stands between "(" and ")", where a reference may go
    // in.
    EXPECT_EQ(EntryText(), "@SUM(A2)");
    Abandon();

    ClickButton(kPanelButtonFunctions);
    ClickItem("IF");
    ASSERT_EQ(Selected(), "betingelse");
    // Backspace takes the placeholder only.
    Press(VK_BACK);
    // Both commas stay, so x and y are still the second and third arguments.
    EXPECT_EQ(EntryText(), "@IF(,x,y)");
    EXPECT_EQ(Selected(), "");
}

TEST_F(PanelListsTest, TheNavigatorGoesToTheChosenNameOrWritesItIntoAFormula) {
    // TOTAL is made before PRIS, so the order expected in the list below is that of the alphabet
    // and not of creation.
    ASSERT_EQ(RangeNameCreateCmdText("TOTAL", "C5"), kErrOk);
    ASSERT_EQ(RangeNameCreateCmdText("PRIS", "B2..B4"), kErrOk);
    // Two steps right and four down from A1 reach C5, the cell TOTAL names. The 40 stored there is
    // what the formula at the end doubles.
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_DOWN);
    Store("40");
    Press(VK_HOME);

    ClickButton(kPanelButtonNavigator);
    ASSERT_NE(PanelListWindow(), 0);
    EXPECT_EQ(PanelListKind(), kPanelListNavigator);
    EXPECT_EQ(Items(), (std::vector<std::string>{"PRIS", "TOTAL"}));
    // It drops under the indicator box and the navigator button.
    RECT list = ScreenRect(PanelListWindow());
    EXPECT_GT(list.top, Button(kPanelButtonNavigator).bottom - 1);
    EXPECT_LT(list.left, Button(kPanelButtonNavigator).left);
    KeepScreenshot("panel_navigator.png");
    ClickItem("TOTAL");
    EXPECT_EQ(PanelListWindow(), 0);
    // Columns and rows are counted from 0, so C5 is column 2, row 4.
    EXPECT_EQ(Pointer(), AddrMake(2, 4, 0)) << "the pointer did not go to TOTAL";
    EXPECT_FALSE(EditLineActive());

    // While a formula is typed the name is written into it, here chosen
    // with keys: the first letter finds it, Enter takes it.
    Press(VK_DOWN);
    // The pointer is now on C6, below TOTAL, so the formula does not refer to its own cell.
    Type("+");
    ClickButton(kPanelButtonNavigator);
    ASSERT_NE(PanelListWindow(), 0);
    // The letter goes to the list, not to the entry: PRIS is item 0 and TOTAL item 1, and the
    // entry read afterwards holds no stray "t".
    Type("t");
    EXPECT_EQ(PanelListCurrent(), 1);
    Press(VK_RETURN);
    EXPECT_EQ(EntryText(), "+TOTAL");
    Type("*2");
    Press(VK_RETURN);
    // C6 holds TOTAL*2, that is 40*2.
    EXPECT_EQ(Number(AddrMake(2, 5, 0)), 80);
    EXPECT_EQ(Pointer(), AddrMake(2, 5, 0)) << "writing the name moved the pointer";
}

TEST_F(PanelListsTest, APressOnTheOpenListsButtonOnlyClosesItAndTypingGoesOn) {
    // The navigator needs at least one name, for without any it opens no list and the loop could
    // not begin.
    ASSERT_EQ(RangeNameCreateCmdText("TOTAL", "C5"), kErrOk);
    for (uint16_t id : {kPanelButtonNavigator, kPanelButtonFunctions}) {
        SCOPED_TRACE(id);
        ClickButton(id);
        ASSERT_NE(PanelListWindow(), 0);
        // The same button is clicked while its list is open. One click must not both close the
        // list and open it anew.
        ClickButton(id);
        EXPECT_EQ(PanelListWindow(), 0) << "the list opened again";
        Store("5");
        EXPECT_FALSE(EditLineActive());
        EXPECT_EQ(Number(AddrMake(0, 0, 0)), 5) << "the keys no longer reach the sheet";
    }
    // A click in the sheet closes an open list too.
    ClickButton(kPanelButtonNavigator);
    ASSERT_NE(PanelListWindow(), 0);
    // This is D4, clicked in its middle, well away from the edges shared with other cells.
    RECT cell = CellOnScreen(3, 3);
    ClickAt((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    EXPECT_EQ(PanelListWindow(), 0);
}

TEST_F(PanelListsTest, ALongListEndsAboveTheStatusBarAndScrollsToTheChosenName) {
    // POSTAA, POSTAB ... in rows 1 to 60.
    for (int i = 0; i < 60; ++i) {
        // Two letters count the names in base 26, so their alphabetical order is also the order of
        // the rows. For i = 59 they are 'A' + 2 and 'A' + 7, giving POSTCH for A60.
        std::string name = std::string("POST") + static_cast<char>('A' + i / 26) + static_cast<char>('A' + i % 26);
        std::string cell = "A" + std::to_string(i + 1);
        ASSERT_EQ(RangeNameCreateCmdText(name.c_str(), cell.c_str()), kErrOk);
    }
    ClickButton(kPanelButtonNavigator);
    ASSERT_EQ(PanelListCount(), 60);
    RECT frame{};
    // The client area is measured from the frame's own corner, so its bottom is turned into a
    // screen position before it is compared with the list's.
    GetClientRect(GetParent(ControlPanelWindow()), &frame);
    POINT bottom{0, frame.bottom};
    ClientToScreen(GetParent(ControlPanelWindow()), &bottom);
    EXPECT_LE(ScreenRect(PanelListWindow()).bottom, bottom.y);
    // Without a visible status bar the frame's bottom edge is the only limit to check.
    if (HWND bar = BarWindow(); bar != 0 && IsWindowVisible(bar)) {
        EXPECT_LE(ScreenRect(PanelListWindow()).bottom, ScreenRect(bar).top) << "the list covers the status bar";
    }
    Press(VK_END);
    EXPECT_EQ(PanelListCurrent(), 59);
    KeepScreenshot("panel_navigator_end.png");
    Press(VK_RETURN);
    // Item 59 is the last name, which stands for A60, row 59 counted from 0.
    EXPECT_EQ(Pointer(), AddrMake(0, 59, 0));

    // With the mouse: Home, two steps down the scroll bar's arrow, then the
    // first item shown is the third name.
    ClickButton(kPanelButtonNavigator);
    ASSERT_NE(PanelListWindow(), 0);
    // Home brings the first name to the top, so the two clicks on the arrow are counted from a
    // known place.
    Press(VK_HOME);
    RECT list = ScreenRect(PanelListWindow());
    for (int i = 0; i < 2; ++i) ClickAt(list.right - 4, list.bottom - 5);
    ASSERT_NE(PanelListWindow(), 0) << "a click on the scroll bar closed the list";
    // Each click scrolled one item, so the top line shows item 2, POSTAC, which names A3.
    ClickAt(list.left + 10, list.top + 5);
    EXPECT_EQ(PanelListWindow(), 0);
    EXPECT_EQ(Pointer(), AddrMake(0, 2, 0));
}

TEST_F(PanelListsTest, TheNavigatorWithoutNamesOpensNothing) {
    ClickButton(kPanelButtonNavigator);
    EXPECT_EQ(PanelListWindow(), 0);
    // The button took the mouse click but must not keep the keyboard, or this 3 would never arrive
    // in A1.
    Store("3");
    EXPECT_EQ(Number(AddrMake(0, 0, 0)), 3);
}


TEST_F(PanelListsHelpTest, TheHighlightedItemIsDescribedInTheTitleBarUntilTheListCloses) {
    ASSERT_EQ(RangeNameCreateCmdText("TOTAL", "C5"), kErrOk);
    // The title is kept before any list opens, as both ways of closing must bring back exactly
    // this text.
    std::string title = FrameTitle();
    ClickButton(kPanelButtonFunctions);
    ASSERT_NE(PanelListWindow(), 0);
    // The first item is described as soon as the list opens, before any key moves the highlight.
    EXPECT_EQ(FrameTitle(), "Viser alle @funksjoner med en beskrivelse av hver");
    Press(VK_DOWN);
    EXPECT_EQ(FrameTitle(), "Summerer verdiene i en liste");
    KeepScreenshot("panel_atfuncs_described.png");
    Press(VK_ESCAPE);
    EXPECT_EQ(FrameTitle(), title);

    ClickButton(kPanelButtonNavigator);
    ASSERT_NE(PanelListWindow(), 0);
    // A name is described by itself with its range in brackets.
    EXPECT_EQ(FrameTitle(), "TOTAL [C5]");
    // Clicking outside closes the list by another path than Escape, and the title has to be
    // restored on that path as well.
    RECT cell = CellOnScreen(3, 3);
    ClickAt((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    EXPECT_EQ(PanelListWindow(), 0);
    EXPECT_EQ(FrameTitle(), title) << "a click outside left the description";
}

// The fixture's hook notes each box and answers at once, so F1 does not leave the test waiting for
// someone to close a dialog.
TEST_F(PanelListsHelpTest, F1InAListSaysOnceThatHelpCannotBeShownAndTheSheetGoesOn) {
    ASSERT_EQ(RangeNameCreateCmdText("TOTAL", "C5"), kErrOk);
    for (uint16_t id : {kPanelButtonFunctions, kPanelButtonNavigator}) {
        SCOPED_TRACE(id);
        // Emptied for each button, so that the count of one below belongs to this list alone.
        g_boxes.clear();
        ClickButton(id);
        ASSERT_NE(PanelListWindow(), 0);
        Press(VK_F1);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_NE(g_boxes[0].find("QZRW.HLP"), std::string::npos) << "[" << g_boxes[0] << "]";
        EXPECT_EQ(PanelListWindow(), 0);
        // The topic is recorded even though the help itself could not be shown, and it tells which
        // list F1 was pressed in.
        EXPECT_EQ(HelpLastTopic(), id == kPanelButtonNavigator ? kHelpTopicNavigator : kHelpTopicFunctionList);
        Store("5");
        EXPECT_EQ(Number(AddrMake(0, 0, 0)), 5) << "the keys no longer reach the sheet";
    }
}

TEST_F(PanelListsHelpTest, F1AtReadyOrWhileTypingSaysSoOnceAndTheEntryGoesOn) {
    Press(VK_F1);
    EXPECT_EQ(g_boxes.size(), 1u);
    Type("+2*");
    Press(VK_F1);
    // The boxes are not cleared in between, so two means one for each press of F1.
    EXPECT_EQ(g_boxes.size(), 2u);
    ASSERT_TRUE(EditLineActive());
    EXPECT_EQ(EntryText(), "+2*");
    Type("3");
    Press(VK_RETURN);
    // The entry went on from "+2*" to "+2*3", which gives 6.
    EXPECT_EQ(Number(AddrMake(0, 0, 0)), 6);
}

}  // namespace
