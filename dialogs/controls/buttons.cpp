// Push buttons, check and radio buttons, check boxes and group boxes: the
// window class they share ("Gimbutton", the system button with the object
// pointer in 4 more bytes) and their class procedures. A check button keeps
// its value in the object; a check box keeps its state in a value block.
#include <cstring>

#include "core/app/errors.h"
#include "core/memory/pool.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/defs/defs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

LRESULT GimbuttonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// One class serves every kind of button; each class procedure's start and
// end counts.
CtlWindowClass g_class{"Gimbutton", "button", 4, GimbuttonWndProc, true};
// Shared by every window of the class: a button press sets it, and a release takes it back.
bool g_pressed = false;
// The procedure group box windows had before GroupBoxWndProc was put in front of it. One value
// serves them all, so GroupBoxProc must fill it before GroupBoxWndProc can pass a message on.
WNDPROC g_groupSaved = nullptr;

// A result of 0 means there is no window to update; callers then change only the stored value.
HWND ItemOf(DlgFar o) { return static_cast<HWND>(DlgRd16(o, kObjWindow)); }
// Tests bit 0x01 of the page's run flags. The setters below do not mark the object with kStateBit1
// while it is set, so values filled in at that time leave no mark. An object without a page counts
// as not opening.
bool Opening(DlgFar o) {
    DlgFar page = DlgPageOf(o);
    return page != 0 && (DlgRd8(page, kPageRunFlags) & 0x01) != 0;
}
void Fire(DlgFar o, uint16_t event) {
    if (DlgRd8(o, kObjTriggerCount) != 0) {
        TriggerFire(o, event);
    }
}

// Reports a failed bind here, once. The push button, check button and check box procedures then
// return kCtlNoObject, while the group box carries on with the default handling.
HWND Bind(DlgFar o) {
    HWND w = CtlBindWindow(g_class, o);
    if (w == 0) {
        ErrReport(kCtlNoObject);
    }
    return w;
}

// Turns mouse and focus messages into kDlgMsgNotify for the object tied to the window, and leaves
// drawing and button behaviour to the base procedure. The object can be 0, so each send tests it
// first.
LRESULT GimbuttonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DlgFar o = CtlObjectOf(g_class, window);
    switch (message) {
        case kDlgMsgButtonObject:
            return static_cast<LRESULT>(o);
        case WM_SETFOCUS:
            if (o != 0) {
                DlgSend(o, window, kDlgMsgNotify, 0, kDlgNotifyActivated, 0);
            }
            return CallWindowProc(g_class.baseProc, window, message, wParam, lParam);
        case WM_LBUTTONDOWN:
            g_pressed = true;
            return CallWindowProc(g_class.baseProc, window, message, wParam, lParam);
        case WM_LBUTTONUP: {
            // A release without a press seen by this class is dropped, so it gives no click.
            if (!g_pressed) {
                return 0;
            }
            g_pressed = false;
            LRESULT r = CallWindowProc(g_class.baseProc, window, message, wParam, lParam);
            RECT rc{};
            GetClientRect(window, &rc);
            // The coordinates are signed: a release 5 pixels left of the button arrives as 0xFFFB
            // and must read as -5. A click counts only inside the client area, so dragging off the
            // button cancels it.
            int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
            if (o != 0 && x >= 0 && y >= 0 && x < rc.right && y < rc.bottom) {
                DlgSend(o, window, kDlgMsgNotify, 0, kDlgNotifyClicked, 0);
            }
            return r;
        }
        default: {
            return CtlCallBase(g_class, o, window, message, wParam, lParam);
        }
    }
}


// Stores the value, and when it is set, makes the other buttons clear themselves. They get
// kDlgNotifyValueSet with this object as the last argument, and CheckButtonProc answers by calling
// back with 0. A call with 0 sends nothing further, which ends the recursion.
int16_t CheckButtonSet(DlgFar o, uint16_t value) {
    // Fired before the store, so kObjValue still holds the old value at this point. It fires even
    // when the value does not change.
    Fire(o, value != 0 ? 4 : 5);
    DlgWr32(o, kObjValue, value);
    int16_t r = 0;
    if (value != 0) {
        if (!Opening(o)) {
            DlgStateSet(o, kStateBit1);
        }
        // Flag 0x100 widens the exclusive group from the object's siblings to every control on the
        // page.
        if ((DlgRd32(o, kObjFlagWord) & 0x100) != 0) {
            DlgFar page = DlgPageOf(o);
            r = DlgBroadcast(DlgAt(page, DlgRd16(page, kPageControls)), DlgRd8(page, kPageControlCount), 0,
                             kDlgMsgNotify, 0, kDlgNotifyValueSet, o);
        } else {
            // The sibling count is read from the first sibling, not from this object.
            DlgFar first = DlgAt(o, DlgRd16(o, kObjSiblings));
            r = DlgSendToArray(first, DlgRd8(first, kObjSiblingCount), 0, kDlgMsgNotify, 0, kDlgNotifyValueSet, o);
        }
    }
    if (HWND w = ItemOf(o)) {
        SendMessage(w, BM_SETCHECK, value != 0 ? 1 : 0, 0);
    }
    return r;
}

// ---- Check box value block: {state, greySeen, 3 words, quietUncheck}.
uint8_t* Box(DlgFar o) { return static_cast<uint8_t*>(FarPtr(DlgRd32(o, kObjValue))); }

// Works out the state that follows a click or a space. A style whose low bits contain 5 or 6 has
// three states, others simply toggle. With b[1] set the cycle is 0, 2, 1, 0; with b[1] clear state
// 0 goes to 1, so grey is not offered. States above 2 drop by two, for example 3 to 1.
uint8_t NextState(const uint8_t* b, uint16_t style) {
    bool three = (style & 0x5) == 0x5 || (style & 0x6) == 0x6;
    if (!three) {
        return b[0] == 0 ? 1 : 0;
    }
    switch (b[0]) {
        case 0: return b[1] != 0 ? 2 : 1;
        case 1: return 0;
        case 2: return 1;
        default: return static_cast<uint8_t>(b[0] - 2);
    }
}

void CheckSetState(DlgFar o, uint8_t state) {
    uint8_t* b = Box(o);
    if (b == nullptr) {
        return;
    }
    // Triggers fire only on a real change and before the store, the general one first. The store,
    // the sibling message and the window update below run in any case.
    if (state != b[0]) {
        Fire(o, kTrigAutomatic);
        if (state == 1) {
            Fire(o, 4);
        } else if (state == 2) {
            // Falling through to the next branches means state is neither 1 nor 2, normally an
            // uncheck. If b[8] is set, that uncheck uses it up instead of firing 5: after message
            // 2171 on a checked box, the first uncheck is quiet and the next one fires 5 again.
            Fire(o, 7);
        } else if (b[8] != 0) {
            b[8] = 0;
        } else {
            Fire(o, 5);
        }
    }
    b[0] = state;
    if (!Opening(o)) {
        DlgStateSet(o, kStateBit1);
    } else if (state == 2) {
        b[1] = 1;
    }
    if ((DlgRd32(o, kObjFlagWord) & 0x100) != 0) {
        DlgFar first = DlgAt(o, DlgRd16(o, kObjSiblings));
        DlgSendToArray(first, DlgRd8(first, kObjSiblingCount), 0, kDlgMsgRadioGroup, state, 4, o);
    }
    if (HWND w = ItemOf(o)) {
        // The state goes through unchanged, unlike in CheckButtonSet, because 2 is what shows a
        // box as grey.
        SendMessage(w, BM_SETCHECK, state, 0);
    }
}

LRESULT GroupBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Draws the frame and centres the window text in the gap of its top edge. The gap comes from the
// rectangle GroupBoxMeasureLabel stored in the label record.
void GroupBoxPaint(HWND window) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    RECT c{};
    GetClientRect(window, &c);
    DlgFar o = CtlObjectOf(g_class, window);
    uint8_t* label = static_cast<uint8_t*>(FarPtr(DlgAt(o, DlgRd16(o, kObjPicture))));
    // Without a label record both ends of the gap are 7, so the two parts of the top edge meet and
    // the line is unbroken.
    int16_t ll = 7, lr = 7, lb = 0;
    if (label != nullptr) {
        // The rectangle is held as 16-bit values, low byte first: left at 8, top at 10, right at
        // 12, bottom at 14.
        ll = static_cast<int16_t>(label[8] | (label[9] << 8));
        lr = static_cast<int16_t>(label[12] | (label[13] << 8));
        lb = static_cast<int16_t>(label[14] | (label[15] << 8));
    }
    RECT f = c;
    // Lowers the top edge to the middle of the text: a label bottom of 18 puts it at 9.
    f.top += lb / 2;
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HBRUSH dark = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    auto fill = [&](int l, int t, int r, int b, HBRUSH br) {
        RECT x{l, t, r, b};
        FillRect(dc, &x, br);
    };
    // The white lines lie one pixel right of and below the dark ones, which gives an etched look.
    // White must come first, since the dark lines cover it where they cross at the corners.
    fill(1, f.top + 1, 2, f.bottom, white);
    fill(1, f.bottom - 1, f.right, f.bottom, white);
    fill(f.right - 1, f.top + 1, f.right, f.bottom, white);
    fill(1, f.top + 1, ll, f.top + 2, white);
    fill(lr, f.top + 1, f.right, f.top + 2, white);
    fill(f.left, f.top, 1, f.bottom - 1, dark);
    fill(f.left, f.bottom - 2, f.right - 1, f.bottom - 1, dark);
    fill(f.right - 2, f.top, f.right - 1, f.bottom - 1, dark);
    fill(f.left, f.top, ll, f.top + 1, dark);
    fill(lr, f.top, f.right - 1, f.top + 1, dark);
    SetBkMode(dc, TRANSPARENT);
    HFONT font = static_cast<HFONT>(SendMessage(GetParent(window), WM_GETFONT, 0, 0));
    HGDIOBJ old = font != 0 ? SelectObject(dc, font) : 0;
    char text[257] = {};
    GetWindowText(window, text, sizeof text);
    RECT l{ll, 0, lr, lb};
    DrawText(dc, text, -1, &l, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    // The font belongs to the dialog, so it is only taken out of the device context, not deleted.
    if (old != 0) {
        SelectObject(dc, old);
    }
    EndPaint(window, &ps);
}

// Sits in front of the procedure saved in g_groupSaved and hands on what it does not finish
// itself. Focus is reported to the object and then still passed on.
LRESULT GroupBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DlgFar o = CtlObjectOf(g_class, window);
    switch (message) {
        case WM_SETFOCUS:
            if (o != 0) {
                DlgSend(o, window, kDlgMsgNotify, 0, kDlgNotifyActivated, 0);
            }
            break;
        case WM_PAINT:
            // The box is drawn here only when DlgGreatLooking returns 0, the same test that
            // decides whether GroupBoxProc measures the label.
            if (DlgGreatLooking() != 0) {
                return CallWindowProc(g_groupSaved, window, message, wParam, lParam);
            }
            GroupBoxPaint(window);
            return 0;
        case kDlgMsgButtonObject:
            return static_cast<LRESULT>(o);
        default:
            break;
    }
    LRESULT result = 0;
    DlgCallWndProc(o, g_groupSaved, window, message, wParam, lParam, 0, &result);
    return result;
}

// Measures the window text and stores the rectangle that GroupBoxPaint reads. A text 40 wide in a
// font 16 high gives left 7, right 49 and bottom 18.
void GroupBoxMeasureLabel(HWND window, DlgFar o) {
    uint8_t* label = static_cast<uint8_t*>(FarPtr(DlgAt(o, DlgRd16(o, kObjPicture))));
    if (label == nullptr) {
        return;
    }
    HDC dc = GetDC(window);
    HFONT font = static_cast<HFONT>(SendMessage(window, WM_GETFONT, 0, 0));
    // The font must be selected before measuring, or the extent and height would be those of the
    // context's default font.
    HGDIOBJ old = font != 0 ? SelectObject(dc, font) : 0;
    char text[257] = {};
    int n = GetWindowText(window, text, sizeof text);
    DWORD extent = GetTextExtent(dc, text, n);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int width = LOWORD(extent);
    // Empty text adds no margin, so right equals left and the frame has no gap.
    int right = 7 + width + (width != 0 ? 2 : 0);
    int bottom = tm.tmHeight + 2;
    auto w16 = [&](int at, int v) {
        label[at] = static_cast<uint8_t>(v);
        label[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    w16(8, 7);
    w16(10, 0);
    w16(12, right);
    w16(14, bottom);
    w16(16, n);
    if (old != 0) {
        SelectObject(dc, old);
    }
    ReleaseDC(window, dc);
}

}  // namespace

int16_t PushButtonProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    // Class messages are dealt with before the object is touched.
    if (int16_t r = 0; CtlClassMessage(g_class, message, w2, &r)) {
        return r;
    }
    switch (message) {
        case kDlgMsgBind:
            if (Bind(o) == 0) {
                return kCtlNoObject;
            }
            return DlgObjectDefault(o, window, message, w1, w2, l);
        case kDlgMsgButtonStyle: {
            DlgFar page = DlgPageOf(o);
            // Bit 0 of the style makes this the default button. The page's record changes first
            // and the controls are told after; a button that is already the default sends nothing.
            if ((w2 & 1) != 0 && DlgRd16(page, kPageCurrentDefault) != FarOffset(o)) {
                DlgWr16(page, kPageCurrentDefault, FarOffset(o));
                DlgBroadcast(DlgAt(page, DlgRd16(page, kPageControls)), DlgRd8(page, kPageControlCount), 0,
                             kDlgMsgNewDefault, 0, FarOffset(o), 0);
            }
            DlgWr16(o, kObjClassWord, w2);
            if (HWND w = ItemOf(o)) {
                SendMessage(w, BM_SETSTYLE, w2, static_cast<LPARAM>(l));
            }
            return 0;
        }
        case kDlgMsgNewDefault:
            return 0;
        case kDlgMsgNotify:
            if (w2 == kDlgNotifyClicked) {
                DlgFar page = DlgPageOf(o);
                if ((DlgRd8(page, kPageRunFlags) & 0x08) == 0) {
                    // Set before the press is carried out, so a further click is ignored while the
                    // bit stays on. The key path below does not test it.
                    DlgWr8(page, kPageRunFlags, static_cast<uint8_t>(DlgRd8(page, kPageRunFlags) | 0x08));
                    return PushButtonProc(o, window, kDlgMsgFocusNotify, 0, 0, 0);
                }
                return 0;
            }
            if (w2 == kDlgNotifyKeyOffered) {
                // Returns 1 for a key it has used and 0 for one it leaves to the caller.
                if (l == ' ' || l == kKeyEnter) {
                    PushButtonProc(o, window, kDlgMsgFocusNotify, 0, 0, 0);
                    return 1;
                }
                return 0;
            }
            return DlgObjectDefault(o, window, message, w1, w2, l);
        // The actual press, reached from clicks and keys alike: mark the object, tell the siblings
        // if flag 0x100 is set, then fire trigger 6 last.
        case kDlgMsgFocusNotify: case 2108:
            DlgStateSet(o, kStateBit1);
            if ((DlgRd32(o, kObjFlagWord) & 0x100) != 0) {
                DlgFar first = DlgAt(o, DlgRd16(o, kObjSiblings));
                DlgSendToArray(first, DlgRd8(first, kObjSiblingCount), 0, kDlgMsgRadioGroup, 0, 4, o);
            }
            Fire(o, 6);
            return 0;
        default:
            return DlgObjectDefault(o, window, message, w1, w2, l);
    }
}

int16_t CheckButtonProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (int16_t r = 0; CtlClassMessage(g_class, message, w2, &r)) {
        return r;
    }
    switch (message) {
        case kDlgMsgGetValue:
            return static_cast<int16_t>(DlgRd32(o, kObjValue));
        case kDlgMsgSetValue:
            CheckButtonSet(o, w2);
            return 0;
        case kDlgMsgClosed:
            // Written directly, so closing fires no trigger and does not touch the window.
            DlgWr32(o, kObjValue, 0);
            return DlgObjectDefault(o, window, message, w1, w2, l);
        case kDlgMsgRefresh:
            if (HWND w = ItemOf(o)) {
                SendMessage(w, BM_SETCHECK, DlgRd32(o, kObjValue) != 0 ? 1 : 0, 0);
            }
            return 0;
        // The reverse of kDlgMsgRefresh: the window's check mark is copied into the object,
        // without triggers.
        case kDlgMsgReadBack:
            if (HWND w = ItemOf(o)) {
                DlgWr32(o, kObjValue, static_cast<uint32_t>(SendMessage(w, BM_GETCHECK, 0, 0)));
            }
            return 0;
        case kDlgMsgBind: {
            HWND w = Bind(o);
            if (w == 0) {
                return kCtlNoObject;
            }
            SendMessage(w, BM_SETCHECK, DlgRd32(o, kObjValue) != 0 ? 1 : 0, 0);
            return DlgObjectDefault(o, window, message, w1, w2, l);
        }
        case kDlgMsgNotify:
            if (w2 == kDlgNotifyClicked) {
                // A click sets the button and does not toggle it; it goes off when another one in
                // the group is set.
                CheckButtonSet(o, 1);
                Fire(o, 13);
                return 0;
            }
            if (w2 == kDlgNotifyValueSet) {
                // The last argument is the button that was just set. It must skip itself, or it
                // would clear its own new value.
                if (l != o && DlgRd32(o, kObjValue) != 0) {
                    CheckButtonSet(o, 0);
                }
                return 0;
            }
            return DlgObjectDefault(o, window, message, w1, w2, l);
        case kDlgMsgKeyUnhandled:
            if (l == ' ') {
                CheckButtonSet(o, 1);
            }
            return 0;
        case kDlgMsgFocusNotify:
            // Trigger 13 comes before the change here, but after it for a click.
            Fire(o, 13);
            CheckButtonSet(o, 1);
            return 0;
        case kDlgMsgInitialFocus:
            // A set button claims the first focus by writing its own address to the place l points
            // at.
            if (DlgRd32(o, kObjValue) != 0) {
                DlgWr32(l, 0, o);
                return kDlgNotHandled;
            }
            return 0;
        default:
            return DlgObjectDefault(o, window, message, w1, w2, l);
    }
}

int16_t CheckClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (int16_t r = 0; CtlClassMessage(g_class, message, w2, &r)) {
        return r;
    }
    switch (message) {
        // Handled before the null test below, since no value block exists until this message has
        // made one.
        case kDlgMsgCreated: {
            void* b = MemAllocBlock(10);
            if (b == nullptr) {
                ErrReport(kDlgErrMemory);
                return kDlgErrMemory;
            }
            DlgWr32(o, kObjValue, MemFarOf(b));
            return DlgObjectDefault(o, window, message, w1, w2, l);
        }
        default:
            break;
    }
    uint8_t* b = Box(o);
    // Without a value block, messages get the default handling, so the cases below can use b
    // freely.
    if (b == nullptr) {
        return DlgObjectDefault(o, window, message, w1, w2, l);
    }
    uint16_t style = DlgRd16(o, kObjClassWord);
    switch (message) {
        case kDlgMsgGetValue:
            return b[0];
        case kDlgMsgSetValue:
            CheckSetState(o, static_cast<uint8_t>(w2));
            return 0;
        case kDlgMsgRefresh:
            if (HWND w = ItemOf(o)) {
                SendMessage(w, BM_SETCHECK, b[0], 0);
            }
            return 0;
        case kDlgMsgReadBack:
            if (HWND w = ItemOf(o)) {
                b[0] = static_cast<uint8_t>(SendMessage(w, BM_GETCHECK, 0, 0));
            }
            return 0;
        case kDlgMsgBind: {
            // A box the page keeps hidden for its own logic (which command
            // it serves, say) holds its value without a window.
            HWND dialog = static_cast<HWND>(DlgRd16(DlgPageOf(o), kPageWindow));
            // Both conditions are needed: a hidden box that does have a window in the dialog is
            // still bound.
            if ((DlgStateOf(o) & kStateInitHidden) != 0 && GetDlgItem(dialog, DlgRd16(o, kObjId)) == 0) {
                return DlgObjectDefault(o, window, message, w1, w2, l);
            }
            HWND w = Bind(o);
            if (w == 0) {
                return kCtlNoObject;
            }
            SendMessage(w, BM_SETCHECK, b[0], 0);
            return DlgObjectDefault(o, window, message, w1, w2, l);
        }
        case kDlgMsgNotify:
            if (w2 == kDlgNotifyClicked) {
                CheckSetState(o, NextState(b, style));
                return 0;
            }
            return DlgObjectDefault(o, window, message, w1, w2, l);
        case kDlgMsgKeyUnhandled:
            if (l == ' ') {
                CheckSetState(o, NextState(b, style));
            } else if (l == 0x1814) {
                CheckSetState(o, 0);
            }
            return 0;
        case kDlgMsgFocusNotify:
            CheckSetState(o, NextState(b, style));
            return DlgObjectDefault(o, window, message, w1, w2, l);
        case 2148: {
            // The index has its low half in w2 and its high half in w1. Only 0 to 2 are accepted:
            // index 2 fills bytes 6 and 7, and a larger one would run into b[8]. The low 16 bits
            // of l are stored.
            uint32_t i = MAKELONG(w2, w1);
            if (i < 3) {
                b[2 + 2 * i] = static_cast<uint8_t>(l);
                b[3 + 2 * i] = static_cast<uint8_t>(l >> 8);
                if (!Opening(o)) {
                    DlgStateSet(o, kStateBit1);
                }
            }
            return 0;
        }
        case 2149: {
            uint32_t i = MAKELONG(w2, w1);
            // An index out of range reads as 0, just like a stored zero.
            return i < 3 ? static_cast<int16_t>(b[2 + 2 * i] | (b[3 + 2 * i] << 8)) : 0;
        }
        case 2171:
            // Ignored for an unchecked box, which has no uncheck ahead to keep quiet.
            if (b[0] != 0) {
                b[8] = 1;
            }
            return 0;
        default:
            return DlgObjectDefault(o, window, message, w1, w2, l);
    }
}

int16_t GroupBoxProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    if (int16_t r = 0; CtlClassMessage(g_class, message, w2, &r)) {
        return r;
    }
    switch (message) {
        case kDlgMsgBind: {
            HWND w = Bind(o);
            if (w != 0) {
                WNDPROC previous = SetWindowProc(w, GroupBoxWndProc);
                // When the window already has GroupBoxWndProc, previous is that same procedure.
                // Saving it would make it call itself without end.
                if (previous != GroupBoxWndProc) {
                    g_groupSaved = previous;
                }
                if (DlgGreatLooking() == 0) {
                    GroupBoxMeasureLabel(w, o);
                }
            }
            return DlgObjectDefault(o, window, message, w1, w2, l);
        }
        case kDlgMsgNotify:
            if (w2 == kDlgNotifyClicked) {
                return DlgSend(o, window, kDlgMsgFocusDefault, 0, 0, 0);
            }
            return DlgObjectDefault(o, window, message, w1, w2, l);
        default:
            return DlgObjectDefault(o, window, message, w1, w2, l);
    }
}
