// The edit, list box and combo box controls, the clipboard, and keyboard
// navigation in a dialog made from a template with these controls: the
// messages and notifications the program's dialogs rely on.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "platform/dos/dos.h"
#include "platform/kernel/memory.h"
#include "platform/user/dlgtemplate.h"

namespace {

// WM_COMMAND notifications the parent heard: (id, code), in order.
std::vector<std::pair<int, UINT>> Notes(HWND parent) {
    // Reads the recorded messages in the 16-bit layout: the control's id is the whole wParam,
    // while lParam holds the control's window in its low word and the notification code in its
    // high word.
    std::vector<std::pair<int, UINT>> out;
    for (const Seen& s : Log()) {
        if (s.hwnd == parent && s.msg == WM_COMMAND) {
            out.emplace_back(static_cast<int>(s.wParam), HIWORD(s.lParam));
        }
    }
    return out;
}

// For tests with a single control, where the order of the codes matters and the id is already
// known.
std::vector<UINT> Codes(HWND parent) {
    std::vector<UINT> out;
    for (auto& n : Notes(parent)) {
        out.push_back(n.second);
    }
    return out;
}

std::string Text(HWND h) {
    // Texts of more than 511 characters come back cut.
    char buf[512];
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

// Gives each test an empty clipboard and a top window, top, that is the parent of the controls.
// Notifications reach the tests through that window's log, so a test clears the log before the
// action it wants to look at.
class ControlTest : public UserTest {
protected:
    HWND top = 0;
    void SetUp() override {
        UserTest::SetUp();
        // The clipboard outlives a single test, so it is reset both before and after; formats left
        // by one test would otherwise show up in the next.
        UserResetClipboard();
        top = Top();
        UserRunUntilIdle();
    }
    void TearDown() override {
        UserResetClipboard();
        UserTest::TearDown();
    }
    HWND Make(const char* cls, DWORD style, int id, int w = 160, int h = 24, const char* text = "") {
        HWND c = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, top, static_cast<HMENU>(id), 1,
                              nullptr);
        EXPECT_NE(c, 0);
        UserRunUntilIdle();
        // The notifications caused by creating the control are dropped, so a test sees what it
        // causes itself. This empties the whole log: a second Make in the middle of a test also
        // discards what the first control had sent.
        Log().clear();
        return c;
    }
    static void Type(const char* s) {
        for (const char* p = s; *p != 0; ++p) {
            HeadlessPostChar(static_cast<uint8_t>(*p));
        }
        // Pumps after the whole string, so the caller can read the text and the notifications
        // right away. Control characters go the same way: "\x08" is Backspace.
        UserRunUntilIdle();
    }
    static void Shifted(WORD vk) {
        HeadlessPostKey(VK_SHIFT, true);
        Key(vk);
        HeadlessPostKey(VK_SHIFT, false);
    }
};

// Emptying makes owner the clipboard's owner and must come before the data are set. After
// SetClipboardData the memory belongs to the clipboard, so the handle is not freed here.
bool ClipboardPutText(HWND owner, const char* text) {
    if (OpenClipboard(owner) == 0) {
        return false;
    }
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(text) + 1));
    std::memcpy(GlobalLock(h), text, std::strlen(text) + 1);
    GlobalUnlock(h);
    bool ok = SetClipboardData(CF_TEXT, h) != 0;
    CloseClipboard();
    return ok;
}

// The text is copied while the clipboard is still open, because the handle belongs to the
// clipboard and not to the caller. Without text in it, the answer is false and the string is left
// as it was.
bool ClipboardGetText(HWND owner, std::string* text) {
    if (OpenClipboard(owner) == 0) {
        return false;
    }
    HANDLE h = GetClipboardData(CF_TEXT);
    if (h != 0) {
        *text = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return h != 0;
}

// One message sent to a control and the answer it must give, in order: a
// later case sees what the earlier ones changed.
struct MessageCase {
    const char* what;
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT want;
};

// The array is taken by reference, so its length comes from the type and a table can grow without
// a count to keep in step.
template <std::size_t N>
void ExpectAnswers(HWND h, const MessageCase (&cases)[N]) {
    for (const MessageCase& c : cases) {
        EXPECT_EQ(SendMessage(h, c.msg, c.w, c.l), c.want) << c.what;
    }
}

// Both ends travel in one lParam as 16-bit words, the start low and the end high. The ends may be
// given in reverse.
LRESULT Sel(HWND e, int a, int b) { return SendMessage(e, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(a), static_cast<WORD>(b))); }

// ---------------------------------------------------------------------------
// Edit.

// A class of the program's own built on the button class: the button's
// clicks reach the parent as a button's do.
WNDPROC g_buttonBase = nullptr;
LRESULT OwnButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Everything goes to the procedure taken from the built-in class, so the window behaves as a
    // button although its class has another name.
    return CallWindowProc(g_buttonBase, hwnd, msg, wParam, lParam);
}

TEST_F(ControlTest, AClassBuiltOnTheButtonClassIsClickedToo) {
    WNDCLASS wc{};
    // GetClassInfo fills wc with the built-in class's settings. Just the procedure, the name and
    // the instance are replaced, so whatever else the button procedure relies on is carried over.
    ASSERT_TRUE(GetClassInfo(0, "button", &wc));
    g_buttonBase = wc.lpfnWndProc;
    wc.lpfnWndProc = OwnButtonProc;
    wc.lpszClassName = "OwnButton";
    wc.hInstance = 1;
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND b = Make("OwnButton", BS_PUSHBUTTON, 300, 80, 24, "Go");
    SetFocus(b);
    Log().clear();
    // Space is pressed and released on the focused button, which has to count as a click and reach
    // the parent under the id 300.
    Key(VK_SPACE);
    UserRunUntilIdle();
    const Seen* c = Last(WM_COMMAND);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->wParam, 300u);
    EXPECT_EQ(HIWORD(c->lParam), BN_CLICKED);
}

TEST_F(ControlTest, EditAnswersLineAndSelectionMessages) {
    HWND e = Make("EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_BORDER, 5, 200, 80);
    SetWindowText(e, "one\r\ntwo words\r\n\r\nlast");
    Sel(e, 7, 9);
    // 0xFFFF is -1 in 16 bits and stands for the current line or the selection in these messages,
    // not for an index. An index past the last line is answered with -1.
    const MessageCase cases[] = {
        {"line count", EM_GETLINECOUNT, 0, 0, 4},
        {"index of line 1", EM_LINEINDEX, 1, 0, 5},
        {"index of the empty line", EM_LINEINDEX, 2, 0, 16},
        {"index past the end", EM_LINEINDEX, 4, 0, -1},
        {"index of the caret's line", EM_LINEINDEX, 0xFFFF, 0, 5},
        {"line of a character", EM_LINEFROMCHAR, 12, 0, 1},
        {"line of the last character", EM_LINEFROMCHAR, 21, 0, 3},
        {"line of the selection", EM_LINEFROMCHAR, 0xFFFF, 0, 1},
        {"length of the line of char 6", EM_LINELENGTH, 6, 0, 9},
        {"length of the empty line", EM_LINELENGTH, 16, 0, 0},
        {"unselected on the selection's lines", EM_LINELENGTH, 0xFFFF, 0, 7},
        {"selection", EM_GETSEL, 0, 0, static_cast<LRESULT>(MAKELONG(7, 9))},
        {"text length", WM_GETTEXTLENGTH, 0, 0, 22},
        {"not modified by WM_SETTEXT", EM_GETMODIFY, 0, 0, 0},
        {"nothing to undo after WM_SETTEXT", EM_CANUNDO, 0, 0, 0},
    };
    ExpectAnswers(e, cases);
    // EM_GETLINE: the buffer's first word is its size; no NUL is added.
    char buf[16];
    // Filled with x so that a byte the control did not write can be recognised.
    std::memset(buf, 'x', sizeof buf);
    // The size 4 is stored low byte first. The answer is "two " without a NUL, so the fifth byte
    // must still be x.
    buf[0] = 4;
    buf[1] = 0;
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 4);
    EXPECT_EQ(std::string(buf, 5), "two x");
    // A reversed selection is answered in order; the end past the text is the end.
    Sel(e, 9, 3);
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), static_cast<LRESULT>(MAKELONG(3, 9)));
    Sel(e, 0, 0x7FFF);
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), static_cast<LRESULT>(MAKELONG(0, 22)));
}

TEST_F(ControlTest, TypingNotifiesUpdateThenChangeAndUndoRedoes) {
    HWND e = Make("EDIT", ES_AUTOHSCROLL | WS_BORDER, 7);
    SetFocus(e);
    UserRunUntilIdle();
    EXPECT_EQ(Codes(top), (std::vector<UINT>{EN_SETFOCUS}));
    EXPECT_EQ(UserCaretOwner(), e);
    Log().clear();
    Type("ab");
    EXPECT_EQ(Text(e), "ab");
    // Each character sends its own pair, EN_UPDATE and then EN_CHANGE, so two characters give four
    // notifications.
    EXPECT_EQ(Codes(top), (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    for (auto& n : Notes(top)) {
        EXPECT_EQ(n.first, 7);
    }
    const Seen* last = Last(WM_COMMAND);
    ASSERT_NE(last, nullptr);
    // The low word of lParam names the control that sent the notification.
    EXPECT_EQ(LOWORD(last->lParam), e);
    EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), TRUE);
    // A run of typing undoes as one, and undoing again brings it back.
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), TRUE);
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(e), "");
    // WM_UNDO does the same as EM_UNDO. Undoing is itself undone by the next call, so the text
    // goes from "ab" to empty and back.
    SendMessage(e, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(e), "ab");
    SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE);
    // Shift+Left selects backwards from the caret; Backspace removes the selection.
    Shifted(VK_LEFT);
    UserRunUntilIdle();
    // The caret stood behind "ab", at 2. One step left with Shift gives 1 to 2, answered with the
    // smaller end first although the caret is there.
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), static_cast<LRESULT>(MAKELONG(1, 2)));
    // With a selection, Backspace removes just the selected b and not the character before it as
    // well.
    Type("\x08");
    EXPECT_EQ(Text(e), "a");
    Log().clear();
    SetFocus(top);
    UserRunUntilIdle();
    EXPECT_EQ(Codes(top), (std::vector<UINT>{EN_KILLFOCUS}));
    // The caret goes away with the focus, so no window owns it any more.
    EXPECT_EQ(UserCaretOwner(), 0);
}

TEST_F(ControlTest, InputBeyondTheLimitKeepsWhatFitsAndReportsMaxText) {
    HWND e = Make("EDIT", ES_AUTOHSCROLL | WS_BORDER, 8);
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    SetFocus(e);
    Type("abcd");
    Log().clear();
    // Four of five places are taken: e fits and gives one EN_CHANGE, f does not and gives one
    // EN_MAXTEXT.
    Type("ef");
    EXPECT_EQ(Text(e), "abcde");
    std::vector<UINT> codes = Codes(top);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 1);  // the 'f', refused aloud
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 1);
    // A paste is cut to the limit and reported the same way.
    ASSERT_TRUE(ClipboardPutText(top, "12345"));
    // Replacing "bc" in "abcde" leaves three characters and room for two more, so "12" of the five
    // pasted characters goes in and the text becomes "a12de".
    Sel(e, 1, 3);
    Log().clear();
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(e), "a12de");
    codes = Codes(top);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 1);
    // A control that does not scroll refuses what would run past its edge.
    HWND narrow = Make("EDIT", WS_BORDER, 9, 40, 24);
    SetFocus(narrow);
    Type("wwwwwwwwwwwwwwwwwwww");
    int kept = GetWindowTextLength(narrow);
    // How many letters fit in 40 pixels depends on the font, so the test asks for some, but fewer
    // than the 20 typed.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 20);
    codes = Codes(top);
    EXPECT_NE(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 0);
}

TEST_F(ControlTest, StylesShapeWhatIsTypedAndWhatMayLeave) {
    HWND up = Make("EDIT", ES_UPPERCASE | ES_AUTOHSCROLL, 10);
    SetFocus(up);
    // The last letter lies outside ASCII: 0xE6 must become 0xC6, so the change of case has to know
    // the Windows character set.
    Type("abc\xE6");
    EXPECT_EQ(Text(up), "ABC\xC6");
    HWND low = Make("EDIT", ES_LOWERCASE | ES_AUTOHSCROLL, 11, 160, 24, "MiXeD");
    EXPECT_EQ(Text(low), "mixed");
    // A password shows stars and never reaches the clipboard.
    HWND pw = Make("EDIT", ES_PASSWORD | ES_AUTOHSCROLL, 12, 160, 24, "secret");
    EXPECT_EQ(SendMessage(pw, EM_GETPASSWORDCHAR, 0, 0), '*');
    // The clipboard is given a known text first, so that a copy or cut that went through would
    // show as "secret" in its place.
    ASSERT_TRUE(ClipboardPutText(top, "before"));
    Sel(pw, 0, 6);
    SendMessage(pw, WM_COPY, 0, 0);
    SendMessage(pw, WM_CUT, 0, 0);
    std::string clip;
    ASSERT_TRUE(ClipboardGetText(top, &clip));
    EXPECT_EQ(clip, "before");
    // The refused cut must not delete the text either.
    EXPECT_EQ(Text(pw), "secret");
    // Read-only: typing does nothing; the program may still set the text.
    HWND ro = Make("EDIT", ES_READONLY | ES_AUTOHSCROLL, 13, 160, 24, "fixed");
    SetFocus(ro);
    Type("x\x08");
    EXPECT_EQ(Text(ro), "fixed");
    SendMessage(ro, EM_SETREADONLY, FALSE, 0);
    // The caret is moved to the end first, so that the exclamation mark is added behind the text.
    Key(VK_END);
    Type("!");
    EXPECT_EQ(Text(ro), "fixed!");
    // Single-line controls keep the first line of what is set or pasted.
    HWND one = Make("EDIT", ES_AUTOHSCROLL, 14);
    SetWindowText(one, "first\r\nsecond");
    EXPECT_EQ(Text(one), "first");
}

TEST_F(ControlTest, CutCopyPasteAndReplaceSelGoThroughTheClipboard) {
    HWND e = Make("EDIT", ES_AUTOHSCROLL | WS_BORDER, 15, 160, 24, "hello world");
    Sel(e, 0, 5);
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(Text(e), " world");
    // The cut left " world", six characters, so 6 to 6 is the end of the text with nothing
    // selected.
    Sel(e, 6, 6);
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(e), " worldhello");
    Sel(e, 0, 1);
    // Replaces the blank at the front by four characters. The caret then stands behind them at 4,
    // with nothing selected.
    SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("big "));
    EXPECT_EQ(Text(e), "big worldhello");
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), static_cast<LRESULT>(MAKELONG(4, 4)));
    Sel(e, 0, 3);
    // WM_CLEAR deletes the selection, and the undo that follows has to bring back exactly those
    // three letters.
    SendMessage(e, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(e), " worldhello");
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(e), "big worldhello");
}

TEST_F(ControlTest, WrappedLinesShowSoftBreaksOnlyWhenAsked) {
    HWND e = Make("EDIT", ES_MULTILINE, 16, 60, 200);
    // The control has neither ES_AUTOHSCROLL nor the width for the text, so it wraps between
    // words. The number of lines depends on the font; the test asks for more than one.
    SetWindowText(e, "aaaa bbbb cccc dddd eeee");
    LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 1);
    // Wrapping is only a matter of display: the text read back has no breaks in it.
    EXPECT_EQ(Text(e), "aaaa bbbb cccc dddd eeee");
    EXPECT_EQ(SendMessage(e, EM_FMTLINES, TRUE, 0), TRUE);
    std::string shown = Text(e);
    // CR CR LF marks a soft break, while a break in the text itself is CR LF.
    EXPECT_NE(shown.find("\r\r\n"), std::string::npos);
    // The length has to count the added marks too, or a caller who sizes a buffer by it would lose
    // the end of the text.
    EXPECT_EQ(GetWindowTextLength(e), static_cast<int>(shown.size()));
}

TEST_F(ControlTest, MultiLineScrollsByLinesAndSendsScrollNotes) {
    HWND e = Make("EDIT", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 17, 120, 40);
    std::string t;
    // Twenty times "line" with CR and LF makes 20 * 6 = 120 characters, which is where the caret
    // stands after Ctrl+End below.
    for (int i = 0; i < 20; ++i) {
        t += "line\r\n";
    }
    SetWindowText(e, t.c_str());
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(SendMessage(e, EM_LINESCROLL, 0, MAKELPARAM(5, 0)), TRUE);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    SendMessage(e, EM_SCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    Log().clear();
    // The scroll bar's message moves the view by one line and also tells the parent with
    // EN_VSCROLL, the only notification expected since the log was cleared.
    SendMessage(e, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Codes(top), (std::vector<UINT>{EN_VSCROLL}));
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    RECT r{};
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_GT(r.right, r.left);
    // Ctrl+End moves the caret to the end and scrolls it into view.
    SetFocus(e);
    CtrlKey(VK_END);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), static_cast<LRESULT>(MAKELONG(120, 120)));
    // Which line is on top depends on how many fit, so the test just asks for one further down
    // than the 5 before.
    EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
}

// ---------------------------------------------------------------------------
// List box.

TEST_F(ControlTest, ListBoxKeepsSortedItemsAndAnswersErrors) {
    // LBS_STANDARD includes sorting and notifying, so the items are added in any order and read
    // back sorted.
    HWND lb = Make("LISTBOX", LBS_STANDARD, 20, 120, 100);
    for (const char* s : {"pear", "Apple", "fig", "banana"}) {
        SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    char buf[32];
    std::vector<std::string> items;
    for (int i = 0; i < SendMessage(lb, LB_GETCOUNT, 0, 0); ++i) {
        SendMessage(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        items.emplace_back(buf);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Apple", "banana", "fig", "pear"}));
    // The cases work on Apple, banana, fig, pear. A start of 0xFFFF is -1 and searches from the
    // first item; a start of 2 looks at pear, then wraps round to Apple at 0. Inserting "zz" at 0
    // pushes the selected pear from 3 to 4, and deleting it brings the selection back to 3.
    const MessageCase cases[] = {
        {"no selection yet", LB_GETCURSEL, 0, 0, LB_ERR},
        {"text length", LB_GETTEXTLEN, 1, 0, 6},
        {"text length past the end", LB_GETTEXTLEN, 4, 0, LB_ERR},
        {"prefix, letter case ignored", LB_FINDSTRING, 0xFFFF, reinterpret_cast<LPARAM>("BAN"), 1},
        {"prefix search wraps after start", LB_FINDSTRING, 2, reinterpret_cast<LPARAM>("a"), 0},
        {"exact finds no prefix", LB_FINDSTRINGEXACT, 0xFFFF, reinterpret_cast<LPARAM>("fi"), LB_ERR},
        {"exact", LB_FINDSTRINGEXACT, 0xFFFF, reinterpret_cast<LPARAM>("FIG"), 2},
        {"insert past the end", LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x"), LB_ERR},
        {"delete past the end", LB_DELETESTRING, 9, 0, LB_ERR},
        {"set selection past the end", LB_SETCURSEL, 9, 0, LB_ERR},
        {"multi-selection message on a single list", LB_SETSEL, TRUE, 0, LB_ERR},
        {"select count on a single list", LB_GETSELCOUNT, 0, 0, LB_ERR},
        {"select by prefix", LB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>("p"), 3},
        {"selected now", LB_GETCURSEL, 0, 0, 3},
        {"its selection bit", LB_GETSEL, 3, 0, 1},
        {"insert at 0 is not sorted", LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz"), 0},
        {"selection moves with the insert", LB_GETCURSEL, 0, 0, 4},
        {"item data", LB_SETITEMDATA, 2, 0x12345678, TRUE},
        {"item data back", LB_GETITEMDATA, 2, 0, 0x12345678},
        {"delete answers the count left", LB_DELETESTRING, 0, 0, 4},
        {"selection moves with the delete", LB_GETCURSEL, 0, 0, 3},
    };
    ExpectAnswers(lb, cases);
    // Deleting the selected item leaves none selected.
    SendMessage(lb, LB_DELETESTRING, 3, 0);
    // Item 3 was the selected pear. The selection is not handed to a neighbour.
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    RECT r{};
    EXPECT_EQ(SendMessage(lb, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)), TRUE);
    // In an unscrolled list, item 1 starts one line height below the top.
    EXPECT_EQ(r.top, SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
    SendMessage(lb, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ControlTest, ListBoxKeyboardMovesTheSelectionAndNotifies) {
    HWND lb = Make("LISTBOX", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 21, 120, 60);
    const char* names[] = {"alpha", "beta", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
    for (const char* s : names) {
        SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    SetFocus(lb);
    UserRunUntilIdle();
    EXPECT_EQ(Codes(top), (std::vector<UINT>{LBN_SETFOCUS}));
    struct Step {
        WORD vk;
        uint8_t ch;
        LRESULT want;
    };
    // A letter searches on behind the selection and wraps: from alpha, b finds beta, B goes on to
    // bravo, and the next b comes round to beta again. The first Down selects item 0 because
    // nothing was selected, and Up at item 0 stays there.
    const Step steps[] = {
        {VK_DOWN, 0, 0}, {VK_DOWN, 0, 1}, {VK_END, 0, 8}, {VK_HOME, 0, 0}, {0, 'b', 1}, {0, 'B', 2},
        {0, 'b', 1},     {VK_UP, 0, 0},   {VK_UP, 0, 0},
    };
    for (const Step& s : steps) {
        Log().clear();
        // A step with a key code of 0 is a typed character.
        if (s.vk != 0) {
            Key(s.vk);
        } else {
            HeadlessPostChar(s.ch);
        }
        UserRunUntilIdle();
        EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), s.want) << s.vk << " " << s.ch;
    }
    // A key that moves the selection notifies; one at the edge does not.
    Log().clear();
    Key(VK_DOWN);
    UserRunUntilIdle();
    EXPECT_EQ(Codes(top), (std::vector<UINT>{LBN_SELCHANGE}));
    Key(VK_END);
    UserRunUntilIdle();
    EXPECT_GT(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 0);  // scrolled to show the last item
    Log().clear();
    // The last item is already selected, so this second End changes nothing and must not notify.
    Key(VK_END);
    UserRunUntilIdle();
    EXPECT_EQ(Codes(top), (std::vector<UINT>{}));
    // A double click notifies LBN_DBLCLK after the selection.
    RECT wr;
    GetWindowRect(lb, &wr);
    Log().clear();
    // The point is in client coordinates and hits the top visible line. The list is scrolled down
    // with its last item selected, so the click picks another item and LBN_SELCHANGE comes first.
    SendMessage(lb, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 2));
    EXPECT_EQ(Codes(top), (std::vector<UINT>{LBN_SELCHANGE, LBN_DBLCLK}));
}

// A list box keeps its vertical bar only while some item is out of view,
// unless it asks to keep it; the bar takes its width from the client area.
TEST_F(ControlTest, ListBoxShowsItsScrollBarOnlyWhenItemsOverflow) {
    struct Case {
        DWORD style;
        int items;
        bool bar;
    };
    // The list is 60 pixels high: three items fit in it and nine do not. In the last case the
    // style keeps the bar although the items fit.
    const Case cases[] = {
        {0, 3, false},
        {0, 9, true},
        {LBS_DISABLENOSCROLL, 3, true},
    };
    int id = 40;
    for (const Case& c : cases) {
        HWND lb = Make("LISTBOX", WS_VSCROLL | WS_BORDER | c.style, id++, 120, 60);
        for (int i = 0; i < c.items; ++i) {
            SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
        }
        UserRunUntilIdle();
        UserFlushScreen();
        RECT wr, cr;
        GetWindowRect(lb, &wr);
        GetClientRect(lb, &cr);
        // The window's width less two border pixels less the client width is what the bar takes
        // away; it is 0 without a bar.
        int barWidth = (wr.right - wr.left) - 2 - cr.right;
        EXPECT_EQ(barWidth > 0, c.bar) << c.items << " items, style " << c.style;
        // The style bit follows the bar: a list created with WS_VSCROLL loses the bit while its
        // bar is hidden.
        EXPECT_EQ((GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL) != 0, c.bar) << c.items;
        // The area of the bar inside the border on the right. Without a bar its left and right
        // sides are equal, so it is empty and no pixels are counted.
        RECT strip{wr.right - 1 - barWidth, wr.top + 1, wr.right - 1, wr.bottom - 1};
        int face = HeadlessCountPixels(strip, GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(face > 0, c.bar) << c.items << ": the bar's arrow boxes";
        if (c.items > 3) {
            // A thumb in the track besides the two arrow boxes.
            int s = barWidth;
            // The arrow boxes are taken to be as high as the bar is wide, so cutting that much off
            // both ends leaves the track. Button-coloured pixels in there can then only come from
            // the thumb.
            RECT track{strip.left + 1, strip.top + s, strip.right - 1, strip.bottom - s};
            EXPECT_GT(HeadlessCountPixels(track, GetSysColor(COLOR_BTNFACE)), 0) << "thumb";
            // Emptied again, the list drops the bar.
            SendMessage(lb, LB_RESETCONTENT, 0, 0);
            UserRunUntilIdle();
            EXPECT_EQ(GetWindowLong(lb, GWL_STYLE) & WS_VSCROLL, 0u);
        }
        DestroyWindow(lb);
    }
}

// A list box shows whole lines only: it shrinks to them when made, when
// its owner sizes it afterwards and when another font changes the line
// height; with LBS_NOINTEGRALHEIGHT it keeps the height it is given.
TEST_F(ControlTest, ListBoxKeepsToWholeLinesUnlessItAsksNotTo) {
    // A negative height asks for the height of the characters themselves, here 20 pixels, so the
    // line height has to change when the lists get this font.
    HFONT big = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    struct Case {
        const char* what;
        DWORD style;
        bool whole;
    };
    const Case cases[] = {{"whole lines", WS_BORDER, true}, {"no integral height", WS_BORDER | LBS_NOINTEGRALHEIGHT, false}};
    int id = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND lb = Make("LISTBOX", c.style, id++, 120, 61);
        // Measured anew at each call, as is the line height below, because both change while the
        // case runs.
        auto height = [&] {
            RECT r;
            GetClientRect(lb, &r);
            return r.bottom - r.top;
        };
        auto line = [&] { return static_cast<int>(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0)); };
        const int made = height();
        // The second case expects a remainder, so the heights given must not happen to fit whole
        // lines: 61 less two border pixels is 59, a prime number.
        EXPECT_EQ(made % line() == 0, c.whole) << made << " for lines of " << line();
        SetWindowPos(lb, 0, 0, 0, 120, 77, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(height() % line() == 0, c.whole) << "sized: " << height();
        // No new size is given here; the control has to fit its old height to the new line height
        // on its own.
        SendMessage(lb, WM_SETFONT, reinterpret_cast<WPARAM>(big), 0);
        EXPECT_EQ(height() % line() == 0, c.whole) << "new font: " << height() << " for lines of " << line();
        EXPECT_GT(height(), 0);
        DestroyWindow(lb);
    }
    // Deleted after the loop, when the lists that used the font have been destroyed.
    DeleteObject(big);
}

TEST_F(ControlTest, ListBoxSelectsManyItems) {
    HWND multi = Make("LISTBOX", LBS_MULTIPLESEL | LBS_NOTIFY, 22, 120, 100);
    HWND ext = Make("LISTBOX", LBS_EXTENDEDSEL | LBS_NOTIFY, 23, 120, 100);
    for (HWND lb : {multi, ext}) {
        for (const char* s : {"a", "b", "c", "d", "e"}) {
            SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        }
    }
    // LB_SETCURSEL is meant for single-selection lists, so a multiple-selection list answers it
    // with an error.
    EXPECT_EQ(SendMessage(multi, LB_SETCURSEL, 1, 0), LB_ERR);
    SendMessage(multi, LB_SETSEL, TRUE, 1);
    // Both ends of the range count: items 3 and 4 join item 1, which makes three selected.
    SendMessage(multi, LB_SELITEMRANGE, TRUE, MAKELPARAM(3, 4));
    EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 3);
    int got[8] = {};
    // wParam is the room in the array, counted in items. With room for 2 below, the answer is the
    // 2 indexes written and not the 3 selected.
    EXPECT_EQ(SendMessage(multi, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(got)), 3);
    EXPECT_EQ(std::vector<int>(got, got + 3), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(SendMessage(multi, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(got)), 2);
    // Space toggles the caret item of a multiple-selection list.
    SetFocus(multi);
    // The caret is separate from the selection in this kind of list: moving it to item 0 selects
    // nothing until Space is pressed.
    SendMessage(multi, LB_SETCARETINDEX, 0, 0);
    Key(VK_SPACE);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(multi, LB_GETSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(multi, LB_GETCARETINDEX, 0, 0), 0);
    // An index of -1 applies to all items, so this clears the selection in one call.
    SendMessage(multi, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 0);
    // Extended: arrows select one item, Shift+arrows a range from the anchor.
    SetFocus(ext);
    // The two plain Downs go to item 0 and then to item 1, which becomes the anchor. The two with
    // Shift stretch the range to item 3, so items 1 to 3 are selected and item 0 is not.
    Key(VK_DOWN);
    Key(VK_DOWN);
    HeadlessPostKey(VK_SHIFT, true);
    Key(VK_DOWN);
    Key(VK_DOWN);
    HeadlessPostKey(VK_SHIFT, false);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(ext, LB_GETSEL, 0, 0), 0);
    EXPECT_EQ(SendMessage(ext, LB_GETSEL, 3, 0), 1);
}

// What an owner-drawn list asked of its parent, in the order it asked. The test starts with a
// fresh one, since g_owner is a global.
struct OwnerLog {
    std::vector<UINT> measured;
    std::vector<std::pair<UINT, UINT>> drawn;  // item, state
    std::vector<DWORD> deleted;
    int compares = 0;
};
OwnerLog g_owner;

// Stands in for the top window's procedure: it answers the four owner-draw messages itself and
// passes the rest to RecordingProc, so the log keeps working.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            g_owner.measured.push_back(m->itemID);
            // The height goes back through the structure; LB_GETITEMHEIGHT must then report the
            // same 20.
            m->itemHeight = 20;
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            g_owner.drawn.emplace_back(d->itemID, d->itemState);
            return TRUE;
        }
        case WM_DELETEITEM:
            g_owner.deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->itemData);
            return TRUE;
        case WM_COMPAREITEM: {
            ++g_owner.compares;
            auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
            // Compared rather than subtracted: the values are unsigned, so 10 less 20 would wrap
            // to a large number.
            return c->itemData1 < c->itemData2 ? -1 : (c->itemData1 > c->itemData2 ? 1 : 0);
        }
        default:
            return RecordingProc(hwnd, msg, wParam, lParam);
    }
}

TEST_F(ControlTest, OwnerDrawnListAsksItsParentToMeasureDrawCompareAndDelete) {
    g_owner = OwnerLog{};
    // Set before the list is made, because a list with items of fixed height asks for that height
    // once, while it is being created.
    SetWindowProc(top, OwnerProc);
    HWND lb = Make("LISTBOX", LBS_OWNERDRAWFIXED | LBS_SORT | LBS_NOINTEGRALHEIGHT, 24, 120, 100);
    EXPECT_EQ(g_owner.measured.size(), 1u);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0), 20);
    for (DWORD v : {30u, 10u, 20u}) {
        // Without LBS_HASSTRINGS the lParam is not a pointer to text but the item's own 32-bit
        // value. The parent's comparison puts 30, 10, 20 into the order 10, 20, 30.
        SendMessage(lb, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
    }
    EXPECT_GT(g_owner.compares, 0);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 0, 0), 10);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 2, 0), 30);
    // Such an item has no text; the length answered is the 4 bytes of its value.
    EXPECT_EQ(SendMessage(lb, LB_GETTEXTLEN, 0, 0), 4);
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, 0xFFFF, 20), 1);
    SendMessage(lb, LB_SETCURSEL, 1, 0);
    InvalidateRect(lb, nullptr, TRUE);
    // Cleared just before the pump, so that what was drawn while items were added and selected
    // does not count. The repaint must then draw each of the three items once.
    g_owner.drawn.clear();
    UserRunUntilIdle();
    ASSERT_EQ(g_owner.drawn.size(), 3u);
    EXPECT_EQ(g_owner.drawn[1], (std::pair<UINT, UINT>{1, ODS_SELECTED}));
    SendMessage(lb, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(g_owner.deleted, (std::vector<DWORD>{10}));
    DestroyWindow(lb);
    // Destroying the list reports the items still in it, so the owner can free what their values
    // stand for. The 10 was reported when it was deleted.
    EXPECT_EQ(g_owner.deleted, (std::vector<DWORD>{10, 20, 30}));
}

// ---------------------------------------------------------------------------
// Combo box.

TEST_F(ControlTest, DropDownListOpensWithF4AndAltDownAndEndsAPick) {
    HWND cb = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 30, 120, 120);
    for (const char* s : {"red", "green", "blue"}) {
        SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    RECT wr;
    GetWindowRect(cb, &wr);
    // The height of 120 given at creation covers the dropped list too; the closed window has to be
    // much lower.
    EXPECT_LT(wr.bottom - wr.top, 60);  // the window is the field only
    // Sorted, the items are blue, green, red, so index 1 is green and index 2 is red. The key
    // presses below are counted in this order.
    EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(Text(cb), "green");
    SetFocus(cb);
    UserRunUntilIdle();
    EXPECT_EQ(Codes(top), (std::vector<UINT>{CBN_SETFOCUS}));
    // Down while closed moves the selection.
    Log().clear();
    Key(VK_DOWN);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Codes(top), (std::vector<UINT>{CBN_SELCHANGE}));
    // F4 opens; Up moves in the list; Enter keeps the pick and closes.
    Log().clear();
    Key(VK_F4);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    RECT dr{};
    SendMessage(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dr));
    // The list opens right below the field, with its top at the field's bottom edge.
    EXPECT_EQ(dr.top, wr.bottom);
    Key(VK_UP);
    Key(VK_RETURN);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
    // The pick is reported between opening and closing, and CBN_SELENDOK tells the parent that it
    // was kept.
    EXPECT_EQ(Codes(top), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    // Alt+Down opens; Escape gives the pick up and restores the selection.
    Log().clear();
    AltKey(VK_DOWN);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    // Down moves from green to red and notifies at once; Escape then has to go back to green, so
    // the parent hears of a change that does not last and learns so from CBN_SELENDCANCEL.
    Key(VK_DOWN);
    Key(VK_ESCAPE);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Codes(top), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    // Type-ahead picks by the first letter.
    HeadlessPostChar('r');
    UserRunUntilIdle();
    EXPECT_EQ(Text(cb), "red");
    // Extended UI: Down opens, F4 does nothing.
    SendMessage(cb, CB_SETEXTENDEDUI, TRUE, 0);
    EXPECT_EQ(SendMessage(cb, CB_GETEXTENDEDUI, 0, 0), TRUE);
    // The extended interface swaps the roles: F4 must leave the list closed, and Down opens it
    // instead of moving the selection.
    Key(VK_F4);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    Key(VK_DOWN);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    SendMessage(cb, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
}

TEST_F(ControlTest, DropDownComboEditsItsTextAndForwardsListMessages) {
    HWND cb = Make("COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL, 31, 120, 120);
    // The box is not sorted. Two adds and an insert at 0 give zero, one, two, so "T" is found at 2
    // and "on" selects item 1. Deleting zero leaves 2 items and keeps the text of the selected
    // one.
    const MessageCase cases[] = {
        {"add", CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"), 0},
        {"add", CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"), 1},
        {"insert", CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zero"), 0},
        {"count", CB_GETCOUNT, 0, 0, 3},
        {"no selection", CB_GETCURSEL, 0, 0, CB_ERR},
        {"text length", CB_GETLBTEXTLEN, 0, 0, 4},
        {"past the end", CB_GETLBTEXTLEN, 3, 0, CB_ERR},
        {"find", CB_FINDSTRING, 0xFFFF, reinterpret_cast<LPARAM>("T"), 2},
        {"find exact", CB_FINDSTRINGEXACT, 0xFFFF, reinterpret_cast<LPARAM>("one"), 1},
        {"select string", CB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>("on"), 1},
        {"item data", CB_SETITEMDATA, 1, 77, TRUE},
        {"item data back", CB_GETITEMDATA, 1, 0, 77},
        {"limit", CB_LIMITTEXT, 6, 0, TRUE},
        {"delete", CB_DELETESTRING, 0, 0, 2},
    };
    ExpectAnswers(cb, cases);
    EXPECT_EQ(Text(cb), "one");
    // Typing goes to the edit, and the parent hears of it as the combo box.
    SetFocus(cb);
    UserRunUntilIdle();
    // Getting the focus selects the whole text "one", so the typing below replaces it.
    EXPECT_EQ(SendMessage(cb, CB_GETEDITSEL, 0, 0), static_cast<LRESULT>(MAKELONG(0, 3)));
    Log().clear();
    // Eight characters are typed, but CB_LIMITTEXT above allows 6.
    Type("abcdefgh");
    EXPECT_EQ(Text(cb), "abcdef");
    std::vector<std::pair<int, UINT>> notes = Notes(top);
    ASSERT_FALSE(notes.empty());
    // The id is the combo box's own 31, and the edit's codes arrive translated into CBN codes; the
    // inner edit does not show.
    EXPECT_EQ(notes[0], (std::pair<int, UINT>{31, CBN_EDITUPDATE}));
    EXPECT_EQ(notes[1], (std::pair<int, UINT>{31, CBN_EDITCHANGE}));
    SendMessage(cb, CB_SETEDITSEL, 0, MAKELPARAM(1, 2));
    EXPECT_EQ(SendMessage(cb, CB_GETEDITSEL, 0, 0), static_cast<LRESULT>(MAKELONG(1, 2)));
    // F4 from the edit opens the list.
    Key(VK_F4);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    Key(VK_ESCAPE);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    SendMessage(cb, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 0);
    // Emptying the list clears the field's text as well.
    EXPECT_EQ(Text(cb), "");
    // The index 0xFFFF, or -1, asks for the height of the field and not of a list item.
    EXPECT_GT(SendMessage(cb, CB_GETITEMHEIGHT, 0xFFFF, 0), 0);
}

// ---------------------------------------------------------------------------
// Clipboard.

struct ClipLog {
    std::vector<UINT> msgs;
    UINT renderAsked = 0;
};
ClipLog g_clip;

LRESULT ClipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_RENDERFORMAT: {
            // Comes when another window asks for a format that was promised without data. That
            // window holds the clipboard open, so the owner sets the data without opening it. The
            // 6 bytes are "later" and its NUL.
            g_clip.renderAsked = wParam;
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
            std::memcpy(GlobalLock(h), "later", 6);
            GlobalUnlock(h);
            SetClipboardData(wParam, h);
            return 0;
        }
        case WM_DESTROYCLIPBOARD:
        case WM_DRAWCLIPBOARD:
        case WM_CHANGECBCHAIN:
            g_clip.msgs.push_back(msg);
            return 0;
        default:
            return RecordingProc(hwnd, msg, wParam, lParam);
    }
}

TEST_F(ControlTest, ClipboardKeepsFormatsInOrderAndRendersOnRequest) {
    g_clip = ClipLog{};
    SetWindowProc(top, ClipProc);
    HWND other = Top("other");
    UINT mine = RegisterClipboardFormat("Calcora Cells");
    // Registered formats are numbered from 0xC000 up, away from the predefined ones such as
    // CF_TEXT.
    EXPECT_GE(mine, 0xC000);
    // Names are matched without regard to case, so a second registration gives the same number.
    EXPECT_EQ(RegisterClipboardFormat("CALCORA CELLS"), mine);
    char name[32];
    // The answer is the length of the name without its NUL.
    EXPECT_EQ(GetClipboardFormatName(mine, name, sizeof name), 13);
    EXPECT_STREQ(name, "Calcora Cells");

    EXPECT_EQ(SetClipboardData(CF_TEXT, 0), 0);  // not open
    ASSERT_TRUE(OpenClipboard(top));
    EXPECT_FALSE(OpenClipboard(other));  // one opener at a time
    EXPECT_EQ(GetOpenClipboardWindow(), top);
    // Emptying is what makes top the owner; opening alone does not.
    EXPECT_TRUE(EmptyClipboard());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "\x01\x02\x03", 4);
    GlobalUnlock(h);
    EXPECT_NE(SetClipboardData(mine, h), 0);
    // A handle of 0 promises the format: it is counted and listed at once, and the data are asked
    // for at the first read.
    EXPECT_NE(SetClipboardData(CF_TEXT, 0), 0);  // rendered when asked for
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), top);
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));

    ASSERT_TRUE(OpenClipboard(other));
    // Starts with 0 and passes the last format back in each time until 0 ends the list. The
    // formats come in the order they were set, not by number.
    EXPECT_EQ(EnumClipboardFormats(0), mine);
    EXPECT_EQ(EnumClipboardFormats(mine), CF_TEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
    // Here the promise falls due: the owner is sent WM_RENDERFORMAT during this call, although
    // another window has the clipboard open.
    HANDLE t = GetClipboardData(CF_TEXT);
    EXPECT_EQ(g_clip.renderAsked, CF_TEXT);
    ASSERT_NE(t, 0);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(t)), "later");
    GlobalUnlock(t);
    // Emptying tells the owner its data are gone; the opener owns it now.
    g_clip.msgs.clear();
    EmptyClipboard();
    EXPECT_EQ(g_clip.msgs, (std::vector<UINT>{WM_DESTROYCLIPBOARD}));
    CloseClipboard();
    EXPECT_EQ(GetClipboardOwner(), other);
    EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(ControlTest, ClipboardTextComesInEitherCharacterSet) {
    // A Norwegian word in the Windows set and in DOS code page 850.
    ASSERT_EQ(DosSetCodePage(850), DOSERR_OK);
    struct Case {
        UINT put;
        const char* text;
        UINT get;
        const char* expect;
    };
    // The byte for the same letter differs: 0xE5 in the Windows set is 0x86 in code page 850, and
    // 0xE6 is 0x91. The literals are split after the first escape because a hex escape takes in
    // the hex digits that follow it, and the next letter is a b.
    const Case cases[] = {
        {CF_TEXT, "Bl\xE5" "b\xE6r", CF_OEMTEXT, "Bl\x86" "b\x91r"},
        {CF_OEMTEXT, "Bl\x86" "b\x91r", CF_TEXT, "Bl\xE5" "b\xE6r"},
        {CF_TEXT, "plain", CF_TEXT, "plain"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenClipboard(top));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(c.text) + 1);
        std::memcpy(GlobalLock(h), c.text, std::strlen(c.text) + 1);
        GlobalUnlock(h);
        SetClipboardData(c.put, h);
        CloseClipboard();
        // One format was put in, yet the other text format is offered as well; the conversion
        // takes place when it is read.
        EXPECT_TRUE(IsClipboardFormatAvailable(c.get));
        ASSERT_TRUE(OpenClipboard(top));
        HANDLE t = GetClipboardData(c.get);
        ASSERT_NE(t, 0) << c.text;
        EXPECT_STREQ(static_cast<const char*>(GlobalLock(t)), c.expect);
        GlobalUnlock(t);
        CloseClipboard();
    }
    OpenClipboard(top);
    EmptyClipboard();
    CloseClipboard();
    // The converted format goes away together with the text it came from.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_OEMTEXT));
}

TEST_F(ControlTest, ClipboardViewersHearOfChangesAndLeaveTheChain) {
    g_clip = ClipLog{};
    SetWindowProc(top, ClipProc);
    // The answer is the viewer that was first before, 0 for none. A new viewer is sent
    // WM_DRAWCLIPBOARD right away, without waiting for a change.
    EXPECT_EQ(SetClipboardViewer(top), 0);
    EXPECT_EQ(g_clip.msgs, (std::vector<UINT>{WM_DRAWCLIPBOARD}));
    g_clip.msgs.clear();
    HWND other = Top("other");
    ASSERT_TRUE(ClipboardPutText(other, "caf\xE9\r\nline"));
    // Emptying and setting are two changes, but the viewer hears of them once.
    EXPECT_EQ(g_clip.msgs, (std::vector<UINT>{WM_DRAWCLIPBOARD}));
    std::string back;
    ASSERT_TRUE(ClipboardGetText(other, &back));
    EXPECT_EQ(back, "caf\xE9\r\nline");
    // Opening and closing without a change tells nobody.
    g_clip.msgs.clear();
    OpenClipboard(other);
    CloseClipboard();
    EXPECT_TRUE(g_clip.msgs.empty());
    // Removing the only viewer sends WM_CHANGECBCHAIN to that viewer itself. ClipProc answers 0,
    // and that answer comes back as the FALSE expected here.
    EXPECT_EQ(ChangeClipboardChain(top, 0), FALSE);
    EXPECT_EQ(g_clip.msgs, (std::vector<UINT>{WM_CHANGECBCHAIN}));
    EXPECT_EQ(GetClipboardViewer(), 0);
}

// ---------------------------------------------------------------------------
// A dialog from a template with an edit, a list, a combo box, radio
// buttons and push buttons, driven by keys through IsDialogMessage.

using TemplateWriter = DialogTemplateWriter;
constexpr BYTE kButton = DialogTemplateWriter::kButton;
constexpr BYTE kEdit = DialogTemplateWriter::kEdit;
constexpr BYTE kStatic = DialogTemplateWriter::kStatic;
constexpr BYTE kList = DialogTemplateWriter::kList;
constexpr BYTE kCombo = DialogTemplateWriter::kCombo;

// Filled when a dialog ends, because its controls are gone afterwards. The size is 1 for Small and
// 2 for Large; the starting values show when nothing was filled in.
struct DlgResult {
    std::string name;
    int fruit = -1;
    std::string colour;
    int size = 0;
};
DlgResult g_result;
// The keys still to be pressed, in the coding PressQueued reads; it takes them from the front.
std::vector<int> g_keys;

// Fills the list, the combo box and the radio group at the start, and copies the controls' values
// to g_result when OK or Cancel comes.
BOOL TemplateProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            for (const char* s : {"apple", "banana", "cherry"}) {
                SendDlgItemMessage(dlg, 202, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            }
            for (const char* s : {"red", "green", "blue"}) {
                SendDlgItemMessage(dlg, 203, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            }
            SendDlgItemMessage(dlg, 203, CB_SETCURSEL, 0, 0);
            CheckRadioButton(dlg, 204, 205, 204);
            // TRUE leaves the first focus to the dialog manager, which gives it to the first tab
            // stop, the name field, and selects its text. The tests type over "Ola" because of
            // that.
            return TRUE;
        case WM_COMMAND:
            // Cancel copies the values too, so that a test can look at them after Escape. This
            // comes before EndDialog, while the controls can still be asked.
            if (wParam == IDOK || wParam == IDCANCEL) {
                char buf[64];
                GetDlgItemText(dlg, 201, buf, sizeof buf);
                g_result.name = buf;
                g_result.fruit = static_cast<int>(SendDlgItemMessage(dlg, 202, LB_GETCURSEL, 0, 0));
                GetDlgItemText(dlg, 203, buf, sizeof buf);
                g_result.colour = buf;
                g_result.size = IsDlgButtonChecked(dlg, 205) != 0 ? 2 : 1;
                EndDialog(dlg, static_cast<int>(wParam));
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// Presses the keys of the list, one a time the dialog runs out of input; a
// character key is given as 0x100 + the character.
void PressQueued(HWND) {
    if (g_keys.empty()) {
        return;
    }
    // Values below 0x100 are keys, 0x100 to 0x1FF are characters, and from 0x200 up they are keys
    // with Alt: 0x200 + VK_DOWN is Alt+Down. One is posted each time, so the dialog has dealt with
    // a key before the next one comes.
    int k = g_keys.front();
    g_keys.erase(g_keys.begin());
    if (k >= 0x100 && k < 0x200) {
        HeadlessPostChar(static_cast<uint8_t>(k - 0x100));
    } else if (k >= 0x200) {
        // Alt goes down first and up last, so that the key in between is seen with Alt held.
        HeadlessPostKey(VK_MENU, true);
        HeadlessPostKey(static_cast<uint16_t>(k - 0x200), true);
        HeadlessPostKey(static_cast<uint16_t>(k - 0x200), false);
        HeadlessPostKey(VK_MENU, false);
    } else {
        HeadlessPostKey(static_cast<uint16_t>(k), true);
        HeadlessPostKey(static_cast<uint16_t>(k), false);
    }
}

std::vector<BYTE> ControlsTemplate() {
    // The 9 is the number of items and has to match the Item calls below. Their order is also the
    // Tab order.
    TemplateWriter t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 9);
    // The label stands right before the edit, because its mnemonic passes the focus on to the next
    // control that can take it.
    t.Item(4, 4, 40, 8, 200, SS_LEFT, kStatic, "&Name:");
    t.Item(50, 4, 100, 12, 201, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kEdit, "Ola");
    t.Item(4, 20, 80, 40, 202, LBS_STANDARD | WS_TABSTOP, kList, "");
    t.Item(90, 20, 80, 50, 203, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kCombo, "");
    // WS_GROUP opens the radio group here and the next one, on OK, closes it, so the arrows stay
    // within Small and Large. Just Small is a tab stop: Tab enters the group once.
    t.Item(4, 70, 60, 10, 204, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kButton, "&Small");
    t.Item(4, 82, 60, 10, 205, BS_AUTORADIOBUTTON, kButton, "&Large");
    t.Item(4, 110, 40, 14, IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, kButton, "OK");
    t.Item(50, 110, 40, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, kButton, "Cancel");
    t.Item(100, 110, 40, 14, 206, SS_ICON, kStatic, "");
    return t.bytes();
}

TEST_F(ControlTest, DialogTemplateControlsAreFilledByKeysAndHandBackTheirValues) {
    std::vector<BYTE> bytes = ControlsTemplate();
    g_result = DlgResult{};
    // Type a new name (Tab-less: the edit has the focus and its text
    // selected), Tab to the list and pick, Tab to the combo and pick with
    // Alt+Down, Down, Enter; Tab to the radio group, arrow to "Large";
    // Enter presses OK.
    g_keys = {0x100 + 'K', 0x100 + 'a', 0x100 + 'r', 0x100 + 'i', VK_TAB,  VK_DOWN,    VK_DOWN, VK_TAB,
              0x200 + VK_DOWN, VK_DOWN, VK_RETURN,  VK_TAB,      VK_DOWN, VK_RETURN};
    UserSetModalIdleHook(PressQueued);
    int r = UserDialogBoxBytes(1, bytes.data(), static_cast<DWORD>(bytes.size()), top, TemplateProc, 0);
    // Removed at once, so that later dialogs do not take keys from this queue.
    UserSetModalIdleHook(nullptr);
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(g_result.name, "Kari");
    // Nothing is selected in the list at first, so two Downs reach index 1. The combo box starts
    // at red, so a single Down in the opened list gives green.
    EXPECT_EQ(g_result.fruit, 1);
    EXPECT_EQ(g_result.colour, "green");
    EXPECT_EQ(g_result.size, 2);
    EXPECT_EQ(UserDialogsAbandoned(), 0);
}

TEST_F(ControlTest, DialogMnemonicsEscapeAndShiftTabNavigate) {
    std::vector<BYTE> bytes = ControlsTemplate();
    // This dialog is not modal and has no message loop of its own, so the test runs one with pump
    // after each group of keys.
    HWND dlg = UserCreateDialogBytes(1, bytes.data(), static_cast<DWORD>(bytes.size()), top, TemplateProc, 0);
    ASSERT_NE(dlg, 0);
    ShowWindow(dlg, SW_SHOW);
    UserRunUntilIdle();
    HWND edit = GetDlgItem(dlg, 201);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), static_cast<LRESULT>(MAKELONG(0, 3)));
    auto pump = [dlg]() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE) != 0) {
            // IsDialogMessage handles the dialog's messages itself, keys such as Tab and Escape
            // included. Those it took must not be dispatched again, or they would be handled
            // twice.
            if (IsDialogMessage(dlg, &m) == 0) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
    };
    // Alt+L checks "Large" (a letter alone would be typed into the edit).
    AltKey('L');
    pump();
    // Checking Large has to clear Small, as they form one automatic radio group.
    EXPECT_EQ(IsDlgButtonChecked(dlg, 205), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 204), 0u);
    // Alt+N: the label gives the focus to the edit after it, text selected.
    AltKey('N');
    pump();
    EXPECT_EQ(GetFocus(), edit);
    // "Ola" has three characters, so 0 to 3 is the whole text.
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), static_cast<LRESULT>(MAKELONG(0, 3)));
    // Shift+Tab from the edit wraps to the last tab stop.
    HeadlessPostKey(VK_SHIFT, true);
    Key(VK_TAB);
    HeadlessPostKey(VK_SHIFT, false);
    pump();
    // The icon after Cancel is static and no tab stop, so Cancel is the last one.
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
    // Escape is Cancel.
    g_result = DlgResult{};
    Key(VK_ESCAPE);
    pump();
    // The values come through TemplateProc's branch for Cancel: the name and the colour are as
    // they were at the start, and the size is 2 because Alt+L checked Large.
    EXPECT_EQ(g_result.name, "Ola");
    EXPECT_EQ(g_result.colour, "red");
    EXPECT_EQ(g_result.size, 2);
    // The dialog was created and not run modally, so the test destroys it itself.
    DestroyWindow(dlg);
}

TEST_F(ControlTest, MultiLineEditInADialogLeavesEnterToTheDefaultButton) {
    TemplateWriter t(WS_POPUP | WS_CAPTION, 2);
    t.Item(4, 4, 100, 40, 301, ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP, kEdit, "");
    t.Item(4, 50, 40, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, kButton, "OK");
    const std::vector<BYTE>& bytes = t.bytes();
    g_result = DlgResult{};
    // Ctrl+Enter breaks the line; Enter alone presses OK.
    g_keys = {0x100 + 'a', 0x100 + '\n', 0x100 + 'b', VK_RETURN};
    // Ctrl+Enter reaches an edit as the character 0x0A, so the queue holds that character. Enter
    // is queued as a key, so the dialog sees it before the edit and presses OK.
    UserSetModalIdleHook(PressQueued);
    struct Local {
        // A static member of a local class converts to a plain function pointer and keeps the
        // procedure next to the one test that uses it.
        static BOOL Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
            if (msg == WM_COMMAND && wParam == IDOK) {
                char buf[32];
                GetDlgItemText(dlg, 301, buf, sizeof buf);
                g_result.name = buf;
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            return msg == WM_INITDIALOG ? TRUE : FALSE;
        }
    };
    int r = UserDialogBoxBytes(1, bytes.data(), static_cast<DWORD>(bytes.size()), top, Local::Proc, 0);
    UserSetModalIdleHook(nullptr);
    EXPECT_EQ(r, IDOK);
    // The single character typed for the break is stored as CR and LF.
    EXPECT_EQ(g_result.name, "a\r\nb");
}

}  // namespace
