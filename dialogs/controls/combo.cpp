// The combo box control: a list model (the list class does every list
// operation, with the combo's window hidden from it) shown in a platform
// combo box through the combo-box messages.
#include <cstring>

#include "core/app/errors.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/hooks.h"
#include "dialogs/logic/logic.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/user/user.h"

namespace {

LRESULT ComboWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
CtlWindowClass g_class{"Ridirero", "combobox", 10, ComboWndProc};

HWND ItemOf(DlgFar o) { return static_cast<HWND>(DlgRd16(o, kObjWindow)); }
// The kind sits in the low two bits and must equal 2 exactly: a class word of 0x0006 counts as
// editable (6 & 3 = 2), while 0x0003 does not.
bool Editable(DlgFar o) { return (DlgRd16(o, kObjClassWord) & 0x3) == 2; }

// An answer of 0 means the message has no list counterpart; the class procedure then answers 0
// itself and leaves the model alone.
uint16_t ListMessageOf(uint16_t cb) {
    switch (cb) {
        case CB_ADDSTRING: return LB_ADDSTRING;
        case CB_DELETESTRING: return LB_DELETESTRING;
        case CB_GETCOUNT: return LB_GETCOUNT;
        case CB_GETCURSEL: return LB_GETCURSEL;
        case CB_GETLBTEXT: return LB_GETTEXT;
        case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
        case CB_INSERTSTRING: return LB_INSERTSTRING;
        case CB_RESETCONTENT: return LB_RESETCONTENT;
        case CB_FINDSTRING: return LB_FINDSTRING;
        case CB_SELECTSTRING: return LB_SELECTSTRING;
        case CB_SETCURSEL: return LB_SETCURSEL;
        case CB_GETITEMDATA: return LB_GETITEMDATA;
        case CB_SETITEMDATA: return LB_SETITEMDATA;
        default: return 0;
    }
}

// The list class on the model, the combo's window hidden from it.
int16_t AsList(DlgFar o, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    // The window word is zeroed for the duration of the call, so the list class finds no window in
    // the object. It has to be put back before returning, since ItemOf reads that same word for
    // all later traffic to the window.
    uint16_t window = DlgRd16(o, kObjWindow);
    DlgWr16(o, kObjWindow, 0);
    int16_t r = DlgSlotCall(kSlotList, o, 0, message, w1, w2, l);
    DlgWr16(o, kObjWindow, window);
    return r;
}

// Rebuilds the window's rows from the model. Without a window nothing happens and the record's
// update and filled marks stay as they were.
void FillWindow(DlgFar o, DlgListRecord* r) {
    HWND w = ItemOf(o);
    if (w == 0) {
        return;
    }
    // Zeroed first, so an empty first byte later means there is no text to put back.
    char keep[515] = {};
    bool keepText = Editable(o) && (DlgRd32(o, kObjBehaviour) & 0x2000) != 0;
    if (keepText) {
        GetWindowText(w, keep, sizeof keep);
    }
    // Resetting a platform combo box empties its edit part along with the rows, which is why the
    // typed text is read out before this.
    SendMessage(w, CB_RESETCONTENT, 0, 0);
    // Sorting comes before the rows are sent, because row i in the window must be item i in the
    // model. The current index goes along by address, so the sort can change it.
    if ((r->flags & 0x1) != 0) {
        DlgItemsSort(r->items, &r->current);
    }
    for (uint16_t i = 0; i < r->count; ++i) {
        // With mode bit 0 clear, the row carries the item's value in place of a string pointer.
        if ((r->mode & 0x1) == 0) {
            SendMessage(w, CB_ADDSTRING, 0, static_cast<LPARAM>(DlgItemsValue(r->items, i)));
            continue;
        }
        const char* t = DlgItemsText(r->items, i);
        // Inserting at an explicit index keeps the model's order, since CB_INSERTSTRING does not
        // sort even in a sorted combo box. A null text still gets an empty row, or the rows after
        // it would shift by one.
        SendMessage(w, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(t != nullptr ? t : ""));
    }
    if (keepText && keep[0] != 0) {
        SetWindowText(w, keep);
    }
    r->update = 0;
    r->filled = 1;
    SendMessage(w, CB_SETCURSEL, static_cast<WPARAM>(r->current), 0);
    InvalidateRect(w, nullptr, TRUE);
}

LRESULT ComboWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DlgFar o = CtlObjectOf(g_class, window);
    switch (message) {
        case kDlgMsgButtonObject:
            return static_cast<LRESULT>(o);
        case 2168:
            return 1;
        case WM_MEASUREITEM: case WM_DRAWITEM:
            return OdItemPaint(o, message, lParam);
        case WM_SETFOCUS:
            if (o != 0) {
                DlgSend(o, window, kDlgMsgNotify, 0, kDlgNotifyActivated, 0);
            }
            return CallWindowProc(g_class.baseProc, window, message, wParam, lParam);
        case WM_COMMAND:
            // In the 16-bit message layout the notification code is the high word of lParam. Other
            // notifications, and a window without an object, go on to the base handling below.
            if (HIWORD(lParam) == CBN_SELCHANGE && o != 0) {
                DlgListRecord* r = ListRecordOf(o);
                // The selection is asked from the base procedure directly and compared with the
                // model. Picking row 3 while current is already 3 therefore sets no state and
                // fires no trigger.
                int16_t i = static_cast<int16_t>(CallWindowProc(g_class.baseProc, window, CB_GETCURSEL, 0, 0));
                if (r != nullptr && i != r->current) {
                    r->current = i;
                    DlgStateSet(o, kStateBit1);
                    // The bound property takes the choice before the triggers run.
                    const DlgHooks& h = DlgHooksGet();
                    // An index of -1 (no selection) is recorded in the model but not handed to the
                    // hook, which takes an unsigned index.
                    if (h.listValueSet != nullptr && i >= 0) h.listValueSet(o, static_cast<uint16_t>(i));
                    if (DlgRd8(o, kObjTriggerCount) != 0) {
                        TriggerFire(o, kTrigAutomatic);
                    }
                }
            }
            break;
        default:
            break;
    }
    return CtlCallBase(g_class, o, window, message, wParam, lParam);
}

}  // namespace

// Messages are sorted in stages: those common to the class, then the combo-box range translated
// for the list model, then the dialog messages. The record is fetched only for the last group and
// may be null there.
int16_t ComboClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (int16_t r = 0; CtlClassMessage(g_class, message, w2, &r)) {
        return r;
    }
    if (message == CB_LIMITTEXT) {
        return 0;
    }
    if (message >= 1024 && message <= 1047) {
        uint16_t lb = ListMessageOf(message);
        if (lb == 0) {
            return 0;
        }
        int16_t r = AsList(o, lb, w1, w2, l);
        // AsList hides the window, so the new selection must be sent to it separately. Changes to
        // the rows are not mirrored here; FillWindow carries them over. The answer returned is the
        // model's, not the window's.
        if (message == CB_SETCURSEL) {
            if (HWND w = ItemOf(o)) {
                SendMessage(w, CB_SETCURSEL, w2, 0);
            }
        }
        return r;
    }
    DlgListRecord* r = ListRecordOf(o);
    switch (message) {
        case kDlgMsgCreated: case kDlgMsgClosed: case 2047: case 2068: case 2152: case 2095:
            return AsList(o, message, w1, w2, l);
        case kDlgMsgRefresh:
            // The state bit marks the window as out of date. A refresh without it does nothing, so
            // repeated refreshes do not rebuild the rows.
            if (r != nullptr && (DlgStateOf(o) & kStateCreated) != 0) {
                DlgStateClear(o, kStateCreated);
                FillWindow(o, r);
            }
            return 0;
        case kDlgMsgReadBack:
            // Read from the window, not from the model; -1 stands for no window as well as for no
            // selection.
            return ItemOf(o) != 0 ? static_cast<int16_t>(SendMessage(ItemOf(o), CB_GETCURSEL, 0, 0)) : -1;
        case kDlgMsgBind: {
            HWND w = CtlBindWindow(g_class, o);
            if (w == 0) {
                return kCtlNoObject;
            }
            if (r != nullptr) {
                FillWindow(o, r);
            }
            // The rows were just filled, so the bit is dropped to spare the next refresh a second
            // rebuild.
            DlgStateClear(o, kStateCreated);
            return DlgObjectDefault(o, window, message, w1, w2, l);
        }
        case 2041:
            if (Editable(o) && ItemOf(o) != 0) {
                // The limit of 514 counts the terminating zero, so the caller's buffer must hold
                // 514 bytes for up to 513 characters.
                return static_cast<int16_t>(GetWindowText(ItemOf(o), static_cast<char*>(FarPtr(l)), 514));
            }
            return AsList(o, message, w1, w2, l);
        case kDlgMsgKeyUnhandled: {
            if (Editable(o) || r == nullptr) {
                return 0;
            }
            // The list class may move the selection while it cannot see the window. Comparing
            // before and after tells whether the window has to follow.
            int16_t before = r->current;
            int16_t e = AsList(o, message, w1, w2, l);
            if (r->current != before && ItemOf(o) != 0) {
                SendMessage(ItemOf(o), CB_SETCURSEL, static_cast<WPARAM>(r->current), 0);
            }
            return e;
        }
        case 2131:
            if (r != nullptr && r->valueObject != 0) {
                return DlgSend(r->valueObject, window, message, w1, w2, l);
            }
            return 0;
        // The outgoing value object gets message 2131 before it is replaced. Passing 0 leaves the
        // record without one, after which 2131 is answered with 0 above.
        case 2150:
            if (r != nullptr) {
                if (r->valueObject != 0) {
                    DlgSend(r->valueObject, window, 2131, w1, w2, l);
                }
                r->valueObject = l;
            }
            return 0;
        default:
            return DlgObjectDefault(o, window, message, w1, w2, l);
    }
}
