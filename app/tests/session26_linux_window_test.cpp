// The program as one Linux window: the frame fills it with its menu bar on
// the first rows and its status bar on the last, no desktop around it and
// no caption of its own; the window manager's size, minimise, maximise,
// restore and close act on the frame, and a start for embedding shows no
// window at all.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "frame/statusbar/barwin.h"
#include "testsupport/menubar.h"

namespace {

// The kinds of WM_SIZE the frame was told, in order.
WNDPROC g_frameBefore = nullptr;
std::vector<WPARAM> g_sizeKinds;
LRESULT SizeSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SIZE) g_sizeKinds.push_back(wParam);
    return CallWindowProc(g_frameBefore, hwnd, msg, wParam, lParam);
}

constexpr uint32_t kOldDesktop = 0x008080;
constexpr uint32_t kCaptionNavy = 0x000080;

struct LinuxWindowSession : SessionSteps {
    static RECT Rect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    HWND StatusBar() const { return FindVisible(frame, kStatusBarClass); }
    // What a user sees of the frame at the present size: it covers the
    // desktop, the bar on the first rows, the status bar on the last, no
    // caption and no desktop colour anywhere.
    void ExpectFrameFillsTheWindow(const std::string& shot) {
        UserFlushScreen();
        const int w = ScreenWidth();
        const int h = ScreenHeight();
        const RECT fr = Rect(frame);
        EXPECT_EQ(fr.left, 0);
        EXPECT_EQ(fr.top, 0);
        EXPECT_EQ(fr.right, w);
        EXPECT_EQ(fr.bottom, h);
        const RECT bar = MenuBarOnScreen(frame);
        EXPECT_EQ(bar.top, 0) << "the menu bar takes the first rows";
        EXPECT_EQ(bar.left, 0);
        EXPECT_EQ(bar.right, w);
        EXPECT_EQ(main.Pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "the bar, not a caption";
        EXPECT_EQ(HeadlessCountPixels(RECT{0, 0, w, bar.bottom}, kCaptionNavy), 0);
        EXPECT_EQ(HeadlessCountPixels(RECT{0, 0, w, h}, kOldDesktop), 0);
        HWND status = StatusBar();
        ASSERT_NE(status, 0);
        const RECT sr = Rect(status);
        EXPECT_EQ(sr.bottom, h) << "the status bar lies along the bottom edge";
        // Its own border lies just outside the frame's edges.
        EXPECT_LE(sr.left, 0);
        EXPECT_GE(sr.right, w);
        EXPECT_LE(sr.right, w + 1);
        Shot(shot);
    }
};

TEST_F(LinuxWindowSession, TheFrameIsTheLinuxWindowAndFollowsItsSize) {
    EXPECT_TRUE(HeadlessWindow().shown);
    EXPECT_EQ(HeadlessTitle(), Text(frame));
    EXPECT_EQ(HeadlessWindow().iconWidth, 32);
    EXPECT_EQ(HeadlessWindow().iconHeight, 32);
    int opaque = 0;
    for (uint32_t px : HeadlessWindow().icon) opaque += (px >> 24) == 0xFF ? 1 : 0;
    EXPECT_GT(opaque, 32 * 32 / 4) << "the class icon is drawn into it";
    EXPECT_GT(HeadlessWindow().minWidth, 0);
    EXPECT_GT(HeadlessWindow().minHeight, 0);
    ExpectFrameFillsTheWindow("s26_start.png");
    struct Size {
        int width, height;
    };
    for (const Size s : {Size{1024, 700}, Size{640, 480}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        HeadlessResize(s.width, s.height);
        main.RunUntilIdle();
        ExpectFrameFillsTheWindow("s26_" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".png");
    }
    // Typing goes on in the laid-out sheet.
    Entry("42");
    EXPECT_EQ(At("A1"), "N42");
}

TEST_F(LinuxWindowSession, AMenuItemsPromptIsTheWindowsTitleAndLeavesTheBarAlone) {
    const std::string title = HeadlessTitle();
    ASSERT_EQ(title, Text(frame));
    UserFlushScreen();
    const RECT bar = MenuBarOnScreen(frame);
    auto barPixels = [&] {
        std::vector<uint32_t> out;
        for (int y = bar.top; y < bar.bottom; ++y) {
            for (int x = 0; x < bar.right; ++x) out.push_back(main.Pixel(x, y) & 0xFFFFFF);
        }
        return out;
    };
    // Alt, R: Rediger opens with its first item's prompt, which the frame
    // used to draw over its caption.
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    main.PressKey('R', 'r');
    ASSERT_TRUE(UserMenuActive());
    UserFlushScreen();
    EXPECT_EQ(HeadlessTitle().rfind("Angre", 0), 0u) << HeadlessTitle();
    EXPECT_EQ(Text(frame), title) << "the frame's own title stays";
    // The bar keeps its items: white and black only, the open item inverted.
    int grey = 0;
    for (uint32_t px : barPixels()) grey += px == 0x808080 || px == 0x404040 ? 1 : 0;
    EXPECT_EQ(grey, 0) << "no prompt drawn over the menu bar";
    Shot("s26_prompt.png");
    Press(VK_ESCAPE, 2);
    EXPECT_FALSE(UserMenuActive());
    EXPECT_EQ(HeadlessTitle(), title);
}

TEST_F(LinuxWindowSession, TheWindowManagersStatesAreTheFramesStates) {
    g_frameBefore = WndProcFromToken(SetWindowLong(frame, GWL_WNDPROC, WndProcToken(SizeSpy)));
    struct Case {
        ScreenWindowState state;
        WPARAM kind;
        bool iconic, zoomed;
    };
    const Case cases[] = {
        {ScreenWindowState::Minimized, SIZE_MINIMIZED, true, false},
        {ScreenWindowState::Normal, SIZE_RESTORED, false, false},
        {ScreenWindowState::Maximized, SIZE_MAXIMIZED, false, true},
        {ScreenWindowState::Minimized, SIZE_MINIMIZED, true, false},
        {ScreenWindowState::Maximized, SIZE_MAXIMIZED, false, true},
        {ScreenWindowState::Normal, SIZE_RESTORED, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        g_sizeKinds.clear();
        HeadlessPostWindowState(c.state);
        main.RunUntilIdle();
        ASSERT_FALSE(g_sizeKinds.empty());
        EXPECT_EQ(g_sizeKinds.back(), c.kind);
        EXPECT_EQ(IsIconic(frame) != 0, c.iconic);
        EXPECT_EQ(IsZoomed(frame) != 0, c.zoomed);
        EXPECT_EQ(Rect(frame).right, ScreenWidth()) << "the frame keeps covering the desktop";
    }
    // The program's own commands are asked of the Linux window.
    struct Asked {
        WPARAM command;
        ScreenWindowState state;
    };
    for (const Asked& a : {Asked{SC_MAXIMIZE, ScreenWindowState::Maximized}, Asked{SC_RESTORE, ScreenWindowState::Normal},
                           Asked{SC_MINIMIZE, ScreenWindowState::Minimized}, Asked{SC_RESTORE, ScreenWindowState::Normal}}) {
        const int before = HeadlessWindow().stateRequests;
        SendMessage(frame, WM_SYSCOMMAND, a.command, 0);
        main.RunUntilIdle();
        EXPECT_EQ(HeadlessWindow().stateRequests, before + 1);
        EXPECT_EQ(HeadlessWindow().requested, a.state);
        EXPECT_EQ(ScreenWindowStateNow(), a.state);
        EXPECT_EQ(IsIconic(frame) != 0, a.state == ScreenWindowState::Minimized);
        EXPECT_EQ(IsZoomed(frame) != 0, a.state == ScreenWindowState::Maximized);
    }
    // A size the program gives the frame is the Linux window's.
    MoveWindow(frame, 30, 40, 700, 500, TRUE);
    main.RunUntilIdle();
    EXPECT_EQ(ScreenWidth(), 700);
    EXPECT_EQ(ScreenHeight(), 500);
    EXPECT_EQ(HeadlessWindow().position.x, 30);
    EXPECT_EQ(HeadlessWindow().position.y, 40);
    ExpectFrameFillsTheWindow("s26_moved.png");
    SetWindowLong(frame, GWL_WNDPROC, WndProcToken(g_frameBefore));
}

TEST_F(LinuxWindowSession, ClosingTheWindowWithAChangedFileAsksToSave) {
    Entry("5");
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({VK_ESCAPE});
    HeadlessPostClose();
    main.RunUntilIdle();
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(UserMessageBoxes()[0].text.rfind("Vil du lagre endringene i ", 0), 0u) << UserMessageBoxes()[0].text;
    EXPECT_TRUE(main.Running()) << "Avbryt keeps the program";
    EXPECT_TRUE(HeadlessWindow().shown);
    // Nei this time: the program ends and the window goes.
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'N'});
    HeadlessPostClose();
    main.RunUntilIdle();
    EXPECT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_TRUE(main.Ended());
    EXPECT_FALSE(HeadlessWindow().shown);
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
}

TEST_F(LinuxWindowSession, ClosingTheWindowWhileADialogWaitsChangesNothing) {
    Entry("7");
    FileMenuPick('M');  // Lagre som waits for a name
    const HWND dlg = Dialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(Caption(dlg), "Lagre som");
    EXPECT_FALSE(IsWindowEnabled(frame));
    Shot("s26_dialog.png");
    UserClearMessageBoxes();
    HeadlessPostClose();
    main.RunUntilIdle();
    EXPECT_EQ(Dialog(), dlg) << "the dialog stays";
    EXPECT_TRUE(UserMessageBoxes().empty()) << "nothing asked";
    EXPECT_TRUE(main.Running());
    EXPECT_TRUE(HeadlessWindow().shown);
    // Inside the window, centred on the frame.
    const RECT dr = Rect(dlg);
    EXPECT_GE(dr.left, 0);
    EXPECT_GE(dr.top, 0);
    EXPECT_LE(dr.right, ScreenWidth());
    EXPECT_LE(dr.bottom, ScreenHeight());
    EXPECT_LE(std::abs(dr.left + dr.right - ScreenWidth()), 1);
    EXPECT_LE(std::abs(dr.top + dr.bottom - ScreenHeight()), 1);
    Press(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_EQ(At("A1"), "N7");
}

TEST_F(LinuxWindowSession, AStartForEmbeddingShowsNoWindow) {
    StartAgain("-Embedding");
    EXPECT_FALSE(IsWindowVisible(frame));
    EXPECT_FALSE(HeadlessWindow().shown);
}

}  // namespace
