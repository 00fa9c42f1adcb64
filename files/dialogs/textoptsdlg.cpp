// The text options dialog over the text import options record.
#include "files/dialogs/textoptsdlg.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "dialogs/startup/startup.h"
#include "files/text/textopts.h"
#include "frame/editline/help.h"
#include "platform/kernel/resource.h"

namespace {

enum : int {
    kIdDelimited = 110,
    kIdColumns = 111,
    kIdOneColumn = 112,
    kIdSeparators = 113,
    kIdOwnLabel = 114,
    kIdOwn = 115,
    kIdSets = 116,
};

constexpr const char* kSection = "Text Import";
constexpr ResTextId kTextKeyPrefix = 11778;
constexpr uint16_t kSetTableType = 400;
constexpr uint16_t kSetTableId = 4100;

// The separators offered, each with the type it reads.
struct Separator {
    uint16_t text;
    uint16_t type;
};
constexpr Separator kSeparators[] = {
    {4000, kTextTab}, {4001, kTextComma}, {4002, kTextSemicolon}, {4003, kTextSpace}, {4004, kTextOwnDelimiter},
};

// An own delimiter is at most three characters; the field keeps the last
// text that was not longer.
constexpr size_t kOwnCharacters = 3;
constexpr int kOwnBytes = 13;

struct DialogState {
    char accepted[kOwnBytes] = {};
    bool inUpdate = false;
    bool opening = false;
};
constexpr UINT kMsgOpened = WM_USER + 100;
DialogState* g_state = nullptr;
HWND g_dialog = 0;

constexpr uint16_t kHelpContext = 467;
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

// Whether a space separator is fixed (the user chose it). Only fixing calls
// change the character set, so unfixed options are in the Windows set: a
// reset moves their type back to automatic and putting the space back
// restores all there was, while fixed options stay as they are.
bool SpaceFixed() {
    TextOptionsReset();
    if (TextOptionsType(false) == kTextSpace) return true;
    TextOptionsSetType(nullptr, kTextSpace, false);
    return false;
}

// Over the middle of the frame, kept on the screen.
void PlaceOverFrame(HWND dlg) {
    HWND frame = AppFrameWindow();
    if (frame == 0) return;
    RECT d{}, f{};
    GetWindowRect(dlg, &d);
    GetWindowRect(frame, &f);
    int w = d.right - d.left, h = d.bottom - d.top;
    int x = std::clamp<int>((f.left + f.right - w) / 2, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
    int y = std::clamp<int>((f.top + f.bottom - h) / 2, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - h));
    SetWindowPos(dlg, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// F1 anywhere in the dialog asks it for its help context and opens help on
// it, as the program's own pages do.
LRESULT CALLBACK_HelpFilter(int code, WPARAM, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code != MSGF_DIALOGBOX || msg == nullptr || g_dialog == 0 || msg->message != WM_KEYDOWN ||
        msg->wParam != VK_F1)
        return 0;
    if (msg->hwnd != g_dialog && !IsChild(g_dialog, msg->hwnd)) return 0;
    auto topic = static_cast<uint16_t>(SendMessage(g_dialog, kErrHelpQuery, 0, 0));
    if (topic != 0) HelpOpen(topic);
    return 1;
}

// The table entry of a set named in the configuration: its list text and
// number; false when the table has no such name (or no table is there).
bool SetByName(const char* name, uint16_t* text, int16_t* set) {
    HINSTANCE module = DlgResourceLibrary();
    HRSRC res = FindResource(module, MAKEINTRESOURCE(kSetTableId), MAKEINTRESOURCE(kSetTableType));
    if (res == 0) return false;
    HGLOBAL mem = LoadResource(module, res);
    const auto* b = static_cast<const uint8_t*>(mem != 0 ? LockResource(mem) : nullptr);
    size_t size = SizeofResource(module, res);
    if (b == nullptr) return false;
    for (size_t at = 0; at + 4 <= size;) {
        uint16_t id = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
        auto number = static_cast<int16_t>(b[at + 2] | b[at + 3] << 8);
        if (number == 0) break;
        size_t end = at + 4;
        while (end < size && b[end] != 0) ++end;
        if (end >= size) break;
        std::string entry(reinterpret_cast<const char*>(b + at + 4), end - at - 4);
        if (strcasecmp(entry.c_str(), name) == 0) {
            *text = id;
            *set = number;
            return true;
        }
        at = end + 1;
    }
    return false;
}

int16_t AddItem(HWND dlg, int id, uint16_t text, int32_t data) {
    char label[129] = {};
    LoadString(DlgResourceLibrary(), text, label, sizeof label);
    auto at = static_cast<int16_t>(SendDlgItemMessage(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label)));
    if (at >= 0) SendDlgItemMessage(dlg, id, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
    return at;
}

int32_t ChosenData(HWND dlg, int id, int32_t none) {
    LRESULT at = SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0);
    return at < 0 ? none : static_cast<int32_t>(SendDlgItemMessage(dlg, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// The sets the configuration names, in key order, until a key is missing
// or empty; names the table does not know are passed over.
void SetsFill(HWND dlg, int16_t current) {
    SendDlgItemMessage(dlg, kIdSets, CB_RESETCONTENT, 0, 0);
    char prefix[64] = {};
    TmbcsToHost(ResTextById(kTextKeyPrefix), prefix, sizeof prefix);
    int16_t chosen = -1;
    for (int n = 1;; ++n) {
        char key[80], name[512] = {};
        std::snprintf(key, sizeof key, "%s%d", prefix, n);
        if (IniGetString(kSection, key, "", name, sizeof name) == 0) break;
        uint16_t text = 0;
        int16_t set = 0;
        if (!SetByName(name, &text, &set)) continue;
        int16_t at = AddItem(dlg, kIdSets, text, set);
        if (set == current && chosen < 0) chosen = at;
    }
    SendDlgItemMessage(dlg, kIdSets, CB_SETCURSEL, static_cast<WPARAM>(chosen < 0 ? 0 : chosen), 0);
}

void OwnShow(HWND dlg, bool show) {
    ShowWindow(GetDlgItem(dlg, kIdOwnLabel), show ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dlg, kIdOwn), show ? SW_SHOW : SW_HIDE);
}

void Choose(HWND dlg, int button, int separator) {
    CheckRadioButton(dlg, kIdDelimited, kIdOneColumn, button);
    if (separator >= 0) SendDlgItemMessage(dlg, kIdSeparators, CB_SETCURSEL, static_cast<WPARAM>(separator), 0);
}

void Init(HWND dlg) {
    uint16_t type = TextOptionsType(false);
    OwnShow(dlg, false);
    SetsFill(dlg, TextOptionsCharSet(false));
    SendDlgItemMessage(dlg, kIdSeparators, CB_RESETCONTENT, 0, 0);
    for (const Separator& s : kSeparators) AddItem(dlg, kIdSeparators, s.text, s.type);
    SendDlgItemMessage(dlg, kIdSeparators, CB_SETCURSEL, 0, 0);
    switch (type) {
        case kTextWholeLine: Choose(dlg, kIdOneColumn, -1); break;
        case kTextTab: case kTextAutomatic: Choose(dlg, kIdDelimited, 0); break;
        case kTextComma: Choose(dlg, kIdDelimited, 1); break;
        case kTextSemicolon: Choose(dlg, kIdDelimited, 2); break;
        case kTextSpace:
            // A space the user did not choose (a macro's import left it)
            // shows as the file's columns.
            if (SpaceFixed()) {
                Choose(dlg, kIdDelimited, 3);
            } else {
                Choose(dlg, kIdColumns, -1);
            }
            break;
        case kTextColumns: Choose(dlg, kIdColumns, -1); break;
        default: {
            Choose(dlg, kIdDelimited, 4);
            OwnShow(dlg, true);
            const char* own = nullptr;
            TextOptionsDelimiter(&own);
            char shown[kOwnBytes] = {};
            if (own != nullptr) TmbcsToHost(own, shown, sizeof shown);
            std::snprintf(g_state->accepted, sizeof g_state->accepted, "%s", shown);
            SetDlgItemText(dlg, kIdOwn, shown);
            break;
        }
    }
}

// The own delimiter field takes at most three characters: a longer text
// gives way to the last one accepted, the caret where it stood.
void OwnUpdated(HWND dlg) {
    if (g_state->inUpdate) return;
    g_state->inUpdate = true;
    char text[kOwnBytes] = {};
    GetDlgItemText(dlg, kIdOwn, text, sizeof text);
    if (std::strlen(text) > kOwnCharacters) {
        DWORD sel = static_cast<DWORD>(SendDlgItemMessage(dlg, kIdOwn, EM_GETSEL, 0, 0));
        int caret = static_cast<int>(LOWORD(sel));
        HWND field = GetDlgItem(dlg, kIdOwn);
        SendMessage(field, WM_SETREDRAW, FALSE, 0);
        SetDlgItemText(dlg, kIdOwn, g_state->accepted);
        SendMessage(field, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(field, nullptr, TRUE);
        int at = caret > 0 ? caret - 1 : 0;
        SendDlgItemMessage(dlg, kIdOwn, EM_SETSEL, 0, MAKELPARAM(at, at));
    } else {
        std::snprintf(g_state->accepted, sizeof g_state->accepted, "%s", text);
    }
    g_state->inUpdate = false;
}

// OK: the set and the type the dialog shows become the options, fixed. An
// own delimiter left empty is refused and the dialog stays.
bool Accept(HWND dlg) {
    auto set = static_cast<int16_t>(ChosenData(dlg, kIdSets, TextOptionsCharSet(false)));
    uint16_t type = kTextTab;
    if (IsDlgButtonChecked(dlg, kIdColumns) != 0) {
        type = kTextColumns;
    } else if (IsDlgButtonChecked(dlg, kIdOneColumn) != 0) {
        type = kTextWholeLine;
    } else {
        type = static_cast<uint16_t>(ChosenData(dlg, kIdSeparators, kTextTab));
    }
    if (type == kTextOwnDelimiter) {
        char text[kOwnBytes] = {}, own[kOwnBytes] = {};
        GetDlgItemText(dlg, kIdOwn, text, sizeof text);
        if (text[0] == 0) {
            MessageBeep(MB_ICONASTERISK);
            SetFocus(GetDlgItem(dlg, kIdOwn));
            return false;
        }
        TmbcsFromHost(text, own, sizeof own);
        TextOptionsSetType(own, kTextOwnDelimiter, true);
    } else {
        TextOptionsSetType(nullptr, type, true);
    }
    TextOptionsSetCharSet(set);
    return true;
}

BOOL TextOptionsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        g_dialog = dlg;
        PlaceOverFrame(dlg);
        Init(dlg);
        g_state->opening = true;
        PostMessage(dlg, kMsgOpened, 0, 0);
        return TRUE;
    }
    if (msg == kMsgOpened) {
        // The focus starts on the chosen button; until then the focus the
        // dialog gives its controls chooses nothing.
        g_state->opening = false;
        for (int id : {kIdDelimited, kIdColumns, kIdOneColumn}) {
            if (IsDlgButtonChecked(dlg, id) != 0) SetFocus(GetDlgItem(dlg, id));
        }
        return TRUE;
    }
    if (msg == WM_CTLCOLOR) {
        // White where text is typed or picked, light grey around it.
        UINT kind = HIWORD(static_cast<DWORD>(lParam));
        if (kind == CTLCOLOR_MSGBOX || kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX)
            return static_cast<BOOL>(GetStockObject(WHITE_BRUSH));
        SetBkColor(static_cast<HDC>(wParam), kLightGrey);
        return static_cast<BOOL>(GetStockObject(LTGRAY_BRUSH));
    }
    if (msg == kErrHelpQuery) {
        SetWindowLong(dlg, DWL_MSGRESULT, kHelpContext);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    int id = static_cast<int>(wParam);
    int code = HIWORD(lParam);
    switch (id) {
        case kIdDelimited:
            if (code == BN_CLICKED) {
                Choose(dlg, kIdDelimited, -1);
                SetFocus(GetDlgItem(dlg, kIdSeparators));
            }
            return TRUE;
        case kIdColumns: case kIdOneColumn:
            if (code == BN_CLICKED) {
                Choose(dlg, id, -1);
                OwnShow(dlg, false);
            }
            return TRUE;
        case kIdSeparators:
            if (code == CBN_SETFOCUS && !g_state->opening) Choose(dlg, kIdDelimited, -1);
            if (code == CBN_SELCHANGE) {
                bool own = ChosenData(dlg, kIdSeparators, kTextTab) == kTextOwnDelimiter;
                OwnShow(dlg, own);
                if (own) SetFocus(GetDlgItem(dlg, kIdOwn));
            }
            return TRUE;
        case kIdOwn:
            if (code == EN_UPDATE || code == EN_CHANGE) OwnUpdated(dlg);
            return TRUE;
        case IDOK:
            if (Accept(dlg)) EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL:
            TextOptionsReset();
            EndDialog(dlg, 2);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

int TextOptionsDialogRun(HWND owner) {
    DialogState state;
    DialogState* outer = g_state;
    HWND outerDialog = g_dialog;
    g_state = &state;
    if (outerDialog == 0) SetWindowsHook(WH_MSGFILTER, CALLBACK_HelpFilter);
    HCURSOR before = SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
    int r = static_cast<int>(DialogBoxParam(DlgResourceLibrary(), "FileTextOptionsDlg", owner, TextOptionsProc, 0));
    SetCursor(before);
    g_state = outer;
    g_dialog = outerDialog;
    if (g_dialog == 0) UnhookWindowsHook(WH_MSGFILTER, CALLBACK_HelpFilter);
    return r == 1 ? 1 : 2;
}
