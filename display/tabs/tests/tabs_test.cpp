// The sheet tabs of a worksheet window on the headless screen: one tab per
// sheet of the window's file with the shown sheet's raised, a click that
// switches the pane to another sheet, and the tabs scrolled when they do
// not fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/files/openfiles.h"
#include "display/display.h"
#include "display/paint/paintctx.h"
#include "display/select/selection.h"
#include "model/names/sheetnames.h"
#include "platform/user/testapi.h"
#include "display/state/state.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "model/cells/entry.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"
#include "display/tabs/tests/tabs_fixture.h"
#include "testsupport/sheet_fixture.h"

namespace {


// Checks the sheet tabs from their label text up to mouse and key handling. The first test needs
// only the file list; the others use the fixture's window, where file 0 starts with one sheet and
// further ones are added as needed. They post input, let the window settle and then compare the
// strip's fields, the answers of the display and model, and pixels on the screen. Tabs are looked
// up again after each action, since names, scrolling and renaming change their place or width.
TEST(SheetLabelTextTest, LettersCountWithinTheFile) {
    FileListReset();
    ASSERT_EQ(FileSheetsInsert(0, 29), kErrOk);   // file 0: sheets 0..29
    FileId second = -1;
    // The two sheets of this file follow the 30 of file 0, so they are sheets 30 and 31 and their
    // letters start again at A.
    ASSERT_EQ(FileListAppend(2, "", &second), kErrOk);
    const struct {
        int sheet;
        const char* label;
    } cases[] = {{0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {29, "AD"}, {30, "A"}, {31, "B"}};
    for (const auto& c : cases) {
        char label[50];
        // Letters count from the first sheet of the file: 26 sheets use up A to Z, so sheet 29 is
        // three past AA and gives AD. The result 0 goes with letters; a sheet with a name of its
        // own gives 1.
        EXPECT_EQ(SheetLabelText(c.sheet, label, sizeof label), 0);
        EXPECT_STREQ(label, c.label) << "sheet " << c.sheet;
    }
    // Two bytes hold one character and the terminator, so "AB" comes out as "A".
    char tiny[2];
    SheetLabelText(27, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "A") << "the label is cut to the buffer";
    // This test has no fixture to clean up after it, and the file list outlives the test.
    FileListReset();
}


TEST_F(SheetTabsTest, EverySheetHasALabelledTabAndTheShownOneIsRaised) {
    AddSheets(2);   // sheets A, B and C
    RECT area{0, 0, 0, 0};
    GetWindowRect(area_, &area);
    for (int sheet = 0; sheet < 3; ++sheet) {
        RECT t = Tab(sheet);
        EXPECT_LT(t.left, t.right) << "sheet " << sheet;
        EXPECT_LE(t.bottom, area.top) << "the tabs stand above the cells";
        EXPECT_GT(Dark(t), 0) << "sheet " << sheet << "'s label is drawn";
    }
    // The margin lets a tab reach at most one pixel past the left edge of its neighbour.
    EXPECT_LT(Tab(0).right, Tab(1).left + 2) << "tabs run left to right in sheet order";
    EXPECT_EQ(BaselineUnder(0), kLightGrey) << "the shown sheet's tab is open to the sheet below";
    EXPECT_EQ(BaselineUnder(1), kWhite);
    EXPECT_EQ(BaselineUnder(2), kWhite);
}

TEST_F(SheetTabsTest, AClickOnATabShowsThatSheetInThePane) {
    AddSheets(2);
    // The text is entered on sheet 1 while sheet 0 is shown. The same rectangle on the screen must
    // therefore be blank before the click and dark after it, which proves that the pane's content
    // changed and not just the tab.
    ASSERT_EQ(CellEnterTyped(AddrMake(0, 0, 1), "Only on B"), 0);
    Settle();
    RECT a1 = CellOnScreen(0, 0);
    EXPECT_EQ(Dark(a1), 0) << "sheet A's A1 is empty";

    Click(Tab(1));

    const WindowDisplayState* s = ViewWindowState(record_->window);
    ASSERT_NE(s, nullptr);
    // The shown sheet can be read in three places, the window's pane state, the display's current
    // pane and the cell pointer, and a click has to bring all of them to sheet 1.
    EXPECT_EQ(s->panes[0].sheet, 1);
    EXPECT_EQ(DisplayPaneSheet(), 1);
    EXPECT_EQ(AddrSheet(CellPointerGet()), 1u);
    EXPECT_GT(Dark(a1), 0) << "the pane now shows sheet B's cells";
    EXPECT_EQ(BaselineUnder(1), kLightGrey) << "B's tab is raised now";
    EXPECT_EQ(BaselineUnder(0), kWhite);

    // Back to A: each sheet kept its own place.
    Click(Tab(0));
    EXPECT_EQ(ViewWindowState(record_->window)->panes[0].sheet, 0);
    EXPECT_EQ(Dark(a1), 0);
    EXPECT_EQ(BaselineUnder(0), kLightGrey);
}

TEST_F(SheetTabsTest, TheTabsFollowSheetsAddedAndAPointerMovedToAnotherSheet) {
    // Nobody tells the strips here: they catch up when the pane is painted.
    ASSERT_EQ(FileSheetsInsert(0, 2), kErrOk);
    // Each round is one Ctrl+Page Up, which moves one sheet on, so two rounds lead from sheet 0 to
    // sheet 2. Settling inside the loop lets the second press start from sheet 1.
    for (int i = 0; i < 2; ++i) {
        HeadlessPostKey(VK_CONTROL, true);
        HeadlessPressKey(VK_PRIOR);
        HeadlessPostKey(VK_CONTROL, false);
        Settle();
    }
    ASSERT_EQ(DisplayPaneSheet(), 2);
    EXPECT_GT(Dark(Tab(2)), 0) << "C's tab appeared";
    EXPECT_EQ(BaselineUnder(2), kLightGrey);
    EXPECT_EQ(BaselineUnder(0), kWhite);
}

TEST_F(SheetTabsTest, TheTabsSwitchGivesTheirRowToTheCellsAndTakesItBack) {
    RECT strip{0, 0, 0, 0};
    RECT area{0, 0, 0, 0};
    GetWindowRect(strip_->window, &strip);
    GetWindowRect(area_, &area);
    EXPECT_EQ(area.top, strip.bottom) << "the cells start under the tabs";
    int height = area.bottom - area.top;

    // TabsShow returns the state before the call: true here, as the tabs were showing, and false
    // when they are switched on again below.
    EXPECT_TRUE(TabsShow(false));
    Settle();
    RECT hidden{0, 0, 0, 0};
    GetWindowRect(area_, &hidden);
    EXPECT_EQ(hidden.top, strip.top);
    // The top of the cells moves up to where the strip began while the bottom stays, so the height
    // grows by exactly one strip.
    EXPECT_EQ(hidden.bottom - hidden.top, height + TabStripHeight());
    GetClientRect(strip_->window, &strip);
    EXPECT_EQ(strip.right - strip.left, 0) << "no strip while the tabs are off";

    EXPECT_FALSE(TabsShow(true));
    Settle();
    GetWindowRect(area_, &hidden);
    EXPECT_EQ(hidden.bottom - hidden.top, height);
    EXPECT_EQ(BaselineUnder(0), kLightGrey) << "the tabs are drawn again";
}

TEST_F(SheetTabsTest, AClickOutsideTheTabsChangesNothing) {
    AddSheets(2);
    RECT c = Tab(2);
    // The box starts 4 pixels right of the last tab and is 4 wide, so the click lands 6 pixels
    // past the tab's edge.
    RECT beyond{static_cast<int16_t>(c.right + 4), c.top, static_cast<int16_t>(c.right + 8), c.bottom};
    Click(beyond);
    EXPECT_EQ(ViewWindowState(record_->window)->panes[0].sheet, 0);
}

TEST_F(SheetTabsTest, TabsThatDoNotFitScrollStepByStepOrAllTheWay) {
    // With only a few sheets everything fits: nothing to scroll.
    EXPECT_EQ(strip_->overflow, 0);
    // The first message parameter gives the direction, 2 towards the last tab and 1 towards the
    // first. The second one is 0 for a single step and 4 for all the way.
    SendMessage(strip_->window, kMsgTabScroll, 2, 0);
    EXPECT_EQ(strip_->offset, 0);

    AddSheets(80);
    ASSERT_GT(strip_->overflow, 0);
    const TabMetrics& k = TabMetricsGet();
    int unit = k.m / 2 + k.p;
    // A scroll moves pixels from overflow to offset, so their sum stays at this starting value:
    // one step gives unit and overflow - unit, the full way gives overflow and 0.
    int overflow = strip_->overflow;

    SendMessage(strip_->window, kMsgTabScroll, 1, 0);
    EXPECT_EQ(strip_->offset, 0) << "already at the first tab";

    SendMessage(strip_->window, kMsgTabScroll, 2, 0);
    EXPECT_EQ(strip_->offset, unit);
    EXPECT_EQ(strip_->overflow, overflow - unit);

    SendMessage(strip_->window, kMsgTabScroll, 2, 4);
    EXPECT_EQ(strip_->overflow, 0);
    EXPECT_EQ(strip_->offset, overflow);
    Settle();
    int x = 0;
    TabEntry* first = TabEntryFind(strip_, 0, &x);
    ASSERT_NE(first, nullptr);
    // A tab scrolled off to the left is still found, with a negative x, but its rectangle has
    // shrunk to no width.
    EXPECT_LT(x, 0);
    EXPECT_EQ(first->rect.left, first->rect.right) << "the first tab is out of sight";
    // One sheet plus 80 added ones makes sheets 0 to 80, so 80 is the last.
    RECT last = Tab(80);
    EXPECT_GT(Dark(last), 0) << "the last tab is drawn";

    SendMessage(strip_->window, kMsgTabScroll, 1, 4);
    EXPECT_EQ(strip_->offset, 0);
    EXPECT_EQ(strip_->overflow, overflow);
}

TEST_F(SheetTabsTest, AHiddenSheetHasNoTab) {
    AddSheets(2);
    SheetHiddenSet(1);
    ASSERT_EQ(TabsNotify(17, 0, 0), kErrOk);
    Settle();
    int x = 0;
    TabEntry* b = TabEntryFind(strip_, 1, &x);
    // A hidden sheet keeps its entry in the strip and only its width drops to 0, so a lookup must
    // not take a found entry as proof of a visible tab.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 0);
    RECT c = Tab(2);
    RECT a = Tab(0);
    EXPECT_LT(c.left, a.right + 2) << "C follows A directly";
    SheetHiddenClear(1);
}

TEST_F(SheetTabsTest, ANamedSheetShowsItsNameAndAColouredTabItsColour) {
    AddSheets(2);
    int plain = Tab(1).right - Tab(1).left;
    ASSERT_EQ(SheetNameSet(1, "Budsjett"), kErrOk);
    constexpr int kRed = kPaletteRed;
    // The colour is stored one higher than its palette index, while PaintColorRgb below takes the
    // index itself.
    ASSERT_EQ(SheetTabColorSet(2, kRed + 1), kErrOk);
    // Nobody tells the strips: the update after the command finds it.
    ViewUpdateNow();
    Settle();

    char label[50];
    EXPECT_EQ(SheetLabelText(1, label, sizeof label), 1);
    EXPECT_STREQ(label, "Budsjett");
    EXPECT_GT(Tab(1).right - Tab(1).left, plain + 10) << "the tab is measured for its name";
    COLORREF red = PaintColorRgb(kRed);
    // A COLORREF has red in its lowest byte and the screen's pixels have it in the highest, so the
    // bytes are put in the other order: 0x0000FF becomes 0xFF0000.
    uint32_t rgb = (GetRValue(red) << 16) | (GetGValue(red) << 8) | GetBValue(red);
    EXPECT_GT(HeadlessCountPixels(Tab(2), rgb), 20) << "C's tab is filled with its colour";
    EXPECT_EQ(HeadlessCountPixels(Tab(1), rgb), 0);
    Click(Tab(2));
    EXPECT_GT(HeadlessCountPixels(Tab(2), rgb), 20) << "the shown tab keeps its colour";
    // The picture is only for looking at: it is written when TMPDIR is set, and no check depends
    // on it.
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/tabs-named.png").c_str());
}

TEST_F(SheetTabsTest, ADoubleClickRenamesTheSheetInPlace) {
    AddSheets(2);
    DoubleClick(Tab(1));
    // The edit is found through the focus, which it takes as it opens; the handle is kept to check
    // later that the window is gone.
    HWND edit = GetFocus();
    ASSERT_NE(edit, 0);
    EXPECT_EQ(GetParent(edit), strip_->window) << "the edit lies over the strip";
    Type("Plan");
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/tabs-rename.png").c_str());
    HeadlessPressKey(VK_RETURN);
    Settle();
    ASSERT_NE(SheetNameGet(1), nullptr);
    EXPECT_STREQ(SheetNameGet(1), "Plan");
    EXPECT_FALSE(IsWindow(edit)) << "the edit is gone";

    // A name another sheet has, or another sheet's letters, is refused.
    const struct {
        const char* text;
        const char* kept;
    } refused[] = {{"plan", nullptr}, {"A", nullptr}, {"c", nullptr}};
    // The box that says why is read and answered with Enter.
    static std::string told;
    // The hook runs while the box waits in its own loop, inside the SheetRename call. Without an
    // answer from here that call would not return.
    UserSetModalIdleHook([](HWND box) {
        char text[300] = {};
        GetDlgItemText(box, 101, text, sizeof text);
        told = text;
        PostMessage(box, WM_KEYDOWN, VK_RETURN, 0);
    });
    for (const auto& c : refused) {
        // Cleared in each round so that the text found afterwards comes from this round's box and
        // not from the one before.
        told.clear();
        EXPECT_EQ(SheetRename(true, c.text, 2, 0), 0) << c.text;
        // This compares pointers, not text. It works because sheet 2 has no name and each refused
        // case expects null.
        EXPECT_EQ(SheetNameGet(2), c.kept) << c.text;
        EXPECT_EQ(told, "Et annet ark i filen har allerede dette\r\nnavnet") << "a box says why";
    }
    // From here on no box is expected, and a hook left in place would answer one unnoticed.
    UserSetModalIdleHook(nullptr);
    // Escape leaves the name as it was, and the tab its width; an empty
    // name gives the letters back.
    int width = Tab(1).right - Tab(1).left;
    DoubleClick(Tab(1));
    Type("Other");
    HeadlessPressKey(VK_ESCAPE);
    Settle();
    EXPECT_STREQ(SheetNameGet(1), "Plan");
    EXPECT_EQ(Tab(1).right - Tab(1).left, width);
    // An unnamed sheet's tab widens for the edit and narrows again.
    int c = Tab(2).right - Tab(2).left;
    DoubleClick(Tab(2));
    EXPECT_GT(Tab(2).right - Tab(2).left, c);
    HeadlessPressKey(VK_ESCAPE);
    Settle();
    EXPECT_EQ(Tab(2).right - Tab(2).left, c);
    EXPECT_EQ(SheetNameGet(2), nullptr);
    // SheetRename returns 1 when the change was made and 0 when it was refused. The empty text
    // removes the name, so SheetNameGet goes back to null.
    EXPECT_EQ(SheetRename(true, "", 1, 0), 1);
    EXPECT_EQ(SheetNameGet(1), nullptr);
}

TEST_F(SheetTabsTest, TheNewSheetLabelAddsASheetAfterTheShownOne) {
    ASSERT_EQ(SheetsOfFile(), 1);
    RECT label = Label();
    // The band just inside the label's raised frame.
    RECT band{static_cast<int16_t>(label.left + 2), static_cast<int16_t>(label.top + 1),
              static_cast<int16_t>(label.left + 4), static_cast<int16_t>(label.bottom)};
    // The count of dark pixels before the press is the yardstick for the three later looks at the
    // same band.
    int dark = Dark(band);
    int x = (label.left + label.right) / 2, y = (label.top + label.bottom) / 2;
    HeadlessPostMouseButton(0, true, x, y);
    Settle();
    // The button is still down at this point, so it is the press and not the release that adds the
    // sheet.
    EXPECT_EQ(SheetsOfFile(), 2);
    EXPECT_GT(Dark(band), dark) << "the label looks pressed while the button is down";
    // The point 40 pixels lower lies off the label, with the button still held. The pressed look
    // has to follow the mouse out and back in.
    HeadlessPostMouseMove(x, y + 40);
    Settle();
    EXPECT_EQ(Dark(band), dark) << "and not while the mouse is away from it";
    HeadlessPostMouseMove(x, y);
    HeadlessPostMouseButton(0, false, x, y);
    Settle();
    EXPECT_EQ(Dark(band), dark) << "released";
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_GT(Dark(Tab(1)), 0) << "the new sheet has its tab";
}

TEST_F(SheetTabsTest, ShiftClickOnATabCarriesTheSelectionOverTheSheets) {
    AddSheets(3);
    HeadlessPostKey(VK_SHIFT, true);
    // Click settles before it returns, so the click is handled while Shift is still down.
    Click(Tab(2));
    HeadlessPostKey(VK_SHIFT, false);
    Settle();
    RangeRecord r;
    ASSERT_EQ(SelListCurrent(&r, true), 1);
    EXPECT_EQ(AddrSheet(r.start), 0);
    EXPECT_EQ(AddrSheet(r.end), 2);
    EXPECT_TRUE(SelListFlags() & kSelSheets);
    EXPECT_EQ(DisplayPaneSheet(), 2);
    // The range mark runs above the tabs of the sheets the range spans.
    POINT o{0, 0};
    ClientToScreen(strip_->window, &o);
    // Reads the pixel one row below the strip's top, in the middle of a tab; black there means the
    // range mark covers that sheet.
    auto mark = [&](int sheet) { return HeadlessPixel((Tab(sheet).left + Tab(sheet).right) / 2, o.y + 1) & 0xFFFFFF; };
    EXPECT_EQ(mark(1), 0u) << "B's tab is marked as part of the range";
    EXPECT_NE(mark(3), 0u) << "D's is not";

    // A plain click leaves the selection.
    Click(Tab(1));
    EXPECT_EQ(SelListCount(), 0);
    EXPECT_EQ(DisplayPaneSheet(), 1);
}

TEST_F(SheetTabsTest, TheRightButtonSelectsTheWholeSheetBeforeItsQuickMenu) {
    AddSheets(1);
    // The quick menu waits in its own loop: close it as soon as it is idle.
    UserModalIdleHook previous = UserSetModalIdleHook([](HWND) { HeadlessPressKey(VK_ESCAPE); });
    RECT b = Tab(1);
    int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, true, x, y);
    HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, false, x, y);
    Settle();
    UserSetModalIdleHook(previous);
    EXPECT_EQ(DisplayPaneSheet(), 1);
    RangeRecord r;
    ASSERT_EQ(SelListCurrent(&r, true), 1);
    EXPECT_EQ(r.start, AddrMake(0, 0, 1));
    // Columns run from 0 to 255 and rows from 0 to 8191, so this is the last cell of the sheet.
    EXPECT_EQ(r.end, AddrMake(255, 8191, 1));
    EXPECT_TRUE(SelListFlags() & kSelWholeSheet);
}

TEST_F(SheetTabsTest, TheScrollButtonScrollsTheTabsByItsHalves) {
    ASSERT_NE(strip_->button, 0);
    EXPECT_FALSE(IsWindowEnabled(strip_->button)) << "everything fits";
    AddSheets(80);
    ASSERT_GT(strip_->overflow, 0);
    EXPECT_TRUE(IsWindowEnabled(strip_->button));
    RECT b{0, 0, 0, 0};
    GetWindowRect(strip_->button, &b);
    int size = b.right - b.left;
    ASSERT_GT(size, 4);
    const TabMetrics& k = TabMetricsGet();
    int unit = k.m / 2 + k.p;

    // The lower-right half: towards the last tab.
    Click(RECT{static_cast<int16_t>(b.right - 3), static_cast<int16_t>(b.bottom - 3), static_cast<int16_t>(b.right - 1),
               static_cast<int16_t>(b.bottom - 1)});
    EXPECT_EQ(strip_->offset, unit);
    // The upper-left half: back towards the first.
    Click(RECT{b.left, b.top, static_cast<int16_t>(b.left + 3), static_cast<int16_t>(b.top + 3)});
    EXPECT_EQ(strip_->offset, 0);
    // With Ctrl all the way to the last.
    HeadlessPostKey(VK_CONTROL, true);
    Click(RECT{static_cast<int16_t>(b.right - 3), static_cast<int16_t>(b.bottom - 3), static_cast<int16_t>(b.right - 1),
               static_cast<int16_t>(b.bottom - 1)});
    HeadlessPostKey(VK_CONTROL, false);
    Settle();
    EXPECT_EQ(strip_->overflow, 0);
    EXPECT_GT(strip_->offset, unit);
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/tabs-scrolled.png").c_str());
}

}  // namespace
