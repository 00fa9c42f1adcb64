// The main windows' services where a caller's input decides what is
// written or which window takes a key: the cursor table of shell service 13
// and the nested modal loop.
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

class VerifyMainWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserReset();
        MainWinReset();
        CommandsReset();
        TaskTableReset();
        HeadlessClearMessageBoxes();
        AppSetExitHook([](int) {});
        FrameSetHooks(FrameHooks{});
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
    }
    void TearDown() override {
        MainWinReset();
        DialogsReset();
        UserReset();
        AppSetExitHook(nullptr);
    }
};

TEST_F(VerifyMainWinTest, CursorTableShorterThanSixKeepsItsNeighbours) {
    ASSERT_EQ(ResLibLoad(nullptr), 1);
    const HCURSOR wait = LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT));
    const HCURSOR arrow = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    constexpr HCURSOR kGuard = 0x7777;
    struct Case {
        int count;
        int filled;   // entries the service writes
    };
    const Case cases[] = {{1, 1}, {3, 3}, {5, 5}, {6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        HCURSOR table[8];
        for (HCURSOR& h : table) {
            h = kGuard;
        }
        EXPECT_EQ(ShellService(13, c.count, reinterpret_cast<intptr_t>(table)), 1);
        EXPECT_EQ(table[0], wait);
        for (int i = 1; i < c.filled && i < 5; ++i) {
            EXPECT_EQ(table[i], arrow) << i;
        }
        for (int i = c.filled; i < 8; ++i) {
            EXPECT_EQ(table[i], kGuard) << "entry " << i << " lies beyond the table";
        }
        if (c.count >= 6) {
            EXPECT_NE(table[5], arrow);
            EXPECT_NE(table[5], kGuard);
        }
    }
}

// The nested loop gives the dialog its keys first: Escape on a control of
// the dialog becomes the dialog's Cancel command.
int g_cancelled = 0;
int g_fallback = 0;
constexpr UINT kMsgFallback = WM_USER + 77;

LRESULT ModalDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && wParam == IDCANCEL) {
        ++g_cancelled;
        AppModalLoopEnd();
        return 0;
    }
    if (msg == kMsgFallback) {
        // Only reached when the dialog did not see its key.
        ++g_fallback;
        AppModalLoopEnd();
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(VerifyMainWinTest, ModalLoopPassesTheDialogItsKeys) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ModalDialogProc;
    wc.lpszClassName = "VerifyModalDlg";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND dlg = CreateWindow("VerifyModalDlg", "dlg", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
    ASSERT_NE(dlg, 0);
    HWND button = CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10, 10, 60, 20,
                               dlg, static_cast<HMENU>(IDOK), 0, nullptr);
    ASSERT_NE(button, 0);
    SetFocus(button);
    g_cancelled = 0;
    g_fallback = 0;
    PostMessage(button, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessage(dlg, kMsgFallback, 0, 0);
    EXPECT_EQ(AppModalLoop(dlg), 1);
    EXPECT_EQ(g_cancelled, 1);
    EXPECT_EQ(g_fallback, 0);
    g_taskTable.stop = 0;
    DestroyWindow(dlg);
    UnregisterClass("VerifyModalDlg", 0);
}

// A size through the system menu that also moves the frame (its top or
// left edge dragged) is recorded as the size it is.
bool g_recording = false;
std::vector<std::string> g_recorded;

TEST_F(VerifyMainWinTest, SystemMenuSizeThatAlsoMovesIsRecorded) {
    FrameHooks hooks{};
    hooks.macroRecording = [] { return g_recording; };
    hooks.recordMacroText = [](const char* text) { g_recorded.emplace_back(text); };
    FrameSetHooks(hooks);
    ASSERT_EQ(ResTextLoadMain(kAppTextFile), kErrOk);
    ASSERT_EQ(ResLibLoad(nullptr), 1);
    HWND frame = FrameStateGet()->frame;
    ShowWindow(frame, SW_SHOWNORMAL);
    SetWindowPos(frame, 0, 100, 100, 400, 300, SWP_NOZORDER);
    char keyword[40] = {};
    ResTextCopy(kTextMacroWindowKeyword, keyword, sizeof keyword);
    g_recording = true;
    g_recorded.clear();

    FrameStateGet()->recordSize = 1;
    SetWindowPos(frame, 0, 80, 90, 420, 310, SWP_NOZORDER);
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0], "{" + std::string(keyword) + " ;;420;310}");
    // The command is recorded once.
    SetWindowPos(frame, 0, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(g_recorded.size(), 1u);
    g_recording = false;
    ResTextFreeMain();
}

}  // namespace
