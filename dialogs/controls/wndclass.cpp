// Registration of the controls' derived window classes.
#include "dialogs/controls/wndclass.h"

#include "core/app/errors.h"
#include "dialogs/controls/controls.h"
#include "dialogs/defs/defs.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"

namespace {

// Answers the start and end messages of the control classes and links each control object to its
// platform window. CtlClassMessage passes a start to Register, which fills baseProc and extra in
// the shared CtlWindowClass record, and an end to Unregister. CtlBindWindow, CtlObjectOf and
// CtlCallBase read those two fields, so the start must have succeeded before a window of the class
// is used.
int16_t Register(CtlWindowClass& c, uint16_t instance) {
    if (c.users > 0) {
        // A class that is not counted stays at one user however often it starts, so its first end
        // removes it; a counted one started twice needs two ends.
        if (c.counted) {
            ++c.users;
        }
        return 0;
    }
    HINSTANCE module = static_cast<HINSTANCE>(instance);
    c.baseProc = WndClassDerive(c.name, c.base, module, c.moreExtra, &c.extra, c.proc, 0);
    if (c.baseProc == nullptr ||
        (c.alias != nullptr && WndClassDerive(c.alias, c.base, module, c.moreExtra, nullptr, c.proc, 0) == nullptr)) {
        ErrSetCurrent(9469, nullptr);
        return kDlgErrAlreadySet;
    }
    c.users = 1;
    return 0;
}

void Unregister(CtlWindowClass& c, uint16_t instance) {
    // Testing for zero first keeps an end without a start from taking the count below zero.
    if (c.users == 0 || (c.counted && --c.users > 0)) {
        return;
    }
    c.users = 0;
    UnregisterClass(c.name, static_cast<HINSTANCE>(instance));
    if (c.alias != nullptr) {
        UnregisterClass(c.alias, static_cast<HINSTANCE>(instance));
    }
}

}  // namespace

bool CtlClassMessage(CtlWindowClass& c, uint16_t message, uint16_t instance, int16_t* result) {
    if (message == kDlgMsgClassInit) {
        *result = Register(c, instance);
        return true;
    }
    if (message == kDlgMsgClassEnd) {
        Unregister(c, instance);
        *result = 0;
        return true;
    }
    return false;
}

HWND CtlBindWindow(const CtlWindowClass& c, DlgFar o) {
    HWND dialog = static_cast<HWND>(DlgRd16(DlgPageOf(o), kPageWindow));
    // Without a dialog window or a matching item nothing is written, neither to the object nor to
    // the window.
    HWND w = dialog != 0 ? GetDlgItem(dialog, DlgRd16(o, kObjId)) : 0;
    if (w == 0) {
        return 0;
    }
    DlgWr16(o, kObjWindow, static_cast<uint16_t>(w));
    SetWindowLong(w, c.extra, static_cast<LONG>(o));
    return w;
}

DlgFar CtlObjectOf(const CtlWindowClass& c, HWND window) {
    return static_cast<DlgFar>(GetWindowLong(window, c.extra));
}

LRESULT CtlCallBase(const CtlWindowClass& c, DlgFar o, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    DlgCallWndProc(o, c.baseProc, window, message, wParam, lParam, 0, &result);
    return result;
}

uint16_t CtlLinkWord(DlgFar o, uint16_t i) {
    uint16_t at = DlgRd16(o, kObjLinks);
    return at == 0 ? 0 : DlgRd16(DlgAt(o, at), static_cast<uint16_t>(2 * i));
}

void CtlMoveFocus(DlgFar to) {
    DlgWindowRecord* record = DlgRecordFromTag(DlgRd32(DlgPageOf(to), kPageRecord));
    // Without a record or kind there is no current object, and 0 is passed in its place.
    DlgFar current = record != nullptr && record->kind != nullptr ? record->kind->counter : 0;
    if (DlgMoveFocus(record, current, to) != 0 || record == nullptr) {
        if (HWND w = static_cast<HWND>(DlgRd16(to, kObjWindow))) {
            SetFocus(w);
        }
    }
}

void CtlStepIdle(DlgFar o) {
    DlgFar page = DlgPageOf(o);
    // Clears bits 3 and 4 and keeps the others: 0x1B becomes 0x03.
    if (page != 0) DlgWr8(page, kPageRunFlags, static_cast<uint8_t>(DlgRd8(page, kPageRunFlags) & ~0x18));
}
