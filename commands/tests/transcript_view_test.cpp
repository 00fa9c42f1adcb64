// The transcript as the user meets it in the running program: opened from
// Verktøy > Makro > Vis registrering, it shows what was recorded, takes
// typing, plays its lines back on the sheet, offers its own quick menu on
// the right button, and while it has the focus its window kind (the key
// editor) is the current one; the worksheet's comes back when it leaves.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "commands/macro/transcriptwin.h"
#include "commands/tests/macro_fixture.h"
#include "dialogs/defs/defs.h"
#include "dialogs/object/object.h"
#include "dialogs/windows/windows.h"
#include "platform/gdi/gdi.h"
#include "platform/screen/testapi.h"

namespace {

// What the frame is told while a test runs: the pop-ups it opens and the
// commands it gets.
WNDPROC g_framePrevious = nullptr;
std::vector<HMENU> g_popups;
std::vector<UINT> g_commands;
LRESULT FrameSpy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENUPOPUP && HIWORD(lParam) == 0) g_popups.push_back(static_cast<HMENU>(wParam));
    if (msg == WM_COMMAND) g_commands.push_back(static_cast<UINT>(wParam));
    return CallWindowProc(g_framePrevious, hwnd, msg, wParam, lParam);
}

std::set<UINT> Ids(HMENU menu) {
    std::set<UINT> ids;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        if ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0) {
            ids.insert(GetMenuItemID(menu, i));
        }
    }
    return ids;
}

struct TranscriptView : macrotest::MacroTest {
    void TearDown() override {
        RecorderSwitchOff();
        TranscriptWindowDestroy();
        TranscriptDestroy();
        MacroTest::TearDown();
    }
    static void Key(uint16_t vk, uint8_t ch = 0) {
        HeadlessPressKey(vk, ch);
        Settle();
    }
    static void Type(const char* text) {
        for (const char* p = text; *p != 0; ++p) {
            char c = *p;
            uint16_t vk = c >= 'a' && c <= 'z' ? static_cast<uint16_t>(c - 'a' + 'A') : static_cast<uint16_t>(c);
            HeadlessPressKey(vk, static_cast<uint8_t>(c));
        }
        Settle();
    }
    // Alt, then the underlined letters down the menus.
    static void Menu(std::initializer_list<char> letters) {
        HeadlessPostKey(VK_MENU, true);
        HeadlessPostKey(VK_MENU, false);
        Settle();
        for (char c : letters) Key(static_cast<uint16_t>(c), static_cast<uint8_t>(c - 'A' + 'a'));
    }
    static void ClickIn(HWND w, bool right = false) {
        RECT r{};
        GetWindowRect(w, &r);
        int x = r.left + 20, y = r.top + 8;
        uint8_t b = right ? SCREEN_BUTTON_RIGHT : SCREEN_BUTTON_LEFT;
        HeadlessPostMouseButton(b, true, x, y);
        HeadlessPostMouseButton(b, false, x, y);
    }
    static std::string ControlText() {
        HWND c = TranscriptControlWindow();
        std::string s(static_cast<size_t>(GetWindowTextLength(c)) + 1, '\0');
        GetWindowText(c, s.data(), static_cast<int>(s.size()));
        s.resize(s.size() - 1);
        return s;
    }
    // A click on the caption of the sheet's window, which brings it in
    // front with the keyboard.
    static void ClickTheSheet() {
        HWND sheet = 0;
        for (HWND c = GetWindow(AppMdiClientWindow(), GW_CHILD); c != 0 && sheet == 0; c = GetWindow(c, GW_HWNDNEXT)) {
            char name[40] = {};
            GetClassName(c, name, sizeof name);
            if (std::string(name) == "QzrWSheet") sheet = c;
        }
        ASSERT_NE(sheet, 0);
        ClickIn(sheet);
    }
    static uint16_t CurrentKind() {
        DlgWindowRecord* w = DlgCtx().current;
        return w != nullptr && w->kind != nullptr ? w->kind->kindId : 0;
    }
};

TEST_F(TranscriptView, OpenedFromTheMenuItShowsEditsAndPlaysBackWhatWasRecorded) {
    RecorderSwitchOn();
    Type("12");
    Key(VK_RETURN);
    Menu({'E', 'M', 'V'});
    HWND control = TranscriptControlWindow();
    ASSERT_NE(control, 0) << "Vis registrering made the transcript";
    ASSERT_TRUE(IsWindowVisible(GetParent(control)));
    EXPECT_EQ(ControlText(), "12~");

    // In the transcript its kind is current; typing edits the text and is
    // not recorded.
    ClickIn(control);
    Settle();
    ASSERT_EQ(GetFocus(), control);
    EXPECT_EQ(CurrentKind(), 1600);
    SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 2));
    Type("34");
    EXPECT_EQ(ControlText(), "34~");

    // Leaving it brings the worksheet back; the edited text is the
    // transcript, and playing it back stores the edited entry.
    ClickTheSheet();
    Settle();
    EXPECT_EQ(CurrentKind(), 401);
    EXPECT_EQ(Transcript().text, "34~") << "typing in the transcript was not recorded";
    ASSERT_EQ(GotoCell(At(3, 3)), 0);
    SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 3));
    PostMessage(AppFrameWindow(), WM_COMMAND, 675, 0);
    Settle();
    for (int i = 0; i < 20 && g_macroState.running; ++i) Settle();
    EXPECT_EQ(Number(3, 3), 34);
}

TEST_F(TranscriptView, TheRightButtonOpensItsQuickMenuAndTheWorksheetKeepsItsKeys) {
    HACCEL sheetKeys = AccelCurrent();
    Transcript().text = "{HJEM}";
    Transcript().endPosition = 6;
    HWND window = TranscriptShow(kTranscriptShowCreate);
    ASSERT_NE(window, 0);
    HWND control = TranscriptControlWindow();
    g_popups.clear();
    g_commands.clear();
    g_framePrevious = SetWindowProc(AppFrameWindow(), FrameSpy);
    ClickIn(control, true);
    HeadlessPressKey(VK_ESCAPE);
    Settle();
    SetWindowProc(AppFrameWindow(), g_framePrevious);
    // The transcript's own pop-up: its clipboard, clear and play-back
    // items, none of the worksheet's.
    ASSERT_EQ(g_popups.size(), 1u);
    std::set<UINT> ids = Ids(g_popups.front());
    for (UINT own : {539u, 542u, 547u, 549u, 675u}) EXPECT_EQ(ids.count(own), 1u) << own;
    for (UINT sheet : {538u, 540u, 554u}) EXPECT_EQ(ids.count(sheet), 0u) << sheet;
    EXPECT_TRUE(g_commands.empty()) << "Escape closed it without a command";
    ClickTheSheet();
    Settle();
    EXPECT_EQ(CurrentKind(), 401);
    EXPECT_EQ(AccelCurrent(), sheetKeys) << "the frame's accelerators are back";
}

}  // namespace

namespace {

// After "make button" the button that is drawn asks the key editor's kind
// for its text: the transcript lines that were selected.
TEST_F(TranscriptView, AButtonMadeFromTheSelectionGetsItsLines) {
    Transcript().text = "{HJEM}\r\n{NED}\r\n{H\xD8YRE}";
    Transcript().endPosition = static_cast<uint32_t>(Transcript().text.size());
    ASSERT_NE(TranscriptShow(kTranscriptShowCreate), 0);
    HWND control = TranscriptControlWindow();
    SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 13));
    DlgWindowKind* kind = DlgCtx().modeKinds[4];
    ASSERT_NE(kind, nullptr) << "showing the transcript made the key editor's kind";
    EXPECT_EQ(kind->kindId, 1600);
    EXPECT_EQ(kind->method(nullptr, 36, 0, 0), 0) << "no button asked for text yet";
    ASSERT_EQ(TranscriptMenuCommand(676), 0);
    EXPECT_FALSE(RecorderActive()) << "recording waits while the button is drawn";
    auto far = static_cast<uint32_t>(kind->method(nullptr, 36, 0, 0));
    ASSERT_NE(far, 0u);
    const char* lines = static_cast<const char*>(FarPtr(far));
    EXPECT_EQ(std::string(lines, 13), std::string("{HJEM}\0{NED}\0", 13));
    EXPECT_EQ(lines[13], '\0') << "an empty line ends them";
    EXPECT_TRUE(RecorderActive());
}

}  // namespace

namespace {

// The key editor's page holds one object of the transcript control's
// class: binding it to the window makes the control over the whole client
// area in Helv at 10 points, holding at most 8,192 bytes; the kind's menu
// commands reach the control through it, and it names the transcript's help.
TEST_F(TranscriptView, TheKeyEditorsPageMakesTheControlAndTakesItsCommands) {
    Transcript().text = "{HJEM}\r\n{NED}";
    Transcript().endPosition = static_cast<uint32_t>(Transcript().text.size());
    HWND window = TranscriptShow(kTranscriptShowCreate);
    ASSERT_NE(window, 0);
    HWND control = TranscriptControlWindow();
    ASSERT_NE(control, 0);
    DlgWindowKind* kind = DlgCtx().modeKinds[4];
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(kind->commandPage, 0u) << "page 1604 loaded with the kind";
    DlgFar entry = DlgDefinitionEntry(kind->commandPage);
    ASSERT_EQ(DlgClassOf(entry), 4) << "the page opens";
    DlgFar object = DlgAt(entry, DlgRd16(entry, 4));
    ASSERT_EQ(DlgClassOf(object), kDlgSlotTranscript);
    EXPECT_EQ(DlgRd16(object, kObjWindow), control) << "the object is bound to the control";
    EXPECT_EQ(DlgSend(object, window, kDlgMsgHelpContext, 0, 0, 0), 425);

    RECT client{};
    GetClientRect(window, &client);
    RECT outer{};
    GetWindowRect(control, &outer);
    EXPECT_EQ(outer.right - outer.left, client.right) << "the control spans the client area";
    EXPECT_EQ(outer.bottom - outer.top, client.bottom);
    LOGFONT font{};
    ASSERT_GT(GetObject(static_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0)), sizeof font, &font), 0);
    EXPECT_STREQ(font.lfFaceName, "Helv");
    HDC dc = GetDC(0);
    EXPECT_EQ(font.lfHeight, -(10 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72) << "10 points";
    ReleaseDC(0, dc);

    // The kind's menu commands go to the control: copy keeps the text, clear
    // all empties both the control and the transcript.
    SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 13));
    EXPECT_EQ(kind->method(nullptr, 11, 542, 0), 1);
    EXPECT_EQ(ControlText(), "{HJEM}\r\n{NED}");
    EXPECT_EQ(kind->method(nullptr, 11, 549, 0), 1);
    EXPECT_EQ(ControlText(), "");
    EXPECT_EQ(Transcript().text, "");

    const std::string longer(9000, 'x');
    SendMessage(control, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(longer.c_str()));
    EXPECT_EQ(GetWindowTextLength(control), 8192) << "the control holds no more than the transcript";
}

}  // namespace
