// The error box (dialog 258) and the confirmation box (259) of the resource
// library on the headless desktop: layout, help line, answers, F1 help id,
// and the plain box where the dialog is not used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// LoadLibrary reports failure with a value below 32, so this holds a real handle only from 32 up.
// Both resource hooks read it at call time, and TearDown tests it before freeing.
HINSTANCE g_lib = 0;
HWND g_owner = 0;

// Snapshot of one box taken while it is still open, because its controls can no longer be asked
// once ErrShowBox has returned. Control rectangles are in the dialog's client coordinates, so they
// compare directly with `client`.
struct Seen {
    std::string caption;
    std::string text;  // control 101
    std::string help;  // control 102
    int helpWeight = 0;
    RECT client{};
    RECT icon{}, textRect{}, ok{}, cancel{}, helpRect{};
    bool hasIcon = false;
    bool hasCancel = false;
    LRESULT f1 = 0;
    int bx = 0, by = 0;
    bool ownerDisabled = false;
};
std::vector<Seen> g_seen;
// Used up from the front, one key per captured box. When it is empty, Capture presses Return.
std::vector<WORD> g_answers;  // key for each box in turn

// Turns the screen rectangle into client coordinates by subtracting the screen position of the
// client origin: a control at screen x 27 in a client area starting at 20 gives 7. A control that
// does not exist gives an all-zero rectangle.
RECT ItemRect(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    RECT r{};
    if (c == 0) {
        return r;
    }
    GetWindowRect(c, &r);
    POINT o{0, 0};
    ClientToScreen(dlg, &o);
    OffsetRect(&r, -o.x, -o.y);
    return r;
}

std::string ItemText(HWND dlg, int id) {
    char buf[1024] = {};
    GetDlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}

// Installed as the modal idle hook, so it runs inside the box's own message loop while ErrShowBox
// or ErrShowMessage has not yet returned. It records first and answers last.
void Capture(HWND dlg) {
    // Beyond eight captures it neither records nor presses a key, so a box that keeps coming back
    // cannot grow g_seen without end.
    if (g_seen.size() >= 8) {
        return;
    }
    Seen s;
    char cap[64] = {};
    GetWindowText(dlg, cap, sizeof cap);
    s.caption = cap;
    s.text = ItemText(dlg, 101);
    s.help = ItemText(dlg, 102);
    // The weight stays 0 when the control reports no font, so the later comparison with FW_NORMAL
    // (400) cannot pass by accident.
    HFONT hf = static_cast<HFONT>(SendDlgItemMessage(dlg, 102, WM_GETFONT, 0, 0));
    LOGFONT lf;
    if (hf != 0 && GetObject(hf, sizeof lf, &lf) != 0) {
        s.helpWeight = lf.lfWeight;
    }
    GetClientRect(dlg, &s.client);
    s.icon = ItemRect(dlg, 100);
    // The control's rectangle would exist even with no picture set, so the icon itself is asked
    // for.
    s.hasIcon = SendDlgItemMessage(dlg, 100, STM_GETICON, 0, 0) != 0;
    s.textRect = ItemRect(dlg, 101);
    s.ok = ItemRect(dlg, IDOK);
    s.hasCancel = GetDlgItem(dlg, IDCANCEL) != 0;
    s.cancel = ItemRect(dlg, IDCANCEL);
    s.helpRect = ItemRect(dlg, 102);
    // Asks the dialog which topic F1 would open, so the help id can be compared without starting
    // help.
    s.f1 = SendMessage(dlg, kErrHelpQuery, 0, 0);
    // Mapping 64 by 64 dialog units gives a scale that divides evenly (units are quarters and
    // eighths of the font's base size). A test then gets n units as bx * n / 64: with a base width
    // of 8, bx is 128 and 7 units are 14 pixels.
    RECT base{0, 0, 64, 64};
    MapDialogRect(dlg, &base);
    s.bx = base.right;
    s.by = base.bottom;
    // Has to be read here, while the box is up; the tests look at the owner again after the box
    // has closed.
    s.ownerDisabled = IsWindowEnabled(g_owner) == 0;
    g_seen.push_back(s);
    WORD key = VK_RETURN;
    if (!g_answers.empty()) {
        key = g_answers.front();
        g_answers.erase(g_answers.begin());
    }
    // Pressed after the snapshot is stored, since this key is what closes the box.
    HeadlessPressKey(key);
}

int ResString(uint16_t id, char* buffer, int size) { return LoadString(g_lib, id, buffer, size); }
int ShowDialog(uint16_t dialog, HWND owner, const char* text, bool hasHelp) {
    return ErrDialogShow(g_lib, dialog, owner, text, hasHelp);
}
std::vector<std::string> g_plain;
int Plain(HWND, const char* text, const char*, UINT) {
    g_plain.push_back(text);
    return IDOK;
}

class ErrDialogTest : public ::testing::Test {
protected:
    // The texts and the owner window must exist before the hooks that use them are set. A fatal
    // failure here skips the test body, but TearDown still runs.
    void SetUp() override {
        UserReset();
        g_lib = LoadLibrary("QZWHEAP.DLL");
        ASSERT_GE(g_lib, 32);
        ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
        // #32770 is the system's window class for dialogs, so the usual owner counts as a dialog;
        // the focus test puts a plain window in its place.
        g_owner = CreateWindow("#32770", "Eier", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
        ASSERT_NE(g_owner, 0);
        ErrHooks hooks;
        hooks.loadString = ResString;
        hooks.showDialog = ShowDialog;
        hooks.messageBox = Plain;
        hooks.owner = [] { return g_owner; };
        ErrSetHooks(hooks);
        ErrClear();
        g_seen.clear();
        g_answers.clear();
        g_plain.clear();
        UserSetModalIdleHook(Capture);
    }
    // The hooks go back to their defaults before the library is freed, as ResString and ShowDialog
    // would otherwise still reach for g_lib.
    void TearDown() override {
        UserSetModalIdleHook(nullptr);
        ErrClear();
        ErrSetHooks(ErrHooks{});
        ResTextFreeMain();
        UserReset();
        if (g_lib >= 32) {
            FreeLibrary(g_lib);
        }
    }
    // Joins wrapped lines with one blank for each break, so "ab\r\ncd" becomes "ab cd". That
    // undoes the wrapping only where a single blank stood at the break; a word split for width
    // would gain a blank.
    static std::string Unwrapped(std::string s) {
        for (size_t p; (p = s.find("\r\n")) != std::string::npos;) {
            s.replace(p, 2, " ");
        }
        return s;
    }
    static std::string Host(const std::string& internal) {
        char host[1024] = {};
        TmbcsToHost(internal.c_str(), host, sizeof host);
        return host;
    }
};

TEST_F(ErrDialogTest, MemoryFullBoxHasNoHelpLineAndEndsBelowOk) {
    ErrReport(-1);
    // Taken before the box is shown, because showing it clears the error stack the text is built
    // from.
    std::string want = Host(ErrMessageText());
    ErrShowBox();
    ASSERT_EQ(g_seen.size(), 1u);
    const Seen& s = g_seen[0];
    EXPECT_EQ(s.caption, "Calcora versjon 5");
    EXPECT_TRUE(s.hasIcon);
    EXPECT_EQ(Unwrapped(s.text), want);
    EXPECT_EQ(s.help, "");
    EXPECT_TRUE(s.ownerDisabled);
    EXPECT_NE(IsWindowEnabled(g_owner), 0);
    // Margins, the text beside the icon, OK centred below them.
    int mx = s.bx * 7 / 64;
    int my = s.by * 6 / 64;
    EXPECT_EQ(s.icon.left, mx);
    EXPECT_EQ(s.icon.top, my);
    EXPECT_EQ(s.textRect.left, s.icon.right + s.bx * 10 / 64);
    // The text starts a quarter of the icon's height below the icon's top: 8 pixels down for an
    // icon 32 high.
    EXPECT_EQ(s.textRect.top, my + (s.icon.bottom - s.icon.top) / 4);
    // The lower of the two bottoms counts, so a one-line text beside a taller icon does not pull
    // OK up into the icon.
    EXPECT_EQ(s.ok.top, std::max(s.textRect.bottom, s.icon.bottom) + s.bx * 10 / 64);
    // For a centred button, left plus right equals the client width. One pixel is allowed for odd
    // remainders: a button 50 wide in 201 sits at 75 to 125, sum 200.
    EXPECT_LE(std::abs((s.ok.left + s.ok.right) - s.client.right), 1);
    EXPECT_EQ(s.client.bottom, s.ok.bottom + my);
    EXPECT_EQ(g_errStack.count, 0);
    EXPECT_TRUE(g_plain.empty());
}

TEST_F(ErrDialogTest, FocusComesBackUnlessADialogOwnsTheBox) {
    // The owner here is a plain window with a focused child.
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ErrFrameTest";
    RegisterClass(&wc);
    HWND frame = CreateWindow("ErrFrameTest", "Ramme", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0,
                              nullptr);
    HWND child = CreateWindow("ErrFrameTest", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, frame, 0, 0, nullptr);
    HWND saved = g_owner;
    // The owner hook reads g_owner each time it is called, so swapping the variable is enough to
    // change the box's owner.
    g_owner = frame;
    SetFocus(child);
    ErrReport(9222);
    ErrShowBox();
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(GetFocus(), child);
    g_owner = saved;
}

TEST_F(ErrDialogTest, BoxWithHelpShowsTheHelpLineInNormalWeightAndAnswersF1) {
    ErrSetCurrent(9222, nullptr);
    ErrShowBox();
    ASSERT_EQ(g_seen.size(), 1u);
    const Seen& s = g_seen[0];
    EXPECT_EQ(s.help, "Trykk p\xE5 F1 for \xE5 f\xE5 hjelp.");
    EXPECT_EQ(s.helpWeight, FW_NORMAL);
    // The 5 and 14 units are rounded down separately and must not be merged into 19: with by at
    // 152 they give 11 + 33 = 44, while 19 units at once would give 45.
    EXPECT_EQ(s.helpRect.top, s.ok.top + s.by * 5 / 64 + s.by * 14 / 64);
    EXPECT_EQ(s.client.bottom, s.helpRect.bottom + s.by * 6 / 64);
    EXPECT_EQ(s.f1, 8241);  // the topic of 9222
}

TEST_F(ErrDialogTest, LongTextWrapsWithinTheWidth) {
    std::string text = "Dette er en lang melding som m\xE5 brytes over flere linjer fordi den er bred, "
                       "og her kommer et ord som er altfor langt: ";
    // A run of 120 letters without a blank cannot be broken between words, so it has to be split
    // inside the word.
    text += std::string(120, 'x');
    // A heap block, because ErrSetCurrent is given the pointer itself and the test does not free
    // it afterwards.
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    ErrSetCurrent(9237, block);
    ErrShowBox();
    ASSERT_EQ(g_seen.size(), 1u);
    const Seen& s = g_seen[0];
    // Starts at 1 because n breaks separate n + 1 lines.
    int lines = 1;
    for (size_t p = 0; (p = s.text.find("\r\n", p)) != std::string::npos; p += 2) {
        ++lines;
    }
    EXPECT_GE(lines, 3);
    EXPECT_LE(s.textRect.right - s.textRect.left, s.bx * 150 / 64);
    HDC dc = GetDC(0);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ReleaseDC(0, dc);
    // The height must be a whole number of lines in the system font, so the last line is neither
    // cut off nor followed by a gap.
    EXPECT_EQ(s.textRect.bottom - s.textRect.top, lines * (tm.tmHeight + tm.tmExternalLeading));
}

TEST_F(ErrDialogTest, WrapRules) {
    HDC dc = GetDC(0);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    struct Case {
        const char* text;
        // Widths are given as sample text and measured in the same font, so the cases hold
        // whatever the font's pixel sizes are.
        const char* widthOf;  // the widest line allowed
        std::vector<std::string> lines;
    };
    // In the third case nine letters against room for four give 4 + 4 + 1, and the leftover letter
    // then shares its line with the next word.
    const Case cases[] = {
        {"aa aa", "aa aa", {"aa aa"}},
        {"aaa aaa", "aaaa", {"aaa", "aaa"}},
        {"aaaaaaaaa b", "aaaa", {"aaaa", "aaaa", "a b"}},  // a word too wide is split where it stops fitting
        {"aa\r\nbb", "aaaa", {"aa", "bb"}},
        {"", "aaaa", {""}},
        {"a   b", "a   b", {"a   b"}},
        {"a   b", "a  ", {"a", "b"}},  // blanks at a break vanish
    };
    for (const Case& c : cases) {
        // GetTextExtent packs the width into the low word and the height into the high word.
        int w = LOWORD(GetTextExtent(dc, c.widthOf, static_cast<int>(std::strlen(c.widthOf))));
        EXPECT_EQ(ErrWrapLines(dc, c.text, w), c.lines) << c.text;
    }
    ReleaseDC(0, dc);
}

TEST_F(ErrDialogTest, ConfirmationBoxAnswersItsButtons) {
    struct Case {
        WORD key;
        int want;
    };
    const Case cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
    for (const Case& c : cases) {
        g_seen.clear();
        g_answers = {c.key};
        EXPECT_EQ(ErrShowMessage(9222), c.want);
        ASSERT_EQ(g_seen.size(), 1u);
        const Seen& s = g_seen[0];
        EXPECT_TRUE(s.hasCancel);
        EXPECT_EQ(s.cancel.left - s.ok.right, s.bx * 10 / 64);
        EXPECT_EQ(s.cancel.top, s.ok.top);
        // The two buttons are centred as a pair, hence the left edge of one and the right edge of
        // the other.
        EXPECT_LE(std::abs((s.ok.left + s.cancel.right) - s.client.right), 1);
        EXPECT_EQ(s.f1, 8241);
    }
    EXPECT_TRUE(g_plain.empty());
}

TEST_F(ErrDialogTest, EscapeClosesTheErrorBoxToo) {
    g_answers = {VK_ESCAPE};
    ErrReport(9222);
    ErrShowBox();
    EXPECT_EQ(g_seen.size(), 1u);
    // Proves that the key ended the box, rather than the modal loop being given up.
    EXPECT_EQ(UserDialogsAbandoned(), 0);
}

TEST_F(ErrDialogTest, PlainBoxFor9469AndWhenTheDialogIsMissing) {
    ErrReport(-1);
    // Overwrites the code alone: the stack entry left by -1 stays, and the box now finds 9469 as
    // the current error.
    g_errCurrent.code = 9469;
    ErrShowBox();
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(g_plain.size(), 1u);
    // A library without the dialog: -1, and the plain box instead.
    EXPECT_EQ(ErrDialogShow(0, kErrBoxDialog, g_owner, "x", true), -1);
    // Where this library cannot be loaded the check is skipped, since a value below 32 is an error
    // code and no instance.
    HINSTANCE other = LoadLibrary("QZWUSF.DLL");
    if (other >= 32) {
        EXPECT_EQ(ErrDialogShow(other, kErrBoxDialog, g_owner, "x", true), -1);
        FreeLibrary(other);
    }
    // A dialog that could not be created must not leave its owner disabled.
    EXPECT_NE(IsWindowEnabled(g_owner), 0);
}

}  // namespace
