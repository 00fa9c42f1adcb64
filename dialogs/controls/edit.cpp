// The edit control: its own text model (the Windows-set text the user sees,
// and the internal-set text kept equal to it), the selection, insert and
// overtype, spinners, F9 evaluation and the clipboard. The platform edit is
// only the view; every key is applied to the model and the view follows.
// A spinner carries a spin button and a field with a list a drop-down
// button at its right end; the list opens under the field and closes when
// a choice is made or the focus goes elsewhere. A range field carries a
// select button: a click selects its whole text and points in the sheet.
//
// Every change builds the new text first and swaps it in only when the
// blocks it needs could be had: a change that fails for memory or limit
// leaves the old text as it was.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app/errors.h"
#include "core/errcode.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "frame/keys/keycodes.h"
#include "platform/user/user.h"

namespace {

constexpr uint16_t kSharedSize = 512;
// The select button of a range field (flag word bit 0x10).
constexpr uint32_t kFlagSelectButton = 0x10;
char g_shared[kSharedSize];
LRESULT EditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
CtlWindowClass g_class{"Davirid", "edit", 4, EditWndProc};

enum : uint32_t {
    kKeyHome = 0x1801, kKeyShiftHome = 0x1869, kKeyCtrlHome = 0x1802, kKeyEnd = 0x1803, kKeyShiftEnd = 0x186A,
    kKeyCtrlEnd = 0x1822, kKeyLeft = 0x1806, kKeyRight = 0x1807, kKeyShiftLeft = 0x186F,
    kKeyShiftRight = 0x1870, kKeyUp = 0x1804, kKeyDown = 0x1805, kKeyIns = 0x1813, kKeyDel = 0x1814,
    kKeyBack = 0x1815, kKeyClear = 0x1845, kKeyF9 = 0x1819, kKeyCopy = 0x1873, kKeyCtrlC = 0x1899,
    kKeyCut = 0x186E, kKeyCtrlX = 0x189B, kKeyPaste = 0x186D, kKeyCtrlV = 0x189A,
    kKeyAltUp = 0x1C26, kKeyAltDown = 0x1C28, kKeyCtrlShiftHome = 0x1877, kKeyCtrlShiftEnd = 0x1878,
    kKeyShiftUp = 0x1871, kKeyShiftDown = 0x1872, kKeyCtrlReturn = 0x1882, kKeyWordLeft = 0x1891,
    kKeyWordRight = 0x1890, kKeyShiftWordLeft = 0x1893, kKeyShiftWordRight = 0x1892,
};

HWND ItemOf(DlgFar o) { return static_cast<HWND>(DlgRd16(o, kObjWindow)); }
uint32_t Behaviour(DlgFar o) { return DlgRd32(o, kObjBehaviour); }
bool SettingUp(DlgFar o) {
    DlgFar page = DlgPageOf(o);
    return page != 0 && (DlgRd8(page, kPageRunFlags) & 0x01) != 0;
}
bool Overtype(const DlgEditRecord* r) { return (r->mode & 0x80) != 0; }
uint16_t Lo(const DlgEditRecord* r) { return r->anchor < r->caret ? r->anchor : r->caret; }
uint16_t Hi(const DlgEditRecord* r) { return r->anchor < r->caret ? r->caret : r->anchor; }

// The object of the same page whose control id is `id`.
DlgFar FindById(DlgFar o, uint16_t id) {
    DlgFar page = DlgPageOf(o);
    DlgFar cell = DlgScratchCell(2);
    DlgWr32(cell, 0, 0);
    DlgFar controls = DlgAt(page, DlgRd16(page, kPageControls));
    DlgBroadcast(controls, DlgRd8(page, kPageControlCount), 0, kDlgMsgFindId, 0, id, cell);
    return DlgRd32(cell, 0);
}

void Beep() {
    const DlgHooks& h = DlgHooksGet();
    if (h.beep != nullptr) {
        h.beep();
    } else {
        MessageBeep(0);
    }
}

// A type-in or paste the limit refuses: the user hears it and the error
// stays set for whoever asks.
int16_t Refuse() {
    MessageBeep(0);
    ErrSetCurrent(kErrTextTooLong, nullptr);
    return 0;
}

void MarkChanged(DlgFar o) {
    DlgStateSet(o, kStateCreated);
    if (SettingUp(o)) {
        return;
    }
    DlgStateSet(o, kStateBit1);
    bool every = (Behaviour(o) & 0x100) != 0 || (DlgRd32(o, kObjFlagWord) & 0x4000) != 0;
    if ((DlgStateOf(o) & kStateAutoB) != 0 && !every) {
        return;
    }
    DlgStateSet(o, kStateAutoB);
    if ((Behaviour(o) & 0x40) != 0) {
        DlgStateSet(o, kStateAutoA);
        return;
    }
    if (DlgRd8(o, kObjTriggerCount) != 0) {
        TriggerFire(o, kTrigAutomatic);
    }
}

void SelToWindow(DlgFar o, const DlgEditRecord* r) {
    HWND w = ItemOf(o);
    if (w != 0) {
        SendMessage(w, EM_SETSEL, 0, MAKELONG(r->anchor, r->caret));
    }
}

// The window's selection after the mouse placed the caret or dragged: the
// anchor stays the end it was (a drag to the left or a Shift+click before
// the caret keeps it on the right), so Shift+arrows go on from where the
// mouse stopped.
void SelFromWindow(DlgFar o, DlgEditRecord* r) {
    HWND w = ItemOf(o);
    if (w == 0) {
        return;
    }
    auto sel = static_cast<DWORD>(SendMessage(w, EM_GETSEL, 0, 0));
    uint16_t start = LOWORD(sel) < r->hostLength ? LOWORD(sel) : r->hostLength;
    uint16_t end = HIWORD(sel) < r->hostLength ? HIWORD(sel) : r->hostLength;
    if (start != end && end == r->anchor) {
        r->caret = start;
    } else {
        r->anchor = start;
        r->caret = end;
    }
    if (Overtype(r) && r->anchor == r->caret) {
        r->anchor = r->caret < r->hostLength ? static_cast<uint16_t>(r->caret + 1) : r->caret;
        SelToWindow(o, r);
    }
}

// Only the space separates words. Left: back over the character before
// the caret (unless the caret stands on a space), the spaces, then the
// word, landing on its first character.
uint16_t WordLeft(const DlgEditRecord* r) {
    const char* t = r->host != nullptr ? r->host : "";
    int p = r->caret;
    if (p == 0) {
        return 0;
    }
    if (!(p < r->hostLength && t[p] == ' ')) {
        --p;
    }
    while (p > 0 && t[p] == ' ') {
        --p;
    }
    bool crossed = false;
    while (p > 0 && t[p] != ' ') {
        --p;
        crossed = true;
    }
    if (crossed && t[p] == ' ') {
        ++p;
    }
    return static_cast<uint16_t>(p);
}

uint16_t WordRight(const DlgEditRecord* r) {
    const char* t = r->host != nullptr ? r->host : "";
    uint16_t p = r->caret;
    while (p < r->hostLength && t[p] != ' ') {
        ++p;
    }
    while (p < r->hostLength && t[p] == ' ') {
        ++p;
    }
    return p;
}

// Lines of a multi-line field are the window's, wrapped as it shows them.
struct LineSpan {
    int start;
    int length;
};
LineSpan LineAt(HWND w, int line) {
    auto start = static_cast<int>(SendMessage(w, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    return {start, static_cast<int>(SendMessage(w, EM_LINELENGTH, static_cast<WPARAM>(start), 0))};
}

// The caret on the line above or below, in the same column as far as that
// line reaches; false on the first or last line (nothing moves).
bool LineStep(DlgFar o, DlgEditRecord* r, bool down) {
    HWND w = ItemOf(o);
    if (w == 0) {
        return false;
    }
    auto line = static_cast<int>(SendMessage(w, EM_LINEFROMCHAR, r->caret, 0));
    auto count = static_cast<int>(SendMessage(w, EM_GETLINECOUNT, 0, 0));
    int target = down ? line + 1 : line - 1;
    if (target < 0 || target >= count) {
        return false;
    }
    int column = r->caret - LineAt(w, line).start;
    LineSpan to = LineAt(w, target);
    int at = to.start + (column < to.length ? column : to.length);
    r->caret = static_cast<uint16_t>(at < r->hostLength ? at : r->hostLength);
    return true;
}

// Home and End of a multi-line field: the ends of the caret's line.
uint16_t LineEnd(DlgFar o, const DlgEditRecord* r, bool end) {
    HWND w = ItemOf(o);
    if (w == 0) {
        return end ? r->hostLength : 0;
    }
    LineSpan l = LineAt(w, static_cast<int>(SendMessage(w, EM_LINEFROMCHAR, r->caret, 0)));
    int at = end ? l.start + l.length : l.start;
    return static_cast<uint16_t>(at < r->hostLength ? at : r->hostLength);
}

void RefreshWindow(DlgFar o, DlgEditRecord* r) {
    HWND w = ItemOf(o);
    if (w == 0) {
        return;
    }
    DlgStateClear(o, kStateCreated);
    SendMessage(w, WM_SETREDRAW, 0, 0);
    SendMessage(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(r->host != nullptr ? r->host : ""));
    SendMessage(w, EM_SETSEL, 0, MAKELONG(r->anchor, r->caret));
    SendMessage(w, WM_SETREDRAW, 1, 0);
    InvalidateRect(w, nullptr, TRUE);
}

// Installs `s` as the text, both sets. -1 (nothing changed) when a block
// cannot be had.
int16_t Commit(DlgEditRecord* r, const std::string& s) {
    uint32_t need = static_cast<uint32_t>(s.size());
    uint32_t needText = 3 * need + 1 > 32767 ? 32767 : 3 * need + 1;
    char* host = r->host;
    uint16_t hostCap = r->hostCapacity;
    char* text = r->text;
    uint16_t textCap = r->textCapacity;
    if (host == nullptr || need > hostCap) {
        uint32_t grow = need + 1 - hostCap > 64 ? need + 1 - hostCap : 64;
        uint32_t cap = hostCap + grow;
        if (cap > static_cast<uint32_t>(r->limit) + 1 && r->limit + 1u >= need) {
            cap = r->limit + 1u;
        }
        host = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(cap + 1)));
        hostCap = static_cast<uint16_t>(cap);
    }
    if (text == nullptr || needText > textCap) {
        uint32_t cap = needText + 64 > 32767 ? 32767 : needText + 64;
        text = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(cap + 1)));
        textCap = static_cast<uint16_t>(cap);
    }
    if (host == nullptr || text == nullptr) {
        if (host != nullptr && host != r->host) {
            MemFreeBlock(host);
        }
        if (text != nullptr && text != r->text) {
            MemFreeBlock(text);
        }
        return kDlgErrMemory;
    }
    if (host != r->host && r->host != nullptr) {
        MemFreeBlock(r->host);
    }
    if (text != r->text && r->text != nullptr) {
        MemFreeBlock(r->text);
    }
    r->host = host;
    r->hostCapacity = hostCap;
    r->text = text;
    r->textCapacity = textCap;
    std::memcpy(host, s.data(), need);
    host[need] = 0;
    r->hostLength = static_cast<uint16_t>(need);
    TmbcsFromHost(host, text, static_cast<uint16_t>(textCap + 1));
    r->textLength = static_cast<uint16_t>(std::strlen(text));
    return 0;
}

// Room for `growth` more characters: raised while the dialog is set up,
// refused (kCtlTooLong) afterwards.
int16_t Reserve(DlgFar o, DlgEditRecord* r, int32_t growth) {
    if (growth <= 0 || r->hostLength + growth <= r->limit) {
        return 0;
    }
    if (!SettingUp(o)) {
        return kCtlTooLong;
    }
    r->limit = static_cast<uint16_t>(r->hostLength + growth);
    r->limitBytes = r->limit >= 10922 ? 32767 : static_cast<uint16_t>(3 * r->limit + 1);
    return 0;
}

int16_t ReplaceSelection(DlgFar o, DlgEditRecord* r, const char* ins, uint16_t n) {
    uint16_t lo = Lo(r), hi = Hi(r);
    int16_t e = Reserve(o, r, static_cast<int32_t>(n) - (hi - lo));
    if (e != 0) {
        return e;
    }
    std::string s(r->host != nullptr ? r->host : "", lo);
    s.append(ins, n);
    if (r->host != nullptr) {
        s.append(r->host + hi);
    }
    e = Commit(r, s);
    if (e != 0) {
        return e;
    }
    r->anchor = r->caret = static_cast<uint16_t>(lo + n);
    MarkChanged(o);
    return 0;
}

int16_t SetText(DlgFar o, DlgEditRecord* r, const char* host) {
    uint16_t n = static_cast<uint16_t>(std::strlen(host));
    uint16_t oldA = r->anchor, oldC = r->caret;
    r->anchor = 0;
    r->caret = r->hostLength;
    int16_t e = ReplaceSelection(o, r, host, n);
    if (e != 0) {
        r->anchor = oldA;
        r->caret = oldC;
        if (e == kCtlTooLong) {
            ErrSetCurrent(kErrTextTooLong, nullptr);
            return 0;
        }
        return e;
    }
    RefreshWindow(o, r);
    return 0;
}

void DeleteSelection(DlgFar o, DlgEditRecord* r) {
    uint16_t lo = Lo(r), hi = Hi(r);
    if (lo == hi) {
        hi = static_cast<uint16_t>(lo + 1);
    }
    if (lo >= r->hostLength) {
        r->anchor = r->caret = r->hostLength;
        return;
    }
    std::string s(r->host, lo);
    s.append(r->host + hi);
    if (Commit(r, s) == 0) {
        r->anchor = r->caret = lo;
        MarkChanged(o);
    }
}

void Collapse(DlgEditRecord* r) {
    r->anchor = Overtype(r) && r->caret < r->hostLength ? static_cast<uint16_t>(r->caret + 1) : r->caret;
}

void Spin(DlgFar o, DlgEditRecord* r, bool up) {
    int32_t value = 0, next = 0;
    if (!EditParseInt(r->host != nullptr ? r->host : "", &value) ||
        !EditSpinValue(value, r->step, r->minimum, r->maximum, up, &next)) {
        Beep();
        return;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(next));
    SetText(o, r, digits);
    r->anchor = 0;
    r->caret = r->hostLength;
    SelToWindow(o, r);
    if (DlgRd8(o, kObjTriggerCount) != 0) {
        TriggerFire(o, kTrigAutomatic);
    }
    DlgRequestContinue();
}

void Evaluate(DlgFar o, DlgEditRecord* r) {
    const DlgHooks& h = DlgHooksGet();
    // The shared buffer holds 512 bytes: a longer text is not evaluated.
    if (h.entryEvaluate == nullptr || r->textLength >= kSharedSize) {
        Beep();
    } else {
        std::memcpy(g_shared, r->text, r->textLength + 1u);
        char hostPrefix[kSharedSize];
        std::memcpy(hostPrefix, r->host, Lo(r));
        hostPrefix[Lo(r)] = 0;
        char internalPrefix[kSharedSize * 3];
        TmbcsFromHost(hostPrefix, internalPrefix, sizeof internalPrefix);
        uint16_t caret = static_cast<uint16_t>(std::strlen(internalPrefix));
        if (h.entryEvaluate(g_shared, kSharedSize, caret) != 0) {
            Beep();
        } else {
            g_shared[kSharedSize - 1] = 0;
            char host[kSharedSize];
            TmbcsToHost(g_shared, host, sizeof host);
            SetText(o, r, host);
            r->anchor = 0;
            r->caret = r->hostLength;
        }
    }
    r->mode = static_cast<uint8_t>(r->mode & ~0x80);
}

bool Copy(const DlgEditRecord* r) {
    uint16_t lo = Lo(r), hi = Hi(r);
    if (lo == hi) {
        if (lo >= r->hostLength) {
            return true;
        }
        hi = static_cast<uint16_t>(lo + 1);
    }
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(hi - lo + 1));
    auto* p = static_cast<char*>(GlobalLock(g));
    if (p == nullptr) {
        return false;
    }
    std::memcpy(p, r->host + lo, hi - lo);
    p[hi - lo] = 0;
    GlobalUnlock(g);
    if (!OpenClipboard(0)) {
        GlobalFree(g);
        return false;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_TEXT, g) != 0;
    CloseClipboard();
    return ok;
}

int16_t Paste(DlgFar o, DlgEditRecord* r, bool multiLine) {
    if (!OpenClipboard(0)) {
        return 0;
    }
    std::string s;
    if (HANDLE g = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(g))) {
            for (size_t i = 0; p[i] != 0 && i < 1023; ++i) {
                if (!multiLine && static_cast<uint8_t>(p[i]) < 32) {
                    break;
                }
                s.push_back(p[i]);
            }
            GlobalUnlock(g);
        }
    }
    CloseClipboard();
    int16_t e = ReplaceSelection(o, r, s.data(), static_cast<uint16_t>(s.size()));
    return e == kCtlTooLong ? Refuse() : e;
}

void NotifyLinked(DlgFar o, DlgEditRecord* r) {
    if ((DlgRd32(o, kObjFlagWord) & 0x2) == 0) {
        return;
    }
    DlgFar list = FindById(o, CtlLinkWord(o, 0));
    if (list == 0) {
        return;
    }
    const char* t = (Behaviour(o) & 0x2) != 0 ? r->host : r->text;
    std::memcpy(g_shared, t, std::strlen(t) + 1 < kSharedSize ? std::strlen(t) + 1 : kSharedSize - 1);
    g_shared[kSharedSize - 1] = 0;
    DlgFar far = MemFarOf(g_shared);
    // The shared buffer is not a pool block: pass a block the list can read.
    char* copy = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(g_shared) + 1)));
    if (copy == nullptr) {
        return;
    }
    std::strcpy(copy, g_shared);
    far = MemFarOf(copy);
    DlgSend(list, 0, 2156, 0, 1, far);
    DlgSend(list, 0, kDlgMsgRefresh, 0, 0, 0);
    MemFreeBlock(copy);
}

DlgFar LinkedList(DlgFar o) {
    return (DlgRd32(o, kObjFlagWord) & 0x2) != 0 ? FindById(o, CtlLinkWord(o, 0)) : 0;
}

bool ListShowing(DlgFar list) {
    HWND w = static_cast<HWND>(DlgRd16(list, kObjWindow));
    return (DlgStateOf(list) & kStateHidden) == 0 && (w == 0 || IsWindowVisible(w));
}

// Opens the drop-down list under the field, or closes it; with moveFocus
// the focus goes with it (into the list, or back to the field).
int16_t DropToggle(DlgFar o, DlgEditRecord* r, bool moveFocus) {
    DlgFar list = LinkedList(o);
    if (list == 0) {
        return kCtlNoObject;
    }
    if (ListShowing(list)) {
        DlgSend(list, 0, kDlgMsgShow, 0, 0, 0);
        if (moveFocus) {
            CtlMoveFocus(o);
        }
        return 0;
    }
    if (DlgSend(list, 0, 2132, 0, 0, 0) != 0) {
        DlgSend(list, 0, 2091, 0, 1, 0);
    }
    const char* t = (Behaviour(o) & 0x2) != 0 ? r->host : r->text;
    if (char* copy = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(t) + 1)))) {
        std::strcpy(copy, t);
        DlgSend(list, 0, 2156, 0, 1, MemFarOf(copy));
        MemFreeBlock(copy);
    }
    DlgSend(list, 0, kDlgMsgRefresh, 0, 0, 0);
    DlgSend(list, 0, kDlgMsgShow, 0, 1, 0);
    if (HWND w = static_cast<HWND>(DlgRd16(list, kObjWindow))) {
        SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (moveFocus) {
        CtlMoveFocus(list);
    }
    return 0;
}

// Places the attached buttons at the field's right end (the field gives up
// their width), or hides them and gives the width back.
void ButtonsLayout(DlgFar o, DlgEditRecord* r, bool show, HWND button) {
    HWND edit = ItemOf(o);
    if (edit == 0 || button == 0) {
        return;
    }
    r->buttonsShown = show ? 1 : 0;
    RECT rc{};
    GetWindowRect(edit, &rc);
    POINT tl{rc.left, rc.top};
    ScreenToClient(GetParent(edit), &tl);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    int extra = DlgGreatLooking() != 0 ? 2 : 0;
    int h = height + extra;
    if (show) {
        width -= h + extra;
        MoveWindow(edit, tl.x, tl.y, width, height, TRUE);
        SetWindowPos(button, HWND_TOP, tl.x + width + extra - (extra != 0 ? 1 : 0), tl.y - extra / 2, h, h,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
    } else if (IsWindowVisible(button)) {
        MoveWindow(edit, tl.x, tl.y, width + h + extra, height, TRUE);
        ShowWindow(button, SW_HIDE);
    }
}

// The spin and drop-down buttons a field's behaviour asks for.
void AttachButtons(DlgFar o, DlgEditRecord* r) {
    HWND edit = ItemOf(o);
    uint32_t b = Behaviour(o);
    uint16_t id = DlgRd16(o, kObjId);
    // The buttons of a dialog that has closed since went with it.
    uint16_t kept = 0;
    for (uint16_t i = 0; i < r->buttonCount; ++i) {
        auto b = static_cast<HWND>(r->buttons[i]);
        if (IsWindow(b) && GetParent(b) == GetParent(edit)) {
            r->buttons[kept++] = r->buttons[i];
        }
    }
    r->buttonCount = kept;
    auto attach = [&](uint16_t kind, uint16_t buttonId) {
        if (r->buttonCount >= 2) {
            return;
        }
        HWND button = EditButtonCreate(edit, kind, buttonId);
        if (button == 0) {
            ErrReport(kDlgErrMemory);
            return;
        }
        r->buttons[r->buttonCount++] = static_cast<uint16_t>(button);
        if (r->buttonsShown != 0) {
            ButtonsLayout(o, r, true, button);
        }
    };
    if ((DlgRd32(o, kObjFlagWord) & kFlagSelectButton) != 0 && r->buttonCount == 0) {
        attach(kEditButtonSelect, static_cast<uint16_t>(id + 50));
    }
    if ((b == 0x200 || b == 0x400 || b == 0x800) && r->buttonCount == 0) {
        attach(kEditButtonSpin, static_cast<uint16_t>(id + 50));
    }
    if ((b & 0x1000) != 0) {
        attach(kEditButtonDrop, kEditDropButtonId);
    }
}

int16_t ControlKey(DlgFar o, DlgEditRecord* r, uint16_t w2, uint32_t key) {
    bool multi = (DlgRd16(o, kObjClassWord) & 0x4) != 0;
    bool changed = false;
    uint32_t spin = Behaviour(o) & 0xE00;
    switch (key) {
        case kKeyHome: r->caret = multi ? LineEnd(o, r, false) : 0; Collapse(r); break;
        case kKeyShiftHome: r->caret = multi ? LineEnd(o, r, false) : 0; break;
        case kKeyCtrlHome: r->caret = 0; r->anchor = Overtype(r) && r->hostLength > 0 ? 1 : 0; break;
        case kKeyEnd: r->caret = multi ? LineEnd(o, r, true) : r->hostLength; Collapse(r); break;
        case kKeyCtrlEnd: r->caret = r->hostLength; Collapse(r); break;
        case kKeyShiftEnd: r->caret = multi ? LineEnd(o, r, true) : r->hostLength; break;
        case kKeyLeft: if (r->caret > 0) { --r->caret; } Collapse(r); break;
        case kKeyRight: if (r->caret < r->hostLength) { ++r->caret; } Collapse(r); break;
        case kKeyShiftLeft: if (r->caret > 0) { --r->caret; } break;
        case kKeyShiftRight: if (r->caret < r->hostLength) { ++r->caret; } break;
        case kKeyCtrlShiftHome: r->caret = 0; break;
        case kKeyCtrlShiftEnd: r->caret = r->hostLength; break;
        case kKeyWordLeft: r->caret = WordLeft(r); Collapse(r); break;
        case kKeyWordRight: r->caret = WordRight(r); Collapse(r); break;
        case kKeyShiftWordLeft: r->caret = WordLeft(r); break;
        case kKeyShiftWordRight: r->caret = WordRight(r); break;
        case kKeyUp: case kKeyDown:
            if (spin != 0) {
                Spin(o, r, key == kKeyUp);
                return 0;
            }
            if (multi && LineStep(o, r, key == kKeyDown)) {
                Collapse(r);
            }
            break;
        case kKeyShiftUp: case kKeyShiftDown:
            if (multi) {
                LineStep(o, r, key == kKeyShiftDown);
            }
            break;
        case kKeyCtrlReturn:
            if (multi) {
                int16_t e = ReplaceSelection(o, r, "\r\n", 2);
                if (e == kCtlTooLong) {
                    return Refuse();
                }
                if (e != 0) {
                    return e;
                }
                NotifyLinked(o, r);
                RefreshWindow(o, r);
            }
            return 0;
        case kKeyAltUp: case kKeyAltDown:
            if ((Behaviour(o) & 0x1000) != 0) {
                return DropToggle(o, r, true);
            }
            return 0;
        case kKeyIns:
            r->mode ^= 0x80;
            Collapse(r);
            break;
        case kKeyDel: DeleteSelection(o, r); changed = true; break;
        case kKeyBack:
            if (r->anchor == r->caret) {
                if (r->caret == 0) {
                    return 0;
                }
                --r->caret;
                r->anchor = r->caret;
            }
            DeleteSelection(o, r);
            changed = true;
            break;
        case kKeyClear:
            r->anchor = 0;
            r->caret = r->hostLength;
            if (r->hostLength > 0) {
                DeleteSelection(o, r);
            }
            changed = true;
            break;
        case kKeyF9: Evaluate(o, r); changed = true; break;
        case kKeyCopy: case kKeyCtrlC:
            if (!Copy(r)) {
                ErrReport(-18);
            }
            break;
        case kKeyCut: case kKeyCtrlX:
            if (Copy(r) && Lo(r) != Hi(r)) {
                DeleteSelection(o, r);
                changed = true;
            }
            break;
        case kKeyPaste: case kKeyCtrlV: {
            int16_t e = Paste(o, r, multi);
            changed = true;
            if (e != 0) {
                return e;
            }
            break;
        }
        default:
            if ((key >> 16) != 0 || key < 0x1801) {
                char c = static_cast<char>(0x7F);
                if ((key >> 16) == 0) {
                    // The Windows character that came with the key, else
                    // the key's own code through the country's table: its
                    // low byte is no Windows character.
                    c = static_cast<char>(w2 != 0 && w2 != key ? w2 & 0xFF : TmbcsHostByteOf(key));
                }
                if (Overtype(r) && r->anchor == r->caret && r->caret < r->hostLength) {
                    r->anchor = static_cast<uint16_t>(r->caret + 1);
                }
                int16_t e = ReplaceSelection(o, r, &c, 1);
                if (e == kCtlTooLong) {
                    return Refuse();
                }
                if (e != 0) {
                    return e;
                }
                Collapse(r);
                changed = true;
            }
            break;
    }
    if (changed) {
        NotifyLinked(o, r);
        RefreshWindow(o, r);
    } else {
        SelToWindow(o, r);
    }
    return 0;
}

LRESULT EditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DlgFar o = CtlObjectOf(g_class, window);
    switch (message) {
        case WM_GETDLGCODE:
            return 0x8F;
        case kDlgMsgButtonObject:
            return static_cast<LRESULT>(o);
        case WM_SETFOCUS: {
            LRESULT r = CallWindowProc(g_class.baseProc, window, message, wParam, lParam);
            if (o != 0) {
                DlgSend(o, window, kDlgMsgNotify, 0, kDlgNotifyActivated, 0);
            }
            return r;
        }
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: {
            // The mouse places the caret and drags the selection in the
            // window; the model takes them over, or the next key would act
            // where the caret stood before the click.
            LRESULT res = CtlCallBase(g_class, o, window, message, wParam, lParam);
            bool dragging = message != WM_MOUSEMOVE || (wParam & MK_LBUTTON) != 0;
            if (DlgEditRecord* r = o != 0 ? EditRecordOf(o) : nullptr; r != nullptr && dragging &&
                                                                    GetFocus() == window) {
                SelFromWindow(o, r);
            }
            return res;
        }
        case kEditButtonPressed:
            // A press of an attached button: the drop-down button toggles the
            // list, the select button points, a spin half is the Up or Down key.
            if (o != 0) {
                if (wParam == kEditDropButtonId || wParam == kEditSelectButtonId) {
                    return DlgSend(o, window, 2108, 0, static_cast<uint16_t>(wParam), 0);
                }
                return DlgSend(o, window, 2108, 0, 0, static_cast<uint32_t>(lParam));
            }
            return 0;
        case WM_ENABLE: case WM_SHOWWINDOW:
            // The attached buttons follow their field.
            if (DlgEditRecord* r = o != 0 ? EditRecordOf(o) : nullptr; r != nullptr && r->buttonsShown != 0) {
                for (uint16_t i = 0; i < r->buttonCount; ++i) {
                    HWND b = static_cast<HWND>(r->buttons[i]);
                    if (message == WM_ENABLE) {
                        EnableWindow(b, wParam != 0);
                    } else {
                        ShowWindow(b, wParam != 0 ? SW_SHOWNA : SW_HIDE);
                    }
                }
            }
            return CtlCallBase(g_class, o, window, message, wParam, lParam);
        default: {
            return CtlCallBase(g_class, o, window, message, wParam, lParam);
        }
    }
}

// Reads a text pair at far address `pair`.
struct Pair {
    char* host;
    uint16_t hostLength;
    char* text;
    uint16_t textLength;
};
Pair PairAt(uint32_t pair) {
    Pair p{};
    p.host = static_cast<char*>(FarPtr(DlgRd32(pair, 0)));
    p.hostLength = DlgRd16(pair, 4);
    p.text = static_cast<char*>(FarPtr(DlgRd32(pair, 6)));
    p.textLength = DlgRd16(pair, 10);
    return p;
}

int16_t SetFromPair(DlgFar o, DlgEditRecord* r, uint32_t pair, bool whole) {
    Pair p = PairAt(pair);
    std::string host;
    if (p.host != nullptr) {
        host.assign(p.host, p.hostLength != 0 ? p.hostLength : std::strlen(p.host));
    } else if (p.text != nullptr) {
        std::string internal(p.text, p.textLength != 0 ? p.textLength : std::strlen(p.text));
        std::string out(internal.size() + 1, '\0');
        TmbcsToHost(internal.c_str(), out.data(), static_cast<uint16_t>(out.size()));
        host.assign(out.c_str());
    }
    if (whole) {
        return SetText(o, r, host.c_str());
    }
    int16_t e = ReplaceSelection(o, r, host.data(), static_cast<uint16_t>(host.size()));
    return e == kCtlTooLong ? Refuse() : e;
}

// Message 2081: the control's texts into the pair's buffers. A non-zero
// length is the size of that buffer; the lengths copied are written back.
void GiveText(const DlgEditRecord* r, uint32_t pair) {
    Pair p = PairAt(pair);
    auto give = [](char* out, uint16_t size, const char* src, uint16_t length) -> uint16_t {
        if (out == nullptr) {
            return 0;
        }
        uint16_t n = length;
        if (size != 0 && n >= size) {
            n = static_cast<uint16_t>(size - 1);
        }
        std::memcpy(out, src != nullptr ? src : "", n);
        out[n] = 0;
        return n;
    };
    DlgWr16(pair, 4, give(p.host, p.hostLength, r->host, r->hostLength));
    DlgWr16(pair, 10, give(p.text, p.textLength, r->text, r->textLength));
}

// Message 2110: the other object fills this control's own buffers, bounded
// by their sizes; the buffers grow first to the other's length when they can.
int16_t TakeText(DlgFar o, DlgEditRecord* r, DlgFar other) {
    int16_t length = DlgSend(other, 0, 14, 0, 0, 0);
    std::string room(length > 0 ? static_cast<size_t>(length) : 0u, ' ');
    if (Commit(r, room.size() > r->hostLength ? room : std::string(r->host, r->hostLength)) != 0) {
        return kDlgErrMemory;
    }
    auto* pair = static_cast<uint8_t*>(MemAllocBlock(kTextPairSize));
    if (pair == nullptr) {
        return kDlgErrMemory;
    }
    uint32_t far = MemFarOf(pair);
    DlgWr32(far, 0, MemFarOf(r->host));
    DlgWr16(far, 4, static_cast<uint16_t>(r->hostCapacity + 1));
    DlgWr32(far, 6, MemFarOf(r->text));
    DlgWr16(far, 10, static_cast<uint16_t>(r->textCapacity + 1));
    int16_t e = DlgSend(other, 0, 2081, static_cast<uint16_t>(far >> 16), static_cast<uint16_t>(far), far);
    uint16_t hostLength = DlgRd16(far, 4);
    MemFreeBlock(pair);
    if (e != 0) {
        return e;
    }
    std::string s(r->host, hostLength <= r->hostCapacity ? hostLength : r->hostCapacity);
    e = Commit(r, s);
    r->anchor = r->caret = 0;
    MarkChanged(o);
    return e;
}

int16_t Create(DlgFar o) {
    auto* r = static_cast<DlgEditRecord*>(MemAllocBlock(sizeof(DlgEditRecord)));
    if (r == nullptr) {
        return kDlgErrMemory;
    }
    *r = DlgEditRecord{};
    r->limit = (Behaviour(o) & 0xA) != 0 ? 24832 : 512;
    r->limitBytes = r->limit >= 10922 ? 32767 : static_cast<uint16_t>(3 * r->limit + 1);
    if (Commit(r, std::string()) != 0) {
        MemFreeBlock(r);
        return kDlgErrMemory;
    }
    uint32_t b = Behaviour(o);
    if ((b & 0xC00) != 0) {
        uint16_t at = (DlgRd32(o, kObjFlagWord) & 0x2) != 0 ? 1 : 0;
        r->step = static_cast<int16_t>(CtlLinkWord(o, at));
        r->minimum = static_cast<int16_t>(CtlLinkWord(o, static_cast<uint16_t>(at + 1)));
        r->maximum = static_cast<int16_t>(CtlLinkWord(o, static_cast<uint16_t>(at + 2)));
    }
    DlgWr32(o, kObjValue, MemFarOf(r));
    return 0;
}

void FreeTexts(DlgEditRecord* r) {
    if (r->host != nullptr) {
        MemFreeBlock(r->host);
    }
    if (r->text != nullptr) {
        MemFreeBlock(r->text);
    }
    r->host = r->text = nullptr;
}

}  // namespace

DlgEditRecord* EditRecordOf(DlgFar object) {
    uint32_t v = DlgRd32(object, kObjValue);
    return v == 0 ? nullptr : static_cast<DlgEditRecord*>(FarPtr(v));
}

bool EditParseInt(const char* text, int32_t* value) {
    const char* p = text;
    while (*p == ' ') {
        ++p;
    }
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int32_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > 99999) {
            return false;
        }
        ++p;
    }
    if (*p != 0) {
        return false;
    }
    *value = negative ? -v : v;
    return true;
}

bool EditSpinValue(int32_t value, int32_t step, int32_t minimum, int32_t maximum, bool up, int32_t* result) {
    // 32-bit arithmetic: a step past 32,767 is out of range, never a wrap.
    if (up) {
        if (value + step <= maximum && value >= minimum) {
            *result = value + step;
        } else if (value > maximum) {
            *result = maximum;
        } else if (value < minimum) {
            *result = minimum;
        } else {
            return false;
        }
    } else {
        if (value - step >= minimum && value <= maximum) {
            *result = value - step;
        } else if (value < minimum) {
            *result = minimum;
        } else if (value > maximum) {
            *result = maximum;
        } else {
            return false;
        }
    }
    return true;
}

int16_t EditClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (int16_t r = 0; CtlClassMessage(g_class, message, w2, &r)) {
        return r;
    }
    if (message == kDlgMsgCreated) {
        int16_t e = Create(o);
        if (e != 0) {
            ErrReport(e);
            return e;
        }
        return DlgObjectDefault(o, window, message, w1, w2, l);
    }
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr) {
        return DlgObjectDefault(o, window, message, w1, w2, l);
    }
    switch (message) {
        case 12:
            return SetText(o, r, l != 0 && FarPtr(l) != nullptr ? static_cast<const char*>(FarPtr(l)) : "");
        case 13: {
            if (char* out = static_cast<char*>(FarPtr(l))) {
                std::memcpy(out, r->host, r->hostLength + 1u);
            }
            return static_cast<int16_t>(r->hostLength);
        }
        case 14: case 2170:
            return static_cast<int16_t>(message == 14 ? r->hostLength : r->textLength);
        case 771:
            Commit(r, std::string());
            r->anchor = r->caret = 0;
            if (l == 0) {
                MarkChanged(o);
            }
            RefreshWindow(o, r);
            return 0;
        case 1024:
            return static_cast<int16_t>(MAKELONG(Lo(r), Hi(r)));
        case 1025:
            r->anchor = LOWORD(l) < r->hostLength ? LOWORD(l) : r->hostLength;
            r->caret = HIWORD(l) < r->hostLength ? HIWORD(l) : r->hostLength;
            DlgStateSet(o, kStateCreated);
            SelToWindow(o, r);
            return 0;
        case 1042: {
            const char* t = static_cast<const char*>(FarPtr(l));
            int16_t e = ReplaceSelection(o, r, t != nullptr ? t : "", static_cast<uint16_t>(t != nullptr ? std::strlen(t) : 0));
            return e == kCtlTooLong ? Refuse() : e;
        }
        case 1045: {
            if ((Behaviour(o) & 0xA) != 0 && (DlgRd32(o, kObjFlagWord) & 0x100000) == 0) {
                return 0;
            }
            r->limit = w2;
            r->limitBytes = w2 >= 10922 ? 32767 : static_cast<uint16_t>(3 * w2 + 1);
            if (r->hostLength > w2) {
                Commit(r, std::string(r->host, w2));
                r->anchor = r->caret = w2;
            }
            if (HWND w = ItemOf(o)) {
                SendMessage(w, EM_LIMITTEXT, w2, 0);
            }
            return 0;
        }
        case kDlgMsgClosed:
            FreeTexts(r);
            return DlgObjectDefault(o, window, message, w1, w2, l);
        case kDlgMsgRefresh:
            if ((DlgStateOf(o) & kStateCreated) != 0) {
                RefreshWindow(o, r);
            }
            return 0;
        case kDlgMsgFocusGained: {
            if ((DlgStateOf(o) & kStateFocus) != 0) {
                return 0;
            }
            int16_t e = DlgObjectDefault(o, window, message, w1, w2, l);
            if ((Behaviour(o) & 0x40) == 0) {
                DlgStateClear(o, kStateAutoB);
            }
            if ((Behaviour(o) & 0x8) == 0) {
                r->anchor = 0;
                r->caret = r->hostLength;
            }
            SelToWindow(o, r);
            return e;
        }
        case kDlgMsgBind: {
            HWND w = CtlBindWindow(g_class, o);
            if (w == 0) {
                return kCtlNoObject;
            }
            // The class word is the item's edit style: a page whose item is
            // multi-line gets the line keys without its definition saying so.
            DlgWr16(o, kObjClassWord, static_cast<uint16_t>(DlgRd16(o, kObjClassWord) |
                                                            (GetWindowLong(w, GWL_STYLE) & (ES_MULTILINE | ES_NOHIDESEL))));
            SendMessage(w, EM_LIMITTEXT, r->limit, 0);
            RefreshWindow(o, r);
            AttachButtons(o, r);
            return DlgObjectDefault(o, window, message, w1, w2, l);
        }
        case 2041: case 2086:
            if (char* out = static_cast<char*>(FarPtr(l))) {
                std::memcpy(out, r->text, r->textLength + 1u);
            }
            return static_cast<int16_t>(r->textLength);
        case kDlgMsgNotify:
            if (w2 == kDlgNotifyFocusAway) {
                // The drop-down closes when the focus goes anywhere but into it.
                if (DlgFar list = (Behaviour(o) & 0x1000) != 0 ? LinkedList(o) : 0; list != 0 && ListShowing(list)) {
                    HWND to = GetFocus();
                    if (to == 0 || to != static_cast<HWND>(DlgRd16(list, kObjWindow))) {
                        DropToggle(o, r, false);
                    }
                }
            }
            if (w2 == kDlgNotifyFocusAway && (DlgStateOf(o) & kStateAutoB) != 0) {
                DlgStateClear(o, kStateAutoB);
                if (DlgRd8(o, kObjTriggerCount) != 0) {
                    TriggerFire(o, 0x8008);
                }
                return 0;
            }
            return DlgObjectDefault(o, window, message, w1, w2, l);
        case kDlgMsgKeyUnhandled:
            return ControlKey(o, r, w2, l);
        case 2056: {
            r->anchor = r->caret = r->hostLength;
            const char* t = static_cast<const char*>(FarPtr(l));
            uint16_t at = r->hostLength;
            int16_t e = ReplaceSelection(o, r, t != nullptr ? t : "", static_cast<uint16_t>(t != nullptr ? std::strlen(t) : 0));
            if (e == 0 && (w1 != 0 || w2 != 0)) {
                r->anchor = at;
            }
            RefreshWindow(o, r);
            return e == kCtlTooLong ? Refuse() : e;
        }
        case 2080:
            return SetFromPair(o, r, MAKELONG(w2, w1), true);
        case 2081:
            GiveText(r, MAKELONG(w2, w1));
            return 0;
        case 2082: {
            int16_t e = SetFromPair(o, r, MAKELONG(w2, w1), false);
            RefreshWindow(o, r);
            return e;
        }
        case kDlgMsgBase3:
            return 6;
        case 2108:
            if (MAKELONG(w2, w1) == kEditDropButtonId) {
                return DropToggle(o, r, true);
            }
            if (MAKELONG(w2, w1) == kEditSelectButtonId) {
                // The whole range is taken, and the sheet's key handling
                // starts pointing from it.
                r->anchor = 0;
                r->caret = r->hostLength;
                SelToWindow(o, r);
                DlgKeyToMenu(kKeyPointRange);
                ReadyStateSet(1);
                DlgRequestContinue();
                return 0;
            }
            return ControlKey(o, r, 0, l);
        case 2139: case 2146:
            for (uint16_t i = 0; i < r->buttonCount; ++i) {
                HWND b = static_cast<HWND>(r->buttons[i]);
                if (message == 2139) {
                    EnableWindow(b, w2 != 0);
                } else {
                    ButtonsLayout(o, r, w2 != 0, b);
                }
            }
            return 0;
        case 2110:
            return TakeText(o, r, l);
        case 2137: {
            DlgFar list = LinkedList(o);
            if (list == 0) {
                return kCtlNoObject;
            }
            DlgWr32(l, 0, list);
            return 0;
        }
        case 2163:
            r->caret = w2 <= r->caret ? static_cast<uint16_t>(r->caret - w2) : 0;
            r->anchor = static_cast<uint16_t>(r->caret + LOWORD(l));
            if (r->anchor > r->hostLength) {
                r->anchor = r->hostLength;
            }
            SelToWindow(o, r);
            return 0;
        case 2169:
            NotifyLinked(o, r);
            return 0;
        default:
            return DlgObjectDefault(o, window, message, w1, w2, l);
    }
}
