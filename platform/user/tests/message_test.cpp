#include "fixture.h"

namespace {

using MessageTest = UserTest;

TEST_F(MessageTest, PostedMessagesComeInOrderSentOnesAtOnce) {
    HWND a = Top("A", WS_OVERLAPPEDWINDOW);
    Log().clear();
    PostMessage(a, WM_USER + 1, 1, 0);
    PostMessage(a, WM_USER + 2, 2, 0);
    SendMessage(a, WM_USER + 3, 3, 0);
    EXPECT_EQ(Count(WM_USER + 3), 1);
    EXPECT_EQ(Count(WM_USER + 1), 0);
    PostQuitMessage(5);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 2);
    // WM_QUIT waits behind the posted messages and ends GetMessage.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 5);
    EXPECT_FALSE(PostMessage(0x7FF0, WM_USER, 0, 0));
}

TEST_F(MessageTest, PeekMessageFiltersByWindowAndRange) {
    HWND a = Top("A", WS_OVERLAPPEDWINDOW);
    HWND b = Top("B", WS_OVERLAPPEDWINDOW);
    UserRunUntilIdle();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(a, WM_COMMAND, 9, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessage(&m, 0, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(m.wParam, 9);
    EXPECT_FALSE(PeekMessage(&m, 0, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    // PM_NOREMOVE left the message where it was.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    // Messages of a destroyed window are dropped.
    PostMessage(a, WM_USER + 5, 0, 0);
    DestroyWindow(a);
    EXPECT_FALSE(PeekMessage(&m, 0, WM_USER + 5, WM_USER + 5, PM_REMOVE));
}

TEST_F(MessageTest, PaintsComeAfterPostedMessagesAndEraseWithTheClassBrush) {
    HWND a = Top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150);
    UserRunUntilIdle();
    Log().clear();
    InvalidateRect(a, nullptr, TRUE);
    PostMessage(a, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessage(&m);
    EXPECT_EQ(Count(WM_ERASEBKGND, a), 1);
    RECT upd;
    EXPECT_FALSE(GetUpdateRect(a, &upd, FALSE));
    POINT p{20, 20};
    ClientToScreen(a, &p);
    EXPECT_EQ(HeadlessPixel(p.x, p.y), 0xFFFFFFu);  // COLOR_WINDOW
    // ValidateRect takes a pending paint away.
    InvalidateRect(a, nullptr, FALSE);
    ValidateRect(a, nullptr);
    EXPECT_FALSE(PeekMessage(&m, a, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(MessageTest, TranslateMessageMakesCharacters) {
    HWND a = Top();
    UserRunUntilIdle();
    SetFocus(a);
    struct Case {
        std::vector<std::pair<WORD, bool>> keys;
        uint8_t ch;  // given by the desktop, 0 for none
        UINT msg;
        WPARAM expected;
    } cases[] = {
        {{{'A', true}, {'A', false}}, 0, WM_CHAR, 'a'},
        {{{VK_SHIFT, true}, {'A', true}, {'A', false}, {VK_SHIFT, false}}, 0, WM_CHAR, 'A'},
        {{{VK_CONTROL, true}, {'C', true}, {'C', false}, {VK_CONTROL, false}}, 0, WM_CHAR, 3},
        {{{VK_SHIFT, true}, {'1', true}, {'1', false}, {VK_SHIFT, false}}, 0, WM_CHAR, '!'},
        {{{VK_OEM_3, true}, {VK_OEM_3, false}}, 0xF8, WM_CHAR, 0xF8},  // a Norwegian key giving ø
        {{{VK_RETURN, true}, {VK_RETURN, false}}, 0, WM_CHAR, 0x0D},
    };
    for (const Case& c : cases) {
        Log().clear();
        for (auto [vk, down] : c.keys) {
            HeadlessPostKey(vk, down, down && vk != VK_SHIFT && vk != VK_CONTROL ? c.ch : 0);
        }
        UserRunUntilIdle();
        const Seen* ch = Last(c.msg);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->wParam, c.expected);
        EXPECT_EQ(Count(WM_CHAR), 1);
    }
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

// Each key-down keeps the character the desktop gave it, also when more
// input is taken in before the program reads the first: a capital brought
// on a key without Shift is not turned into the key's own small letter.
TEST_F(MessageTest, KeysQueuedAheadKeepTheirOwnCharacters) {
    HWND a = Top();
    UserRunUntilIdle();
    SetFocus(a);
    struct Case {
        const char* what;
        uint8_t first, second;    // given by the desktop, 0 for none
        WPARAM firstChar, secondChar;
    } cases[] = {
        {"two capitals", 0xC5, 0xC9, 0xC5, 0xC9},
        {"a capital, then the key alone", 0xC5, 0, 0xC5, 'a'},
        {"the key alone, then a capital", 0, 'Q', 'a', 'Q'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().clear();
        HeadlessPostKey('A', true, c.first);
        HeadlessPostKey('A', false);
        HeadlessPostKey('A', true, c.second);
        HeadlessPostKey('A', false);
        GetInputState();
        UserRunUntilIdle();
        std::vector<WPARAM> chars;
        for (const Seen& s : Log()) {
            if (s.msg == WM_CHAR) chars.push_back(s.wParam);
        }
        EXPECT_EQ(chars, (std::vector<WPARAM>{c.firstChar, c.secondChar}));
    }
}

// A key the layout turns into a character with AltGr gives that character
// as typed text: no key-down that a window would read as an Alt or Ctrl+Alt
// command, no menu letter, and the Alt it used opens no menu when it comes
// up. Right Alt with a key's own character stays an Alt key. An Alt the
// window manager took for its own keys (Alt+Tab) opens no menu either.
TEST_F(MessageTest, AltGrCharactersArriveAsTypedText) {
    HWND a = Top();
    UserRunUntilIdle();
    SetFocus(a);
    struct Case {
        const char* what;
        void (*press)();
        UINT msg;          // the character's message, 0 for none
        WPARAM expected;
        bool keyMenu;      // the menu bar was asked for
    } cases[] = {
        {"right alt", [] { HeadlessPressAltGrKey('2', '@'); }, WM_CHAR, '@', false},
        {"right alt, euro", [] { HeadlessPressAltGrKey('E', 0x80); }, WM_CHAR, 0x80, false},
        {"ctrl+alt",
         [] {
             HeadlessPostKey(VK_CONTROL, true);
             HeadlessPostKey(VK_MENU, true);
             HeadlessPostKey('7', true, '{');
             HeadlessPostKey('7', false);
             HeadlessPostKey(VK_MENU, false);
             HeadlessPostKey(VK_CONTROL, false);
         },
         WM_CHAR, '{', false},
        {"alt and the key's own letter",
         [] {
             HeadlessPostKey(VK_MENU, true);
             HeadlessPostKey('F', true, 'f');
             HeadlessPostKey('F', false);
             HeadlessPostKey(VK_MENU, false);
         },
         WM_SYSCHAR, 'f', false},
        {"alt alone",
         [] {
             HeadlessPostKey(VK_MENU, true);
             HeadlessPostKey(VK_MENU, false);
         },
         0, 0, true},
        {"alt taken by the window manager (Alt+Tab)",
         [] {
             HeadlessPostKey(VK_MENU, true);
             HeadlessPostFocusLostKeyUp(VK_MENU);
         },
         0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().clear();
        c.press();
        // All of it taken in before any of it is handled, as when input
        // comes faster than the program reads it.
        GetInputState();
        UserRunUntilIdle();
        bool keyMenu = false;
        int commandKeys = 0;
        for (const Seen& s : Log()) {
            if (s.msg == WM_SYSCOMMAND && (s.wParam & 0xFFF0) == SC_KEYMENU && s.lParam == 0) keyMenu = true;
            if ((s.msg == WM_KEYDOWN || s.msg == WM_SYSKEYDOWN) && s.wParam != VK_MENU && s.wParam != VK_CONTROL) {
                ++commandKeys;
            }
        }
        EXPECT_EQ(keyMenu, c.keyMenu);
        if (c.msg == WM_CHAR) {
            EXPECT_EQ(commandKeys, 0) << "the key-down is the character alone";
            EXPECT_EQ(Count(WM_SYSCHAR), 0);
            EXPECT_EQ(Count(WM_CHAR), 1);
        }
        if (c.msg != 0) {
            const Seen* ch = Last(c.msg);
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->wParam, c.expected);
        }
        EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
        // A menu the case opened is closed before the next.
        HeadlessPostKey(VK_ESCAPE, true);
        HeadlessPostKey(VK_ESCAPE, false);
        UserRunUntilIdle();
    }
}

TEST_F(MessageTest, KeyStateFollowsTheMessagesTaken) {
    HWND a = Top();
    UserRunUntilIdle();
    SetFocus(a);
    HeadlessPostKey(VK_SHIFT, true);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    HeadlessPostKey(VK_SHIFT, false);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_NE(m.lParam & (1u << 31), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

int g_procTicks = 0;
void TimerProc(HWND, UINT msg, UINT, DWORD) {
    if (msg == WM_TIMER) {
        ++g_procTicks;
    }
}

TEST_F(MessageTest, TimersFireWhenDueAndStopWhenKilled) {
    HWND a = Top();
    UserRunUntilIdle();
    EXPECT_EQ(SetTimer(a, 101, 110, nullptr), 101);
    EXPECT_EQ(SetTimer(a, 102, 1000, nullptr), 102);
    g_procTicks = 0;
    UINT free = SetTimer(0, 0, 50, TimerProc);
    EXPECT_NE(free, 0);
    Log().clear();
    UserRunUntilIdle();
    EXPECT_EQ(Count(WM_TIMER), 0);
    HeadlessAdvanceTime(120);
    UserRunUntilIdle();
    EXPECT_EQ(Count(WM_TIMER), 1);
    EXPECT_EQ(Last(WM_TIMER)->wParam, 101);
    EXPECT_EQ(g_procTicks, 1);
    HeadlessAdvanceTime(1000);
    UserRunUntilIdle();
    EXPECT_EQ(Count(WM_TIMER), 3);  // each due timer once, however late
    EXPECT_TRUE(KillTimer(a, 101));
    EXPECT_FALSE(KillTimer(a, 101));
    EXPECT_TRUE(KillTimer(0, free));
    HeadlessAdvanceTime(2000);
    Log().clear();
    UserRunUntilIdle();
    EXPECT_EQ(Count(WM_TIMER), 1);
    EXPECT_EQ(Last(WM_TIMER)->wParam, 102);
    // Timers go with their window.
    DestroyWindow(a);
    HeadlessAdvanceTime(2000);
    Log().clear();
    UserRunUntilIdle();
    EXPECT_EQ(Count(WM_TIMER), 0);
}

// A timer of 0 ms means "once the queue is idle": it comes in the very next
// idle round, however little time has passed, and repeats at most once a
// round.
TEST_F(MessageTest, AZeroTimerIsDueAtOnceAndRepeatsOncePerRound) {
    HWND a = Top();
    UserRunUntilIdle();
    g_procTicks = 0;
    UINT zero = SetTimer(0, 0, 0, TimerProc);
    ASSERT_NE(zero, 0);
    EXPECT_EQ(SetTimer(a, 7, 0, nullptr), 7);
    Log().clear();
    UserRunUntilIdle();
    EXPECT_EQ(g_procTicks, 1);
    EXPECT_EQ(Count(WM_TIMER), 1);
    HeadlessAdvanceTime(5);
    UserRunUntilIdle();
    EXPECT_EQ(g_procTicks, 2);
    EXPECT_EQ(Count(WM_TIMER), 2);
    KillTimer(0, zero);
    KillTimer(a, 7);
}

TEST_F(MessageTest, TheNumberOfTimersIsLimited) {
    HWND a = Top();
    int made = 0;
    for (UINT id = 1; id <= 40; ++id) {
        if (SetTimer(a, id, 100, nullptr) != 0) {
            ++made;
        }
    }
    EXPECT_EQ(made, 32);
    // Setting a timer again only changes it.
    EXPECT_EQ(SetTimer(a, 5, 200, nullptr), 5);
}

TEST_F(MessageTest, RegisteredMessagesAreGlobalAtoms) {
    UINT a = RegisterWindowMessage("MAINQZRWLoaded");
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(RegisterWindowMessage("mainqzrwloaded"), a);
    EXPECT_NE(RegisterWindowMessage("Other"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0);
    // A broadcast reaches every top-level window.
    HWND x = Top("X");
    HWND y = Top("Y");
    Log().clear();
    PostMessage(HWND_BROADCAST, a, 0, 0);
    UserRunUntilIdle();
    EXPECT_EQ(Count(a, x), 1);
    EXPECT_EQ(Count(a, y), 1);
}

int g_hooked = 0;
LRESULT GetMsgHook(int code, WPARAM, LPARAM lParam) {
    auto* m = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && m->message == WM_USER + 7) {
        ++g_hooked;
        m->wParam = 99;  // a hook may change the message
    }
    return 0;
}

TEST_F(MessageTest, GetMessageHookSeesAndMayChangeMessages) {
    HWND a = Top();
    g_hooked = 0;
    HHOOK h = SetWindowsHookEx(WH_GETMESSAGE, GetMsgHook, 0, 0);
    ASSERT_NE(h, 0u);
    PostMessage(a, WM_USER + 7, 1, 0);
    UserRunUntilIdle();
    EXPECT_EQ(g_hooked, 1);
    EXPECT_EQ(Last(WM_USER + 7)->wParam, 99);
    EXPECT_TRUE(UnhookWindowsHookEx(h));
    PostMessage(a, WM_USER + 7, 1, 0);
    UserRunUntilIdle();
    EXPECT_EQ(g_hooked, 1);
}

}  // namespace
