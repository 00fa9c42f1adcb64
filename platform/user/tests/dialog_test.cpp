// The dialog manager and the button and static controls on the headless
// desktop, driven by posted keys and clicks.
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"

namespace {

// What the callbacks leave for a test body to check, and what the body sets to steer them.
// ProbeProc and IdleHook are plain functions that get no pointer to the test, so they share one
// global instance, which SetUp replaces with a fresh one before each test.
struct Probe {
    std::vector<std::pair<int, int>> commands;  // id, notification
    HWND initFocus = 0;
    LPARAM initParam = 0;
    // While this is true, a command from IDOK, IDCANCEL or 110 ends the dialog. Tests that press
    // such a button and go on using the dialog set it to false first.
    bool endOnCommand = true;
    std::vector<int> idleKeys;  // keys the idle hook posts, one per call
    int idleCalls = 0;
    HWND dlg = 0;
};
Probe g_probe;

// WM_COMMAND brings the control id in wParam and the notification code in the high word of lParam,
// as in 16-bit Windows. TRUE from WM_INITDIALOG leaves the initial focus to the dialog manager;
// FALSE for other messages asks for their default handling.
BOOL ProbeProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            g_probe.dlg = dlg;
            g_probe.initFocus = static_cast<HWND>(wParam);
            g_probe.initParam = lParam;
            return TRUE;
        case WM_COMMAND:
            g_probe.commands.emplace_back(static_cast<int>(wParam), static_cast<int>(HIWORD(lParam)));
            if (g_probe.endOnCommand && (wParam == IDOK || wParam == IDCANCEL || wParam == 110)) {
                // The added 1000 marks a result that came through here: IDOK is 1, so OK ends the
                // dialog with 1001 and Cancel with 1002. Neither can be mistaken for a bare
                // control id or for the -1 of a box that could not be opened.
                EndDialog(dlg, static_cast<int>(wParam) + 1000);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// Feeds one key per idle call, press and release together, so the dialog gets to work through a
// key before the next is posted. Once the list is empty it just counts calls.
void IdleHook(HWND) {
    ++g_probe.idleCalls;
    if (!g_probe.idleKeys.empty()) {
        int vk = g_probe.idleKeys.front();
        g_probe.idleKeys.erase(g_probe.idleKeys.begin());
        HeadlessPostKey(static_cast<uint16_t>(vk), true);
        HeadlessPostKey(static_cast<uint16_t>(vk), false);
    }
}

class DialogTest : public UserTest {
protected:
    HINSTANCE lib = 0;
    void SetUp() override {
        UserTest::SetUp();
        g_probe = Probe{};
        UserSetModalIdleHook(nullptr);
        lib = LoadLibrary("USRTEST");
        // LoadLibrary answers errors as values below 32, so 32 is the smallest handle that counts
        // as loaded. TearDown applies the same limit before it frees the library.
        ASSERT_GE(lib, 32);
    }
    void TearDown() override {
        // A hook must not outlast its test: the one in the idle hook test writes through a pointer
        // to a local variable of the test body, which is gone once the body returns.
        UserSetModalIdleHook(nullptr);
        // The desktop is reset while the library that supplied the dialog templates is still
        // loaded; freeing comes after.
        UserTest::TearDown();
        if (lib >= 32) {
            FreeLibrary(lib);
        }
    }
    // Opens template 300 with 77 as the init parameter, shows it and lets the queue run dry, so a
    // test starts from a settled dialog. The check is an EXPECT because a gtest ASSERT cannot be
    // used in a function that returns a value. The caller destroys the dialog.
    HWND Modeless(HWND owner = 0) {
        HWND dlg = CreateDialogParam(lib, MAKEINTRESOURCE(300), owner, ProbeProc, 77);
        EXPECT_NE(dlg, 0);
        ShowWindow(dlg, SW_SHOW);
        UserRunUntilIdle();
        return dlg;
    }
    // Keys through IsDialogMessage, as a program's loop gives them.
    static void Pump(HWND dlg) {
        // A nonzero answer from IsDialogMessage means the message has already been dealt with, so
        // dispatching it as well would handle it twice. The loop ends when the queue is empty, and
        // the test can then check the outcome directly.
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE) != 0) {
            if (IsDialogMessage(dlg, &m) == 0) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
    }
    // Shift has to be down before Tab and released after it, since the backward move depends on
    // the Shift state while Tab is handled.
    static void ShiftTab() {
        HeadlessPostKey(VK_SHIFT, true);
        Key(VK_TAB);
        HeadlessPostKey(VK_SHIFT, false);
    }
    // Aims at the middle of the control in screen coordinates: edges at 20 and 60 give x = 40.
    // This just posts the input; the caller runs the queue before checking anything.
    static void Click(HWND ctl) {
        RECT r;
        GetWindowRect(ctl, &r);
        int x = (r.left + r.right) / 2;
        int y = (r.top + r.bottom) / 2;
        HeadlessPostMouseMove(x, y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
    }
};

TEST_F(DialogTest, TemplateMakesControlsInOrderWithFontAndInitialFocus) {
    HWND dlg = Modeless();
    char cls[32];
    GetClassName(dlg, cls, sizeof cls);
    EXPECT_STREQ(cls, "#32770");
    char title[32];
    GetWindowText(dlg, title, sizeof title);
    EXPECT_STREQ(title, "Pr\xF8ve");
    EXPECT_EQ(g_probe.initParam, 77);
    // The first tab stop is the check box: the label is no tab stop.
    EXPECT_EQ(g_probe.initFocus, GetDlgItem(dlg, 102));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 102));
    // The control of an unknown class is skipped; the rest are there in order.
    EXPECT_EQ(GetDlgItem(dlg, 108), 0);
    std::vector<int> ids;
    // Walks the children in sibling order, which is expected to be the order of the template's
    // items. In the list below 107 is followed directly by 109, so the skipped item leaves neither
    // a gap nor a placeholder.
    for (HWND c = GetWindow(dlg, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
        ids.push_back(GetDlgCtrlID(c));
    }
    EXPECT_EQ(ids, (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 109, IDOK, IDCANCEL, 110}));
    HFONT font = static_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0));
    EXPECT_NE(font, 0);
    EXPECT_EQ(SendDlgItemMessage(dlg, IDOK, WM_GETFONT, 0, 0), font);
    // The low word holds the default button's id, and DC_HASDEFID in the high word says that there
    // is one.
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), static_cast<LRESULT>(MAKELONG(IDOK, DC_HASDEFID)));

    // Positions follow the dialog units of the dialog's font.
    RECT r{20, 96, 60, 110};
    // Turns dialog units into pixels in place. The rectangle is given by its edges, so 20 to 60 is
    // a button 40 units wide.
    MapDialogRect(dlg, &r);
    RECT ok;
    GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
    POINT origin{0, 0};
    // GetWindowRect answers in screen coordinates while the mapped rectangle is relative to the
    // client area, so the client origin is subtracted before comparing.
    ClientToScreen(dlg, &origin);
    EXPECT_EQ(ok.left - origin.x, r.left);
    EXPECT_EQ(ok.top - origin.y, r.top);
    EXPECT_EQ(ok.right - ok.left, r.right - r.left);
    RECT client;
    GetClientRect(dlg, &client);
    // The template's 180 by 120 units are the size of the client area, so the frame and caption
    // come on top of them.
    RECT size{0, 0, 180, 120};
    MapDialogRect(dlg, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    // Dialog units: x in quarters of the average width, y in eighths of the height.
    LONG base = GetDialogBaseUnits();
    // Without a dialog the system's base units apply. Four x units make one average width (4 *
    // width / 4), eight y units one height, and 16 y units two heights.
    RECT sys{4, 8, 8, 16};
    MapDialogRect(0, &sys);
    EXPECT_EQ(sys.left, LOWORD(base));
    EXPECT_EQ(sys.top, HIWORD(base));
    EXPECT_EQ(sys.bottom, 2 * HIWORD(base));
    DestroyWindow(dlg);
}

TEST_F(DialogTest, TabShiftTabAndArrowsWalkTabStopsAndGroups) {
    HWND dlg = Modeless();
    auto focusId = [] { return GetDlgCtrlID(GetFocus()); };
    // Radio 103 is the group's tab stop; disabled 110 is skipped.
    struct Step {
        int key;  // 0: shift+tab
        int want;
    };
    const Step steps[] = {
        {VK_TAB, 103}, {VK_TAB, 106}, {VK_TAB, IDOK}, {VK_TAB, IDCANCEL}, {VK_TAB, 102},  // wraps
        {0, IDCANCEL},  {0, IDOK},
    };
    // Each step starts from the focus the one before it left, beginning at 102, so the order of
    // the table matters. The fifth Tab goes from Cancel past the disabled 110 and round to 102.
    for (const Step& s : steps) {
        if (s.key == 0) {
            ShiftTab();
        } else {
            Key(static_cast<WORD>(s.key));
        }
        Pump(dlg);
        EXPECT_EQ(focusId(), s.want) << "key " << s.key;
    }
    // Arrows move within the radio group and check the auto radio buttons.
    SetFocus(GetDlgItem(dlg, 103));
    Key(VK_DOWN);
    Pump(dlg);
    EXPECT_EQ(focusId(), 104);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 104), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), 0u);
    // From 104 the first Down reaches 105 and the second leaves the end of the group for 103. Up
    // from 103 then wraps the other way, to 105.
    Key(VK_DOWN);
    Key(VK_DOWN);  // wraps to the group's first
    Pump(dlg);
    EXPECT_EQ(focusId(), 103);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 105), 0u);
    Key(VK_UP);
    Pump(dlg);
    EXPECT_EQ(focusId(), 105);
    // The arrow moves also notify the dialog as clicks do. ProbeProc does not end the dialog for
    // 103 to 105, so endOnCommand can stay true here.
    EXPECT_TRUE(g_probe.commands.size() >= 3);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, FocusOnAPushButtonMakesItTheDefaultLook) {
    HWND dlg = Modeless();
    HWND ok = GetDlgItem(dlg, IDOK);
    HWND cancel = GetDlgItem(dlg, IDCANCEL);
    // A nonzero lParam tells WM_NEXTDLGCTL that wParam is the handle of the control to focus; with
    // zero it would mean a step to the next or previous one. Going through the dialog manager lets
    // it update the default button as well.
    SendMessage(dlg, WM_NEXTDLGCTL, cancel, TRUE);
    EXPECT_EQ(GetFocus(), cancel);
    // The look is part of the button type in the style bits, so moving the default swaps the
    // types: the focused button becomes BS_DEFPUSHBUTTON and the other drops back to
    // BS_PUSHBUTTON.
    EXPECT_EQ(GetWindowLong(cancel, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(GetWindowLong(ok, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
    // Enter on a focused push button presses that button.
    g_probe.endOnCommand = false;
    Key(VK_RETURN);
    Pump(dlg);
    // Calling back() on an empty vector is undefined, so the test has to stop here if Enter
    // brought no command.
    ASSERT_FALSE(g_probe.commands.empty());
    EXPECT_EQ(g_probe.commands.back(), std::make_pair(IDCANCEL, static_cast<int>(BN_CLICKED)));
    // Back on a check box, the dialog's default button has its look again.
    SendMessage(dlg, WM_NEXTDLGCTL, GetDlgItem(dlg, 102), TRUE);
    EXPECT_EQ(GetWindowLong(ok, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(GetWindowLong(cancel, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
    // The focus is on a check box, which Enter does not press, so the key goes to the dialog's
    // default button, OK.
    Key(VK_RETURN);
    Pump(dlg);
    EXPECT_EQ(g_probe.commands.back().first, IDOK);
    // A new default id.
    SendMessage(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), IDCANCEL);
    Key(VK_RETURN);
    Pump(dlg);
    EXPECT_EQ(g_probe.commands.back().first, IDCANCEL);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, MnemonicsFocusAndClick) {
    HWND dlg = Modeless();
    g_probe.endOnCommand = false;
    // A letter alone (the check box takes no characters); Alt+letter.
    HeadlessPostKey('T', true, 't');
    // The press carries the typed character 't' beside the virtual key 'T'; the release needs
    // none.
    HeadlessPostKey('T', false);
    Pump(dlg);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 106));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 106), 1u);
    AltKey('M');
    Pump(dlg);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 104));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 104), 1u);
    // A label's mnemonic goes to the tab stop that follows it.
    SetFocus(GetDlgItem(dlg, IDOK));
    HeadlessPostKey('N', true, 'n');
    HeadlessPostKey('N', false);
    Pump(dlg);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 102));
    // A label cannot be clicked, so its mnemonic just moves the focus. The check box stays
    // unchecked, unlike 106 and 104 above, which their own mnemonics also checked.
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 0u);
    // A disabled button's mnemonic does nothing.
    size_t before = g_probe.commands.size();
    HeadlessPostKey('E', true, 'e');
    HeadlessPostKey('E', false);
    Pump(dlg);
    EXPECT_EQ(g_probe.commands.size(), before);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, ButtonsByMouseAndSpace) {
    HWND dlg = Modeless();
    g_probe.endOnCommand = false;
    HWND check = GetDlgItem(dlg, 102);
    HWND three = GetDlgItem(dlg, 106);
    Click(check);
    UserRunUntilIdle();
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 1u);
    EXPECT_EQ(GetFocus(), check);
    Click(check);
    UserRunUntilIdle();
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 0u);
    // Three states in turn.
    std::vector<UINT> states;
    // The box starts at 0 and each click moves it on: 1 is checked, 2 the indeterminate state, and
    // the third click returns it to 0.
    for (int i = 0; i < 3; ++i) {
        Click(three);
        UserRunUntilIdle();
        states.push_back(IsDlgButtonChecked(dlg, 106));
    }
    EXPECT_EQ(states, (std::vector<UINT>{1, 2, 0}));
    // A press that leaves the button before the release is no click.
    RECT r;
    GetWindowRect(check, &r);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, r.left + 2, r.top + 2);
    HeadlessPostMouseMove(r.right + 40, r.bottom + 40);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, r.right + 40, r.bottom + 40);
    // The input above is merely queued and is handled by the run below, so this count is still the
    // one from before the press.
    size_t before = g_probe.commands.size();
    UserRunUntilIdle();
    EXPECT_EQ(g_probe.commands.size(), before);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 0u);
    // Space: down highlights, up clicks.
    SetFocus(check);
    HeadlessPostKey(VK_SPACE, true, ' ');
    // The queue runs between press and release; with both posted at once the highlighted state
    // would be gone before it could be read.
    UserRunUntilIdle();
    EXPECT_NE(SendMessage(check, BM_GETSTATE, 0, 0) & BST_HIGHLIGHT, 0);
    HeadlessPostKey(VK_SPACE, false);
    UserRunUntilIdle();
    EXPECT_EQ(SendMessage(check, BM_GETSTATE, 0, 0) & BST_HIGHLIGHT, 0);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 1u);
    EXPECT_EQ(g_probe.commands.back(), std::make_pair(102, static_cast<int>(BN_CLICKED)));
    EXPECT_NE(SendMessage(check, BM_GETSTATE, 0, 0) & BST_FOCUS, 0);
    // CheckRadioButton and BM_SETCHECK range.
    CheckRadioButton(dlg, 103, 105, 105);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 105), 1u);
    CheckDlgButton(dlg, 102, 2);  // no third state on a two-state box
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 1u);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, DlgItemIntRoundTripsAndRejects) {
    HWND dlg = Modeless();
    // One text with the expected success flag and value. Results are 16 bits wide: unsigned text
    // may reach 65535, signed text runs from -32768 to 32767, and -5 comes back as 65536 - 5 =
    // 0xFFFB. Blanks around a number are accepted, but a stray letter, a lone minus or no digits
    // at all fail with value 0.
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    };
    const Case cases[] = {
        {"123", FALSE, TRUE, 123},     {"  42  ", FALSE, TRUE, 42},  {"-5", TRUE, TRUE, static_cast<UINT>(0xFFFB)},
        {"-5", FALSE, FALSE, 0},       {"65535", FALSE, TRUE, 65535}, {"65536", FALSE, FALSE, 0},
        {"32768", TRUE, FALSE, 0},     {"-32768", TRUE, TRUE, 0x8000}, {"12a", FALSE, FALSE, 0},
        {"", FALSE, FALSE, 0},          {"-", TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemText(dlg, 101, c.text);
        // 2 is neither TRUE nor FALSE, so a call that left the flag unwritten would fail the
        // comparison.
        BOOL ok = 2;
        UINT v = GetDlgItemInt(dlg, 101, &ok, c.isSigned);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // -7 cut to 16 bits is 0xFFF9, or 65529; with the signed flag set it must be written as "-7"
    // again.
    SetDlgItemInt(dlg, 101, static_cast<UINT>(-7 & 0xFFFF), TRUE);
    char buf[16];
    GetDlgItemText(dlg, 101, buf, sizeof buf);
    EXPECT_STREQ(buf, "-7");
    SetDlgItemInt(dlg, 101, 65535, FALSE);
    GetDlgItemText(dlg, 101, buf, sizeof buf);
    EXPECT_STREQ(buf, "65535");
    // The buffer still holds "65535" from the call above, so finding it empty shows that a missing
    // control clears it.
    EXPECT_EQ(GetDlgItemText(dlg, 999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    DestroyWindow(dlg);
}

TEST_F(DialogTest, ModalBoxDisablesOwnerAndAnswersKeysPostedBefore) {
    HWND owner = Top();
    UserRunUntilIdle();
    // Keys to post and the result they should give. In the last case four Tabs go from 102 over
    // 103, 106 and OK to Cancel, so Enter gives 1002 instead of the default button's 1001.
    struct Case {
        std::vector<int> keys;
        int want;
    };
    const std::vector<Case> cases = {
        {{VK_RETURN}, IDOK + 1000},
        {{VK_ESCAPE}, IDCANCEL + 1000},
        {{VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, IDCANCEL + 1000},  // Enter on the focused Cancel
    };
    for (const Case& c : cases) {
        g_probe.commands.clear();
        // DialogBoxParam does not return until the dialog has ended, so its keys must already be
        // in the queue when it is called.
        for (int k : c.keys) {
            Key(static_cast<WORD>(k));
        }
        EXPECT_EQ(DialogBoxParam(lib, MAKEINTRESOURCE(300), owner, ProbeProc, 0), c.want);
        EXPECT_NE(IsWindowEnabled(owner), 0);
        // The box destroys its window before returning; the handle was saved by ProbeProc during
        // WM_INITDIALOG.
        EXPECT_EQ(IsWindow(g_probe.dlg), 0);
    }
    EXPECT_EQ(UserDialogsAbandoned(), 0);
}

TEST_F(DialogTest, ModalBoxIsDrivenFromTheIdleHookAndGivenUpWithoutInput) {
    HWND owner = Top();
    UserRunUntilIdle();
    bool ownerDisabled = false;
    // A lambda passed as a plain function pointer cannot capture, but it can use a static, so the
    // result travels through this pointer.
    static bool* seen = nullptr;
    seen = &ownerDisabled;
    // The first idle call posts Tab and the second Escape, which is why at least two calls are
    // expected below.
    g_probe.idleKeys = {VK_TAB, VK_ESCAPE};
    UserSetModalIdleHook([](HWND dlg) {
        *seen = IsWindowEnabled(GetParent(dlg)) == 0 || IsWindowEnabled(GetWindow(dlg, GW_OWNER)) == 0;
        IdleHook(dlg);
    });
    EXPECT_EQ(DialogBoxParam(lib, MAKEINTRESOURCE(300), owner, ProbeProc, 0), IDCANCEL + 1000);
    EXPECT_GE(g_probe.idleCalls, 2);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_GE(Count(WM_ENTERIDLE, owner), 1);

    // Nobody answers: the dialog is given up as cancelled.
    UserSetModalIdleHook(nullptr);
    int before = UserDialogsAbandoned();
    // No key is waiting and no hook can post one. The 1000 is added in ProbeProc, so this result
    // shows that giving up reaches the dialog procedure as an IDCANCEL command instead of just
    // closing the window.
    EXPECT_EQ(DialogBoxParam(lib, MAKEINTRESOURCE(300), owner, ProbeProc, 0), IDCANCEL + 1000);
    EXPECT_EQ(UserDialogsAbandoned(), before + 1);
    EXPECT_NE(IsWindowEnabled(owner), 0);
}

TEST_F(DialogTest, BadTemplatesAreRefused) {
    // The modal call reports failure as -1, since 0 could be a dialog's own result; the modeless
    // one returns a window handle, so there 0 is the failure.
    EXPECT_EQ(DialogBox(lib, MAKEINTRESOURCE(999), 0, ProbeProc), -1);
    EXPECT_EQ(CreateDialog(lib, MAKEINTRESOURCE(999), 0, ProbeProc), 0);
    // A header cut short, and an item count larger than the items given.
    HRSRC r = FindResource(lib, MAKEINTRESOURCE(300), RT_DIALOG);
    ASSERT_NE(r, 0);
    HGLOBAL res = LoadResource(lib, r);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(res));
    DWORD size = SizeofResource(lib, r);
    // Keeps size - 5 from wrapping below zero and well past the two short cuts, so the three
    // lengths end at different places: 3 and 12 near the start, the last one just before the end.
    ASSERT_GT(size, 40u);
    for (DWORD cut : {DWORD{3}, DWORD{12}, size - 5}) {
        EXPECT_EQ(UserCreateDialogBytes(lib, bytes, cut, 0, ProbeProc, 0), 0) << cut;
    }
    EXPECT_EQ(UserDialogBoxBytes(lib, bytes, 12, 0, ProbeProc, 0), -1);
    // DialogBoxIndirect takes a global memory handle, and the resource bytes are read through a
    // const pointer, so the count is changed in a copy. The block is unlocked before its handle is
    // passed on.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    BYTE* p = static_cast<BYTE*>(GlobalLock(copy));
    std::copy(bytes, bytes + size, p);
    p[4] = 200;  // item count
    GlobalUnlock(copy);
    EXPECT_EQ(DialogBoxIndirect(lib, copy, 0, ProbeProc), -1);
    GlobalFree(copy);
    UnlockResource(res);
    FreeResource(res);
}

TEST_F(DialogTest, ControlsPaintInTheirColours) {
    HWND dlg = Modeless();
    UserRunUntilIdle();
    // Returns the control's whole rectangle in screen coordinates; the checks below work out
    // midpoints and edges from it themselves.
    auto center = [&](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(dlg, id), &r);
        return r;
    };
    // The black rectangle static, the push button's black frame and grey face.
    RECT black = center(109);
    EXPECT_EQ(HeadlessPixel((black.left + black.right) / 2, (black.top + black.bottom) / 2), 0x000000u);
    RECT ok = center(IDOK);
    EXPECT_EQ(HeadlessPixel((ok.left + ok.right) / 2, ok.top), 0x000000u);
    // The corner pixel shows the same colour as the one diagonally outside the button, so the
    // frame leaves it undrawn.
    EXPECT_EQ(HeadlessPixel(ok.left, ok.top), HeadlessPixel(ok.left - 1, ok.top - 1));  // cut corner
    EXPECT_EQ(HeadlessPixel(ok.left + 5, ok.bottom - 5), 0xC0C0C0u);
    // A default button has a frame two pixels thick; a plain one, one.
    RECT cancel = center(IDCANCEL);
    EXPECT_EQ(HeadlessPixel((ok.left + ok.right) / 2, ok.top + 1), 0x000000u);
    EXPECT_NE(HeadlessPixel((cancel.left + cancel.right) / 2, cancel.top + 1), 0x000000u);
    // The dialog's ground is the window colour.
    RECT client;
    GetWindowRect(dlg, &client);
    POINT o{0, 0};
    ClientToScreen(dlg, &o);
    EXPECT_EQ(HeadlessPixel(o.x + 2, o.y + 2 + (ok.bottom - ok.top) * 0), 0xFFFFFFu);
    // A checked box shows its cross.
    RECT box = center(102);
    // The box has black pixels even when unchecked, so the test compares counts before and after.
    // That keeps it independent of the exact shape of the cross.
    int before = HeadlessCountPixels(box, 0x000000u);
    CheckDlgButton(dlg, 102, 1);
    UserRunUntilIdle();
    EXPECT_GT(HeadlessCountPixels(box, 0x000000u), before);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, OwnerDrawnButtonAsksItsParent) {
    HWND top = Top();
    // Static so that the window procedure below, a lambda without captures, can reach it. It
    // outlives the test, so it is cleared before use.
    static std::vector<DRAWITEMSTRUCT> drawn;
    drawn.clear();
    WNDCLASS wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DRAWITEM) {
            // Copies the structure, because the pointer in lParam is good only while the message
            // is being handled.
            drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
            return TRUE;
        }
        return DefWindowProc(h, m, w, l);
    };
    wc.hInstance = 1;
    wc.lpszClassName = "ODParent";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND parent = CreateWindow("ODParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top, 0, 1, nullptr);
    // For a child window the menu argument is the control id, so 55 comes back as CtlID.
    HWND b = CreateWindow("BUTTON", "x", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 50, 20, parent,
                          static_cast<HMENU>(55), 1, nullptr);
    UserRunUntilIdle();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().CtlType, ODT_BUTTON);
    EXPECT_EQ(drawn.back().CtlID, 55u);
    EXPECT_EQ(drawn.back().hwndItem, b);
    EXPECT_EQ(drawn.back().itemState & ODS_SELECTED, 0u);
    // The queue is not run after this, so the button has to ask for its redraw while the message
    // is being handled.
    SendMessage(b, BM_SETSTATE, TRUE, 0);
    EXPECT_NE(drawn.back().itemState & ODS_SELECTED, 0u);
}

TEST_F(DialogTest, StaticIconAndIconSwap) {
    HWND top = Top();
    // The text "#21" names icon resource 21 of the module passed as the instance. The control is
    // made 10 by 10, yet its client width must come out as the icon's, so it sizes itself to the
    // picture.
    HWND s = CreateWindow("STATIC", "#21", WS_CHILD | WS_VISIBLE | SS_ICON, 5, 5, 10, 10, top, 0, lib, nullptr);
    ASSERT_NE(s, 0);
    HICON icon = static_cast<HICON>(SendMessage(s, STM_GETICON, 0, 0));
    EXPECT_NE(icon, 0);
    RECT r;
    GetClientRect(s, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
    HICON other = LoadIcon(0, MAKEINTRESOURCE(IDI_HAND));
    // Setting an icon hands back the one it replaces.
    EXPECT_EQ(SendMessage(s, STM_SETICON, other, 0), icon);
    EXPECT_EQ(SendMessage(s, STM_GETICON, 0, 0), other);
    EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_STATIC));
}

}  // namespace
