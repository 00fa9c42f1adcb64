// The layer's windows, the pointing mode and the drag tab time-outs.
#include "charts/drawlayer/mouse/windows.h"

#include <cstdlib>
#include <vector>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/geometry.h"
#include "charts/drawlayer/mouse/hooks.h"
#include "charts/drawlayer/mouse/select.h"
#include "display/state/state.h"
#include "display/windows/sheetwin.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"
#include "platform/user/user.h"

namespace {

// Runs the layer's button and edit controls, the pointing mode and two drag time-outs.
// DrawLayerWindowsInit derives both controls from the system classes and keeps the system
// procedures, to which the layer's own procedures pass what they do not handle. During text
// editing a message hook sees each press first and moves the focus away, and the WM_KILLFOCUS this
// causes closes the editing. LayerPointMode marks the selected objects at its outermost begin and
// settles the marks at the matching end.
constexpr int kDefaultDragScrollDelay = 50;
constexpr uint8_t kStateSelected = 0x01;
constexpr uint8_t kStateRemembered = 0x40;
constexpr uint8_t kLayerNothingSelected = 0x20;

HWND g_buttonBase = 0, g_editBase = 0, g_button = 0, g_edit = 0;
WNDPROC g_buttonProc = nullptr, g_editProc = nullptr;
HWND g_prevFocus = 0, g_lastClick = 0;
HHOOK g_focusHook = 0;

void FocusHookRemove() {
    if (g_focusHook != 0) UnhookWindowsHookEx(g_focusHook);
    // A zero handle makes a second removal harmless and lets the hook be installed again.
    g_focusHook = 0;
}

// Pointing can nest: only the change from 0 to 1 and the change back to 0 touch the objects.
int g_pointDepth = 0;
int g_pointSheet = 0;
bool g_statusQuiet = false;

int g_dragScrollDelay = kDefaultDragScrollDelay;
// A g_tabScrollDue of 0 means that no deadline has been set yet.
DWORD g_tabScrollDue = 0, g_tabForwardDue = 0;
bool g_tabForwardFired = false;

// Stops at the right button, so middle button messages are not forwarded to the sheet.
bool IsMouse(UINT msg) { return msg >= WM_MOUSEMOVE && msg <= WM_RBUTTONDBLCLK; }

// A mouse message of a layer control goes to the sheet area under it as
// if the sheet had been clicked.
LRESULT ToSheet(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    SheetWindowRecord* r = WindowCurrent();
    HWND area = r != nullptr && r->children != nullptr ? r->children->area : 0;
    POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    if (area != 0) {
        ClientToScreen(hwnd, &p);
        ScreenToClient(area, &p);
    }
    // Goes to the parent, the base window, whose procedure hands it to its own parent unchanged.
    // The point must therefore already be in the area's coordinates here.
    return SendMessage(GetParent(hwnd), msg, wParam, MAKELONG(p.x, p.y));
}

}  // namespace

// The base window keeps no input for itself: keys and mouse go to its parent, and the parent's
// result is returned.
LRESULT LayerBaseWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if ((msg >= WM_KEYDOWN && msg <= WM_CHAR) || (msg >= WM_SYSKEYDOWN && msg <= WM_SYSCHAR) || IsMouse(msg))
        return SendMessage(GetParent(hwnd), msg, wParam, lParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT LayerButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The system button never sees the mouse, so a click cannot push it; it only does the rest,
    // such as painting.
    if (IsMouse(msg)) return ToSheet(hwnd, msg, wParam, lParam);
    return g_buttonProc != nullptr ? CallWindowProc(g_buttonProc, hwnd, msg, wParam, lParam)
                                   : DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT LayerEditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Calls the system procedure directly, so the messages sent below do not come back through
    // this one.
    auto base = [&](UINT m, WPARAM w, LPARAM l) {
        return g_editProc != nullptr ? CallWindowProc(g_editProc, hwnd, m, w, l) : DefWindowProc(hwnd, m, w, l);
    };
    if (msg == WM_KILLFOCUS) {
        // Taken off first, so that presses are no longer watched once the control has lost the
        // focus.
        FocusHookRemove();
        // Leaving the control ends the in-place editing; the block stays
        // selected.
        if (Layer().editingText != nullptr && !IsWindowVisible(hwnd)) {
            // The window that holds the control is going away (its sheet
            // window closes, or the program ends): its panes are gone, so
            // the editing just stops.
            Layer().editingText = nullptr;
        } else if (DrawObject* editing = Layer().editingText) {
            // The object is held in a local pointer, because the end hook may change
            // Layer().editingText. Begin and end of the update must stay paired around the hook
            // and the state change.
            SheetObjectHeader* list = SheetObjectList(editing->sheet);
            DrawLayerBeginUpdate(list, 3, 0x100);
            if (auto end = LayerMouseHooksGet().editEnd) end(nullptr);
            editing->state |= kStateSelected;
            SheetWindowRecord* r = WindowCurrent();
            HWND area = r != nullptr && r->children != nullptr ? r->children->area : 0;
            // g_lastClick was set by the focus hook just before it moved the focus. A press in the
            // sheet area itself skips the refresh.
            if (g_lastClick != area) LayerSelectionRefresh(1);
            DrawLayerEndUpdate(0, 0x100);
        }
        return base(msg, wParam, lParam);
    }
    if (msg == WM_CHAR && (wParam == ' ' || wParam == '\t')) {
        // The control inserts the character first, so the length and caret read next already
        // include it.
        LRESULT result = base(msg, wParam, lParam);
        int length = static_cast<int>(base(WM_GETTEXTLENGTH, 0, 0));
        int start = LOWORD(static_cast<DWORD>(base(EM_GETSEL, 0, 0)));
        // At the end of the text nothing follows that could need wrapping again, so the rewrite is
        // left out.
        if (length > 0 && start != length) {
            // Setting the text again makes the control wrap its lines anew.
            std::vector<char> text(static_cast<size_t>(length) + 2, 0);
            // The count given to WM_GETTEXT includes the terminating zero, hence length + 1.
            base(WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data()));
            base(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.data()));
            // Setting the text moves the caret to the start, so it is put back.
            base(EM_SETSEL, 0, MAKELONG(start, start));
        }
        return result;
    }
    // Without the focus a click belongs to the sheet; with it the control places its caret and
    // selects text itself.
    if (IsMouse(msg) && GetFocus() != hwnd) return ToSheet(hwnd, msg, wParam, lParam);
    return base(msg, wParam, lParam);
}

// A WH_GETMESSAGE hook runs when a message is taken from the queue, before its window gets it.
// SetFocus sends WM_KILLFOCUS at once, so the editing is over before the press is delivered.
LRESULT LayerEditFocusHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && msg != nullptr) {
        switch (msg->message) {
            case 0xA1: case 0xA4: case 0xA7: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case 0x207:
                g_lastClick = msg->hwnd;
                // The press goes on to its window afterwards: the editing
                // has ended by then, whatever that window does with it.
                // Without a window that had the focus, the pressed one
                // takes it.
                if (msg->hwnd != g_edit && !IsChild(g_edit, msg->hwnd)) {
                    // The remembered window may have been destroyed in the meantime, so it is
                    // checked before it gets the focus.
                    HWND to = g_prevFocus != 0 && IsWindow(g_prevFocus) ? g_prevFocus : msg->hwnd;
                    if (to != 0 && GetFocus() == g_edit) SetFocus(to);
                }
                break;
            default:
                break;
        }
    }
    // Other hooks of the loop see the message too.
    return CallNextHookEx(g_focusHook, code, wParam, lParam);
}

void LayerEditFocusHookInstall(HWND previousFocus) {
    g_prevFocus = previousFocus;
    // Forgets presses from an earlier editing, which the WM_KILLFOCUS code would otherwise compare
    // with the area.
    g_lastClick = 0;
    // One hook at a time: a second call only replaces the window that gets the focus back.
    if (g_focusHook == 0) g_focusHook = SetWindowsHookEx(WH_GETMESSAGE, LayerEditFocusHook, 0, 0);
}

HWND& LayerEditPrevFocus() { return g_prevFocus; }
HWND& LayerLastClickWindow() { return g_lastClick; }

int DrawLayerWindowsInit(HWND frame, HINSTANCE program, HINSTANCE library) {
    WNDCLASS base{};
    base.style = CS_HREDRAW | CS_VREDRAW;
    base.lpfnWndProc = LayerBaseWndProc;
    base.cbWndExtra = 2;
    base.hInstance = program;
    base.lpszClassName = "QzrWLayerBase";
    RegisterClass(&base);
    WNDCLASS button{};
    // Starting from the system's class record keeps its style and extra window bytes, which the
    // system procedure relies on. That procedure must be saved before the field is overwritten.
    if (GetClassInfo(0, "BUTTON", &button)) {
        g_buttonProc = button.lpfnWndProc;
        button.lpfnWndProc = LayerButtonWndProc;
        button.hInstance = program;
        button.lpszMenuName = nullptr;
        button.lpszClassName = "QzrWLayerButton";
        RegisterClass(&button);
    }
    WNDCLASS edit{};
    if (GetClassInfo(0, "EDIT", &edit)) {
        g_editProc = edit.lpfnWndProc;
        edit.lpfnWndProc = LayerEditWndProc;
        edit.hInstance = library != 0 ? library : program;
        edit.lpszMenuName = nullptr;
        edit.lpszClassName = "QzrWLayerEdit";
        RegisterClass(&edit);
    }
    // The bases start hidden while their controls carry WS_VISIBLE, so showing or hiding a base
    // does the same to its control. IsWindowVisible on the control is false while its base is
    // hidden.
    const DWORD hidden = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    g_buttonBase = CreateWindow("QzrWLayerBase", "", hidden, 0, 0, 0, 0, frame, 0, program, nullptr);
    g_editBase = CreateWindow("QzrWLayerBase", "", hidden, 0, 0, 0, 0, frame, 0, program, nullptr);
    g_button = CreateWindow("QzrWLayerButton", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, g_buttonBase, 0, program,
                            nullptr);
    // A multiline edit without horizontal auto-scroll wraps at its width, which the rewrapping
    // after a space or tab builds on.
    g_edit = CreateWindow("QzrWLayerEdit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 0, 0,
                          g_editBase, 0, library != 0 ? library : program, nullptr);
    DragScrollDelayRead();
    return 0;
}

void DrawLayerWindowsDone() {
    FocusHookRemove();
    // Controls go before their bases. Destroying the frame may have taken them along already,
    // hence the IsWindow test, and zeroing the handles allows a second call.
    for (HWND* w : {&g_edit, &g_button, &g_editBase, &g_buttonBase}) {
        if (*w != 0 && IsWindow(*w)) DestroyWindow(*w);
        *w = 0;
    }
}

HWND LayerButtonWindow() { return g_button; }
HWND LayerEditWindow() { return g_edit; }
HWND LayerButtonBase() { return g_buttonBase; }
HWND LayerEditBase() { return g_editBase; }

// A begin, begin, end, end sequence takes the depth through 1, 2, 1, 0, and only the first and
// last calls go past the counting. A begin on a missing or hidden list is not counted at all.
int LayerPointMode(int begin, int restore) {
    SheetObjectHeader* shown = SheetObjectList(begin ? DisplayPaneSheet() : g_pointSheet);
    if (begin && (shown == nullptr || (shown->flags & kObjHeaderHidden))) return 0;
    if (begin) {
        if (g_pointDepth++ > 0) return 0;
        // The end works on this sheet, even if another one is shown by then.
        g_pointSheet = DisplayPaneSheet();
    } else {
        if (g_pointDepth == 0) return 0;
        if (--g_pointDepth > 0) return 0;
    }
    SheetObjectHeader* list = SheetObjectList(g_pointSheet);
    if (list == nullptr || list->first == nullptr) {
        if (!begin) g_statusQuiet = false;
        return 0;
    }
    if (begin && (list->flags & kLayerNothingSelected)) return 0;
    DrawLayerBeginUpdate(list, 0, 0x100);
    for (DrawObject* o = LayerNextObject(nullptr); o != nullptr; o = LayerNextObject(o)) {
        if (begin) {
            if (o->state & kStateSelected) {
                o->state |= kStateRemembered;
            } else {
                // Clears a mark left from before, which the end would otherwise turn into a
                // selection.
                o->state &= static_cast<uint8_t>(~kStateRemembered);
            }
        } else if (o->state & kStateRemembered) {
            // The mark goes in either case; restore only decides whether the object becomes
            // selected again.
            o->state &= static_cast<uint8_t>(~kStateRemembered);
            if (restore) o->state |= kStateSelected;
        }
    }
    DrawLayerEndUpdate(0, 0x100);
    if (begin) {
        g_statusQuiet = true;
        return 0;
    }
    // The refresh waits for a second update, when all state bits are final.
    DrawLayerBeginUpdate(list, 3, 0x100);
    LayerSelectionRefresh(1);
    g_statusQuiet = false;
    DrawLayerEndUpdate(0, 0x100);
    return 0;
}

extern "C" int IMPLAYERPOINT(int begin) { return LayerPointMode(begin, 1); }
// Also takes one level off the depth, but drops the marks without selecting anything.
extern "C" void IMPLAYERCLEARPOINT() { LayerPointMode(0, 0); }
int LayerPointDepth() { return g_pointDepth; }
bool LayerStatusQuiet() { return g_statusQuiet; }

int DragScrollDelay() { return g_dragScrollDelay; }
void DragScrollDelayRead() {
    // A missing entry gives the default of 50, and so does a negative one.
    g_dragScrollDelay = GetProfileInt("windows", "DragScrollDelay", kDefaultDragScrollDelay);
    if (g_dragScrollDelay < 0) g_dragScrollDelay = kDefaultDragScrollDelay;
}

int DragTabScrollReady() {
    DWORD now = GetTickCount();
    // The signed difference survives the tick counter's wrap: with a deadline of 5 and now at
    // 0xFFFFFFF0 it is -21, so not due yet. The first call passes at once; with the default delay
    // the next passes after more than 50 + 150 = 200 ms.
    if (g_tabScrollDue != 0 && static_cast<int32_t>(now - g_tabScrollDue) <= 0) return 0;
    g_tabScrollDue = now + static_cast<DWORD>(g_dragScrollDelay) + 150;
    // A sum that wraps to exactly 0 would read as no deadline, so it becomes 1.
    if (g_tabScrollDue == 0) g_tabScrollDue = 1;
    return 1;
}

// A call with start arms the wait, 50 + 270 = 320 ms by default. Later calls return 1 once when it
// has passed, then 0 until armed again.
int DragTabForwardDue(int start) {
    DWORD now = GetTickCount();
    if (start) {
        g_tabForwardDue = now + static_cast<DWORD>(g_dragScrollDelay) + 270;
        g_tabForwardFired = false;
        return 0;
    }
    if (g_tabForwardFired || static_cast<int32_t>(now - g_tabForwardDue) <= 0) return 0;
    g_tabForwardFired = true;
    return 1;
}
