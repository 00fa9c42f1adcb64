// The interaction engine in the running program, driven only by keys on
// the headless screen: goto (F5) answered, refused and cancelled, the
// calculate key (F9) at ready and in the edit line, and the mode indicator
// the control panel shows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text/tmbcs.h"
#include "frame/editline/editline.h"
#include "frame/modes/engine.h"
#include "frame/modes/prompts.h"
#include "frame/modes/status.h"
#include "frame/panel/panel.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "platform/screen/testapi.h"
#include "frame/editline/tests/typing_fixture.h"

namespace {

class InteractionTest : public testsupport::TypingSheetTest {
protected:
    void TearDown() override {
        RecalcSetAutomatic(true);
        TypingSheetTest::TearDown();
    }
    static std::string PanelLine() {
        char text[256];
        bool message = false;
        if (!StatusLineText(text, sizeof text, &message)) return "";
        char host[512];
        TmbcsToHost(text, host, sizeof host);
        return host;
    }
    static long double Number(CellAddr a) {
        long double v = -1;
        EXPECT_TRUE(CellNumberAt(a, &v));
        return v;
    }
};

TEST_F(InteractionTest, GotoMovesThePointerToTheTypedAddress) {
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "KLAR");
    Press(VK_F5);
    EXPECT_FALSE(ModeAtReady());
    EXPECT_EQ(PanelLine(), "G\xE5 til:") << "the prompt line asks for the address";
    EXPECT_STREQ(EditLineRecord().text, "A:A1") << "offered: the pointer's own address";
    Type("c5");   // the first character replaces the offered address
    EXPECT_STREQ(EditLineRecord().text, "c5");
    Press(VK_RETURN);
    EXPECT_EQ(CellPointerGet(), AddrMake(2, 4, 0));
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(PanelLine(), "");
    EXPECT_FALSE(EditLineActive());
}

TEST_F(InteractionTest, GotoReachesACellOnAnotherSheet) {
    Press(VK_F5);
    Type("b:d3");
    Press(VK_RETURN);
    EXPECT_EQ(CellPointerGet(), AddrMake(3, 2, 1));
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(InteractionTest, EscapeCancelsGotoAndTheRefusedAddressWaitsForAKey) {
    Press(VK_F5);
    Type("d4");
    Press(VK_ESCAPE);
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0));
    EXPECT_EQ(PanelLine(), "");

    Press(VK_F5);
    Type("!!");
    Press(VK_RETURN);
    EXPECT_EQ(StatusShownCode(), kErrBadRef);
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "FEIL");
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0));
    Press(VK_ESCAPE);   // acknowledges the message: the prompt goes on with its text
    EXPECT_EQ(StatusShownCode(), 0);
    EXPECT_STREQ(EditLineRecord().text, "!!");
    EXPECT_FALSE(ModeAtReady());
    Press(VK_ESCAPE);
    EXPECT_TRUE(ModeAtReady());
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "KLAR");
}

TEST_F(InteractionTest, CalculateInTheEditLineTurnsTheFormulaIntoItsValue) {
    Type("+2*3+A2");
    Press(VK_F9);
    ASSERT_TRUE(EditLineActive());
    EXPECT_STREQ(EditLineRecord().text, "6");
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
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
}

TEST_F(InteractionTest, CalculateAtReadyRecalculatesAManualSheet) {
    Type("1");
    Press(VK_DOWN);
    Type("+A1*10");
    Press(VK_RETURN);
    ASSERT_EQ(Number(AddrMake(0, 1, 0)), 10);
    RecalcSetAutomatic(false);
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
    EXPECT_EQ(CellRefGet(AddrMake(0, 0, 0)), 0u);
    EXPECT_EQ(StatusShownCode(), kErrProtectedCell);
    EXPECT_EQ(PanelLine(), "Cellen er beskyttet.");
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), "FEIL");
    Press(VK_ESCAPE);
    EXPECT_EQ(StatusShownCode(), 0);
    EXPECT_TRUE(ModeAtReady());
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
    Type("+1");
    Press(VK_ESCAPE);   // editing: the text goes first
    Press(VK_ESCAPE);   // then the entry
    EXPECT_FALSE(EditLineActive());
    EXPECT_TRUE(ModeAtReady());
    Press(VK_F2);
    EXPECT_STREQ(EditLineRecord().text, "+B1*3") << "the cell kept its formula";
    Press(VK_RETURN);
    EXPECT_NE(FormulaRecordAt(AddrMake(0, 0, 0)), 0u);
}

TEST_F(InteractionTest, ARangeTypedWithTwoDotsAndOnePointedWithTheArrowsGiveTheSameSum) {
    for (const char* n : {"1", "2", "3"}) {
        Type(n);
        Press(VK_DOWN);
    }
    ASSERT_EQ(GotoCell(AddrMake(1, 0, 0)), 0);
    Settle();
    Type("@SUM(A1..A3)");
    Press(VK_RETURN);
    EXPECT_EQ(Number(AddrMake(1, 0, 0)), 6);

    Press(VK_DOWN);
    Type("@SUM(");
    Press(VK_LEFT);   // points at A2
    Press(VK_UP);
    Type(".");        // anchors A1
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
int g_escapes = 0;

class RangePromptTest : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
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
        c.routine = ModeRoutineCommand([](void* const* args, int count) -> int32_t {
            if (count == 1) g_answered = RangeRecordRead(static_cast<const uint8_t*>(args[0]));
            return 0;
        });
        c.next = toReady;
        ModeId command = w.Header(c);
        size_t promptIdAt = w.Size();
        for (int i = 0; i < 6; ++i) w.U16(0);
        ModeRecord p;
        p.flags = kModeRange | kModeHasRoutine | kModeHasNext;
        p.routine = ModeRoutineAction([] { ++g_escapes; });
        p.next = toReady;
        ModeId prompt = w.Header(p);
        for (int i = 0; i < 6; ++i) w.U8(0);
        w.Record(ModeRoutineRecord{kRecordHasNext, 0, 0, command});
        w.Patch16(promptIdAt, prompt);
        ModeRecord r;
        r.flags = kModeKeyList;
        ModeId ready = w.Header(r);
        w.Record(ModeRoutineRecord{kRecordHasKey | kRecordHasNext, 'R', 0, prompt});
        w.Record(ModeRoutineRecord{kRecordHasKey, kKeyListDefault, 0, 0});
        w.EndList();
        w.Patch16(readyAt, ready);
        ModeTableSet(w.Bytes());
        ModeNamedSet(kNamedReady, ready);
        ModeNamedSet(kNamedReturnToReady, toReady);
        ModeNamedSet(kNamedPointKeys, pointKeys);
        ModeNamedSet(kNamedRangeTypeKeys, typeKeys);
        ModeNamedSet(kNamedErrorAck, errorAck);
        ASSERT_EQ(ModeEngineReset(), kErrOk);
    }
    void TearDown() override {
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
    EXPECT_STREQ(EditLineRecord().text, "A2..B3");
    Press(VK_RETURN);
    EXPECT_EQ(g_answered.start, AddrMake(0, 1, 0));
    EXPECT_EQ(g_answered.end, AddrMake(1, 2, 0));
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(CellPointerGet(), AddrMake(0, 0, 0)) << "the pointer comes back";
}

TEST_F(RangePromptTest, ATypedRangeIsTheAnswerAndABadOneIsRefused) {
    Type("r");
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

TEST_F(RangePromptTest, EscapeWhileAnchoredOnlyDropsTheAnchor) {
    Type("r");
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

TEST_F(InteractionTest, AGotoPromptCanBeSeenInAScreenshot) {
    Press(VK_F5);
    Type("b7");
    const char* dir = std::getenv("TMPDIR");
    std::string png = std::string(dir != nullptr ? dir : "/tmp") + "/goto_prompt.png";
    EXPECT_TRUE(HeadlessWritePng(png.c_str()));
    // The panel's line shows the prompt and the typed text in ink.
    HWND edit = PanelEditWindow();
    RECT r{};
    GetWindowRect(edit, &r);
    EXPECT_GT(Dark(RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}), 20);
    Press(VK_ESCAPE);
}

}  // namespace

