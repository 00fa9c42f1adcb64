/*
 * Tests window management from outside: creation and destruction, classes and procedures, the
 * window tree, geometry, activation, capture, mouse clicks and a few rectangle and metrics
 * helpers. Tests act through API calls or through mouse input posted to the headless screen, then
 * compare return values, window state and the log of messages that window procedures received.
 * Posted input is handled by UserRunUntilIdle, so that call stands between posting and checking.
 * The log keeps growing, so tests clear it where earlier messages would blur a count or an order.
 * Subclass and Superclass forward through globals that their test fills in first.
 */
#include <cstring>

#include "fixture.h"

namespace {

using WindowTest = UserTest;

TEST_F(WindowTest, CreationAndDestructionSendTheirMessagesInOrder) {
    HWND top = Top("Main", WS_OVERLAPPEDWINDOW);
    ASSERT_NE(top, 0);
    // Just the five listed messages are compared, so others may come between them without failing
    // the test.
    EXPECT_EQ(Only({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}, top),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    HWND child = Child(top, 5);
    ASSERT_NE(child, 0);
    const Seen* notify = Last(WM_PARENTNOTIFY);
    ASSERT_NE(notify, nullptr);
    EXPECT_EQ(notify->wParam, WM_CREATE);
    // WM_PARENTNOTIFY carries the event in wParam and, for a creation, the child's handle in the
    // low word of lParam.
    EXPECT_EQ(LOWORD(notify->lParam), child);
    Log().clear();
    EXPECT_TRUE(DestroyWindow(top));
    // Handle and message are kept as pairs in one list, because the order between the two windows
    // matters: the parent hears WM_DESTROY before its child, but WM_NCDESTROY after the child is
    // completely gone.
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : Log()) {
        if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) {
            order.emplace_back(s.hwnd, s.msg);
        }
    }
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                         {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(top));
}

// Answering -1 to WM_CREATE makes CreateWindow give up and return 0. The messages before it go to
// DefWindowProc, so creation gets as far as WM_CREATE before it is refused.
LRESULT RefuseCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        return -1;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, BadCreationsFailWithoutLeavingAWindow) {
    WNDCLASS wc;
    wc.lpfnWndProc = RefuseCreate;
    wc.lpszClassName = "Refuser";
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(CreateWindow("Refuser", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    // A child needs a parent that exists.
    EXPECT_EQ(CreateWindow("RecTest", "", WS_CHILD, 0, 0, 10, 10, 0x7FF0, 0, 1, nullptr), 0);
    // No top-level window remains, not even the refused one, which already had a handle when
    // WM_CREATE reached it. The check relies on the test making no other window that survives.
    EXPECT_EQ(GetTopWindow(0), 0);
}

TEST_F(WindowTest, ClassesRegisterOnceAndKeepTheirExtraBytes) {
    WNDCLASS again;
    again.lpfnWndProc = RecordingProc;
    again.hInstance = 1;
    again.lpszClassName = "rectest";  // names match without regard to case
    EXPECT_EQ(RegisterClass(&again), 0);
    WNDCLASS info;
    ASSERT_TRUE(GetClassInfo(1, "RECTEST", &info));
    EXPECT_EQ(info.cbWndExtra, 8);
    EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
    HWND top = Top();
    // The setters return the previous value, so 0 also shows that extra bytes start cleared. The
    // word at offset 2 fills bytes 2 and 3 and the long at 4 fills bytes 4 to 7, so writing the
    // long must leave the word alone.
    EXPECT_EQ(SetWindowWord(top, 2, 0x1234), 0);
    EXPECT_EQ(GetWindowWord(top, 2), 0x1234);
    SetWindowLong(top, 4, static_cast<LONG>(0xCAFEBABE));
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLong(top, 4)), 0xCAFEBABEu);
    EXPECT_EQ(GetWindowWord(top, 2), 0x1234);
    // Outside the extra bytes nothing is read or written.
    EXPECT_EQ(SetWindowWord(top, 7, 1), 0);
    // A long at 6 would need bytes 6 to 9 of the 8 there are. Bytes 6 and 7 hold non-zero parts of
    // the long written above, so the answer 0 shows that no partial read is made.
    EXPECT_EQ(GetWindowLong(top, 6), 0);
    EXPECT_EQ(SetClassWord(top, 2, 0x55AA), 0);
    EXPECT_EQ(GetClassWord(top, 2), 0x55AA);
    // Byte 3 was just written as part of the word at 2, yet a word starting there runs past the
    // class's extra bytes and reads as 0.
    EXPECT_EQ(GetClassWord(top, 3), 0);
    char name[16];
    // The length leaves out the terminating NUL, and the name comes back as it was first
    // registered, not as the lookups above spelled it.
    EXPECT_EQ(GetClassName(top, name, sizeof name), 7);
    EXPECT_STREQ(name, "RecTest");
    // A class with windows cannot go.
    EXPECT_FALSE(UnregisterClass("RecTest", 1));
    DestroyWindow(top);
    EXPECT_TRUE(UnregisterClass("RecTest", 1));
}

int g_subclassed = 0;
// A token for the replaced procedure, as SetWindowLong returns it, not a pointer. CallWindowProc
// takes this form as well as the plain WNDPROC that Superclass passes.
LONG g_oldProc = 0;
LRESULT Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 1) {
        ++g_subclassed;
    }
    return CallWindowProc(g_oldProc, hwnd, msg, wParam, lParam);
}

WNDPROC g_superBase = nullptr;
// Answers one message itself and hands on the rest. g_superBase must be set before a window of the
// new class is created, since the creation messages already come through here.
LRESULT Superclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 2) {
        return 77;
    }
    return CallWindowProc(g_superBase, hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, SubclassingAndSuperclassingReachTheOldProcedure) {
    HWND top = Top();
    g_subclassed = 0;
    // A procedure goes into the window as a 32-bit LONG, so WndProcToken makes a token for it and
    // WndProcFromToken turns the old one back into a pointer for comparison.
    g_oldProc = SetWindowLong(top, GWL_WNDPROC, WndProcToken(Subclass));
    EXPECT_EQ(WndProcFromToken(g_oldProc), &RecordingProc);
    Log().clear();
    SendMessage(top, WM_USER + 1, 3, 4);
    EXPECT_EQ(g_subclassed, 1);
    EXPECT_EQ(Count(WM_USER + 1), 1);  // passed on to the class procedure
    EXPECT_EQ(GetWindowProc(top), &Subclass);
    EXPECT_EQ(SetWindowLong(top, GWL_WNDPROC, 0x1234), 0);  // not a procedure: refused
    EXPECT_EQ(GetWindowProc(top), &Subclass);

    WNDCLASS wc;
    // Subclassing changed that one window and not its class, so the class still gives the
    // procedure it was registered with as the base for the new class.
    ASSERT_TRUE(GetClassInfo(1, "RecTest", &wc));
    g_superBase = wc.lpfnWndProc;
    wc.lpfnWndProc = Superclass;
    wc.lpszClassName = "SuperRec";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND s = CreateWindow("SuperRec", "", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, 1, nullptr);
    ASSERT_NE(s, 0);
    EXPECT_EQ(SendMessage(s, WM_USER + 2, 0, 0), 77);
    Log().clear();
    SendMessage(s, WM_USER + 3, 0, 0);
    EXPECT_EQ(Count(WM_USER + 3, s), 1);
}

TEST_F(WindowTest, TreeQueriesFollowParentsOwnersAndStacking) {
    HWND top = Top();
    HWND a = Child(top, 1);
    HWND b = Child(top, 2);
    HWND grand = Child(a, 3);
    // The owner given is the child a, but ownership belongs to top-level windows, so it moves up
    // to top. For a popup GetParent answers with the owner.
    HWND popup = CreateWindow("RecTest", "Owned", WS_POPUP, 0, 0, 10, 10, a, 0, 1, nullptr);
    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetParent(popup), top);  // the owner is the top-level window
    EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
    EXPECT_TRUE(IsChild(top, grand));
    EXPECT_FALSE(IsChild(a, b));
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);  // newest on top
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
    EXPECT_EQ(GetDlgItem(top, 1), a);
    EXPECT_EQ(GetDlgCtrlID(b), 2);
    // The two flags make the zero position and size ignored; the call changes the stacking order
    // alone.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    std::vector<HWND> seen;
    // The lambda captures nothing because it has to convert to a plain callback pointer; the
    // vector travels through the LPARAM instead.
    EnumChildWindows(top, [](HWND h, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&seen));
    // The walk follows the stacking order and goes into each child before its next sibling: a was
    // raised to the front, then comes its own child, then b.
    EXPECT_EQ(seen, (std::vector<HWND>{a, grand, b}));
    EXPECT_EQ(FindWindow("rectest", "Top"), top);
    // A null class name matches windows of any class, leaving the title to decide.
    EXPECT_EQ(FindWindow(nullptr, "Owned"), popup);
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(popup));  // owned windows go with their owner
}

TEST_F(WindowTest, GeometryAndCoordinateMapping) {
    BindAside();  // the window tested keeps its own frame and caption
    HWND top = Top("G", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 300, 200);
    RECT wr;
    GetWindowRect(top, &wr);
    EXPECT_EQ(wr.left, 40);
    EXPECT_EQ(wr.right, 340);
    RECT cr;
    GetClientRect(top, &cr);
    int frame = GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(cr.right, 300 - 2 * frame);
    // The caption metric counts one line that is shared with the border, hence the minus 1. With
    // the metric at 20 the caption takes 19 rows, and the client height is 181 less the two
    // frames.
    EXPECT_EQ(cr.bottom, 200 - 2 * frame - (GetSystemMetrics(SM_CYCAPTION) - 1));
    RECT adj{0, 0, cr.right, cr.bottom};
    // The reverse calculation: from the client size back to the 300 x 200 of the whole window.
    AdjustWindowRect(&adj, WS_OVERLAPPEDWINDOW, FALSE);
    EXPECT_EQ(adj.right - adj.left, 300);
    EXPECT_EQ(adj.bottom - adj.top, 200);
    HWND c = Child(top, 1, 10, 20, 50, 40);
    POINT p{0, 0};
    ClientToScreen(c, &p);
    EXPECT_EQ(p.x, 40 + frame + 10);
    // The child's place adds up from the window's top, the frame, the caption and its own offset:
    // 30 + frame + 19 + 20.
    EXPECT_EQ(p.y, 30 + frame + GetSystemMetrics(SM_CYCAPTION) - 1 + 20);
    EXPECT_EQ(WindowFromPoint(POINT{p.x + 1, p.y + 1}), c);
    ScreenToClient(c, &p);
    EXPECT_EQ(p.x, 0);
    // Moving the parent carries the child along.
    MoveWindow(top, 0, 0, 300, 200, TRUE);
    POINT q{0, 0};
    ClientToScreen(c, &q);
    EXPECT_EQ(q.x, frame + 10);
    // WM_NCHITTEST takes screen coordinates. With the window now at (0, 0) they equal offsets
    // within the window, so the points below can be written straight from the frame width.
    EXPECT_EQ(SendMessage(top, WM_NCHITTEST, 0, MAKELPARAM(150, static_cast<WORD>(frame + 5))), HTCAPTION);
    EXPECT_EQ(SendMessage(top, WM_NCHITTEST, 0, MAKELPARAM(1, 100)), HTLEFT);
    EXPECT_EQ(SendMessage(top, WM_NCHITTEST, 0, MAKELPARAM(frame + 3, static_cast<WORD>(frame + 3))), HTSYSMENU);
    EXPECT_EQ(SendMessage(top, WM_NCHITTEST, 0, MAKELPARAM(300 - frame - 3, static_cast<WORD>(frame + 3))), HTMAXBUTTON);
}

TEST_F(WindowTest, ShowWindowMinimisesMaximisesAndRestores) {
    BindAside();  // the window tested keeps its own frame and caption
    HWND top = Top("S", WS_OVERLAPPEDWINDOW, 40, 30, 300, 200);
    EXPECT_FALSE(IsWindowVisible(top));
    // ShowWindow returns whether the window was visible before the call, so the first showing
    // gives FALSE and the hiding at the end gives TRUE.
    EXPECT_FALSE(ShowWindow(top, SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_EQ(GetActiveWindow(), top);
    Log().clear();
    ShowWindow(top, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(top));
    const Seen* size = Last(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_MAXIMIZED);
    RECT cr;
    GetClientRect(top, &cr);
    // A maximised window's client area spans the full screen width, so its side frames lie outside
    // the screen.
    EXPECT_EQ(cr.right, GetSystemMetrics(SM_CXSCREEN));
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    EXPECT_FALSE(IsZoomed(top));
    EXPECT_EQ(Last(WM_SIZE)->wParam, SIZE_MINIMIZED);
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsIconic(top));
    RECT wr;
    GetWindowRect(top, &wr);
    // Restoring from the icon gives back the rectangle from creation, not the maximised one: left
    // 40 and bottom 30 + 200.
    EXPECT_EQ(wr.left, 40);
    EXPECT_EQ(wr.bottom, 230);
    EXPECT_EQ(Last(WM_SIZE)->wParam, SIZE_RESTORED);
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(top));
    EXPECT_EQ(GetActiveWindow(), 0);
}

TEST_F(WindowTest, TextGoesThroughTheWindowProcedure) {
    HWND top = Top("Hello");
    char buf[4];
    // Four bytes hold three characters and the NUL; the result counts the characters copied, not
    // the full length of the title.
    EXPECT_EQ(GetWindowText(top, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "Hel");
    SetWindowText(top, "Regneark \xE6\xF8\xE5");
    // Each of the three letters beyond ASCII is a single byte here, so the length is 8 + 1 + 3.
    EXPECT_EQ(GetWindowTextLength(top), 12);
    EXPECT_EQ(Count(WM_SETTEXT, top), 1);
    EXPECT_EQ(HeadlessTitle(), "Regneark \xE6\xF8\xE5");  // the active window names the desktop
}

TEST_F(WindowTest, ActivationAndFocusNotifyBothSides) {
    BindAside();  // the window tested keeps its own frame and caption
    HWND a = Top("A");
    HWND b = Top("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100);
    EXPECT_EQ(GetActiveWindow(), b);
    HWND c = Child(a, 9);
    Log().clear();
    // SetFocus returns the window that had the focus before. Focusing a child of an inactive
    // window first has to activate its top-level window, which is why a becomes active.
    EXPECT_EQ(SetFocus(c), b);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), c);
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : Log()) {
        if (s.msg == WM_ACTIVATE || s.msg == WM_NCACTIVATE || s.msg == WM_KILLFOCUS || s.msg == WM_SETFOCUS) {
            order.emplace_back(s.hwnd, s.msg);
        }
    }
    ASSERT_FALSE(order.empty());
    // The first and last messages alone are fixed: the old window's caption is told first, and the
    // new focus window hears last.
    EXPECT_EQ(order.front(), std::make_pair(b, WM_NCACTIVATE));
    EXPECT_EQ(order.back(), std::make_pair(c, WM_SETFOCUS));
    // Points into the log itself, so it is used up before the clicks below add more entries.
    const Seen* act = nullptr;
    for (const Seen& s : Log()) {
        if (s.msg == WM_ACTIVATE && s.hwnd == a) {
            act = &s;
        }
    }
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(act->wParam, WA_ACTIVE);
    EXPECT_EQ(LOWORD(act->lParam), b);
    // A click on the inactive window activates it.
    RECT br;
    GetWindowRect(b, &br);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, br.right - 20, br.bottom - 20);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, br.right - 20, br.bottom - 20);
    UserRunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_GE(Count(WM_MOUSEACTIVATE, b), 1);
    EXPECT_EQ(Count(WM_LBUTTONDOWN, b), 1);
    // The active window going away hands activation on.
    DestroyWindow(b);
    EXPECT_EQ(GetActiveWindow(), a);
    // Disabled windows lose the focus.
    SetFocus(c);
    EnableWindow(c, FALSE);
    // Requires that c lost the focus and leaves open which window has it now.
    EXPECT_NE(GetFocus(), c);
    EXPECT_FALSE(IsWindowEnabled(c));
}

TEST_F(WindowTest, CaptureKeepsTheMouse) {
    HWND a = Top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    Log().clear();
    // The point lies well outside the 200 x 150 window, so the capture alone can bring the move to
    // it.
    HeadlessPostMouseMove(400, 400);
    UserRunUntilIdle();
    const Seen* move = Last(WM_MOUSEMOVE);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->hwnd, a);
    POINT p{400, 400};
    ScreenToClient(a, &p);
    // Mouse coordinates are signed 16-bit values relative to the client area. The cast keeps the
    // sign, which matters once a captured mouse goes left of or above the window.
    EXPECT_EQ(static_cast<int16_t>(LOWORD(move->lParam)), p.x);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(WindowTest, DoubleClicksNeedTheClassStyle) {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Dbl";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND d = CreateWindow("Dbl", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    HWND r = Top("R", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    // x = 10 falls in the window with CS_DBLCLKS and x = 210 in the one without. The clock is not
    // advanced between the clicks, so both pairs are quick enough, and the class style decides:
    // the second press becomes WM_LBUTTONDBLCLK in one and stays WM_LBUTTONDOWN in the other.
    for (int x : {10, 210}) {
        for (int i = 0; i < 2; ++i) {
            HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, 10);
            HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, 10);
        }
    }
    UserRunUntilIdle();
    EXPECT_EQ(Count(WM_LBUTTONDBLCLK, d), 1);
    EXPECT_EQ(Count(WM_LBUTTONDOWN, d), 1);
    EXPECT_EQ(Count(WM_LBUTTONDBLCLK, r), 0);
    EXPECT_EQ(Count(WM_LBUTTONDOWN, r), 2);
}

TEST_F(WindowTest, CaptionDragMovesTheWindow) {
    BindAside();  // the window tested keeps its own frame and caption
    HWND a = Top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 150);
    // The press is 8 rows below the window's top, on the caption. Moving the mouse by (20, 30)
    // must carry the corner from (50, 50) to (70, 80) with the size unchanged.
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, 150, 58);
    HeadlessPostMouseMove(170, 88);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, 170, 88);
    UserRunUntilIdle();
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right - r.left, 200);
    // The low four bits of a WM_SYSCOMMAND code are used by the system, so they are masked off
    // before comparing.
    EXPECT_EQ(Last(WM_SYSCOMMAND)->wParam & 0xFFF0, SC_MOVE);
}

TEST_F(WindowTest, RectangleHelpers) {
    struct Case {
        RECT a, b, inter;
        BOOL hit;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, TRUE},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}, TRUE},
    };
    // Right and bottom edges are exclusive: a rectangle ending at x = 10 does not meet one
    // starting there, and the result is then the empty rectangle.
    for (const Case& c : cases) {
        RECT r;
        EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.hit);
        EXPECT_TRUE(EqualRect(&r, &c.inter));
    }
    RECT u;
    RECT a{0, 0, 10, 10};
    RECT b{20, 20, 30, 30};
    UnionRect(&u, &a, &b);
    EXPECT_EQ(u.right, 30);
    RECT rest;
    RECT cut{0, 0, 4, 10};
    // The cut covers the full height of a, so what remains is still a rectangle, starting at x =
    // 4.
    EXPECT_TRUE(SubtractRect(&rest, &a, &cut));
    EXPECT_EQ(rest.left, 4);
    EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 0}));
}

TEST_F(WindowTest, SystemMetricsAndColoursAreTheVgaDefaults) {
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 18);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), ScreenWidth());
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    // An index that names no system colour gives 0.
    EXPECT_EQ(GetSysColor(99), 0u);
}

}  // namespace

TEST_F(WindowTest, TheWindowLosingTheCaptureHearsWhoHasItNow) {
    HWND a = Top("A", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = Top("B", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    SetCapture(a);
    EXPECT_EQ(Count(WM_CAPTURECHANGED), 0) << "taking a free capture tells nobody";
    SetCapture(a);
    EXPECT_EQ(Count(WM_CAPTURECHANGED), 0) << "taking it again tells nobody";
    SetCapture(b);
    ASSERT_EQ(Count(WM_CAPTURECHANGED, a), 1);
    // lParam names the window that takes over the capture, and is 0 when it was simply released.
    EXPECT_EQ(static_cast<HWND>(Last(WM_CAPTURECHANGED)->lParam), b);
    ReleaseCapture();
    ASSERT_EQ(Count(WM_CAPTURECHANGED, b), 1);
    EXPECT_EQ(static_cast<HWND>(Last(WM_CAPTURECHANGED)->lParam), 0);
    ReleaseCapture();
    EXPECT_EQ(Count(WM_CAPTURECHANGED), 2) << "releasing no capture tells nobody";
}

TEST_F(WindowTest, TwoClicksMakeADoubleClickWithinTheDoubleClickTime) {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "DblTime";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND d = CreateWindow("DblTime", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    UINT saved = GetDoubleClickTime();
    EXPECT_EQ(saved, 500u);
    // The last two cases would come out the other way under the default of 500: a gap of 300 would
    // be a double click and one of 700 would not. They show that the time set is the one used.
    const struct {
        UINT time;
        uint32_t gap;
        int doubles;
    } cases[] = {{500, 400, 1}, {500, 600, 0}, {200, 300, 0}, {800, 700, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        SetDoubleClickTime(c.time);
        EXPECT_EQ(GetDoubleClickTime(), c.time);
        Log().clear();
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, 10, 10);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, 10, 10);
        // The first click is handled before the clock moves, so the gap lies between the two
        // clicks.
        UserRunUntilIdle();
        HeadlessAdvanceTime(c.gap);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, 10, 10);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, 10, 10);
        UserRunUntilIdle();
        EXPECT_EQ(Count(WM_LBUTTONDBLCLK, d), c.doubles);
        // 1000 is longer than the largest time set, 800, so the last click here cannot pair with
        // the first click of the next case.
        HeadlessAdvanceTime(1000);   // the next case starts afresh
    }
    SetDoubleClickTime(0);
    EXPECT_EQ(GetDoubleClickTime(), 500u) << "0 means the default";
    SetDoubleClickTime(saved);
}
