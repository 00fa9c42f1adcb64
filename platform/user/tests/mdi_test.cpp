/*
 * Tests the MDI frame, client and child behaviour through the window API. The fixture builds a
 * frame with a menu bar and an empty MDI client; the tests add children with NewDoc, drive them by
 * messages, keys or clicks, and check activation, focus, menus, titles and screen pixels.
 * FrameProc and DocProc log a message before handling it, so the tests can see which window got
 * what. The client's handle is a global because FrameProc has to pass it on to DefFrameProc.
 */
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/kernel/module.h"

namespace {

// Still 0 while the frame is being created, so DefFrameProc gets no client for those first
// messages.
HWND g_client = 0;
// A child that refuses the mouse, as one under a modal page does.
HWND g_refusing = 0;

// DefFrameProc takes the place of DefWindowProc because it turns the ids of listed children into
// activation. The log entry is made first, so a message stands before those its handling sends.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Seen{hwnd, msg, wParam, lParam});
    return DefFrameProc(hwnd, g_client, msg, wParam, lParam);
}

LRESULT DocProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Seen{hwnd, msg, wParam, lParam});
    // Only the hit test is answered differently; other messages to this child still take the
    // normal path.
    if (msg == WM_NCHITTEST && hwnd == g_refusing) return HTERROR;
    if (msg == WM_PAINT) {
        // BeginPaint validates the update region. Without it WM_PAINT would keep coming back and
        // the queue would not run dry.
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT box{10, 10, 60, 40};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(hdc, &box, red);
        DeleteObject(red);
        SetBkMode(hdc, TRANSPARENT);
        TextOut(hdc, 10, 50, "Regneark", 8);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Activation, maximising and the window menu depend on DefMDIChildProc seeing the messages not
    // handled above.
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// Gives a test its own frame, client and menu bar. windowMenu is a popup inside menu, not a
// separate menu, so it goes when that bar is destroyed.
class MdiTest : public UserTest {
protected:
    HWND frame = 0;
    HMENU menu = 0;
    HMENU windowMenu = 0;
    HINSTANCE lib = 0;

    // The order matters: the classes and the menu must exist before the frame, and the frame and
    // its popup before the client, which takes them as parent and window menu.
    void SetUp() override {
        UserTest::SetUp();
        lib = LoadLibrary("USRTEST");
        // LoadLibrary reports failure as a value below 32, not only as 0.
        ASSERT_GE(lib, 32);
        WNDCLASS wc;
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "QzrWParent";
        wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
        ASSERT_NE(RegisterClass(&wc), 0);
        // Starts from a fresh structure so the frame's cursor does not carry over into the child
        // class.
        wc = WNDCLASS{};
        wc.lpfnWndProc = DocProc;
        wc.lpszClassName = "QzrWSheet";
        // A system colour is given as its index plus one, since 0 means no background brush.
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.cbWndExtra = 8;
        ASSERT_NE(RegisterClass(&wc), 0);
        menu = LoadMenu(lib, MAKEINTRESOURCE(406));
        ASSERT_NE(menu, 0);
        // Positions count from 0, so this is the second popup of the bar.
        windowMenu = GetSubMenu(menu, 1);
        frame = CreateWindow("QzrWParent", "Calcora", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, 0,
                             CW_USEDEFAULT, 0, 0, menu, 0, nullptr);
        ASSERT_NE(frame, 0);
        CLIENTCREATESTRUCT ccs;
        ccs.hWindowMenu = windowMenu;
        // Children are numbered from here: 901, 902 and so on. The range must stay clear of the
        // menu's own commands, such as 501 and 601, as DefFrameProc tells them apart by id.
        ccs.idFirstChild = 901;
        RECT cr;
        GetClientRect(frame, &cr);
        g_client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE, 0,
                                0, cr.right, cr.bottom, frame, static_cast<HMENU>(0xCAC), 0, &ccs);
        ASSERT_NE(g_client, 0);
        // The frame was created without WS_VISIBLE, so it first appears with the client already in
        // place.
        ShowWindow(frame, SW_SHOWNORMAL);
        UpdateWindow(frame);
        UserRunUntilIdle();
    }
    // The base teardown runs while g_client is still set, so FrameProc can pass it on for messages
    // that arrive then. It also runs when SetUp stopped at an assertion, hence the test of lib
    // before freeing it.
    void TearDown() override {
        UserTest::TearDown();
        g_client = 0;
        g_refusing = 0;
        if (lib >= 32) {
            FreeLibrary(lib);
        }
    }
    // Sent and not posted, so the structure on the stack is still there when the client reads it.
    // The new child becomes the active one.
    HWND NewDoc(const char* title) {
        MDICREATESTRUCT mcs;
        mcs.szClass = "QzrWSheet";
        mcs.szTitle = title;
        mcs.x = CW_USEDEFAULT;
        mcs.y = CW_USEDEFAULT;
        mcs.cx = CW_USEDEFAULT;
        mcs.cy = CW_USEDEFAULT;
        return static_cast<HWND>(SendMessage(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    }
    // Looks up by position, counted from 0. Text longer than 63 characters is cut to fit the
    // buffer with its terminator.
    std::string MenuText(int pos) {
        char buf[64];
        GetMenuString(windowMenu, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
        return buf;
    }
};

TEST_F(MdiTest, FrameWithMenuBarAndClientPaintsInTheOldManner) {
    HWND doc = NewDoc("Ark1");
    ASSERT_NE(doc, 0);
    UserRunUntilIdle();
    RECT fr;
    GetWindowRect(frame, &fr);
    // The frame is the Linux window: it covers the desktop, and the window
    // manager draws its caption and border, so no navy caption and no grey
    // border of ours are on the screen.
    EXPECT_EQ(fr.left, 0);
    EXPECT_EQ(fr.top, 0);
    EXPECT_EQ(fr.right, ScreenWidth());
    EXPECT_EQ(fr.bottom, ScreenHeight());
    uint32_t navy = 0x000080;
    EXPECT_EQ(HeadlessCountPixels(RECT{0, 0, fr.right, GetSystemMetrics(SM_CYMENU)}, navy), 0);
    // The menu bar on the first rows: white with black text.
    RECT bar{0, 0, 100, GetSystemMetrics(SM_CYMENU)};
    EXPECT_EQ(HeadlessPixel(2, 2), 0xFFFFFFu);
    EXPECT_GT(HeadlessCountPixels(bar, 0xFFFFFF), 500);
    EXPECT_GT(HeadlessCountPixels(bar, 0x000000), 10);
    // The child paints a red box and text in its client area.
    POINT origin{0, 0};
    // Pixels are read from the screen, so the child's own coordinates need its client origin
    // added. The point (20, 20) lies inside the box from (10, 10) to (60, 40).
    ClientToScreen(doc, &origin);
    // Screen pixels hold red in the high byte, the reverse of the RGB value given to the brush.
    EXPECT_EQ(HeadlessPixel(origin.x + 20, origin.y + 20), 0xFF0000u);
    RECT text{origin.x + 10, origin.y + 50, origin.x + 90, origin.y + 70};
    EXPECT_GT(HeadlessCountPixels(text, 0x000000), 10);
    // The MDI client's background is the application workspace colour.
    RECT cr;
    GetWindowRect(g_client, &cr);
    EXPECT_EQ(HeadlessPixel(cr.right - 3, cr.bottom - 3), 0xFFFFFFu);
}

TEST_F(MdiTest, ChildrenAreListedInTheWindowMenuAndActivatedFromIt) {
    // Counted before any child exists, so the checks below do not depend on how many items the
    // resource has.
    int items = GetMenuItemCount(windowMenu);
    HWND a = NewDoc("Ark1");
    HWND b = NewDoc("Ark2");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(GetDlgCtrlID(a), 901);
    EXPECT_EQ(GetDlgCtrlID(b), 902);
    // The low word is the active child, the high word tells whether it is maximised.
    LRESULT active = SendMessage(g_client, WM_MDIGETACTIVE, 0, 0);
    EXPECT_EQ(LOWORD(active), b);
    EXPECT_EQ(GetFocus(), b);
    // The separator takes position items, so the first child is at items + 1.
    ASSERT_EQ(GetMenuItemCount(windowMenu), items + 3);  // separator and two children
    EXPECT_EQ(MenuText(items + 1), "&1 Ark1");
    EXPECT_EQ(MenuText(items + 2), "&2 Ark2");
    EXPECT_EQ(GetMenuState(windowMenu, 902, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // Choosing a child in the window menu activates it.
    Log().clear();
    // The id goes to the frame, not the client: DefFrameProc finds the child with that id and
    // activates it.
    SendMessage(frame, WM_COMMAND, 901, 0);
    EXPECT_EQ(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), a);
    const Seen* act = nullptr;
    for (const Seen& s : Log()) {
        if (s.msg == WM_MDIACTIVATE && s.hwnd == a) {
            act = &s;
        }
    }
    ASSERT_NE(act, nullptr);
    // TRUE means this child is being activated; the low word of lParam is the child gaining
    // activation, the high word the one losing it.
    EXPECT_EQ(act->wParam, TRUE);
    EXPECT_EQ(LOWORD(act->lParam), a);
    EXPECT_EQ(HIWORD(act->lParam), b);
    EXPECT_EQ(GetMenuState(windowMenu, 901, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // Closing one renumbers the rest and the menu follows.
    SendMessage(g_client, WM_MDIDESTROY, a, 0);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(GetDlgCtrlID(b), 901);
    EXPECT_EQ(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), b);
    ASSERT_EQ(GetMenuItemCount(windowMenu), items + 2);
    EXPECT_EQ(MenuText(items + 1), "&1 Ark2");
    SendMessage(g_client, WM_MDIDESTROY, b, 0);
    // The separator goes with the last child, so the menu is back at its first length.
    EXPECT_EQ(GetMenuItemCount(windowMenu), items);
    EXPECT_EQ(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0), 0);
}

TEST_F(MdiTest, APressTheChildRefusesLeavesTheActiveChildActive) {
    HWND a = NewDoc("Ark1");
    HWND b = NewDoc("Ark2");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    UserRunUntilIdle();
    // The cascaded second child leaves a strip of the first one's client
    // area uncovered at its left.
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    const int x = (ra.left + rb.left) / 2;
    const int y = rb.top + 40;
    // The clicks prove something only if the first child is what lies under the point. The middle
    // between the two left edges is outside the second child.
    ASSERT_EQ(WindowFromPoint(POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)}), a);
    auto click = [&] {
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
        UserRunUntilIdle();
    };
    g_refusing = a;
    click();
    EXPECT_EQ(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), b);
    g_refusing = 0;
    // The same click at the same point now activates the child, so it was the refusal that stopped
    // the first one.
    click();
    EXPECT_EQ(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), a);
}

TEST_F(MdiTest, HidingTheActiveChildHandsActivationAndKeyboardToTheOneBelow) {
    struct Case {
        const char* what;
        int children;
    };
    // With two children there is only one candidate. Three tell the next one below from the first
    // one created.
    const Case cases[] = {{"one other child", 2}, {"two others", 3}};
    for (const Case& c : cases) {
        std::vector<HWND> docs;
        for (int i = 0; i < c.children; ++i) docs.push_back(NewDoc("Ark"));
        UserRunUntilIdle();
        HWND top = docs.back();
        HWND below = docs[docs.size() - 2];
        ASSERT_EQ(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), top) << c.what;
        ASSERT_EQ(GetFocus(), top) << c.what;
        ShowWindow(top, SW_HIDE);
        UserRunUntilIdle();
        EXPECT_EQ(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), below) << c.what;
        EXPECT_EQ(GetFocus(), below) << c.what;
        // Empties the client so the next case starts without children.
        for (HWND d : docs) SendMessage(g_client, WM_MDIDESTROY, d, 0);
        UserRunUntilIdle();
    }
}

TEST_F(MdiTest, AMaximisedChildHiddenStaysHiddenAndLeavesTheNextOneMaximised) {
    HWND a = NewDoc("A");
    HWND b = NewDoc("B");
    SendMessage(g_client, WM_MDIRESTORE, b, 0);
    RECT normal{};
    // Taken before maximising, to be compared with the place the child gets back at the end.
    GetWindowRect(b, &normal);
    SendMessage(g_client, WM_MDIMAXIMIZE, b, 0);
    UserRunUntilIdle();
    ASSERT_TRUE(IsZoomed(b));
    ShowWindow(b, SW_HIDE);
    UserRunUntilIdle();
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_EQ(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), a);
    EXPECT_TRUE(IsZoomed(a));
    // The maximised state moves on with the activation, so the hidden child must lose it or two
    // children would hold it.
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_EQ(GetFocus(), a);
    // Shown again, it has the place it had before it was maximised.
    ShowWindow(b, SW_SHOWNA);
    // SW_SHOWNA shows the child without activating it, so it does not take the maximised state
    // back.
    RECT shown{};
    GetWindowRect(b, &shown);
    EXPECT_EQ(shown.left, normal.left);
    EXPECT_EQ(shown.right, normal.right);
    EXPECT_EQ(shown.bottom, normal.bottom);
}

TEST_F(MdiTest, MaximiseCascadeTileAndNext) {
    HWND a = NewDoc("A");
    HWND b = NewDoc("B");
    SendMessage(g_client, WM_MDIMAXIMIZE, b, 0);
    EXPECT_TRUE(IsZoomed(b));
    EXPECT_EQ(HIWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), 1);
    RECT cr;
    GetClientRect(g_client, &cr);
    RECT br;
    GetClientRect(b, &br);
    // A maximised child's borders lie outside the client's edges, so its client area is as wide as
    // the MDI client's.
    EXPECT_EQ(br.right, cr.right);
    // A maximised child hands its state on to the next one activated.
    SendMessage(g_client, WM_MDIACTIVATE, a, 0);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(b));
    SendMessage(g_client, WM_MDICASCADE, 0, 0);
    EXPECT_FALSE(IsZoomed(a));
    RECT ra;
    RECT rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_NE(ra.left, rb.left);
    SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_EQ(ra.top, rb.top);
    // The widths must add up exactly: a gap or an overlap between the tiles would change the sum.
    EXPECT_EQ((ra.right - ra.left) + (rb.right - rb.left), cr.right);
    HWND before = LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0));
    // With two children, next can only be the other one.
    SendMessage(g_client, WM_MDINEXT, 0, 0);
    EXPECT_NE(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), before);
}

TEST_F(MdiTest, KeyboardReachesMenusAcceleratorsAndChildren) {
    HWND a = NewDoc("A");
    HWND b = NewDoc("B");
    (void)a;
    HACCEL acc = LoadAccelerators(lib, MAKEINTRESOURCE(407));
    ASSERT_NE(acc, 0);
    // A loop of the test's own, since accelerators work only if the loop offers them the message
    // first. One that was translated must not be dispatched as well, or the key would act twice.
    auto pump = [&]() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE) != 0) {
            if (TranslateAccelerator(frame, acc, &m) != 0 || TranslateMDISysAccel(g_client, &m) != 0) {
                continue;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    };
    // Alt+V opens the window menu; "O" chooses Overlappet.
    Log().clear();
    AltKey('V');
    pump();
    Key('O');
    pump();
    ASSERT_NE(Last(WM_COMMAND), nullptr);
    EXPECT_EQ(Last(WM_COMMAND)->wParam, 601);
    // Ctrl+N through the accelerator table.
    Log().clear();
    CtrlKey('N');
    pump();
    ASSERT_NE(Last(WM_COMMAND), nullptr);
    EXPECT_EQ(Last(WM_COMMAND)->wParam, 501);
    // The high word is 1 for a command from an accelerator, which tells it from a menu choice.
    EXPECT_EQ(HIWORD(Last(WM_COMMAND)->lParam), 1);
    // Ctrl+F6 moves to the next child, Ctrl+F4 closes the active one.
    HWND before = LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0));
    EXPECT_EQ(before, b);
    // The frame's table is asked first; TranslateMDISysAccel then turns Ctrl+F6 and Ctrl+F4 into
    // system commands for the active child.
    CtrlKey(VK_F6);
    pump();
    HWND now = LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0));
    EXPECT_NE(now, before);
    CtrlKey(VK_F4);
    pump();
    EXPECT_FALSE(IsWindow(now));
    DestroyAcceleratorTable(acc);
}

TEST_F(MdiTest, ResourceNamesThatDoNotExistLoadNothing) {
    EXPECT_EQ(LoadMenu(lib, MAKEINTRESOURCE(999)), 0);
    EXPECT_EQ(LoadAccelerators(lib, "NOPE"), 0);
    // With a module handle the cursor is sought in that module; with 0 it is sought among the
    // predefined ones, where IDC_WAIT exists and 1 does not.
    EXPECT_EQ(LoadCursor(lib, MAKEINTRESOURCE(5)), 0);
    EXPECT_NE(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)), 0);
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1)), 0);
    EXPECT_NE(LoadIcon(0, MAKEINTRESOURCE(IDI_HAND)), 0);
}

// Text longer than 127 characters is cut.
std::string Title(HWND hwnd) {
    char buf[128];
    GetWindowText(hwnd, buf, sizeof buf);
    return buf;
}

// The frame's menu bar in desktop coordinates.
// The bar lies across the client area's width, just above it.
RECT BarRect(HWND frame) {
    RECT cr;
    GetClientRect(frame, &cr);
    POINT o{0, 0};
    ClientToScreen(frame, &o);
    // One row lies between the bar and the client area. With the client at y 21 and a menu height
    // of 20, top is 0 and the bar covers rows 0 to 19.
    int top = o.y - 1 - GetSystemMetrics(SM_CYMENU);
    return RECT{o.x, top, o.x + cr.right, top + GetSystemMetrics(SM_CYMENU)};
}

TEST_F(MdiTest, MaximisedChildLendsTheFrameItsBoxRestoreButtonAndName) {
    int items = GetMenuItemCount(menu);
    HWND a = NewDoc("Ark1");
    UserRunUntilIdle();
    EXPECT_EQ(Title(frame), "Calcora");
    EXPECT_EQ(GetMenuItemCount(menu), items);
    SendMessage(g_client, WM_MDIMAXIMIZE, a, 0);
    UserRunUntilIdle();
    // The child's system menu comes first, the restore button last.
    ASSERT_EQ(GetMenuItemCount(menu), items + 2);
    EXPECT_EQ(GetSubMenu(menu, 0), GetSystemMenu(a, FALSE));
    // The box put in at position 0 moves the others up by one, so the window menu is now at 2
    // instead of 1.
    EXPECT_EQ(GetSubMenu(menu, 2), windowMenu);
    EXPECT_EQ(GetMenuItemID(menu, items + 1), SC_RESTORE);
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_BITMAP, MF_BITMAP);
    EXPECT_EQ(Title(frame), "Calcora - [Ark1]");
    EXPECT_EQ(HeadlessTitle(), "Calcora - [Ark1]");
    // Both are drawn in the bar: grey boxes at its two ends.
    RECT bar = BarRect(frame);
    EXPECT_EQ(HeadlessPixel(bar.left + 2, bar.top + 2), 0xC0C0C0u);
    EXPECT_EQ(HeadlessPixel(bar.right - 4, bar.top + 4), 0xC0C0C0u);
    // White again 40 pixels from the right end, so the grey belongs to the button and not to the
    // whole bar.
    EXPECT_EQ(HeadlessPixel(bar.right - 40, bar.top + 4), 0xFFFFFFu);
    // The names follow both windows' texts.
    SetWindowText(a, "Budsjett");
    EXPECT_EQ(Title(frame), "Calcora - [Budsjett]");
    SetWindowText(frame, "Regn");
    // The frame's own text is kept apart from the child's name: setting it replaces only the part
    // before the dash.
    EXPECT_EQ(Title(frame), "Regn - [Budsjett]");
    // A second child takes over: still one box, now its own.
    HWND b = NewDoc("Ark2");
    UserRunUntilIdle();
    EXPECT_TRUE(IsZoomed(b));
    // The first child's items must leave as the second's come in, or the count would be items + 4.
    ASSERT_EQ(GetMenuItemCount(menu), items + 2);
    EXPECT_EQ(GetSubMenu(menu, 0), GetSystemMenu(b, FALSE));
    EXPECT_EQ(Title(frame), "Regn - [Ark2]");
    // The restore button restores the child and everything goes back.
    Log().clear();
    // The frame has not moved since bar was worked out, so the rectangle still holds. Six pixels
    // in from the right end hits the restore button.
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, bar.right - 6, bar.top + 6);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, bar.right - 6, bar.top + 6);
    UserRunUntilIdle();
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_EQ(GetMenuItemCount(menu), items);
    EXPECT_EQ(Title(frame), "Regn");
    EXPECT_EQ(HeadlessPixel(bar.left + 2, bar.top + 2), 0xFFFFFFu);
    // Closing a maximised child takes its items away too.
    SendMessage(g_client, WM_MDIMAXIMIZE, b, 0);
    EXPECT_EQ(GetMenuItemCount(menu), items + 2);
    SendMessage(g_client, WM_MDIDESTROY, b, 0);
    SendMessage(g_client, WM_MDIDESTROY, a, 0);
    EXPECT_EQ(GetMenuItemCount(menu), items);
    EXPECT_EQ(Title(frame), "Regn");
    // The bar belongs to the frame and must outlive the children that lent it items.
    EXPECT_TRUE(IsMenu(menu));
}

TEST_F(MdiTest, AltMinusOpensTheDocumentsSystemMenu) {
    HWND a = NewDoc("Ark1");
    UserRunUntilIdle();
    // Alt goes down first and comes up last, so the minus key arrives with Alt held. Its press
    // also carries the character.
    auto altMinus = []() {
        HeadlessPostKey(VK_MENU, true);
        HeadlessPostKey(VK_OEM_MINUS, true, '-');
        HeadlessPostKey(VK_OEM_MINUS, false);
        HeadlessPostKey(VK_MENU, false);
        UserRunUntilIdle();
    };
    // A child in its own frame: its own system menu under its caption.
    Log().clear();
    altMinus();
    ASSERT_TRUE(UserMenuActive());
    const Seen* init = Last(WM_INITMENU);
    ASSERT_NE(init, nullptr);
    // WM_INITMENU goes to the window that owns the opened menu, here the child itself.
    EXPECT_EQ(init->hwnd, a);
    EXPECT_EQ(init->wParam, GetSystemMenu(a, FALSE));
    Key('K');  // Ma&ksimer
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    ASSERT_TRUE(IsZoomed(a));
    // Maximised: the box in the frame's bar opens, with Restore enabled and
    // Move grayed; its commands reach the child as system commands.
    Log().clear();
    altMinus();
    ASSERT_TRUE(UserMenuActive());
    HMENU sys = GetSystemMenu(a, FALSE);
    const Seen* popup = Last(WM_INITMENUPOPUP);
    ASSERT_NE(popup, nullptr);
    // The popup is the child's system menu, but it opens from the frame's bar, so the frame gets
    // the message.
    EXPECT_EQ(popup->hwnd, frame);
    EXPECT_EQ(popup->wParam, sys);
    EXPECT_EQ(GetMenuState(sys, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    Key('G');  // &Gjenopprett
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    EXPECT_FALSE(IsZoomed(a));
    // That the child is restored does not show by which way, so the log is searched for the
    // command arriving at the child.
    bool toChild = false;
    for (const Seen& s : Log()) {
        if (s.hwnd == a && s.msg == WM_SYSCOMMAND && s.wParam == SC_RESTORE) {
            toChild = true;
        }
    }
    EXPECT_TRUE(toChild);
    // Alt+Space still opens the frame's own system menu.
    Log().clear();
    AltKey(VK_SPACE);
    UserRunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    EXPECT_EQ(Last(WM_INITMENU)->hwnd, frame);
    Key(VK_ESCAPE);
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
}

TEST_F(MdiTest, SetMenuMovesTheMaximisedItemsAndKeepsTheWindowMenu) {
    int items = GetMenuItemCount(menu);
    int windowItems = GetMenuItemCount(windowMenu);
    HWND a = NewDoc("Ark1");
    SendMessage(g_client, WM_MDIMAXIMIZE, a, 0);
    ASSERT_EQ(GetMenuItemCount(menu), items + 2);
    // A second copy of the same resource, so both bars start with the same number of items.
    HMENU other = LoadMenu(lib, MAKEINTRESOURCE(406));
    ASSERT_NE(other, 0);
    // A new bar, the window menu kept (0).
    LRESULT old = SendMessage(g_client, WM_MDISETMENU, 0, MAKELPARAM(other, 0));
    EXPECT_EQ(static_cast<HMENU>(old), menu);
    EXPECT_EQ(GetMenu(frame), other);
    EXPECT_EQ(GetMenuItemCount(menu), items);  // the old bar is left as it was
    ASSERT_EQ(GetMenuItemCount(other), items + 2);
    EXPECT_EQ(GetSubMenu(other, 0), GetSystemMenu(a, FALSE));
    // The list is a separator and one child. The window menu is still the popup of the old bar,
    // though that bar is no longer shown.
    EXPECT_EQ(GetMenuItemCount(windowMenu), windowItems + 2);  // the child is still listed
    EXPECT_EQ(Title(frame), "Calcora - [Ark1]");
    // A window menu that is no menu is not taken.
    SendMessage(g_client, WM_MDISETMENU, 0, MAKELPARAM(0, 0x7FF0));
    EXPECT_EQ(GetMenuItemCount(windowMenu), windowItems + 2);
    // Destroying a bar that holds the box leaves the child's system menu
    // alone.
    HMENU sys = GetSystemMenu(a, FALSE);
    SendMessage(g_client, WM_MDISETMENU, 0, MAKELPARAM(menu, 0));
    EXPECT_EQ(GetSubMenu(menu, 0), sys);
    // SetMenu swaps the bar without going through the client, so the box stays in the old one.
    // DestroyMenu also destroys submenus, and so meets the child's system menu there.
    SetMenu(frame, other);
    DestroyMenu(menu);
    EXPECT_TRUE(IsMenu(sys));
    EXPECT_EQ(GetSystemMenu(a, FALSE), sys);
}

TEST_F(MdiTest, DocumentMovedFromItsSystemMenuByKeyboard) {
    HWND a = NewDoc("Ark1");
    UserRunUntilIdle();
    RECT before;
    GetWindowRect(a, &before);
    HeadlessPostKey(VK_MENU, true);
    HeadlessPostKey(VK_OEM_MINUS, true, '-');
    HeadlessPostKey(VK_OEM_MINUS, false);
    HeadlessPostKey(VK_MENU, false);
    UserRunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    // The menu has to be open before the letter comes, and tracking has to be on before the
    // arrows, hence the runs in between.
    Key('F');  // &Flytt
    UserRunUntilIdle();
    Key(VK_RIGHT);
    Key(VK_DOWN);
    Key(VK_RETURN);
    UserRunUntilIdle();
    RECT after;
    GetWindowRect(a, &after);
    EXPECT_EQ(after.left - before.left, 8);
    EXPECT_EQ(after.top - before.top, 8);
    // An unchanged width shows that the child was moved and not sized.
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

}  // namespace
