// The shell services by number: the control panel, display fonts, the sheet
// mouse, the layer mode, scroll bars, the frame state and metrics, the
// initial show, the cursor table, the trace window, help and the sheet
// window services.

#include <cstdint>

#include "app/mainwin.h"
#include "app/mainwin_internal.h"
#include "commands/commands.h"
#include "dialogs/dialogs.h"
#include "display/display.h"
#include "exchange/exchange.h"
#include "frame/frame.h"
#include "platform/win.h"

using namespace mainwin;

namespace {

// Shell service 8: range and position of a window's scroll bar.
LRESULT ScrollBarSet(const ScrollBarRecord* r) {
    // A null record, or a bar other than the window's own two, is refused with 0. A previous
    // position of 0 returns the same value, so 0 is not a sure sign of refusal.
    if (r == nullptr || (r->bar != SB_HORZ && r->bar != SB_VERT)) {
        return 0;
    }
    HWND w = r->window == kScrollActiveView ? ViewActiveWindow() : r->window;
    if (w == 0 || !IsWindow(w)) {
        return 0;
    }
    // The position is read before the range changes, because SetScrollRange moves a position that
    // falls outside the new range and the old value would be lost.
    int previous = GetScrollPos(w, r->bar);
    SetScrollRange(w, r->bar, 0, r->maximum, TRUE);
    SetScrollPos(w, r->bar, r->position, TRUE);
    return previous;
}

// Shell service 13: the cursor table.
LRESULT CursorTableFill(int count, HCURSOR* table) {
    if (count == 0 || table == nullptr) {
        return 0;
    }
    // Entry 0 is the wait cursor and the rest start as arrows. With a count of 6, entries 1 to 5
    // become arrows and entry 5 is then replaced from the resource library.
    table[0] = LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT));
    for (int i = 1; i < count; ++i) {
        table[i] = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    }
    // Entry 5 only exists in a table of at least 6 entries; a shorter one
    // is not written past its end.
    if (count > 5) {
        table[5] = LoadCursor(G().resLib, MAKEINTRESOURCE(kResCursorTable5));
    }
    return 1;
}

}  // namespace

// Sends a numbered request to its owner. The meaning of a and b, and whether they carry a handle,
// a number or a pointer, depends on n. An unknown number returns 0.
LRESULT ShellService(int n, intptr_t a, intptr_t b) {
    FrameState& fs = G().fs;
    switch (n) {
        case 2:
            if (a != 0) {
                ShowWindow(fs.panel, SW_SHOWNOACTIVATE);
            } else {
                ShowWindow(fs.panel, SW_HIDE);
                // The part of the frame that the panel covered is repainted, background included.
                InvalidateRect(fs.frame, nullptr, TRUE);
            }
            return 0;
        case 3:
            PanelPlace(a == 1 ? 3 : static_cast<int>(b), false);
            return 0;
        case 4:
            return G().hooks.selectDisplayFont != nullptr
                       ? G().hooks.selectDisplayFont(static_cast<HDC>(a), static_cast<int>(b))
                       : 0;
        case 11:
            // An installed hook takes the sheet mouse over for number 11. Numbers 400 to 402 go
            // straight to SheetMouseService and do not ask the hook.
            return G().hooks.sheetMouse != nullptr ? G().hooks.sheetMouse(a, b) : SheetMouseService(n, a, b);
        case 5:
            // The value of a decides how b is read: as a view record for the special value,
            // otherwise as text that goes with a 16-bit layer value.
            if (a == kLayerViewRecord) {
                LayerEnterView(reinterpret_cast<const LayerViewRecord*>(b));
                return 0;
            }
            LayerEnter(static_cast<uint16_t>(a), reinterpret_cast<const char*>(b));
            return 0;
        case 6:
            LayerLeave();
            return 0;
        case 7: {
            HWND w = static_cast<HWND>(a);
            DWORD style = static_cast<DWORD>(GetWindowLong(w, GWL_STYLE));
            style = b != 0 ? (style | WS_VSCROLL | WS_HSCROLL) : (style & ~(WS_VSCROLL | WS_HSCROLL));
            SetWindowLong(w, GWL_STYLE, static_cast<LONG>(style));
            // Windows does not lay out the frame again when style bits change. SWP_FRAMECHANGED
            // forces that, and the other flags keep position, size and stacking order.
            SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
            return 0;
        }
        case 8:
            return ScrollBarSet(reinterpret_cast<const ScrollBarRecord*>(a));
        case 9:
            // The caller gets the address of the live state, not a copy, so it sees later changes
            // and can make them.
            return reinterpret_cast<LRESULT>(&fs);
        case 10:
            return reinterpret_cast<LRESULT>(&fs.metrics);
        case 12:
            FrameShowInitial(static_cast<int>(a), static_cast<int>(b));
            return 0;
        case 13:
            return CursorTableFill(static_cast<int>(a), reinterpret_cast<HCURSOR*>(b));
        case 100:
            return DlgPaintPending();
        case 101:
            DlgPaintFinish();
            return 0;
        case kShellTraceUpdate:
        case kShellTraceMacroStart:
        case kShellTraceMacroEnd:
            return TraceWindowService(n, a, b);
        case 109:
            return HelpService(reinterpret_cast<const void*>(a));
        case 300:
            return ControlPanelShow(static_cast<int>(a));
        case 302:
            return ControlPanelText(static_cast<int>(a), reinterpret_cast<const char*>(b));
        default:
            if (n >= 400 && n <= 402) {
                return SheetMouseService(n, a, b);
            }
            if (n >= 500 && n <= 508) {
                return SheetWindowService(n, a, b);
            }
            return 0;
    }
}
