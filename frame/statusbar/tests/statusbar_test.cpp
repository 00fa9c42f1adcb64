// The status bar on the running program, as a user sees it: a strip under
// the sheets across the frame's width that keeps its place when the frame
// is resized, the mode indicator following what is typed, the lock keys,
// CALC and CIRC in the indicator panel and an error text in the message
// panel. The clock text and the indicator word's rules are tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/undo/undo.h"
#include "display/display.h"
#include "frame/editline/tests/typing_fixture.h"
#include "frame/modes/engine.h"
#include "frame/modes/status.h"
#include "frame/statusbar/barwin.h"
#include "frame/statusbar/statusbar.h"
#include "model/attrs/attrs.h"
#include "model/recalc/recalc.h"

namespace {

// Fixture for the tests that drive the running program. A test types, clicks or resizes, lets the
// messages settle, and advances the clock where a panel waits for the flush timer. It then checks
// two things apart: the text the bar holds for a panel and the dark pixels painted in that panel's
// rectangle.
class StatusBarTest : public testsupport::TypingSheetTest {
protected:
    // One test switches recalculation to manual and can leave early through a failed ASSERT.
    // Automatic mode is therefore set again here, ahead of the base fixture's own teardown.
    void TearDown() override {
        RecalcSetAutomatic(true);
        TypingSheetTest::TearDown();
    }
    // The role is turned into a panel id on each call, so the helper still works after the bar was
    // switched off and built again.
    static std::string Shown(StatusPanelRole role) { return BarPanelTextGet(StatusPanelIdOf(role)); }
    // The bar's flush timer falls due.
    static void Tick() {
        // The throttle runs on the desktop clock, so moving that clock makes the flush timer due
        // without real waiting. The settling that follows lets the marked panels be sent before a
        // test looks at them.
        HeadlessAdvanceTime(300);
        Settle();
    }
    static RECT ScreenRect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    // The bar gives a panel's rectangle in its own client coordinates, and adding the client
    // origin's screen position turns it into screen coordinates. Adding 16-bit fields yields int,
    // which a braced RECT would refuse to narrow, hence the casts. EXPECT stands here because
    // ASSERT needs a function that returns void.
    static RECT PanelOnScreen(StatusPanelRole role) {
        RECT r{};
        EXPECT_TRUE(BarPanelRect(StatusPanelIdOf(role), &r));
        POINT o{0, 0};
        ClientToScreen(BarWindow(), &o);
        return RECT{static_cast<int16_t>(r.left + o.x), static_cast<int16_t>(r.top + o.y),
                    static_cast<int16_t>(r.right + o.x), static_cast<int16_t>(r.bottom + o.y)};
    }
    // The bar lies along the bottom of the frame's client area, the sheets
    // above it, both across the frame.
    static void ExpectLayout() {
        HWND frame = AppFrameWindow();
        RECT client{};
        GetClientRect(frame, &client);
        // The client rectangle starts at 0,0, so its origin mapped to the screen plus its right
        // and bottom gives the frame's inner edges in the units GetWindowRect uses.
        POINT o{0, 0};
        ClientToScreen(frame, &o);
        RECT bar = ScreenRect(BarWindow());
        RECT sheets = ScreenRect(AppMdiClientWindow());
        EXPECT_TRUE(IsWindowVisible(BarWindow()));
        EXPECT_EQ(bar.bottom, o.y + client.bottom) << "the bar is not at the bottom of the frame";
        // The sides may reach past the client area but not fall short of it, while the bottom edge
        // must match exactly.
        EXPECT_LE(bar.left, o.x);
        EXPECT_GE(bar.right, o.x + client.right);
        EXPECT_EQ(sheets.bottom, bar.top) << "the sheets and the bar do not meet";
        // A bar of no height would pass the checks above, since its top and bottom would both lie
        // on the frame's lower edge.
        EXPECT_GT(bar.bottom - bar.top, 12);
    }
};

TEST_F(StatusBarTest, TheBarStandsUnderTheSheetsAndKeepsItsPlaceWhenTheFrameIsResized) {
    ASSERT_NE(BarWindow(), 0) << "the frame has no status bar";
    ASSERT_TRUE(StatusBarIsOn());
    ExpectLayout();
    EXPECT_GT(Dark(PanelOnScreen(kStatusPanelMode)), 10) << "the mode panel shows no text";

    HWND frame = AppFrameWindow();
    RECT before = ScreenRect(frame);
    MoveWindow(frame, before.left, before.top, 520, 380, TRUE);
    Settle();
    ExpectLayout();
    // The mode panel stays at the right end; the message panel shrinks.
    RECT mode = PanelOnScreen(kStatusPanelMode);
    // The mode panel is measured from the bar's new right edge, so a panel left at its old
    // position after the resize fails.
    EXPECT_GT(mode.right, ScreenRect(BarWindow()).right - 10);
    EXPECT_GT(Dark(mode), 10);

    // A frame too low for the panel, the sheets and the bar still settles.
    MoveWindow(frame, before.left, before.top, 200, 90, TRUE);
    // No layout is checked at this size. The step passes when resizing and a timer tick finish,
    // and the full layout check after the old size returns shows that nothing was left misplaced.
    Settle();
    Tick();

    MoveWindow(frame, before.left, before.top, before.right - before.left, before.bottom - before.top, TRUE);
    Settle();
    ExpectLayout();
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/statusbar.png").c_str());
}

TEST_F(StatusBarTest, SwitchedOffTheBarGivesItsRowToTheSheetsAndTheSettingIsKept) {
    RECT sheets = ScreenRect(AppMdiClientWindow());
    StatusBarShow(false, true);
    Settle();
    // Switching off destroys the window instead of hiding it, so the handle is 0 and the panel ids
    // are gone too.
    EXPECT_EQ(BarWindow(), 0);
    EXPECT_GT(ScreenRect(AppMdiClientWindow()).bottom, sheets.bottom);
    // The default passed is the opposite of the expected state, here 1 against 0 and below 0
    // against 1, so a missing entry cannot pass for a written one.
    EXPECT_EQ(IniGetInt("STATUS BAR", "state", 1), 0);

    StatusBarShow(true, true);
    Settle();
    ExpectLayout();
    EXPECT_EQ(IniGetInt("STATUS BAR", "state", 0), 1);
}

TEST_F(StatusBarTest, UndoBringsASwitchedOffBarBack) {
    UndoDiscard(kUndoRecording);
    // The command must be open before the switch, because the persisted switch is what the undo
    // takes back.
    UndoBeginCommand();
    StatusBarShow(false, true);
    Settle();
    // Without this check the test would also pass if the bar had never gone off.
    ASSERT_FALSE(StatusBarIsOn());
    ASSERT_EQ(UndoCommand(), kErrOk);
    Settle();
    EXPECT_TRUE(StatusBarIsOn());
    ExpectLayout();
    // Undo builds new panels, so the mode text has to be filled in again without any mode change
    // to trigger it.
    EXPECT_EQ(Shown(kStatusPanelMode), ResTextById(4880 + kModeIndReady));
}

TEST_F(StatusBarTest, TheModeIndicatorFollowsAFormulaBeingTyped) {
    const std::string ready = ResTextById(4880 + kModeIndReady);
    const std::string value = ResTextById(4880 + kModeIndValue);
    // Two empty texts would compare equal and prove nothing.
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(Shown(kStatusPanelMode), ready);
    RECT panel = PanelOnScreen(kStatusPanelMode);
    // The ready text's dark pixel count is the baseline: typing must change it, and the return to
    // ready must restore it exactly, which also shows that the value text was erased.
    int readyInk = Dark(panel);

    Type("+2");
    Tick();
    EXPECT_EQ(Shown(kStatusPanelMode), value) << "typing a formula shows the value mode";
    EXPECT_NE(Dark(panel), readyInk) << "the panel still paints the ready text";

    Press(VK_RETURN);
    Tick();
    EXPECT_EQ(Shown(kStatusPanelMode), ready);
    EXPECT_EQ(Dark(panel), readyInk);
}

// No tick passes here: the mode and the indicators show each change as it
// happens, however soon after the last update it comes.
TEST_F(StatusBarTest, TheModeAndTheIndicatorsFollowTheStateWithoutWaitingForTheTimer) {
    const std::string ready = ResTextById(4880 + kModeIndReady);
    const std::string value = ResTextById(4880 + kModeIndValue);
    const std::string circ = ResTextById(24);
    Type("+B1");
    EXPECT_EQ(Shown(kStatusPanelMode), value) << "typing shows the value mode";
    // The arrow key ends the entry in A1 and moves the pointer to B1. There +A1 closes a loop with
    // the +B1 just entered, which brings up CIRC; typing 1 over it breaks the loop.
    Press(VK_RIGHT);
    EXPECT_EQ(Shown(kStatusPanelMode), ready) << "the entry has ended";
    Type("+A1");
    Press(VK_RETURN);
    EXPECT_EQ(Shown(kStatusPanelMode), ready);
    EXPECT_NE(Shown(kStatusPanelIndicators).find(circ), std::string::npos) << Shown(kStatusPanelIndicators);
    Type("1");
    Press(VK_RETURN);
    EXPECT_EQ(Shown(kStatusPanelIndicators).find(circ), std::string::npos) << Shown(kStatusPanelIndicators);
}

TEST_F(StatusBarTest, LockKeysShowInTheIndicatorPanelWhileTheyAreOn) {
    struct Case {
        uint16_t vk;
        ResTextId text;
    };
    const Case cases[] = {{VK_CAPITAL, 17}, {VK_NUMLOCK, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string word = ResTextById(c.text);
        ASSERT_FALSE(word.empty());
        // The lock's starting state is read, not assumed. The first press must flip it and the
        // second bring it back, so each key is left as it was found.
        bool initially = Shown(kStatusPanelIndicators).find(word) != std::string::npos;
        Press(c.vk);
        Tick();
        EXPECT_NE(Shown(kStatusPanelIndicators).find(word) != std::string::npos, initially);
        Press(c.vk);
        Tick();
        EXPECT_EQ(Shown(kStatusPanelIndicators).find(word) != std::string::npos, initially);
    }
}

TEST_F(StatusBarTest, ManualRecalculationWithAChangeShowsCalcAndASelfReferenceShowsCirc) {
    const std::string calc = ResTextById(25);
    const std::string circ = ResTextById(24);
    RECT panel = PanelOnScreen(kStatusPanelIndicators);
    // Measured before any indicator is raised, so CALC must add ink to it.
    int plain = Dark(panel);

    RecalcSetAutomatic(false);
    Type("5");
    Press(VK_RETURN);
    Tick();
    EXPECT_NE(Shown(kStatusPanelIndicators).find(calc), std::string::npos);
    EXPECT_GT(Dark(panel), plain) << "CALC is not painted";
    Press(VK_F9);
    Tick();
    EXPECT_EQ(Shown(kStatusPanelIndicators).find(calc), std::string::npos) << "CALC stays after F9";

    RecalcSetAutomatic(true);
    // Typed into A1, the formula refers to its own cell.
    Type("+A1+1");
    Press(VK_RETURN);
    Tick();
    std::string shown = Shown(kStatusPanelIndicators);
    EXPECT_NE(shown.find(circ), std::string::npos) << shown;
    EXPECT_EQ(StatusIndicatorWord() & kStatusIndCalc, 0) << "CIRC takes CALC's place";
    Type("1");
    Press(VK_RETURN);
    Tick();
    EXPECT_EQ(Shown(kStatusPanelIndicators).find(circ), std::string::npos);
}

TEST_F(StatusBarTest, AnErrorInTheMessageSlotShowsItsText) {
    EXPECT_EQ(Shown(kStatusPanelMessage), "");
    StatusMessageShowCode(kErrBadRef);
    Tick();
    // The error code doubles as the resource id of its text.
    EXPECT_EQ(Shown(kStatusPanelMessage), ResTextById(kErrBadRef));
    EXPECT_GT(Dark(PanelOnScreen(kStatusPanelMessage)), 20);
    if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/statusbar-message.png").c_str());
    StatusMessageRestore();
    Tick();
    EXPECT_EQ(Shown(kStatusPanelMessage), "");
}

TEST_F(StatusBarTest, TheProtectionOfThePointersCellShowsInTheIndicatorPanel) {
    // The trailing space is part of the search, so a longer word that merely begins with this text
    // does not match.
    const std::string unprotected = std::string(ResTextById(1815)) + " ";
    const std::string isProtected = std::string(ResTextById(32)) + " ";
    struct Case {
        bool cellProtected;
        bool sheetProtected;
        const std::string* shown;   // null: neither text
    };
    const Case cases[] = {
        {true, false, nullptr},
        {true, true, &isProtected},
        {false, false, &unprotected},
        {false, true, &unprotected},
    };
    const CellAddr a1 = AddrMake(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cellProtected ? "protected" : "unprotected") + " cell, sheet " +
                     (c.sheetProtected ? "protected" : "open"));
        // Only the protection bit changes; the cell's other attributes are written back as read.
        AttrWord w = CellAttrRawGet(a1);
        ASSERT_EQ(CellAttrSet(a1, c.cellProtected ? (w | kAttrProtected) : (w & ~kAttrProtected)), kErrOk);
        ASSERT_EQ(SheetProtectSet(0, c.sheetProtected), kErrOk);
        Tick();
        std::string shown = Shown(kStatusPanelIndicators);
        // The expected text is compared by address, so a null entry demands that both texts be
        // absent.
        EXPECT_EQ(shown.find(unprotected) != std::string::npos, c.shown == &unprotected) << shown;
        EXPECT_EQ(shown.find(isProtected) != std::string::npos, c.shown == &isProtected) << shown;
    }
    // The last row leaves the sheet protected.
    ASSERT_EQ(SheetProtectSet(0, false), kErrOk);
}

TEST_F(StatusBarTest, AClickOnTheClockShowsTheSelectionsHeightAndWidthAndAnotherTheDateAgain) {
    RECT clock = PanelOnScreen(kStatusPanelClock);
    const std::string date = Shown(kStatusPanelClock);
    ASSERT_FALSE(date.empty());
    auto click = [&] {
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, clock.left + 5, clock.top + 5);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, clock.left + 5, clock.top + 5);
        Settle();
        Tick();
    };
    click();
    std::string size = Shown(kStatusPanelClock);
    EXPECT_NE(size, date);
    EXPECT_EQ(size.substr(size.size() - 2), " 9") << "the default column width: " << size;

    // Columns of different widths have no common width: no text.
    ViewColWidthSet(ViewActiveWindow(), 0, 0, 1, 14);
    // Shift is held over the arrow key to extend the selection to a second column, then released
    // so that the later click is a plain one.
    HeadlessPostKey(VK_SHIFT, true);
    HeadlessPressKey(VK_RIGHT);
    HeadlessPostKey(VK_SHIFT, false);
    Settle();
    Tick();
    EXPECT_EQ(Shown(kStatusPanelClock), "");

    click();
    // Ticks advance the clock, so the text need not equal the one read at the start. It only has
    // to be neither the size nor empty.
    EXPECT_NE(Shown(kStatusPanelClock), size);
    EXPECT_FALSE(Shown(kStatusPanelClock).empty()) << "the date does not come back";
}

// The indicator word as notifications set and clear it (the bar need not
// be shown).
TEST(StatusIndicators, NotificationsSetAndClearTheIndicatorWord) {
    struct Step {
        int type;
        bool on;
        uint16_t bits;
        uint16_t word;   // after the step
    };
    // The rows build on each other, so their order matters. The word runs 0x0004, 0x0008 (not
    // 0x000C, as CIRC drops CALC), 0x0008, 0x0048, 0x0058, 0x0050, 0x0010, 0x0010, 0x0030, 0x0020,
    // 0.
    const Step steps[] = {
        {610, true, kStatusIndCalc, kStatusIndCalc},
        {617, true, kStatusIndCirc, kStatusIndCirc},        // CIRC takes CALC's place
        {610, true, kStatusIndCalc, kStatusIndCirc},        // CALC waits while CIRC shows
        {611, true, kStatusIndEnd, kStatusIndCirc | kStatusIndEnd},
        {618, true, kStatusIndZoom, kStatusIndCirc | kStatusIndEnd | kStatusIndZoom},
        {617, false, 0, kStatusIndEnd | kStatusIndZoom},    // a drop without bits names its own
        {611, false, kStatusIndEnd, kStatusIndZoom},
        {612, true, 0x0080, kStatusIndZoom},                // not an indicator of the word
        {613, true, kStatusIndGroup, kStatusIndZoom | kStatusIndGroup},
        {618, false, kStatusIndZoom, kStatusIndGroup},
        {613, false, kStatusIndGroup, 0},
    };
    // The first row expects CALC alone, so the word must start at 0.
    StatusBarReset();
    for (const Step& s : steps) {
        StatusIndicatorNotify(s.type, s.on, 0, s.bits);
        EXPECT_EQ(StatusIndicatorWord(), s.word) << "after " << s.type << (s.on ? " on" : " off");
    }
}

TEST(StatusClock, DateAndTimeFollowTheInternationalSettings) {
    struct Case {
        int iDate;
        int iTime;
        uint8_t hour;
        const char* text;
    };
    // On the 12-hour clock hour 0 becomes 12 and 13 becomes 1. A one-digit hour is padded with a
    // space, so each text here is 17 characters long. The AM or PM text stays on the 24-hour clock
    // as well.
    const Case cases[] = {
        {0, 0, 9, "03/14/26  9:05 AM"},   // month first, 12-hour clock
        {1, 0, 0, "14/03/26 12:05 AM"},   // day first; midnight is 12
        {1, 0, 12, "14/03/26 12:05 PM"},
        {0, 0, 23, "03/14/26 11:05 PM"},
        {2, 0, 13, "26/03/14  1:05 PM"},  // any other order is year first
        {1, 1, 13, "14/03/26 13:05 PM"},  // 24-hour clock keeps the hour
        {1, 1, 0, "14/03/26  0:05 AM"},
    };
    for (const Case& c : cases) {
        StatusIntl intl;
        intl.iDate = c.iDate;
        intl.iTime = c.iTime;
        // Year 126 appears as 26, its last two digits.
        DosDateRecord date{126, 3, 14};
        // The 59 seconds are neither shown nor rounded up: the minute stays 05.
        DosTimeRecord time{c.hour, 5, 59};
        char out[64];
        StatusDateTimeText(intl, date, time, out, sizeof out);
        // A uint8_t would print as a character, so the hour is converted to int for the message.
        EXPECT_STREQ(out, c.text) << "iDate " << c.iDate << " iTime " << c.iTime << " hour " << int(c.hour);
    }
}

}  // namespace
