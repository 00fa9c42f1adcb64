// The range-entry edit: the range field of a dialog page. It is the edit
// control with a second state. Typing edits the text as in any field; the
// select button at the field's right end (or the pointing key) starts
// pointing: the range the text names is shown in the sheet (anchored at
// its first corner, the cell pointer on its second; an empty or unreadable
// text starts at the cell pointer), the movement keys move the pointer and
// the field's text follows the range pointed at. '.' turns the free corner
// round the range. Enter and Tab keep the range and go on as they do in the
// field; Escape gives back the text the field had and stays in it; any
// other key ends pointing and is typed. Wherever pointing ends, the cell
// pointer goes back to where it stood. While a field points the mouse
// points too: the sheet behind the page takes presses then (the input
// filter asks it instead of refusing it), a press anchors the range at the
// cell pressed and a drag takes the free corner along. Otherwise the sheet
// takes no clicks while a page is up.
//
// Only one field points at a time: the one with the focus.
#include <cstring>
#include <string>

#include "base/addr.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/hooks.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "frame/keys/keycodes.h"
#include "frame/modes/services.h"
#include "frame/point/editpoint.h"
#include "platform/user/user.h"

namespace {

// The field that points, and the text it had before.
DlgFar g_pointing = 0;
std::string g_before;
// The input filter in force before pointing, given back when it ends.
uint16_t g_filterBefore = 0;
HWND g_filterWindow = 0;

bool Pointing(DlgFar o) { return o != 0 && g_pointing == o; }

void Beep() {
    const DlgHooks& h = DlgHooksGet();
    if (h.beep != nullptr) h.beep();
}

void SelectAll(DlgFar o) {
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr) return;
    DlgSend(o, 0, 1025, 0, 0, MAKELONG(0, r->hostLength));
}

// The field's text becomes `host` (Windows set), all of it selected. The
// edit reads a text by far address: it travels in a pool block.
void ShowText(DlgFar o, const char* host) {
    size_t n = std::strlen(host);
    auto* block = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(n + 1)));
    if (block == nullptr) return;
    std::memcpy(block, host, n + 1);
    EditClassProc(o, 0, 12, 0, 0, MemFarOf(block));
    MemFreeBlock(block);
    SelectAll(o);
}

// The range pointed at into the field.
void FollowPointer(DlgFar o) {
    const EditPointServices& s = EditPointServicesGet();
    if (s.text == nullptr) return;
    char internal[160] = {};
    s.text(internal, sizeof internal);
    char host[160] = {};
    TmbcsToHost(internal, host, sizeof host);
    ShowText(o, host);
}

// Moves the cell pointer to one corner.
bool GotoCorner(CellAddr corner) {
    const ModeServices& m = ModeServicesGet();
    if (m.gotoText == nullptr) return false;
    char text[64] = {};
    RangeFormatTextIn(RangeMake(corner, corner), kAddrNone, text, sizeof text, 0x01);
    return m.gotoText(text) == kErrOk;
}

bool StartPointing(DlgFar o) {
    const EditPointServices& s = EditPointServicesGet();
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr || s.begin == nullptr || s.anchorOrRotate == nullptr) {
        Beep();
        return false;
    }
    if (Pointing(o)) return true;
    std::string before(r->host != nullptr ? r->host : "", r->hostLength);
    RangeRecord range{};
    const ModeServices& m = ModeServicesGet();
    char internal[512] = {};
    TmbcsFromHost(before.c_str(), internal, sizeof internal);
    bool named = m.rangeParse != nullptr && before.find_first_not_of(' ') != std::string::npos &&
                 m.rangeParse(internal, &range) == kErrOk && range.start != kAddrNone;
    if (s.begin() < 0) {
        Beep();
        return false;
    }
    // The range the text names, else the pointer's cell, is the anchor.
    if (named && !GotoCorner(range.start)) named = false;
    s.anchorOrRotate();
    if (named) GotoCorner(range.end);
    g_pointing = o;
    g_before = before;
    // Clicks outside the page now go to the window hit when it takes them.
    g_filterBefore = DlgInputFilterGet(&g_filterWindow);
    if (g_filterWindow != 0) DlgInputFilterSetMode(kFilterPointing, g_filterWindow);
    FollowPointer(o);
    return true;
}

void StopPointing(DlgFar o) {
    if (!Pointing(o)) return;
    g_pointing = 0;
    // A filter someone else set meanwhile stays; a page gone takes its
    // filter with it.
    HWND window = 0;
    if (DlgInputFilterGet(&window) == kFilterPointing && window == g_filterWindow && IsWindow(window))
        DlgInputFilterSetMode(g_filterBefore, window);
    g_filterWindow = 0;
    const EditPointServices& s = EditPointServicesGet();
    if (s.end != nullptr) s.end();
}

// The keys that move the cell pointer while a range is pointed: the
// arrows, the page keys, Home and End, the sheet keys, and the same with
// Shift or Ctrl held (the Shift and Ctrl codes of the key translation).
// Tab is not one of them here: it leaves the field.
bool IsMovementKey(uint32_t key) {
    switch (key) {
        case kKeyUp: case kKeyDown: case kKeyLeft: case kKeyRight:
        case kKeyPageUp: case kKeyPageDown: case kKeyHome: case kKeyEnd: case kKeyCtrlHome:
        case kKeyCtrlPageUp: case kKeyCtrlPageDown:
        case 0x1869: case 0x186A: case 0x186B: case 0x186C: case 0x186F: case 0x1870: case 0x1871: case 0x1872:
        case 0x1877: case 0x1879: case 0x187A: case 0x1890: case 0x1891: case 0x1892: case 0x1893:
            return true;
        default:
            return false;
    }
}

// A key offered while pointing: 1 when pointing used it.
int16_t PointingKey(DlgFar o, uint32_t key) {
    const EditPointServices& s = EditPointServicesGet();
    if (IsMovementKey(key)) {
        if (s.keyMove != nullptr && s.keyMove(key)) FollowPointer(o);
        return 1;
    }
    if (key == '.') {
        if (s.anchorOrRotate != nullptr) s.anchorOrRotate();
        FollowPointer(o);
        return 1;
    }
    if (key == kKeyEscape) {
        std::string before = g_before;
        StopPointing(o);
        ShowText(o, before.c_str());
        return 1;
    }
    // Enter, Tab and typed keys end pointing and go on as the field has
    // them: the range pointed at stays, selected, so a typed key replaces it.
    StopPointing(o);
    return 0;
}

}  // namespace

int16_t RangeEditClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    switch (message) {
        case kDlgMsgNotify:
            if (w2 == kDlgNotifyKeyOffered) {
                if (Pointing(o)) return PointingKey(o, l);
                if (l == kKeyPointRange) return StartPointing(o) ? 1 : 0;
            }
            if (w2 == kDlgNotifyFocusAway) StopPointing(o);
            break;
        case kEditButtonPressed:
            if (MAKELONG(w2, w1) == kEditSelectButtonId) {
                // The button's click gives the focus back to the field, and
                // the sheet shows the field's range.
                if (StartPointing(o)) DlgRequestContinue();
                return 0;
            }
            break;
        case kDlgMsgFocusLost:
        case kDlgMsgClosed:
            StopPointing(o);
            break;
        case kDlgMsgBase3:
            // The field's kind: pointing or typing.
            return Pointing(o) ? 5 : 6;
        default:
            break;
    }
    return EditClassProc(o, window, message, w1, w2, l);
}

bool RangeEditPointing(DlgFar object) { return Pointing(object); }

bool RangeEditMousePoints() { return g_pointing != 0; }

void RangeEditMousePointed(bool pressed) {
    if (g_pointing == 0) return;
    const EditPointServices& s = EditPointServicesGet();
    if (pressed && s.collapse != nullptr && s.anchorOrRotate != nullptr) {
        // A press starts a range of its own at the cell pressed.
        s.collapse();
        s.anchorOrRotate();
    }
    FollowPointer(g_pointing);
}
