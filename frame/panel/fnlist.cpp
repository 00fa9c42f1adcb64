// The full @function list. Its template is written here rather than kept
// as a resource: the dialog is the frame's own, and its lists are filled
// from the keyword table and the configuration as it opens. The own list is
// edited in a copy, so that Avbryt leaves the configuration as it was.
#include "frame/panel/fnlist.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "frame/editline/editline.h"
#include "frame/editline/help.h"
#include "frame/panel/panel.h"
#include "model/formula/keywords.h"
#include "platform/user/dlgtemplate.h"

namespace {

constexpr int kLabelAll = 100;
constexpr int kLabelOwn = 104;
// F1, posted to the dialog by its key hook.
constexpr int kHelpCommand = 109;
// A separator of the own list is shown as a line of dashes.
constexpr const char* kSeparatorShown = "----------------";

struct FunctionListState {
    HWND dialog = 0;
    HWND frame = 0;
    HWND focusBefore = 0;
    HHOOK hook = 0;
    bool frameWasEnabled = false;
    bool ownChanged = false;
    int lastList = kFnListAll;    // the list a choice is taken from
    std::vector<AtFuncEntry> all;
    std::vector<AtFuncEntry> own;
    // Opened by F3 on a function's name: the bytes the choice replaces.
    bool replace = false;
    uint16_t replaceStart = 0;
    uint16_t replaceLength = 0;
    std::string typed;
};
FunctionListState g_fl;

bool IsSeparator(const AtFuncEntry& e) { return std::strcmp(e.name, "-") == 0; }

std::string Text(uint16_t id) { return id != 0 && ResTextExists(id) ? ResTextById(id) : std::string(); }

int Selected(int list) { return static_cast<int>(SendDlgItemMessage(g_fl.dialog, list, LB_GETCURSEL, 0, 0)); }

// The entry chosen in a list; false for none or a separator.
bool Chosen(int list, AtFuncEntry* out) {
    int i = Selected(list);
    const std::vector<AtFuncEntry>& v = list == kFnListAll ? g_fl.all : g_fl.own;
    if (i < 0 || i >= static_cast<int>(v.size()) || IsSeparator(v[static_cast<size_t>(i)])) return false;
    *out = v[static_cast<size_t>(i)];
    return true;
}

std::string Host(const std::string& internal) {
    std::vector<char> host(internal.size() * 3 + 1, 0);
    TmbcsToHost(internal.c_str(), host.data(), static_cast<uint16_t>(host.size()));
    return host.data();
}

// The chosen function's template after its name, and under it what it does.
void ShowAbout(int list) {
    g_fl.lastList = list;
    AtFuncEntry e;
    std::string about;
    if (Chosen(list, &e)) {
        about = Host("@" + std::string(e.name) + Text(e.argument));
        std::string does = Text(e.description);
        if (!does.empty()) about += "\r\n" + Host(does);
    }
    SetDlgItemText(g_fl.dialog, kFnListAbout, about.c_str());
}

void OwnListShow(int select) {
    HWND list = GetDlgItem(g_fl.dialog, kFnListOwn);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const AtFuncEntry& e : g_fl.own) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(IsSeparator(e) ? kSeparatorShown : e.name));
    }
    int n = static_cast<int>(g_fl.own.size());
    if (n > 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(std::clamp(select, 0, n - 1)), 0);
    EnableWindow(GetDlgItem(g_fl.dialog, kFnListRemove), n > 0);
}

// An item goes into the own list after its chosen item (at its end when
// none is chosen) and becomes the chosen one.
void OwnInsert(const AtFuncEntry& e) {
    int at = Selected(kFnListOwn);
    size_t place = at < 0 ? g_fl.own.size() : static_cast<size_t>(at) + 1;
    g_fl.own.insert(g_fl.own.begin() + static_cast<std::ptrdiff_t>(place), e);
    g_fl.ownChanged = true;
    OwnListShow(static_cast<int>(place));
}

void OwnRemove() {
    int at = Selected(kFnListOwn);
    if (at < 0 || at >= static_cast<int>(g_fl.own.size())) {
        MessageBeep(0);
        return;
    }
    g_fl.own.erase(g_fl.own.begin() + at);
    g_fl.ownChanged = true;
    OwnListShow(at);
    ShowAbout(kFnListOwn);
}

void Fill(HWND dialog) {
    g_fl.all.clear();
    for (uint16_t n = 31; n < 31 + kFunctionCount; ++n) {
        AtFuncEntry e;
        if (FunctionEntryOf(n, &e)) g_fl.all.push_back(e);
    }
    std::sort(g_fl.all.begin(), g_fl.all.end(),
              [](const AtFuncEntry& a, const AtFuncEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    HWND list = GetDlgItem(dialog, kFnListAll);
    int first = 0;
    for (const AtFuncEntry& e : g_fl.all) {
        LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name));
        bool starts = !g_fl.typed.empty() && strncasecmp(e.name, g_fl.typed.c_str(), g_fl.typed.size()) == 0;
        if (starts && first == 0) first = static_cast<int>(at);
    }
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(first), 0);
    // The own list as the configuration holds it now.
    AtFuncSelectorOpen(g_fl.frame, 0);
    g_fl.own.clear();
    for (uint16_t i = 0; i < AtFuncCustomCount(); ++i) {
        AtFuncEntry e;
        if (AtFuncCustomEntry(i, &e)) g_fl.own.push_back(e);
    }
    OwnListShow(0);
    ShowAbout(kFnListAll);
}

void End(bool accepted) {
    HWND dialog = g_fl.dialog;
    if (dialog == 0) return;
    AtFuncEntry chosen;
    bool insert = accepted && Chosen(g_fl.lastList, &chosen);
    bool replace = g_fl.replace;
    uint16_t replaceStart = g_fl.replaceStart;
    uint16_t replaceLength = g_fl.replaceLength;
    if (accepted && g_fl.ownChanged && !AtFuncListSave(g_fl.own.data(), g_fl.own.size())) {
        ErrSetCurrent(kErrWriteFailed, nullptr);
        ErrShowBox();
    }
    g_fl.dialog = 0;
    if (g_fl.hook != 0) UnhookWindowsHookEx(g_fl.hook);
    g_fl.hook = 0;
    if (g_fl.frame != 0 && g_fl.frameWasEnabled) EnableWindow(g_fl.frame, TRUE);
    if (g_fl.focusBefore != 0 && IsWindow(g_fl.focusBefore)) SetFocus(g_fl.focusBefore);
    DestroyWindow(dialog);
    g_fl.all.clear();
    g_fl.own.clear();
    // The entry takes the function once the focus is back where the user
    // typed.
    if (insert && replace && EditLineActive()) EditTextReplace(MainEditRecord(), replaceStart, replaceLength, "", 0);
    if (insert) AtFuncInsertChosen(chosen);
}

void Help() {
    AtFuncEntry e;
    HelpOpen(Chosen(g_fl.lastList, &e) ? HelpTopicOfFunction(e.name) : kHelpTopicFunctionList);
}

BOOL FunctionListProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            g_fl.dialog = dialog;
            Fill(dialog);
            SetFocus(GetDlgItem(dialog, kFnListAll));
            return FALSE;
        case WM_DESTROY:
            // Gone with the frame rather than ended: nothing is left hooked.
            if (dialog == g_fl.dialog) {
                if (g_fl.hook != 0) UnhookWindowsHookEx(g_fl.hook);
                g_fl = FunctionListState{};
            }
            return FALSE;
        case WM_COMMAND: {
            if (dialog != g_fl.dialog) return FALSE;
            int id = static_cast<int>(LOWORD(static_cast<uintptr_t>(wParam)));
            UINT code = HIWORD(static_cast<uintptr_t>(lParam));
            switch (id) {
                case kFnListAll:
                case kFnListOwn:
                    if (code == LBN_SELCHANGE || code == LBN_SETFOCUS) ShowAbout(id);
                    if (code == LBN_DBLCLK) {
                        ShowAbout(id);
                        End(true);
                    }
                    return TRUE;
                case kFnListAdd: {
                    AtFuncEntry e;
                    if (Chosen(kFnListAll, &e)) {
                        OwnInsert(e);
                    } else {
                        MessageBeep(0);
                    }
                    return TRUE;
                }
                case kFnListRemove:
                    OwnRemove();
                    return TRUE;
                case kFnListSeparator: {
                    AtFuncEntry e;
                    std::strcpy(e.name, "-");
                    OwnInsert(e);
                    return TRUE;
                }
                case kHelpCommand:
                    Help();
                    return TRUE;
                case IDOK:
                    End(true);
                    return TRUE;
                case IDCANCEL:
                    End(false);
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        default:
            return FALSE;
    }
}

bool InDialog(HWND w) { return g_fl.dialog != 0 && w != 0 && (w == g_fl.dialog || IsChild(g_fl.dialog, w)); }

// The dialog's keys: F1 asks for help at the chosen function, the rest goes
// through the dialog manager (Tab, Enter, Escape, the buttons' letters).
LRESULT FunctionListHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    HHOOK hook = g_fl.hook;
    if (code >= 0 && msg != nullptr && InDialog(msg->hwnd) && msg->message >= WM_KEYFIRST &&
        msg->message <= WM_KEYLAST) {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
            // Answered by the dialog once the message is taken: the box
            // must not run its own loop inside this hook.
            msg->message = WM_NULL;
            PostMessage(g_fl.dialog, WM_COMMAND, kHelpCommand, 0);
        } else if (IsDialogMessage(g_fl.dialog, msg)) {
            msg->message = WM_NULL;
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

std::vector<BYTE> Template() {
    DialogTemplateWriter t(DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 30, 24, 300, 176,
                           "@Funksjonsliste");
    constexpr DWORD kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
    t.Item(8, 6, 120, 8, kLabelAll, SS_LEFT, DialogTemplateWriter::kStatic, "&@Funksjoner:");
    t.Item(8, 16, 120, 108, kFnListAll, kList | WS_GROUP, DialogTemplateWriter::kList, "");
    t.Item(134, 30, 40, 14, kFnListAdd, BS_PUSHBUTTON | WS_TABSTOP, DialogTemplateWriter::kButton, "Legg &til >>");
    t.Item(134, 48, 40, 14, kFnListSeparator, BS_PUSHBUTTON | WS_TABSTOP, DialogTemplateWriter::kButton,
           "&Skillelinje");
    t.Item(134, 66, 40, 14, kFnListRemove, BS_PUSHBUTTON | WS_TABSTOP, DialogTemplateWriter::kButton, "&Fjern");
    t.Item(180, 6, 112, 8, kLabelOwn, SS_LEFT, DialogTemplateWriter::kStatic, "&Egen liste:");
    t.Item(180, 16, 112, 108, kFnListOwn, kList | WS_GROUP, DialogTemplateWriter::kList, "");
    t.Item(8, 128, 284, 22, kFnListAbout, SS_LEFT | WS_BORDER, DialogTemplateWriter::kStatic, "");
    t.Item(188, 156, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, DialogTemplateWriter::kButton, "OK");
    t.Item(242, 156, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, DialogTemplateWriter::kButton, "Avbryt");
    return t.bytes();
}

// Over the middle of the frame, kept on the screen.
void Centre(HWND dialog, HWND frame) {
    RECT d{};
    RECT f{};
    GetWindowRect(dialog, &d);
    if (frame == 0) return;
    GetWindowRect(frame, &f);
    int w = d.right - d.left;
    int h = d.bottom - d.top;
    int x = std::clamp<int>((f.left + f.right - w) / 2, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
    int y = std::clamp<int>((f.top + f.bottom - h) / 2, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - h));
    SetWindowPos(dialog, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool FunctionEntryOf(uint16_t number, AtFuncEntry* out) {
    const char* name = FunctionName(number);
    if (name == nullptr || name[0] == '\0') return false;
    *out = AtFuncEntry{};
    size_t n = std::min(std::strlen(name), sizeof out->name - 1);
    std::memcpy(out->name, name, n);
    uint16_t index = static_cast<uint16_t>(number - 31);
    uint16_t about = static_cast<uint16_t>(kTextFunctionAbout + index);
    uint16_t args = static_cast<uint16_t>(kTextFunctionTemplate + index);
    out->description = ResTextExists(about) ? about : 0;
    out->argument = ResTextExists(args) ? args : 0;
    return true;
}

namespace {

ErrCode Open(HWND frame, bool replace, uint16_t start, uint16_t length) {
    if (g_fl.dialog != 0) {
        SetFocus(g_fl.dialog);
        return kErrOk;
    }
    g_fl = FunctionListState{};
    g_fl.frame = frame;
    if (replace) {
        std::string text = EditLineRecord().text;
        g_fl.replace = true;
        g_fl.replaceStart = start;
        g_fl.replaceLength = length;
        g_fl.typed = start < text.size() ? text.substr(start, length) : std::string();
        if (!g_fl.typed.empty() && g_fl.typed[0] == '@') g_fl.typed.erase(0, 1);
    }
    g_fl.focusBefore = GetFocus();
    std::vector<BYTE> bytes = Template();
    HINSTANCE instance = static_cast<HINSTANCE>(GetWindowWord(frame, GWW_HINSTANCE));
    HWND dialog = CreateDialogIndirectParam(instance, bytes.data(), frame, FunctionListProc, 0);
    if (dialog == 0) {
        g_fl = FunctionListState{};
        ErrSetCurrent(kErrWindowNotCreated, nullptr);
        ErrShowBox();
        return kErrWindowNotCreated;
    }
    g_fl.dialog = dialog;
    Centre(dialog, frame);
    g_fl.hook = SetWindowsHookEx(WH_GETMESSAGE, FunctionListHook, 0, 0);
    // The frame waits for the dialog, as it does for any dialog.
    g_fl.frameWasEnabled = frame != 0 && !EnableWindow(frame, FALSE);
    SetFocus(GetDlgItem(dialog, kFnListAll));
    return kErrOk;
}

}  // namespace

ErrCode FunctionListOpen(HWND frame) { return Open(frame, false, 0, 0); }

ErrCode FunctionListOpenForEntry(uint16_t start, uint16_t length) {
    HWND panel = ControlPanelWindow();
    HWND frame = panel != 0 ? GetParent(panel) : 0;
    if (frame == 0) return kErrWindowNotCreated;
    return Open(frame, true, start, length);
}

HWND FunctionListWindow() { return g_fl.dialog; }

void FunctionListClose() { End(false); }
