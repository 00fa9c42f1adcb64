// Macro commands that hand their work to another part of the program: a
// dialog command pauses the macro in its dialog, which reads the macro's
// arguments as its field values, and the macro plays on when the dialog
// ends; the set-information command's list settings with an element index;
// the operating-system command; and the hidden word that plays the credits
// show instead of its error message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/glue.h"
#include "app/startup.h"
#include "calc/engine/valstack.h"
#include "commands/macro/helpers.h"
#include "commands/macro/pausedargs.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/props/props.h"
#include "commands/runner/runner.h"
#include "commands/tests/macro_fixture.h"
#include "dialogs/windows/windows.h"
#include "display/display.h"
#include "display/views/windowview.h"
#include "model/analysis/sortcmd.h"
#include "model/names/rangenames.h"
#include "model/numbers/numfmt.h"
#include "platform/screen/testapi.h"

namespace {

using macrotest::MacroTest;

class DialogCommandTest : public MacroTest {
protected:
    void TearDown() override {
        MacroDialogArgsFree();
        MacroCmdHooksSet(MacroCmdHooks{AppShellCommand});
        MacroTest::TearDown();
    }
    static void Key(uint16_t vk) {
        HeadlessPostKey(vk, true);
        HeadlessPostKey(vk, false);
        Settle();
    }
    static std::string ArgText(int n) {
        char buffer[64] = {};
        if (MacroPausedArgText(n, buffer, sizeof buffer) == 0) return "<none>";
        return buffer;
    }
    static int ArgWord(int n) {
        char buffer[8] = {};
        if (MacroPausedArgText(n, buffer, sizeof buffer) == 0) return -1;
        return static_cast<uint8_t>(buffer[0]) | (static_cast<uint8_t>(buffer[1]) << 8);
    }
};

// The kept copy of a dialog command's arguments, as the dialog's fields
// read them: texts, keywords as their index, numbers and error values in
// General format, ranges as their address; an omitted argument and numbers
// beyond the count give nothing.
TEST_F(DialogCommandTest, KeptArgumentsReadAsTheDialogFieldsWantThem) {
    ArgSlot slots[7];
    slots[0].type = kArgText;
    slots[0].text = "Oslo";
    slots[1].type = kArgKeyword;
    slots[1].keyword = 3;
    slots[2].type = static_cast<uint16_t>(kArgNumber | kArgInt16);
    slots[2].i16 = 42;
    slots[3].type = kArgNumber;
    slots[3].real = 2.5L;
    slots[4].type = kArgErrValue;
    slots[5].type = kArgRange;
    slots[5].range = RangeMake(At(0, 0), At(1, 2));
    slots[6].type = kArgOmitted;
    CommandArgBlock& block = CmdArgs();
    CommandArgBlock saved = block;
    block.slots = slots;
    block.count = 7;
    ASSERT_EQ(MacroDialogArgsSave(3988), 0);
    block = saved;
    slots[0].text = "changed";   // the copy keeps its own texts

    ValPushErr();
    char err[kNumTextMax + 1] = {};
    ValueToGeneralText(err);
    EXPECT_EQ(ArgText(1), "Oslo");
    EXPECT_EQ(ArgWord(2), 3);
    EXPECT_EQ(ArgText(3), "42");
    EXPECT_EQ(ArgText(4), "2.5");
    EXPECT_EQ(ArgText(5), err);
    EXPECT_EQ(ArgText(6), "A1..B3");
    for (int n : {0, 7, 8}) {
        EXPECT_EQ(ArgText(n), "<none>") << n;
        EXPECT_EQ(MacroPausedArgPresent(n), 0) << n;
    }
    EXPECT_EQ(MacroPausedArgPresent(1), 1);
    EXPECT_EQ(MacroPausedCommand(), 0) << "no macro waits on it";

    // The sort command's key number is the key's place in the dialog's list.
    slots[0].type = static_cast<uint16_t>(kArgNumber | kArgInt16);
    slots[0].i16 = 2;
    block.slots = slots;
    block.count = 1;
    ASSERT_EQ(MacroDialogArgsSave(3992), 0);
    block = saved;
    EXPECT_EQ(ArgWord(1), 1);
    MacroDialogArgsFree();
    EXPECT_EQ(ArgText(1), "<none>");
}

// A macro that runs a dialog command which leaves the dialog to the user
// waits in that dialog: the dialog reads the macro's arguments, nothing
// after the command runs until the dialog ends, and then the macro goes on.
TEST_F(DialogCommandTest, AMacroWaitsInTheDialogOfItsCommandAndGoesOnWhenTheDialogEnds) {
    Macro(7, 0, {"{FINN-DIALOG \"Oslo\"}", "{LA C1;7}"});
    Name("finn", 7, 0);
    Run("finn");
    Settle();
    EXPECT_EQ(MacroPausedCommand(), 3987);
    uint16_t command = 0;
    uint16_t notPlain = 0;
    EXPECT_EQ(MacroPauseInfo(&command, &notPlain), 1);
    EXPECT_EQ(command, 3987);
    EXPECT_EQ(notPlain, 1) << "a dialog left to the user is no plain pause";
    EXPECT_EQ(DlgModelessCount(), 1) << "the find dialog is open";
    EXPECT_TRUE(Empty(2, 0)) << "the line after the command waits";
    // Any property whose key names argument 1 reads the macro's text.
    char buffer[64] = {};
    uint16_t status = 0;
    ASSERT_EQ(PropAccess(0x1336, 0x2000, buffer, sizeof buffer, &status, -1), 0);
    EXPECT_STREQ(buffer, "Oslo");
    EXPECT_EQ(status, kPropStatusFromMacro);
    EXPECT_TRUE(LastBoxText().empty()) << LastBoxText();
    if (const char* dir = std::getenv("TMPDIR")) {
        HeadlessWritePng((std::string(dir) + "/macro_paused_find.png").c_str());
    }

    Key(VK_ESCAPE);
    for (int i = 0; i < 20 && g_macroState.running; ++i) Settle();
    EXPECT_EQ(DlgModelessCount(), 0);
    EXPECT_EQ(MacroPausedCommand(), 0);
    EXPECT_EQ(Number(2, 0), 7) << "the macro went on after the dialog";
    EXPECT_FALSE(MacroIsActive());
    status = 0;
    PropAccess(0x1336, 0x2000, buffer, sizeof buffer, &status, -1);
    EXPECT_NE(status, kPropStatusFromMacro) << "no macro argument answers once the macro ended";
}

// A dialog command that is a menu command runs it as the menu does; the
// macro goes on after it.
TEST_F(DialogCommandTest, AMenuCommandOfADialogCommandRunsAndTheMacroGoesOn) {
    WindowView* view = WindowViewCurrent();
    ASSERT_NE(view, nullptr);
    view->zoom = 100;
    Macro(7, 0, {"{ZOOM-VALG INN}", "{LA C1;7}"});
    Name("zoom", 7, 0);
    Run("zoom");
    for (int i = 0; i < 20; ++i) {
        HeadlessAdvanceTime(10);
        Settle();
    }
    EXPECT_TRUE(LastBoxText().empty()) << LastBoxText();
    EXPECT_EQ(view->zoom, 110) << "Vis > Zoom inn";
    EXPECT_EQ(Number(2, 0), 7) << "nothing to wait on: the macro went on";
    EXPECT_EQ(MacroPausedCommand(), 0);
    view->zoom = 100;
    // The toolkit leaves the waiting cursor after a menu command until its
    // ready slot is filled; the tests after this one start from the arrow.
    CursorSetKind(1);
}

// A menu command that opens a dialog (File > Open) holds the macro while
// the user is in that dialog; Escape ends it and the macro goes on.
TEST_F(DialogCommandTest, TheOpenDialogOfAMenuCommandHoldsTheMacroUntilItEnds) {
    static uint16_t g_pausedOn;
    static bool g_lineAfterRan;
    g_pausedOn = 0;
    g_lineAfterRan = true;
    Macro(7, 0, {"{APNE-DIALOG}", "{LA C1;7}"});
    Name("apne", 7, 0);
    UserSetModalIdleHook([](HWND dialog) {
        if (g_pausedOn != 0) return;
        g_pausedOn = MacroPausedCommand();
        g_lineAfterRan = !Empty(2, 0);
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    Run("apne");
    for (int i = 0; i < 20 && Empty(2, 0); ++i) {
        HeadlessAdvanceTime(10);
        Settle();
    }
    UserSetModalIdleHook(nullptr);
    EXPECT_EQ(g_pausedOn, 4014) << "the macro waited on the open dialog";
    EXPECT_FALSE(g_lineAfterRan);
    EXPECT_EQ(Number(2, 0), 7) << "and went on after it";
    EXPECT_TRUE(LastBoxText().empty()) << LastBoxText();
    CursorSetKind(1);
}

// Sort key n of the sort dialog named with an element index; the index is
// for the list settings alone and must be a whole number in brackets.
TEST_F(DialogCommandTest, TheSortKeySettingTakesItsKeyNumberInBrackets) {
    EXPECT_EQ(Do("{INFO-SETT SORTERINGSNOKKEL;B1..B5}"), 0);
    EXPECT_EQ(CmdInfoElementIndex(), 1) << "no bracket: the first key";
    EXPECT_EQ(Do("{INFO-SETT SORTERINGSNOKKEL[2];C1..C5}"), 0) << LastBoxText();
    EXPECT_EQ(CmdInfoElementIndex(), 2);
    RangeRecord r{};
    char order = 0;
    ASSERT_TRUE(SortGetKey(2, &r, &order));
    EXPECT_EQ(r.start, At(2, 0));
    EXPECT_EQ(r.end, At(2, 4));

    const char* refused[] = {
        "{INFO-SETT VINDUSDELING[2];1}",     // a setting that is no list
        "{INFO-SETT SORTERINGSNOKKEL[2;C1..C5}",
        "{INFO-SETT SORTERINGSNOKKEL[x];C1..C5}",
        "{INFO-SETT SORTERINGSNOKKEL[];C1..C5}",
        "{INFO-SETT SORTERINGSNOKKEL[2 ];C1..C5}",
    };
    for (const char* line : refused) EXPECT_EQ(Do(line), kErrFontNotSet) << line;
}

// The operating-system command goes to the program's command service with
// the macro's text; the service's own errors are the command's.
TEST_F(DialogCommandTest, TheOperatingSystemCommandGoesToTheCommandService) {
    unsetenv("COMSPEC");
    EXPECT_EQ(Do("{SYSTEM \"dir\"}"), kErrNoCommandInterpreter);
    EXPECT_FALSE(LastBoxText().empty()) << "the message is shown";

    static std::string g_text;
    MacroCmdHooksSet(MacroCmdHooks{[](const char* text) -> ErrCode {
        g_text = text;
        return 0;
    }});
    EXPECT_EQ(Do("{SYSTEM \"copy a;b c:\"}"), 0);
    EXPECT_EQ(g_text, "copy a;b c:");
    MacroCmdHooksSet(MacroCmdHooks{});
    EXPECT_EQ(Do("{SYSTEM \"dir\"}"), kErrMacroUnknownCommand) << "without the service the command is not there";
}

// The hidden word of the selection keywords fails as any unknown word,
// but plays the credits show instead of showing the message; a program
// whose resource library holds no show plays nothing.
TEST_F(DialogCommandTest, TheHiddenWordPlaysTheCreditsInsteadOfTheMessage) {
    // Should the library hold a show, a key soon after its start ends it.
    UINT timer = SetTimer(0, 0, 300, [](HWND, UINT, UINT, DWORD) { HeadlessPostChar('x'); });
    EXPECT_EQ(Do("{VELG-STILLE A1;A1;atsd@g}"), kErrFontNotSet);
    KillTimer(0, timer);
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_FALSE(MacroIsActive());
    Boxes().clear();
    EXPECT_EQ(Do("{VELG-STILLE A1;A1;ukjent}"), kErrFontNotSet);
    EXPECT_FALSE(Boxes().empty()) << "any other unknown word shows its message";
}

}  // namespace
namespace {

// A dialog command whose page has no bindings for the macro's arguments is
// refused rather than confirmed with what the page shows: a page break
// asked for must never be confirmed as the page stands, nor touch the sheet.
TEST_F(DialogCommandTest, ArgumentsAPageCannotTakeRefuseTheCommandAndChangeNothing) {
    for (int r = 0; r < 10; ++r) Enter(0, r, std::to_string(r + 1).c_str());
    Macro(7, 0, {"{SIDESKIFT-RAD JA}", "{LA C1;7}"});
    Name("navn", 7, 0);
    Run("navn");
    for (int i = 0; i < 20; ++i) {
        HeadlessAdvanceTime(10);
        Settle();
    }
    for (int r = 0; r < 10; ++r) EXPECT_EQ(Number(0, r), r + 1) << "row " << r + 1;
    EXPECT_EQ(LastBoxText(), "Ukjent makrokommando.");
    EXPECT_TRUE(Empty(2, 0)) << "the macro ended at the refused command";
    EXPECT_EQ(MacroPausedCommand(), 0);
    EXPECT_EQ(DlgModelessCount(), 0);
    CursorSetKind(1);
}

}  // namespace
