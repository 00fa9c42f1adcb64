// The frame's owner-drawn items, palette messages, toolkit help and the
// macro recording of moves and sizes made through the system menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "app/mainwin.h"
#include "core/app/restext.h"
#include "app/startup.h"
#include "dialogs/dialogs.h"
#include "platform/screen/headless.h"
#include "platform/user/testapi.h"
#include "platform/win.h"

namespace {

// Sends messages and service calls to the frame and checks what reaches the routines hooked into
// it. The hooks are free functions that log their arguments in globals or answer with a value the
// test has set, and the fixture clears those globals before it loads the settings, the texts and
// the library that creates the frame. The last two tests do without the fixture: one passes
// service calls on to display routines, the other follows class registration through a load and a
// repeated teardown.
int g_paletteCalls = 0;
bool g_paletteChanged = false;
std::vector<std::pair<WPARAM, LPARAM>> g_help;
bool g_recording = false;
std::vector<std::string> g_recorded;
std::vector<UINT> g_controlMessages;

bool RealizePalette(HWND) {
    ++g_paletteCalls;
    return g_paletteChanged;
}
void Help(WPARAM w, LPARAM l) { g_help.emplace_back(w, l); }
bool Recording() { return g_recording; }
void Record(const char* text) { g_recorded.emplace_back(text); }

// The answer 0x55 is an arbitrary mark: when SendMessage on the frame returns it, the control's
// own result has travelled back through the frame. Other messages get default handling, so the
// window can be created and destroyed normally.
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DRAWITEM) {
        g_controlMessages.push_back(msg);
        return 0x55;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class MainWinMoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserReset();
        MainWinReset();
        CommandsReset();
        TaskTableReset();
        g_paletteCalls = 0;
        g_paletteChanged = false;
        g_help.clear();
        g_recording = false;
        g_recorded.clear();
        g_controlMessages.clear();
        FrameHooks hooks{};
        hooks.realizePalette = RealizePalette;
        hooks.toolkitHelp = Help;
        hooks.macroRecording = Recording;
        hooks.recordMacroText = Record;
        // The hooks are in place before the library is loaded, so the frame never runs without
        // them in these tests.
        FrameSetHooks(hooks);
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
        ASSERT_EQ(ResTextLoadMain(kAppTextFile), kErrOk);
        ASSERT_EQ(ResLibLoad(nullptr), 1);
        // The handle is valid only from here on, because the frame comes into being during
        // ResLibLoad.
        frame_ = FrameStateGet()->frame;
    }
    // The hooks go last, so they are still present while the main windows are being torn down.
    void TearDown() override {
        MainWinReset();
        DialogsReset();
        UserReset();
        FrameSetHooks(FrameHooks{});
    }
    HWND frame_ = 0;
};

TEST_F(MainWinMoreTest, OwnerDrawnItemsGoToTheControlThatAsked) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ControlProc;
    wc.hInstance = AppInstance;
    wc.lpszClassName = "OwnerDrawnTestControl";
    ASSERT_NE(RegisterClass(&wc), 0);
    // For a child window the menu argument carries the control id, here 241, the same id that the
    // draw item below names.
    HWND control = CreateWindow("OwnerDrawnTestControl", nullptr, WS_CHILD, 0, 0, 10, 10, frame_,
                                static_cast<HMENU>(241), AppInstance, nullptr);
    ASSERT_NE(control, 0);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = 241;
    dis.hwndItem = control;
    EXPECT_EQ(SendMessage(frame_, WM_DRAWITEM, 241, reinterpret_cast<LPARAM>(&dis)), 0x55);
    EXPECT_EQ(g_controlMessages, std::vector<UINT>{WM_DRAWITEM});

    // No control (or a destroyed one): nothing is passed on.
    DestroyWindow(control);
    // The structure still holds the handle of the destroyed window, so the frame has to notice
    // that it is stale. The calls after it try a zero handle and then no structure at all.
    SendMessage(frame_, WM_DRAWITEM, 241, reinterpret_cast<LPARAM>(&dis));
    dis.hwndItem = 0;
    SendMessage(frame_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    SendMessage(frame_, WM_DRAWITEM, 0, 0);
    EXPECT_EQ(g_controlMessages.size(), 1u);
}

TEST_F(MainWinMoreTest, PaletteMessagesRealiseUnlessIconicOrSelfCaused) {
    struct Case {
        const char* why;
        UINT msg;
        bool iconic;
        bool selfCaused;
        bool changed;
        int calls;
        LRESULT answer;
    };
    const Case cases[] = {
        {"new palette, colours changed", WM_QUERYNEWPALETTE, false, false, true, 1, 1},
        {"new palette, nothing changed", WM_QUERYNEWPALETTE, false, false, false, 1, 0},
        {"another window changed the palette", WM_PALETTECHANGED, false, false, true, 1, 1},
        {"the frame changed it itself", WM_PALETTECHANGED, false, true, true, 0, 0},
        {"iconic frame", WM_QUERYNEWPALETTE, true, false, true, 0, 0},
        {"iconic frame, palette changed", WM_PALETTECHANGED, true, false, true, 0, 0},
    };
    ShowWindow(frame_, SW_SHOWNORMAL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The window state is set per row because iconic and normal rows share one frame.
        ShowWindow(frame_, c.iconic ? SW_MINIMIZE : SW_RESTORE);
        ASSERT_EQ(IsIconic(frame_) != 0, c.iconic);
        // Showing or restoring the window leaves paint work behind. It is drained first, so that
        // an update region found after the message comes from the palette handling.
        UserRunUntilIdle();
        g_paletteCalls = 0;
        g_paletteChanged = c.changed;
        // WM_PALETTECHANGED names in wParam the window that caused the change. Passing the frame
        // itself must stop it from realising again, which could otherwise go round in a loop.
        WPARAM w = c.selfCaused ? frame_ : 0;
        EXPECT_EQ(SendMessage(frame_, c.msg, w, 0), c.answer);
        EXPECT_EQ(g_paletteCalls, c.calls);
        // A realisation repaints the frame.
        RECT update{};
        // GetUpdateRect answers non-zero only when something waits to be painted, so a skipped
        // realisation must also leave the frame without a repaint.
        EXPECT_EQ(GetUpdateRect(frame_, &update, FALSE) != 0, c.calls != 0);
    }
}

TEST_F(MainWinMoreTest, ToolkitHelpMessage) {
    // Both parameters must arrive unchanged and in the same order; two different values would show
    // a swap.
    SendMessage(frame_, kMsgToolkitHelp, 7, 0x1234);
    ASSERT_EQ(g_help.size(), 1u);
    EXPECT_EQ(g_help[0].first, 7u);
    EXPECT_EQ(g_help[0].second, 0x1234);
}

TEST_F(MainWinMoreTest, SystemMenuMovesAndSizesAreRecorded) {
    ShowWindow(frame_, SW_SHOWNORMAL);
    UserRunUntilIdle();
    char keyword[40] = {};
    ResTextCopy(kTextMacroWindowKeyword, keyword, sizeof keyword);
    std::string kw = keyword;
    ASSERT_FALSE(kw.empty());
    FrameState& fs = *FrameStateGet();

    // Moves by the program itself are not recorded, nor anything while no
    // macro is being recorded.
    g_recording = true;
    // Recording is on but neither record flag is set, which is how a move by the program looks to
    // the frame. The next move has the flag but no recording.
    MoveWindow(frame_, 10, 20, 400, 300, TRUE);
    g_recording = false;
    fs.recordMove = 1;
    MoveWindow(frame_, 12, 22, 400, 300, TRUE);
    EXPECT_TRUE(g_recorded.empty());

    g_recording = true;
    // Set again here, so the test does not depend on whether the unrecorded move above used the
    // flag up.
    fs.recordMove = 1;
    SetWindowPos(frame_, 0, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    fs.recordSize = 1;
    SetWindowPos(frame_, 0, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(g_recorded.size(), 2u);
    // The text has the order left;top;width;height. A move fills the first two and stops, giving
    // "40;50"; a size leaves them empty, giving ";;320;240".
    EXPECT_EQ(g_recorded[0], "{" + kw + " 40;50}");
    EXPECT_EQ(g_recorded[1], "{" + kw + " ;;320;240}");
    // One system-menu command records once.
    SetWindowPos(frame_, 0, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(g_recorded.size(), 2u);
}

}  // namespace

namespace {

std::vector<std::pair<intptr_t, intptr_t>> g_serviceCalls;
// The two display routines answer 40 and 41, so each result shows which of them a service number
// reached.
LRESULT SelectFont(HDC dc, int which) {
    g_serviceCalls.emplace_back(dc, which);
    return 40;
}
LRESULT SheetMouse(intptr_t a, intptr_t b) {
    g_serviceCalls.emplace_back(a, b);
    return 41;
}

TEST(ShellServiceDisplay, FontAndSheetMouseGoToTheDisplay) {
    MainWinReset();
    g_serviceCalls.clear();
    // Without the display's routines the services answer 0.
    EXPECT_EQ(ShellService(4, 12, 1), 0);
    EXPECT_EQ(ShellService(11, 3, 4), 0);
    FrameHooks hooks{};
    hooks.selectDisplayFont = SelectFont;
    hooks.sheetMouse = SheetMouse;
    FrameSetHooks(hooks);
    EXPECT_EQ(ShellService(4, 12, 1), 40);
    EXPECT_EQ(ShellService(11, 3, 4), 41);
    using Call = std::pair<intptr_t, intptr_t>;
    // The arguments arrive in the order given, and the two calls made before the hooks were set
    // have left no entry.
    EXPECT_EQ(g_serviceCalls, (std::vector<Call>{{12, 1}, {3, 4}}));
    FrameSetHooks(FrameHooks{});
    MainWinReset();
}

}  // namespace

namespace {

int g_traceRegisters = 0;
int g_traceUnregisters = 0;
int g_traceAnswer = 1;
// The answer is set by the test: 1 lets the library load go on, 0 makes it fail.
int TraceRegister() {
    ++g_traceRegisters;
    return g_traceAnswer;
}
void TraceUnregister() { ++g_traceUnregisters; }

TEST(FrameTraceClasses, RegisteredAndUnregisteredWithTheFrameClasses) {
    struct Case {
        int answer;
        int loaded;
        int unregistersAfterLoad;   // a failed load unregisters at once
    };
    // With answer 1 the load succeeds and unregistering waits for FrameEnd. With answer 0 the load
    // fails, and since nothing was registered the unregister count stays 0 throughout.
    const Case cases[] = {{1, 1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        UserReset();
        MainWinReset();
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
        g_traceRegisters = 0;
        g_traceUnregisters = 0;
        g_traceAnswer = c.answer;
        FrameHooks hooks{};
        hooks.traceClassesRegister = TraceRegister;
        hooks.traceClassesUnregister = TraceUnregister;
        FrameSetHooks(hooks);
        EXPECT_EQ(ResLibLoad(nullptr), c.loaded);
        EXPECT_EQ(g_traceRegisters, 1);
        EXPECT_EQ(g_traceUnregisters, c.unregistersAfterLoad);
        WNDCLASS wc{};
        EXPECT_EQ(GetClassInfo(AppInstance, kClassFrame, &wc) != 0, c.loaded == 1);
        FrameEnd();
        // Unregistered once, and only when the registration succeeded.
        EXPECT_EQ(g_traceUnregisters, c.loaded);
        // A second teardown must not unregister again, so the count is the same as after the
        // first.
        FrameEnd();
        EXPECT_EQ(g_traceUnregisters, c.loaded);
        // The teardown asks the program to quit; the request is removed so that it does not reach
        // the next round or test.
        UserClearQuit();
    }
    FrameSetHooks(FrameHooks{});
    MainWinReset();
    DialogsReset();
    UserReset();
}

}  // namespace
