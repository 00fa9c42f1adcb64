/*
 * Checks menus on a headless desktop: the calls that query and edit them, choosing by keyboard and
 * mouse, pop-ups tracked on their own, and menus and accelerators loaded from bytes. The fixture
 * gives each test a fresh frame with a two-item bar. A test that plays the user queues input, runs
 * the system until idle and then reads the message log, so the order of input, run and check
 * matters. TrackPopupMenu does not return while its menu is open, so there the input comes from an
 * idle hook that shares its list of steps with the test through globals.
 */
#include <cstring>
#include <functional>
#include <vector>

#include "fixture.h"

namespace {

// The tests rely on this layout. Positions 0 to 3 of the first pop-up are command 100, the grayed
// 101, a separator and 102; the second pop-up holds only command 200.
class MenuTest : public UserTest {
protected:
    HWND frame = 0;
    HMENU bar = 0;
    HMENU file = 0;
    void SetUp() override {
        UserTest::SetUp();
        bar = CreateMenu();
        file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 100, "&Ny\tCtrl+N");
        AppendMenu(file, MF_STRING | MF_GRAYED, 101, "&Lagre");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_STRING, 102, "&Avslutt");
        HMENU edit = CreatePopupMenu();
        AppendMenu(edit, MF_STRING, 200, "&Kopier");
        AppendMenu(bar, MF_POPUP, file, "&Fil");
        AppendMenu(bar, MF_POPUP, edit, "R&ediger");
        frame = CreateWindow("RecTest", "Calcora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, bar, 1,
                             nullptr);
        ASSERT_NE(frame, 0);
        UserRunUntilIdle();
        // Creating a visible window logs messages of its own. Clearing them here lets a test
        // expect exact counts, such as a single WM_INITMENU.
        Log().clear();
    }
    // Zero stands for no command at all, which works because no item the tests expect to be chosen
    // has id 0.
    UINT LastCommand() {
        const Seen* c = Last(WM_COMMAND);
        return c != nullptr ? c->wParam : 0;
    }
};

TEST_F(MenuTest, MenuObjectsAnswerTheirQueries) {
    EXPECT_EQ(GetMenu(frame), bar);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    // An entry that opens a pop-up has no command id, so the query answers 0xFFFF.
    EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFF);
    EXPECT_EQ(GetMenuItemID(file, 3), 102);
    char text[32];
    // The result counts characters without the closing zero: the ampersand and seven letters make
    // 8.
    EXPECT_EQ(GetMenuString(bar, 102, text, sizeof text, MF_BYCOMMAND), 8);  // found inside the pop-up
    EXPECT_STREQ(text, "&Avslutt");
    EXPECT_EQ(GetMenuState(file, 101, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_POPUP, MF_POPUP);
    // For an entry with a pop-up, the high byte of the state is the item count and the low byte
    // holds the flags.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) >> 8, 4);  // items of the pop-up
    // The call returns the state from before the change, hence MF_GRAYED although the item is now
    // enabled. CheckMenuItem below answers the same way.
    EXPECT_EQ(EnableMenuItem(file, 101, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(CheckMenuItem(file, 100, MF_BYCOMMAND | MF_CHECKED), static_cast<BOOL>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(file, 100, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(file, 999, MF_BYCOMMAND), 0xFFFF);
    EXPECT_TRUE(InsertMenu(file, 0, MF_BYPOSITION | MF_STRING, 99, "&Hent"));
    EXPECT_EQ(GetMenuItemID(file, 0), 99);
    // The item is found by its old id 99 and takes the new id 98, so the later calls must ask for
    // 98.
    EXPECT_TRUE(ModifyMenu(file, 99, MF_BYCOMMAND | MF_STRING, 98, "Hent &igjen"));
    EXPECT_EQ(GetMenuItemID(file, 0), 98);
    EXPECT_TRUE(DeleteMenu(file, 98, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(file, 98, MF_BYCOMMAND));
    // One item was inserted and one deleted, which brings the count back to the four of SetUp.
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_FALSE(AppendMenu(file, MF_POPUP, 0x7777, "bad"));
    HMENU sys = GetSystemMenu(frame, FALSE);
    EXPECT_EQ(GetMenuItemID(sys, 6), SC_CLOSE);
}

TEST_F(MenuTest, AltAndMnemonicOpenThePopupAndEnterChooses) {
    AltKey('F');
    UserRunUntilIdle();
    EXPECT_TRUE(UserMenuActive());
    EXPECT_EQ(Count(WM_INITMENU, frame), 1);
    const Seen* init = Last(WM_INITMENUPOPUP);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->wParam, file);
    // The first item is selected; Enter chooses it.
    Key(VK_RETURN);
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    EXPECT_EQ(LastCommand(), 100);
    // A zero lParam marks a command chosen from a menu; one from an accelerator has 1 in the high
    // word.
    EXPECT_EQ(Last(WM_COMMAND)->lParam, 0);
    const Seen* close = Last(WM_MENUSELECT);
    ASSERT_NE(close, nullptr);
    // A low word of 0xFFFF in the final WM_MENUSELECT tells the owner that the menu has closed.
    EXPECT_EQ(LOWORD(close->lParam), 0xFFFF);
}

// F10 only enters the bar, so most cases begin with Down, which opens the first pop-up with
// command 100 selected. Up then wraps round to 102, while Right opens the second pop-up, where
// Enter gives 200. A grayed item's letter yields no command, and two Escapes close first the
// pop-up and then the bar.
TEST_F(MenuTest, KeyboardRoutesThroughTheMenu) {
    struct Case {
        const char* name;
        std::vector<WORD> keys;  // after entering the bar with F10
        UINT command;            // 0: none
    } cases[] = {
        {"mnemonic in the popup", {VK_DOWN, 'A'}, 102},
        {"arrows skip the separator", {VK_DOWN, VK_UP, VK_RETURN}, 102},
        {"grayed items are not chosen", {VK_DOWN, 'L', VK_ESCAPE, VK_ESCAPE}, 0},
        {"right moves to the next popup", {VK_DOWN, VK_RIGHT, VK_RETURN}, 200},
        {"escape leaves", {VK_ESCAPE}, 0},
        {"bar mnemonic opens", {'E', VK_RETURN}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        Key(VK_F10);
        UserRunUntilIdle();
        ASSERT_TRUE(UserMenuActive());
        for (WORD k : c.keys) {
            Key(k);
        }
        UserRunUntilIdle();
        EXPECT_EQ(LastCommand(), c.command);
        // A menu still open would take the next case's F10, so it is ended here.
        if (UserMenuActive()) {
            EndMenu();
        }
        EXPECT_EQ(Count(WM_KEYDOWN, frame), 0);  // keys went to the menu, not the window
    }
}

TEST_F(MenuTest, AltSpaceOpensTheSystemMenu) {
    AltKey(VK_SPACE);
    UserRunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    Key('N');  // Mi&nimer
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    EXPECT_TRUE(IsIconic(frame));
    // Choices from the system menu arrive as WM_SYSCOMMAND, not WM_COMMAND.
    EXPECT_EQ(Last(WM_SYSCOMMAND)->wParam, SC_MINIMIZE);
}

// The window system is a Norwegian one: its system menu reads as the
// program's own menus do, each item by a letter of its own.
TEST_F(MenuTest, TheSystemMenuReadsNorwegianAndEachItemHasItsLetter) {
    HMENU sys = GetSystemMenu(frame, FALSE);
    ASSERT_NE(sys, 0);
    struct Case {
        UINT command;
        const char* text;
        WORD key;
    };
    // The order matters, since the second loop picks Maximize and Restore by their indexes 4 and
    // 0.
    const Case cases[] = {
        {SC_RESTORE, "&Gjenopprett", 'G'}, {SC_MOVE, "&Flytt", 'F'},     {SC_SIZE, "&St\xF8rrelse", 'S'},
        {SC_MINIMIZE, "Mi&nimer", 'N'},    {SC_MAXIMIZE, "Ma&ksimer", 'K'}, {SC_CLOSE, "&Lukk\tAlt+F4", 'L'},
        {SC_TASKLIST, "&Bytt til...\tCtrl+Esc", 'B'},
    };
    for (const Case& c : cases) {
        // Zeroed, so that an item that is not found compares as an empty string and not as
        // leftover bytes.
        char text[64] = {};
        GetMenuString(sys, c.command, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, c.text);
    }
    // Maximize by its letter, then Restore by its own.
    for (const Case* c : {&cases[4], &cases[0]}) {
        SCOPED_TRACE(c->text);
        AltKey(VK_SPACE);
        UserRunUntilIdle();
        ASSERT_TRUE(UserMenuActive());
        Key(c->key);
        UserRunUntilIdle();
        EXPECT_FALSE(UserMenuActive());
        ASSERT_NE(Last(WM_SYSCOMMAND), nullptr);
        // The log is not cleared between the two rounds, so it is the command value that tells
        // Restore from the earlier Maximize.
        EXPECT_EQ(Last(WM_SYSCOMMAND)->wParam, c->command);
    }
    EXPECT_FALSE(IsZoomed(frame));
}

TEST_F(MenuTest, ClickingTheBarOpensAndAnItemChooses) {
    RECT wr;
    GetWindowRect(frame, &wr);
    // The bar lies just above the client area.
    POINT client{0, 0};
    ClientToScreen(frame, &client);
    // Aims at the middle of the bar. With a client top of 60 and a menu height of 20, say, y is 60
    // - 1 - 10 = 49.
    int y = client.y - 1 - GetSystemMetrics(SM_CYMENU) / 2;
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, wr.left + 12, y);
    // Releasing the button on the bar leaves the pop-up open, so a second click is needed to
    // choose.
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, wr.left + 12, y);
    UserRunUntilIdle();
    ASSERT_TRUE(UserMenuActive());
    // The first item of the pop-up lies just under the bar.
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, wr.left + 30, y + 20);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, wr.left + 30, y + 20);
    UserRunUntilIdle();
    EXPECT_FALSE(UserMenuActive());
    EXPECT_EQ(LastCommand(), 100);
}

// TrackPopupMenu keeps the caller until the menu closes; while it waits,
// the test's idle hook plays the user.
std::vector<std::function<void()>> g_steps;
size_t g_step = 0;
bool g_activeInLoop = false;
// Runs at most one step a call and does nothing once the steps are used up. The index moves on
// before the step runs, so a nested call would not repeat it.
void NextStep(HWND) {
    // Noted before the step, whose input may close the menu, and kept once true so that later
    // calls cannot undo it.
    g_activeInLoop = g_activeInLoop || UserMenuActive();
    if (g_step < g_steps.size()) g_steps[g_step++]();
}

struct PopupCase {
    const char* what;
    UINT flags;
    std::function<void()> user;  // input once the menu is open
    UINT command;                // what reaches the owner (0: nothing)
};

TEST_F(MenuTest, TrackPopupMenuReturnsWhenTheMenuClosesAndPostsTheChoice) {
    HMENU pop = CreatePopupMenu();
    AppendMenu(pop, MF_STRING, 300, "&Slett");
    AppendMenu(pop, MF_STRING, 301, "&Flytt");
    // The menu opens at (50, 50): its first item is a few pixels below.
    const PopupCase cases[] = {
        {"a mnemonic picks", TPM_LEFTBUTTON, [] { Key('F'); }, 301},
        {"Escape closes without a choice", TPM_LEFTBUTTON, [] { Key(VK_ESCAPE); }, 0},
        {"a left click on an item picks it", TPM_LEFTBUTTON,
         [] {
             // The point is 20 right of and 6 below the menu's corner, inside the first item,
             // command 300.
             HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, 70, 56);
             HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, 70, 56);
         },
         300},
        {"the right button does not pick for a left-button menu", TPM_LEFTBUTTON,
         [] {
             HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, true, 70, 56);
             HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, false, 70, 56);
             // The right click leaves the menu open, so Escape is needed to let TrackPopupMenu
             // return.
             Key(VK_ESCAPE);
         },
         0},
        {"the right button picks for a right-button menu", TPM_RIGHTBUTTON,
         [] {
             HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, true, 70, 56);
             HeadlessPostMouseButton(SCREEN_BUTTON_RIGHT, false, 70, 56);
         },
         300},
        {"a click outside closes it", TPM_LEFTBUTTON,
         [] {
             // This point is over the owner's 400 by 300 frame but well away from the menu.
             HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, 300, 250);
             HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, 300, 250);
         },
         0},
    };
    for (const PopupCase& c : cases) {
        Log().clear();
        g_steps = {c.user};
        g_step = 0;
        g_activeInLoop = false;
        UserModalIdleHook previous = UserSetModalIdleHook(NextStep);
        // The result is true even when nothing was chosen, as in the Escape case; only the command
        // tells the outcomes apart.
        ASSERT_TRUE(TrackPopupMenu(pop, c.flags, 50, 50, 0, frame, nullptr)) << c.what;
        UserSetModalIdleHook(previous);
        EXPECT_TRUE(g_activeInLoop) << c.what;
        EXPECT_FALSE(UserMenuActive()) << c.what << ": the call returns with the menu closed";
        // The choice is posted, not sent, so it reaches the log only when the queue runs after the
        // call.
        UserRunUntilIdle();
        EXPECT_EQ(LastCommand(), c.command) << c.what;
    }
    // This pop-up belongs to no bar or window, so the test destroys it itself.
    DestroyMenu(pop);
}

TEST_F(MenuTest, TrackPopupMenuWithNobodyToAnswerClosesTheMenu) {
    HMENU pop = CreatePopupMenu();
    AppendMenu(pop, MF_STRING, 300, "&Slett");
    // With no hook there is no source of input, and the wait has to end by closing the menu
    // without a command.
    UserModalIdleHook previous = UserSetModalIdleHook(nullptr);
    ASSERT_TRUE(TrackPopupMenu(pop, TPM_LEFTBUTTON, 50, 50, 0, frame, nullptr));
    UserSetModalIdleHook(previous);
    EXPECT_FALSE(UserMenuActive());
    UserRunUntilIdle();
    EXPECT_EQ(LastCommand(), 0u);
    DestroyMenu(pop);
}

// A MENU resource: version 0, header 0, then the items.
std::vector<BYTE> MenuBytes() {
    std::vector<BYTE> b = {0, 0, 0, 0};
    // Words are stored low byte first: 900, or 0x0384, becomes 0x84, 0x03.
    auto word = [&](WORD w) {
        b.push_back(static_cast<BYTE>(w));
        b.push_back(static_cast<BYTE>(w >> 8));
    };
    auto text = [&](const char* s) {
        for (; *s != 0; ++s) {
            b.push_back(static_cast<BYTE>(*s));
        }
        b.push_back(0);
    };
    // A pop-up entry has no id word. Its flags and text are followed directly by the items inside
    // it.
    word(MF_POPUP);
    text("&Fil");
    word(0);
    word(100);
    text("&Ny");
    word(0);
    word(0);
    text("");  // separator
    // MF_END marks the last item of its own level, so this one closes the first pop-up and the
    // next entry belongs to the bar again.
    word(MF_END | MF_GRAYED);
    word(102);
    text("&Avslutt");
    // Here MF_END ends the bar, yet the items of this last pop-up still follow.
    word(MF_POPUP | MF_END);
    text("&Hjelp");
    word(MF_END);
    word(900);
    text("&Om");
    return b;
}

TEST_F(MenuTest, MenuResourcesLoadAndBadOnesAreRefused) {
    std::vector<BYTE> bytes = MenuBytes();
    HMENU m = UserLoadMenuBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_NE(m, 0);
    EXPECT_EQ(GetMenuItemCount(m), 2);
    HMENU f = GetSubMenu(m, 0);
    EXPECT_EQ(GetMenuItemCount(f), 3);
    EXPECT_EQ(GetMenuState(f, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(f, 102, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 1), 0), 900);
    DestroyMenu(m);
    // Every cut of the bytes is refused, never read past.
    for (size_t n = 0; n < bytes.size(); ++n) {
        if (n == 4) {
            continue;  // the header alone is an empty menu
        }
        // The full resource is 54 bytes, so the longest cut, 53, lacks only the zero that closes
        // the last text.
        EXPECT_EQ(UserLoadMenuBytes(bytes.data(), static_cast<DWORD>(n)), 0) << n;
    }
    std::vector<BYTE> badVersion = bytes;
    badVersion[0] = 1;
    EXPECT_EQ(UserLoadMenuBytes(badVersion.data(), static_cast<DWORD>(badVersion.size())), 0);
    // Nesting that never ends is refused.
    std::vector<BYTE> deep = {0, 0, 0, 0};
    // Each round adds four bytes: a flag word, the letter x and a closing zero. Every entry opens
    // a level inside the one before and none carries MF_END, so no level is completed.
    for (int i = 0; i < 40; ++i) {
        deep.push_back(MF_POPUP);
        deep.push_back(0);
        deep.push_back('x');
        deep.push_back(0);
    }
    EXPECT_EQ(UserLoadMenuBytes(deep.data(), static_cast<DWORD>(deep.size())), 0);
}

TEST_F(MenuTest, AcceleratorsSendCommandsUnlessTheItemIsGrayed) {
    // Each entry takes five bytes: flags, then key and command as words, low byte first. The 0x80
    // flag marks the last entry, and without FVIRTKEY the key is a character, not a key code.
    const BYTE table[] = {
        FVIRTKEY | FCONTROL, 'N', 0, 100, 0,   // Ctrl+N
        FVIRTKEY | FCONTROL, 'S', 0, 101, 0,   // Ctrl+S, grayed in the menu
        FVIRTKEY | FSHIFT, VK_F5, 0, 55, 0,    // Shift+F5
        0x80, '+', 0, 56, 0,                   // the character '+'
    };
    HACCEL acc = UserLoadAcceleratorBytes(table, sizeof table);
    ASSERT_NE(acc, 0);
    EXPECT_EQ(UserLoadAcceleratorBytes(table, sizeof table - 1), 0);  // the last entry is cut
    SetFocus(frame);
    struct Case {
        // Key and whether it goes down, in order. Modifiers are pressed first and released last,
        // so they are held while the main key arrives. N alone gives no command because its entry
        // asks for Ctrl, while 55 and 56 are sent although no menu has them.
        std::vector<std::pair<WORD, bool>> keys;
        UINT command;
        uint8_t ch;
    } cases[] = {
        {{{VK_CONTROL, true}, {'N', true}, {'N', false}, {VK_CONTROL, false}}, 100, 0},
        {{{VK_CONTROL, true}, {'S', true}, {'S', false}, {VK_CONTROL, false}}, 0, 0},
        {{{'N', true}, {'N', false}}, 0, 0},
        {{{VK_SHIFT, true}, {VK_F5, true}, {VK_F5, false}, {VK_SHIFT, false}}, 55, 0},
        {{{VK_ADD, true}, {VK_ADD, false}}, 56, 0},
    };
    for (const Case& c : cases) {
        Log().clear();
        for (auto [vk, down] : c.keys) {
            HeadlessPostKey(vk, down);
        }
        UserRunUntilIdleWith(frame, acc);
        EXPECT_EQ(LastCommand(), c.command);
        if (c.command != 0) {
            EXPECT_EQ(HIWORD(Last(WM_COMMAND)->lParam), 1);
        }
    }
    EXPECT_TRUE(DestroyAcceleratorTable(acc));
    EXPECT_FALSE(DestroyAcceleratorTable(acc));
}

}  // namespace
