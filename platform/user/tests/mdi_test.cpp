#include <cstring>
#include <string>

#include "fixture.h"
#include "platform/kernel/module.h"

namespace {

HWND g_client = 0;

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Seen{hwnd, msg, wParam, lParam});
    return DefFrameProc(hwnd, g_client, msg, wParam, lParam);
}

LRESULT DocProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Seen{hwnd, msg, wParam, lParam});
    if (msg == WM_PAINT) {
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
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

class MdiTest : public UserTest {
protected:
    HWND frame = 0;
    HMENU menu = 0;
    HMENU windowMenu = 0;
    HINSTANCE lib = 0;

    void SetUp() override {
        UserTest::SetUp();
        lib = LoadLibrary("USRTEST");
        ASSERT_GE(lib, 32);
        WNDCLASS wc;
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "QzrWParent";
        wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
        ASSERT_NE(RegisterClass(&wc), 0);
        wc = WNDCLASS{};
        wc.lpfnWndProc = DocProc;
        wc.lpszClassName = "QzrWSheet";
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.cbWndExtra = 8;
        ASSERT_NE(RegisterClass(&wc), 0);
        menu = LoadMenu(lib, MAKEINTRESOURCE(406));
        ASSERT_NE(menu, 0);
        windowMenu = GetSubMenu(menu, 1);
        frame = CreateWindow("QzrWParent", "Calcora", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, 0,
                             CW_USEDEFAULT, 0, 0, menu, 0, nullptr);
        ASSERT_NE(frame, 0);
        CLIENTCREATESTRUCT ccs;
        ccs.hWindowMenu = windowMenu;
        ccs.idFirstChild = 901;
        RECT cr;
        GetClientRect(frame, &cr);
        g_client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE, 0,
                                0, cr.right, cr.bottom, frame, static_cast<HMENU>(0xCAC), 0, &ccs);
        ASSERT_NE(g_client, 0);
        ShowWindow(frame, SW_SHOWNORMAL);
        UpdateWindow(frame);
        UserRunUntilIdle();
    }
    void TearDown() override {
        UserTest::TearDown();
        g_client = 0;
        if (lib >= 32) {
            FreeLibrary(lib);
        }
    }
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
    int f = GetSystemMetrics(SM_CXFRAME);
    // The active caption is navy, with white text centred in it.
    uint32_t navy = 0x000080;
    RECT caption{fr.left + f + 20, fr.top + f, fr.right - f - 40, fr.top + f + 18};
    EXPECT_GT(HeadlessCountPixels(caption, navy), (caption.right - caption.left) * 10);
    EXPECT_GT(HeadlessCountPixels(caption, 0xFFFFFF), 10);
    // Frame border grey, outer line black; the system-menu box is grey.
    EXPECT_EQ(HeadlessPixel(fr.left, fr.top + 50), 0x000000u);
    EXPECT_EQ(HeadlessPixel(fr.left + 1, fr.top + 50), 0xC0C0C0u);
    EXPECT_EQ(HeadlessPixel(fr.left + f + 2, fr.top + f + 2), 0xC0C0C0u);
    // The menu bar: white with black text.
    int barTop = fr.top + f + GetSystemMetrics(SM_CYCAPTION) - 1;
    RECT bar{fr.left + f, barTop, fr.left + f + 100, barTop + GetSystemMetrics(SM_CYMENU)};
    EXPECT_GT(HeadlessCountPixels(bar, 0xFFFFFF), 500);
    EXPECT_GT(HeadlessCountPixels(bar, 0x000000), 10);
    // The child paints a red box and text in its client area.
    POINT origin{0, 0};
    ClientToScreen(doc, &origin);
    EXPECT_EQ(HeadlessPixel(origin.x + 20, origin.y + 20), 0xFF0000u);
    RECT text{origin.x + 10, origin.y + 50, origin.x + 90, origin.y + 70};
    EXPECT_GT(HeadlessCountPixels(text, 0x000000), 10);
    // The MDI client's background is the application workspace colour.
    RECT cr;
    GetWindowRect(g_client, &cr);
    EXPECT_EQ(HeadlessPixel(cr.right - 3, cr.bottom - 3), 0xFFFFFFu);
}

TEST_F(MdiTest, ChildrenAreListedInTheWindowMenuAndActivatedFromIt) {
    int items = GetMenuItemCount(windowMenu);
    HWND a = NewDoc("Ark1");
    HWND b = NewDoc("Ark2");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(GetDlgCtrlID(a), 901);
    EXPECT_EQ(GetDlgCtrlID(b), 902);
    LRESULT active = SendMessage(g_client, WM_MDIGETACTIVE, 0, 0);
    EXPECT_EQ(LOWORD(active), b);
    EXPECT_EQ(GetFocus(), b);
    ASSERT_EQ(GetMenuItemCount(windowMenu), items + 3);  // separator and two children
    EXPECT_EQ(MenuText(items + 1), "&1 Ark1");
    EXPECT_EQ(MenuText(items + 2), "&2 Ark2");
    EXPECT_EQ(GetMenuState(windowMenu, 902, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // Choosing a child in the window menu activates it.
    Log().clear();
    SendMessage(frame, WM_COMMAND, 901, 0);
    EXPECT_EQ(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), a);
    const Seen* act = nullptr;
    for (const Seen& s : Log()) {
        if (s.msg == WM_MDIACTIVATE && s.hwnd == a) {
            act = &s;
        }
    }
    ASSERT_NE(act, nullptr);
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
    EXPECT_EQ(GetMenuItemCount(windowMenu), items);
    EXPECT_EQ(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0), 0);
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
    EXPECT_EQ((ra.right - ra.left) + (rb.right - rb.left), cr.right);
    HWND before = LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0));
    SendMessage(g_client, WM_MDINEXT, 0, 0);
    EXPECT_NE(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)), before);
}

TEST_F(MdiTest, KeyboardReachesMenusAcceleratorsAndChildren) {
    HWND a = NewDoc("A");
    HWND b = NewDoc("B");
    (void)a;
    HACCEL acc = LoadAccelerators(lib, MAKEINTRESOURCE(407));
    ASSERT_NE(acc, 0);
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
    EXPECT_EQ(HIWORD(Last(WM_COMMAND)->lParam), 1);
    // Ctrl+F6 moves to the next child, Ctrl+F4 closes the active one.
    HWND before = LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0));
    EXPECT_EQ(before, b);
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
    EXPECT_EQ(LoadCursor(lib, MAKEINTRESOURCE(5)), 0);
    EXPECT_NE(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)), 0);
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1)), 0);
    EXPECT_NE(LoadIcon(0, MAKEINTRESOURCE(IDI_HAND)), 0);
}

}  // namespace
