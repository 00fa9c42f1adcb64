// The printer set-up page's printer list and its OK button. The list takes
// its entry when the page is accepted: the printer of the current item
// becomes current, and the focus goes to the page's default button with
// the notify flag, which presses it and so runs the page's OK logic. OK
// does not press itself: it asks every control of the page to take its
// entry first. The driver's own set-up runs with the page disabled, so
// that nothing of the page can be used while the driver's dialog shows.
#include <cstring>

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/windows/windows.h"
#include "frame/keys/keycodes.h"
#include "platform/user/user.h"

namespace {

constexpr uint16_t kNoticeDoubleClick = 2;

PrinterListServices g_services;

// The current item's text (Windows set) into a block of the name size;
// null when the list has no current item.
char* CurrentName(DlgFar o) {
    if (ListClassProc(o, 0, LB_GETCOUNT, 0, 0, 0) <= 0) return nullptr;
    const int16_t current = ListClassProc(o, 0, LB_GETCURSEL, 0, 0, 0);
    if (current < 0) return nullptr;
    char* name = static_cast<char*>(MemAllocBlock(kPrinterNameBytes));
    if (name == nullptr) return nullptr;
    // The item buffer copies up to its work size; read into a buffer of
    // that size and keep only what the printer name may hold.
    char* work = static_cast<char*>(MemAllocBlock(514));
    if (work == nullptr) {
        MemFreeBlock(name);
        return nullptr;
    }
    work[0] = 0;
    if (ListClassProc(o, 0, LB_GETTEXT, 0, static_cast<uint16_t>(current), MemFarOf(work)) < 0) work[0] = 0;
    work[513] = 0;
    std::strncpy(name, work, kPrinterNameBytes - 1);
    name[kPrinterNameBytes - 1] = 0;
    MemFreeBlock(work);
    return name;
}

int16_t Choose(DlgFar o) {
    char* name = CurrentName(o);
    if (name == nullptr) return 0;
    if (g_services.select != nullptr) g_services.select(name);
    MemFreeBlock(name);
    const uint16_t at = DlgRd16(o, kObjDefaultLink);
    if (at == 0) return 0;
    DlgWindowRecord* record = DlgRecordFromTag(DlgRd32(DlgPageOf(o), kPageRecord));
    DlgFar current = record != nullptr && record->kind != nullptr ? record->kind->counter : 0;
    if (record == nullptr) {
        CtlMoveFocus(DlgAt(o, at));
        return 0;
    }
    return DlgMoveFocus(record, current, DlgAt(o, at));
}

int16_t Setup(DlgFar o) {
    char* name = CurrentName(o);
    if (name == nullptr) return 0;
    HWND dialog = static_cast<HWND>(DlgRd16(DlgPageOf(o), kPageWindow));
    if (dialog != 0) EnableWindow(dialog, FALSE);
    if (g_services.driverSetup != nullptr) g_services.driverSetup(name, dialog);
    MemFreeBlock(name);
    if (dialog == 0) return 0;
    EnableWindow(dialog, TRUE);
    return static_cast<int16_t>(SetFocus(dialog));
}

int16_t Step(DlgFar o, HWND window) {
    uint32_t key = 0;
    uint16_t shown = 0;
    const uint16_t cls = DlgNextEvent(&key, &shown);
    if (cls != kDlgEventKey) {
        if (cls == kDlgEventNone) CtlStepIdle(o);
        if (static_cast<int16_t>(cls) < 0) ErrReport(static_cast<int16_t>(cls));
        return static_cast<int16_t>(cls);
    }
    if (key == kKeyEnter) return PrinterListClassProc(o, window, kCtlMsgAccept, 0, 0, 0);
    if ((key >> 16) == 0) {
        if (DlgFar target = DlgSiblingStep(o, key); target != 0 && target != o) {
            if (int16_t e = DlgMoveFocus(DlgCtx().current, o, target)) ErrReport(e);
            return 0;
        }
    }
    return ListClassProc(o, window, kDlgMsgKeyUnhandled, 0, shown, key);
}

}  // namespace

void PrinterListServicesSet(const PrinterListServices& services) { g_services = services; }
const PrinterListServices& PrinterListServicesGet() { return g_services; }

int16_t PrinterListClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    switch (message) {
        case kDlgMsgStep:
            return Step(o, window);
        case kDlgMsgNotify:
            if (w2 == kNoticeDoubleClick) return Choose(o);
            break;
        case kCtlMsgAccept:
            return PrinterListClassProc(o, window, kDlgMsgNotify, 0, kNoticeDoubleClick, 0);
        case kPrinterListSetup:
            return Setup(o);
        case kPrinterListCancel:
            return g_services.selectSaved != nullptr ? static_cast<int16_t>(g_services.selectSaved()) : 0;
        default:
            break;
    }
    return ListClassProc(o, window, message, w1, w2, l);
}

int16_t AcceptButtonClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (message == kDlgMsgNotify && w2 == kDlgNotifyClicked) {
        DlgFar first = DlgAt(o, DlgRd16(o, kObjSiblings));
        if (first != 0) DlgSendToArray(first, DlgRd8(first, kObjSiblingCount), 0, kCtlMsgAccept, 0, 0, 0);
        return 0;
    }
    if (message == kDlgMsgNotify && w2 == kDlgNotifyKeyOffered && (l == kKeyEnter || l == ' ')) {
        AcceptButtonClassProc(o, window, kDlgMsgNotify, 0, kDlgNotifyClicked, 0);
        return 1;
    }
    return PushButtonProc(o, window, message, w1, w2, l);
}
