// The interaction engine in the running program, driven only by keys and
// the mouse on the headless screen: goto (F5 and the Edit menu open the Go
// To page of the dialog toolkit) answered, refused and cancelled, the
// calculate key (F9) at ready and in the edit line, and the mode indicator
// the control panel shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/menubar.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/text/tmbcs.h"
#include "frame/editline/editline.h"
#include "frame/modes/engine.h"
#include "frame/modes/prompts.h"
#include "frame/modes/settings.h"
#include "frame/modes/status.h"
#include "frame/modes/table.h"
#include "frame/panel/panel.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/names/namecmds.h"
#include "model/recalc/recalc.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "frame/editline/tests/typing_fixture.h"

namespace {

// Keys and mouse clicks are posted to the running spreadsheet, and the effects are read back from
// the cells, the pointer, the mode indicator and the edit line. InteractionTest works on the
// program's own mode table. RangePromptTest puts a small table in its place, where one key leads
// to a range prompt, the prompt to a command and the command back to ready. SettingRangePromptTest
// builds the same table with a setting name in the prompt, so an answer is kept and offered the
// next time. The callbacks are plain functions without a context, so they leave what they saw in
// file-level globals.
class InteractionTest : public testsupport::TypingSheetTest {
protected:
    // Runs even when an ASSERT ends a test early, so the manual recalculation one test switches on
    // cannot outlast it.
    void TearDown() override {
        RecalcSetAutomatic(true);
        TypingSheetTest::TearDown();
    }
    // Converts the status text to the host character set so it compares with plain literals; with
    // no status text the result is empty and the comparison fails.
    static std::string PanelLine() {
        char text[256];
        bool message = false;
        if (!StatusLineText(text, sizeof text, &message)) return "";
        char host[512];
        TmbcsToHost(text, host, sizeof host);
        return host;
    }
    // Control id of the page's reference field; kGotoCommand below is the command id the mouse
    // test looks for in the menu bar. Both have to match the program's page and menu, or the
    // lookups find nothing.
    static constexpr int kGotoReference = 101;
    static constexpr UINT kGotoCommand = 563;
    // The Go To page while it is open: the active window other than the frame.
    static HWND GotoPage() {
        // Gives 0 both when no window is active and when the frame is, so comparing with 0 tests
        // for a closed page. Another active window would pass for the page too, which is why the
        // first test also checks the caption.
        HWND w = GetActiveWindow();
        return w != 0 && w != AppFrameWindow() ? w : 0;
    }
    static std::string Caption(HWND w) {
        char text[64] = {};
        GetWindowText(w, text, sizeof text);
        return text;
    }
    static void Click(int x, int y) {
        // Press and release are both queued before Settle, so the release is already waiting when
        // the press is handled.
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
        Settle();
    }
    static long double Number(CellAddr a) {
        // A failed lookup is recorded without stopping the test; the starting -1 is a value no
        // test here expects, so it does not pass for a result.
        long double v = -1;
        EXPECT_TRUE(CellNumberAt(a, &v));
        return v;
    }
};

TEST_F(InteractionTest, GotoOpensItsPageAndMovesThePointerToTheTypedAddress) {
    // The indicator texts are Norwegian: KLAR at ready, FEIL for an error, REDIGER while editing
    // and PEK while pointing.
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "KLAR");
    Press(VK_F5);
    HWND page = GotoPage();
    ASSERT_NE(page, 0) << "F5 opens the Go To page";
    // The escape is the single Latin-1 byte for a with a ring. The space after it matters: a hex
    // digit in that place would be read as part of the escape.
    EXPECT_EQ(Caption(page), "G\xE5 til");
    EXPECT_EQ(GetFocus(), GetDlgItem(page, kGotoReference));
    EXPECT_TRUE(ModeAtReady()) << "the classic interaction rests meanwhile";
    Type("c5");
    char typed[16] = {};
    GetDlgItemText(page, kGotoReference, typed, sizeof typed);
    EXPECT_STREQ(typed, "c5");
    EXPECT_FALSE(EditLineActive()) << "the keys went to the page, not into a cell";
    Press(VK_RETURN);
    EXPECT_EQ(GotoPage(), 0);
    // AddrMake takes column, row and sheet, each counted from zero: c is 2, row 5 is 4, the first
    // sheet is 0.
    EXPECT_EQ(CellPointerGet(), AddrMake(2, 4, 0));
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(TextCellAt(AddrMake(0, 0, 0)), nullptr) << "nothing was typed into the sheet";
}

// A listener of the goto event: what it was told and what it answers.
struct GotoListener {
    // Returned in the before phase: 0 lets the goto go on, 1 takes it over, an error code refuses
    // it with that error.
    uint16_t beforeAnswer = 0;
    std::vector<std::pair<uint16_t, RangeRecord>> calls;   // phase, range
};
GotoListener g_gotoListener;

// Phase 0 is the call before the goto, phase 1 the one after. The after call hands back the result
// already in the record, so listening does not change the outcome, and other events are left out
// so that the number of calls can be checked exactly.
uint16_t ListenGoto(EventHookCall* call) {
    if (call->record->event != kEventGoto) return 0;
    g_gotoListener.calls.emplace_back(call->record->phase, RangeRecordRead(static_cast<const uint8_t*>(call->args)));
    if (call->record->phase == 0) return g_gotoListener.beforeAnswer;
    return call->record->result;
}

TEST_F(InteractionTest, TheGotoEventSeesTheRangeAndMayTakeTheGotoOver) {
    struct Case {
        const char* name;
        uint16_t beforeAnswer;
        CellAddr pointerAfter;
        // The code expected on the status line; kErrOk skips that check and the Escape that goes
        // with it.
        ErrCode shown;
    };
    const Case cases[] = {
        {"the listener lets it go on", 0, AddrMake(2, 4, 0), kErrOk},
        {"the listener takes it over", 1, AddrMake(0, 0, 0), kErrOk},
        {"the listener refuses it", kErrBadRef, AddrMake(0, 0, 0), kErrBadRef},
    };
    // Installs the hook while its member is initialised, before the constructor turns the event
    // bits on, and undoes both in reverse order. The destructor also runs when the ASSERT in the
    // loop leaves the test, so the hook cannot stay behind.
    struct Listening {
        EventHookProc previous = EventHookSet(ListenGoto);
        Listening() { EventBitsOn(kEventGoto, kEventBitBefore | kEventBitAfter); }
        ~Listening() {
            EventBitsOff(kEventGoto, kEventBitBefore | kEventBitAfter);
            EventHookSet(previous);
        }
    } listening;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty list; otherwise the second case would count four calls
        // instead of two.
        g_gotoListener = GotoListener{};
        g_gotoListener.beforeAnswer = c.beforeAnswer;
        Press(VK_F5);
        Type("c5");
        Press(VK_RETURN);
        EXPECT_EQ(CellPointerGet(), c.pointerAfter);
        // Told before and after, whatever the first answer was.
        ASSERT_EQ(g_gotoListener.calls.size(), 2u);
        EXPECT_EQ(g_gotoListener.calls[0].first, 0);
        EXPECT_EQ(g_gotoListener.calls[0].second.start, AddrMake(2, 4, 0));
        EXPECT_EQ(g_gotoListener.calls[1].first, 1);
        if (c.shown != kErrOk) {
            EXPECT_EQ(StatusShownCode(), c.shown);
            // The error message has to be acknowledged before the sheet takes keys again.
            Press(VK_ESCAPE);
        }
        // Back to A1: the first case ends on C5, and the next one expects the pointer not to have
        // left A1.
        Press(VK_HOME);
    }
}

TEST_F(InteractionTest, F5InTheMiddleOfAnEntryOpensNoPage) {
    Type("12");
    Press(VK_F5);
    EXPECT_EQ(GotoPage(), 0) << "the entry under way has the key";
    EXPECT_TRUE(EditLineActive());
    Press(VK_RETURN);
    // The committed value is 12, so F5 neither ended the entry nor added to it.
    EXPECT_EQ(Number(AddrMake(0, 0, 0)), 12);
}

TEST_F(InteractionTest, GotoReachesACellOnAnotherSheet) {
    Press(VK_F5);
    Type("b:d3");
    Press(VK_RETURN);
    // The letter before the colon is the sheet: b is sheet 1, d is column 3, row 3 is 2.
    EXPECT_EQ(CellPointerGet(), AddrMake(3, 2, 1));
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(InteractionTest, EscapeCancelsGotoAndARefusedAddressIsReported) {
    Press(VK_F5);
    Type("d4");
    Press(VK_ESCAPE);
    EXPECT_EQ(GotoPage(), 0);
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0));

    Press(VK_F5);
    Type("!!");
    Press(VK_RETURN);
    EXPECT_EQ(StatusShownCode(), kErrBadRef);
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "FEIL");
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0));
    Press(VK_ESCAPE);   // acknowledges the message
    EXPECT_EQ(StatusShownCode(), 0);
    EXPECT_TRUE(ModeAtReady());
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "KLAR");
    // The sheet takes keys again.
    Type("7");
    Press(VK_RETURN);
    EXPECT_EQ(Number(AddrMake(0, 0, 0)), 7);
}

// Screen positions are worked out from font and system metrics, and the popup is found by the
// command it holds, so neither its place in the bar nor its caption is assumed.
TEST_F(InteractionTest, GotoFromTheEditMenuWithTheMouse) {
    HWND frame = AppFrameWindow();
    HMENU bar = GetMenu(frame);
    ASSERT_NE(bar, 0);
    // The bar's items stand side by side, each its text and a margin wide;
    // the popup opens under its item, one row per item.
    HDC dc = CreateCompatibleDC(0);
    // Measures an item as it is drawn: the ampersand marks the shortcut letter and takes no room
    // itself, so it is left out. The low word of the extent is the width.
    auto width = [dc](const std::string& text) {
        std::string shown;
        for (char c : text) {
            if (c != '&') shown.push_back(c);
        }
        return shown.empty() ? 0 : static_cast<int>(LOWORD(GetTextExtent(dc, shown.c_str(), static_cast<int>(shown.size()))));
    };
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int x = 0;
    HMENU edit = 0;
    int barItem = -1;
    for (int i = 0; i < GetMenuItemCount(bar) && edit == 0; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        char text[64] = {};
        GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        // Text gets 8 pixels on either side; an item without text counts as one caption button
        // plus 1. A text 30 wide makes an item of 46, clicked at x + 23, with the next item
        // starting at x + 46.
        int w = text[0] != 0 ? width(text) + 2 * 8 : GetSystemMetrics(SM_CXSIZE) + 1;
        // GetMenuState answers -1 when the popup does not hold the command, hence the cast for the
        // unsigned comparison.
        if (sub != 0 && GetMenuState(sub, kGotoCommand, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
            edit = sub;
            barItem = x + w / 2;
        }
        x += w;
    }
    ASSERT_NE(edit, 0) << "a popup of the bar holds Go To";
    int barTop = MenuBarOnScreen(frame).top;
    int barX = MenuBarOnScreen(frame).left + barItem;
    Click(barX, barTop + GetSystemMetrics(SM_CYMENU) / 2);
    ASSERT_TRUE(UserMenuActive());
    // The popup holds the items that apply once it is open.
    int rowHeight = std::max(static_cast<int>(tm.tmHeight) + 2, GetSystemMetrics(SM_CYMENU) - 2);
    // Starts below the popup's 1-pixel border and ends at the middle of the Go To row. With rows
    // of 18 and Go To after one item and a separator: 1 + 18 + 8 + 9 = 36.
    int itemY = 1;
    for (int i = 0; i < GetMenuItemCount(edit); ++i) {
        bool separator = (GetMenuState(edit, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        int h = separator ? 8 : rowHeight;
        if (GetMenuItemID(edit, i) == kGotoCommand) {
            itemY += h / 2;
            break;
        }
        itemY += h;
    }
    DeleteDC(dc);
    Click(barX, barTop + GetSystemMetrics(SM_CYMENU) + 1 + itemY);
    EXPECT_FALSE(UserMenuActive());
    HWND page = GotoPage();
    ASSERT_NE(page, 0) << "the menu item opens the Go To page";
    EXPECT_EQ(GetFocus(), GetDlgItem(page, kGotoReference));
    Type("c7");
    Press(VK_RETURN);
    EXPECT_EQ(GotoPage(), 0);
    EXPECT_EQ(CellPointerGet(), AddrMake(2, 6, 0));
}

TEST_F(InteractionTest, CalculateInTheEditLineTurnsTheFormulaIntoItsValue) {
    // A2 is empty and counts as 0, so the formula comes to 2*3+0 = 6.
    Type("+2*3+A2");
    Press(VK_F9);
    ASSERT_TRUE(EditLineActive());
    EXPECT_STREQ(EditLineRecord().text, "6");
    // The 1 is appended to the 6 in the edit line, and Enter stores 61.
    Type("1");   // editing goes on after the value
    Press(VK_RETURN);
    EXPECT_EQ(Number(AddrMake(0, 0, 0)), 61);
    EXPECT_EQ(FormulaRecordAt(AddrMake(0, 0, 0)), 0u) << "a number, not a formula";

    // A text that is no formula beeps and stays as it was.
    Press(VK_DOWN);
    Type("+3*");
    Press(VK_F9);
    EXPECT_TRUE(EditLineActive());
    EXPECT_STREQ(EditLineRecord().text, "+3*");
    // The first Escape clears the text, the second gives up the entry.
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
}

TEST_F(InteractionTest, CalculateAtReadyRecalculatesAManualSheet) {
    Type("1");
    Press(VK_DOWN);
    Type("+A1*10");
    Press(VK_RETURN);
    ASSERT_EQ(Number(AddrMake(0, 1, 0)), 10);
    // A2 was worked out as 1*10 = 10 while recalculation was automatic. From here a new A1 leaves
    // it at 10 until F9 brings it to 5*10 = 50.
    RecalcSetAutomatic(false);
    // Enter commits without moving the pointer, so a single Up goes from A2 to A1.
    Press(VK_UP);
    Type("5");
    Press(VK_RETURN);
    EXPECT_EQ(Number(AddrMake(0, 1, 0)), 10) << "a manual sheet waits for the key";
    Press(VK_F9);
    EXPECT_EQ(Number(AddrMake(0, 1, 0)), 50);
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(InteractionTest, AnEntryIntoAProtectedCellIsRefusedWithItsMessage) {
    ASSERT_EQ(SheetProtectSet(0, true), kErrOk);
    Type("5");
    Press(VK_RETURN);
    // A reference of 0 means the cell is still empty: the refusal comes at Enter, before anything
    // is stored.
    EXPECT_EQ(CellRefGet(AddrMake(0, 0, 0)), 0u);
    EXPECT_EQ(StatusShownCode(), kErrProtectedCell);
    EXPECT_EQ(PanelLine(), "Cellen er beskyttet.");
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "FEIL");
    Press(VK_ESCAPE);
    EXPECT_EQ(StatusShownCode(), 0);
    EXPECT_TRUE(ModeAtReady());
    // Between switching protection on and off there are no ASSERTs, so a failed check above still
    // gets here.
    ASSERT_EQ(SheetProtectSet(0, false), kErrOk);
}

TEST_F(InteractionTest, F2EditsAFormulaAsItsTextAndEscapeLeavesTheCellAsItWas) {
    Type("+B1*3");
    Press(VK_RETURN);
    ASSERT_NE(FormulaRecordAt(AddrMake(0, 0, 0)), 0u);
    Press(VK_F2);
    ASSERT_TRUE(EditLineActive());
    EXPECT_STREQ(EditLineRecord().text, "+B1*3");
    EXPECT_STREQ(ModeIndicatorText(EditLineIndicator()), "REDIGER");
    // Makes the text +B1*3+1, which the two Escapes must throw away without touching the cell.
    Type("+1");
    Press(VK_ESCAPE);   // editing: the text goes first
    Press(VK_ESCAPE);   // then the entry
    EXPECT_FALSE(EditLineActive());
    EXPECT_TRUE(ModeAtReady());
    Press(VK_F2);
    EXPECT_STREQ(EditLineRecord().text, "+B1*3") << "the cell kept its formula";
    // Commits the unchanged text, which must be stored as a formula again.
    Press(VK_RETURN);
    EXPECT_NE(FormulaRecordAt(AddrMake(0, 0, 0)), 0u);
}

TEST_F(InteractionTest, ARangeTypedWithTwoDotsAndOnePointedWithTheArrowsGiveTheSameSum) {
    // Down both commits the entry and moves on, so A1 to A3 hold 1, 2 and 3 and either sum must be
    // 6.
    for (const char* n : {"1", "2", "3"}) {
        Type(n);
        Press(VK_DOWN);
    }
    ASSERT_EQ(GotoCell(AddrMake(1, 0, 0)), 0);
    Settle();
    Type("@SUM(A1..A3)");
    Press(VK_RETURN);
    EXPECT_EQ(Number(AddrMake(1, 0, 0)), 6);

    // From B1 to B2, so the first Left below points at A2.
    Press(VK_DOWN);
    Type("@SUM(");
    Press(VK_LEFT);   // points at A2
    Press(VK_UP);
    Type(".");        // anchors A1
    // Two steps stretch the range from the anchor A1 to A3, and the edit line text follows the
    // pointer.
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_STREQ(EditLineRecord().text, "@SUM(A1..A3");
    EXPECT_STREQ(ModeIndicatorText(EditLineIndicator()), "PEK");
    Type(")");
    Press(VK_RETURN);
    EXPECT_EQ(CellPointerGet(), AddrMake(1, 1, 0)) << "the pointer is back on the cell being edited";
    EXPECT_EQ(Number(AddrMake(1, 1, 0)), 6);
}

// A table of its own: 'R' at ready asks for a range, whose answer goes to
// a command; the program's own table comes back at the next start.
RangeRecord g_answered;
// Counts runs of the prompt's own routine, which is called when Escape leaves the prompt, not when
// a range is answered.
int g_escapes = 0;
// The prompt's setting name block.
uint8_t g_settingBlock[5] = {};

class RangePromptTest : public InteractionTest {
protected:
    // Writes the table back to front, so that a record's target mostly has its id already. Ready
    // leads to the prompt, the prompt to the command and the command to ready again, so one link
    // of that ring has to be written first and patched once the ready list exists.
    void SetUp() override {
        InteractionTest::SetUp();
        // GoogleTest does not stop a derived SetUp when the base one skips or fails, so that is
        // checked here before the engine is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        g_answered = RangeRecord{};
        g_escapes = 0;
        ModeEngineClear();
        ModeTableWriter w;
        size_t readyAt = 0;
        ModeRecord h;
        h.flags = kModeAction | kModeHasRoutine | kModeHasNext;
        h.routine = ModeRoutineAction(ModeReturnToReadyAction());
        ModeId toReady = w.Header(h, &readyAt);
        // Writes one key list: the header's routine is the Escape action, an optional entry takes
        // typed characters and the default entry takes the other keys. Without the optional entry,
        // characters fall to the default too.
        auto list = [&](ModeAction escape, ModeAction any, ModeAction other) {
            ModeRecord k;
            k.flags = kModeKeyList | kModeHasRoutine;
            k.routine = ModeRoutineAction(escape);
            ModeId id = w.Header(k);
            if (any != nullptr) w.Record(ModeRoutineRecord{kRecordHasKey | kRecordHasRoutine, kKeyListAnyChar, ModeRoutineAction(any), 0});
            w.Record(ModeRoutineRecord{kRecordHasKey | kRecordHasRoutine, kKeyListDefault, ModeRoutineAction(other), 0});
            w.EndList();
            return id;
        };
        ModeId pointKeys = list(PointEscape, PointKey, PointKey);
        ModeId typeKeys = list(RangeTypeLeave, nullptr, RangeTypeKey);
        ModeId errorAck = list(ModeErrorAck, nullptr, ModeErrorAck);
        ModeRecord c;
        c.flags = kModeCommand | kModeHasRoutine | kModeHasNext;
        // A lambda without captures converts to a plain function pointer, which is why the answer
        // goes to a global. Any argument count but one leaves g_answered empty, so the test's
        // comparison fails.
        c.routine = ModeRoutineCommand([](void* const* args, int count) -> int32_t {
            if (count == 1) g_answered = RangeRecordRead(static_cast<const uint8_t*>(args[0]));
            return 0;
        });
        c.next = toReady;
        ModeId command = w.Header(c);
        // Twelve zero bytes ahead of the prompt's header, whose id is not known yet; Patch16 below
        // puts it into the first two.
        size_t promptIdAt = w.Size();
        for (int i = 0; i < 6; ++i) w.U16(0);
        ModeRecord p;
        p.flags = kModeRange | kModeHasRoutine | kModeHasNext;
        // Escape at the prompt runs this routine and goes on to p.next, while an answered range
        // follows the separate record below to the command.
        p.routine = ModeRoutineAction([] { ++g_escapes; });
        p.next = toReady;
        ModeId prompt = w.Header(p);
        for (uint8_t b : g_settingBlock) w.U8(b);
        w.U8(0);
        w.Record(ModeRoutineRecord{kRecordHasNext, 0, 0, command});
        w.Patch16(promptIdAt, prompt);
        ModeRecord r;
        r.flags = kModeKeyList;
        ModeId ready = w.Header(r);
        // The tests type a small r, so a letter in a key list matches either case.
        w.Record(ModeRoutineRecord{kRecordHasKey | kRecordHasNext, 'R', 0, prompt});
        w.Record(ModeRoutineRecord{kRecordHasKey, kKeyListDefault, 0, 0});
        w.EndList();
        w.Patch16(readyAt, ready);
        ModeTableSet(w.Bytes());
        // These ids belong to the table just set, so they have to be replaced together with it.
        // The reset comes last, when the engine can find both the table and its named modes.
        ModeNamedSet(kNamedReady, ready);
        ModeNamedSet(kNamedReturnToReady, toReady);
        ModeNamedSet(kNamedPointKeys, pointKeys);
        ModeNamedSet(kNamedRangeTypeKeys, typeKeys);
        ModeNamedSet(kNamedErrorAck, errorAck);
        ASSERT_EQ(ModeEngineReset(), kErrOk);
    }
    void TearDown() override {
        // Cleared first, so the engine no longer holds this table and its routines while the base
        // fixture shuts down.
        ModeEngineClear();
        InteractionTest::TearDown();
    }
};

TEST_F(RangePromptTest, ARangePointedWithTheArrowsIsTheAnswer) {
    Type("r");
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "PEK");
    Press(VK_DOWN);
    Type(".");
    Press(VK_DOWN);
    Press(VK_RIGHT);
    // Down goes to A2, the dot anchors there, then Down and Right take the free corner to B3.
    EXPECT_STREQ(EditLineRecord().text, "A2..B3");
    Press(VK_RETURN);
    EXPECT_EQ(g_answered.start, AddrMake(0, 1, 0));
    EXPECT_EQ(g_answered.end, AddrMake(1, 2, 0));
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0)) << "the pointer comes back";
}

TEST_F(RangePromptTest, ATypedRangeIsTheAnswerAndABadOneIsRefused) {
    Type("r");
    // The first character turns pointing into typing, which the indicator shows as REDIGER.
    Type("c2..d5");
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "REDIGER");
    Press(VK_RETURN);
    EXPECT_EQ(g_answered.start, AddrMake(2, 1, 0));
    EXPECT_EQ(g_answered.end, AddrMake(3, 4, 0));

    Type("r");
    Type("!!");
    Press(VK_RETURN);
    EXPECT_EQ(StatusShownCode(), kErrBadRef);
    Press(VK_ESCAPE);    // the message
    Press(VK_ESCAPE);    // typing: back to pointing
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "PEK");
    Press(VK_ESCAPE);    // pointing: the prompt's escape
    EXPECT_EQ(g_escapes, 1);
    EXPECT_TRUE(ModeAtReady());
}

class SettingRangePromptTest : public RangePromptTest {
protected:
    void SetUp() override {
        const uint8_t block[5] = {'S', 'R', 'T', 0, 0};
        std::memcpy(g_settingBlock, block, sizeof block);
        RangePromptTest::SetUp();
    }
    void TearDown() override {
        // The bytes are global and outlive the fixture. Left in place, they would make the prompt
        // of a later RangePromptTest keep its answers, and the test that expects nothing kept
        // would fail.
        std::memset(g_settingBlock, 0, sizeof g_settingBlock);
        RangePromptTest::TearDown();
    }
};

TEST_F(SettingRangePromptTest, TheAnswerIsKeptAsTheCommandsSettingRange) {
    char name[kSettingNameBytes];
    ASSERT_TRUE(SettingNameMake(g_settingBlock, name));
    // The second answer must replace the first under the same name; the single cell b7 comes back
    // as a range that starts and ends on itself.
    for (const char* typed : {"c2..d5", "b7"}) {
        SCOPED_TRACE(typed);
        Type("r");
        Type(typed);
        Press(VK_RETURN);
        EXPECT_TRUE(ModeAtReady());
        RangeRecord kept;
        ASSERT_TRUE(SettingRangeGet(name, &kept));
        EXPECT_EQ(kept.start, g_answered.start);
        EXPECT_EQ(kept.end, g_answered.end);
    }
    EXPECT_EQ(g_answered.start, AddrMake(1, 6, 0));
}

TEST_F(SettingRangePromptTest, PointingStartsOnTheKeptRangeForEnterArrowsEscapeOrTyping) {
    const CellAddr home = AddrMake(0, 0, 0);
    Type("r");
    Type("c2..d5");
    Press(VK_RETURN);
    // The range kept from the last time is pointed at: highlighted, the
    // pointer on its free corner, Enter takes it.
    g_answered = RangeRecord{};
    Type("r");
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "PEK");
    EXPECT_STREQ(EditLineRecord().text, "C2..D5");
    EXPECT_EQ(CellPointerGet(), AddrMake(3, 4, 0));
    Press(VK_RETURN);
    EXPECT_EQ(g_answered.start, AddrMake(2, 1, 0));
    EXPECT_EQ(g_answered.end, AddrMake(3, 4, 0));
    EXPECT_EQ(CellPointerGet(), home) << "the pointer comes back";
    // The arrows extend it from its free corner.
    Type("r");
    Press(VK_RIGHT);
    Press(VK_DOWN);
    // The free corner D5 moves one column and one row to E6, while C2 stays the anchor.
    EXPECT_STREQ(EditLineRecord().text, "C2..E6");
    Press(VK_RETURN);
    EXPECT_EQ(g_answered.start, AddrMake(2, 1, 0));
    EXPECT_EQ(g_answered.end, AddrMake(4, 5, 0));
    // Escape collapses it to one cell; a second Escape leaves the prompt.
    Type("r");
    Press(VK_ESCAPE);
    EXPECT_STREQ(EditLineRecord().text, "C2");
    EXPECT_FALSE(ModeAtReady());
    Press(VK_ESCAPE);
    EXPECT_EQ(g_escapes, 1);
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(CellPointerGet(), home);
    // A typed character replaces it.
    Type("r");
    Type("b7");
    EXPECT_STREQ(EditLineRecord().text, "b7");
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "REDIGER");
    Press(VK_RETURN);
    EXPECT_EQ(g_answered.start, AddrMake(1, 6, 0));
    EXPECT_EQ(g_answered.end, AddrMake(1, 6, 0));
    // Escape from typing points at the kept range again.
    Type("r");
    Type("x");
    Press(VK_ESCAPE);
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "PEK");
    // The last answer, B7, has replaced C2..E6 as the kept range, and a single cell is shown
    // without dots.
    EXPECT_STREQ(EditLineRecord().text, "B7");
    Press(VK_RETURN);
    EXPECT_EQ(g_answered.start, AddrMake(1, 6, 0));
    EXPECT_EQ(CellPointerGet(), home);
}

TEST_F(SettingRangePromptTest, AKeptRangeOnAnotherSheetIsPointedAtThereAndNamesItsSheet) {
    Type("r");
    Type("b:c2..b:d5");
    Press(VK_RETURN);
    Type("r");
    // The sheet letter appears because the range is not on the sheet the prompt was opened from;
    // in the tests on the first sheet the text has none.
    EXPECT_STREQ(EditLineRecord().text, "B:C2..B:D5");
    EXPECT_EQ(CellPointerGet(), AddrMake(3, 4, 1));
    Press(VK_RETURN);
    EXPECT_EQ(g_answered.start, AddrMake(2, 1, 1));
    EXPECT_EQ(g_answered.end, AddrMake(3, 4, 1));
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0)) << "back on the first sheet";
}

TEST_F(SettingRangePromptTest, TheKeptRangeOfferedCanBeSeenInAScreenshot) {
    Type("r");
    Type("b2..c4");
    Press(VK_RETURN);
    Type("r");
    const char* home = std::getenv("CALCORA_HOME");
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(HeadlessWritePng((std::string(home) + "/../range_prompt_kept.png").c_str()));
    // The highlight covers the range: a cell inside it is painted unlike a
    // cell outside it.
    RECT inside = CellOnScreen(1, 2);
    RECT outside = CellOnScreen(4, 2);
    EXPECT_NE(HeadlessPixel(inside.left + 3, inside.top + 3), HeadlessPixel(outside.left + 3, outside.top + 3));
    // One Escape collapses the offered range, the other leaves the prompt.
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
}

TEST_F(RangePromptTest, APromptWithoutASettingKeepsNothing) {
    Type("r");
    Type("c2..d5");
    Press(VK_RETURN);
    std::vector<RangeNameItem> names;
    ASSERT_EQ(RangeNameListBuild(&names, kListWithNotes), kErrOk);
    EXPECT_TRUE(names.empty());
    char name[kSettingNameBytes];
    // The same name bytes as in the setting fixture, so this looks in the very place where an
    // answer would have been kept.
    const uint8_t block[5] = {'S', 'R', 'T', 0, 0};
    SettingNameMake(block, name);
    RangeRecord kept;
    EXPECT_FALSE(SettingRangeGet(name, &kept));
}

TEST_F(RangePromptTest, EscapeWhileAnchoredOnlyDropsTheAnchor) {
    Type("r");
    // Anchors on A1, where the pointer stands, so one Down gives A1..A2.
    Type(".");
    Press(VK_DOWN);
    EXPECT_STREQ(EditLineRecord().text, "A1..A2");
    Press(VK_ESCAPE);
    EXPECT_EQ(g_escapes, 0);
    EXPECT_FALSE(ModeAtReady());
    Press(VK_ESCAPE);
    EXPECT_EQ(g_escapes, 1);
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(InteractionTest, TheGotoPageCanBeSeenInAScreenshot) {
    Press(VK_F5);
    Type("b7");
    const char* dir = std::getenv("TMPDIR");
    std::string png = std::string(dir != nullptr ? dir : "/tmp") + "/goto_page_running.png";
    EXPECT_TRUE(HeadlessWritePng(png.c_str()));
    // The page's reference field shows the typed text in ink.
    HWND page = GotoPage();
    ASSERT_NE(page, 0);
    RECT r{};
    GetWindowRect(GetDlgItem(page, kGotoReference), &r);
    // The field is inset by 2 pixels on each side so that its border does not count as ink.
    EXPECT_GT(Dark(RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}), 20);
    Press(VK_ESCAPE);
}

}  // namespace

