// The client window, shown instead of the MDI client in the layer mode
// (print preview and other full-window views), and the classic control-panel
// window with its text grid.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/mainwin.h"
#include "app/mainwin_internal.h"
#include "core/app/mainloop.h"
#include "platform/win.h"

namespace mainwin {

namespace {

// The callbacks of the view shown in the layer mode (none for a view
// entered with a title only).
LayerViewRecord g_view{};
// Holds just the WS_VSCROLL and WS_HSCROLL bits that were set when the view came up, so LayerLeave
// gives back those and adds no others. 0 means there is nothing to give back.
DWORD g_viewScrollStyle = 0;   // the scroll bars the view took away

// ---- Control-panel text grid --------------------------------------------------

void GridResize(int cx, int cy) {
    FrameState& fs = G().fs;
    // 8 by 16 stands in until PanelProc has measured the font, and keeps the divisions below from
    // dividing by zero.
    int cellCx = fs.cellCx > 0 ? fs.cellCx : 8;
    int cellCy = fs.cellCy > 0 ? fs.cellCy : 16;
    // Rounds up, so a cell that is only partly visible still gets an entry: with 8-pixel cells a
    // width of 640 gives 80 columns and 645 gives (645 + 7) / 8 = 81.
    int cols = (cx + cellCx - 1) / cellCx;
    int lines = (cy + cellCy - 1) / cellCy;
    if (cols < 0) {
        cols = 0;
    }
    if (lines < 0) {
        lines = 0;
    }
    // The old text is dropped, not carried over. The new grid starts zeroed, which PanelProc
    // paints as blanks; a window with no area keeps a null grid.
    std::free(fs.grid);
    fs.grid = nullptr;
    fs.gridCols = static_cast<int16_t>(cols);
    fs.gridLines = static_cast<int16_t>(lines);
    size_t bytes = static_cast<size_t>(cols) * static_cast<size_t>(lines);
    if (bytes > 0) {
        fs.grid = static_cast<uint16_t*>(std::calloc(bytes, sizeof(uint16_t)));
        // Without memory the dimensions go back to 0, so they never promise cells that the grid
        // does not have.
        if (fs.grid == nullptr) {
            fs.gridCols = 0;
            fs.gridLines = 0;
        }
    }
}

}  // namespace

// Places the control-panel window with a client area of 80 characters by
// the given number of lines of its font.
void PanelPlace(int lines, bool move) {
    FrameState& fs = G().fs;
    if (fs.panel == 0) {
        return;
    }
    RECT r{0, 0, 80 * (fs.cellCx > 0 ? fs.cellCx : 8), lines * (fs.cellCy > 0 ? fs.cellCy : 16)};
    // Grows the client rectangle by the borders and caption of the window's own style. Left and
    // top may turn negative, so the size below is taken as a difference.
    AdjustWindowRect(&r, static_cast<DWORD>(GetWindowLong(fs.panel, GWL_STYLE)), FALSE);
    RECT now{};
    GetWindowRect(fs.panel, &now);
    int x = move ? 30 : now.left;
    int y = move ? 30 : now.top;
    // A changed size brings WM_SIZE, which PanelProc answers by allocating a new, empty grid.
    MoveWindow(fs.panel, x, y, r.right - r.left, r.bottom - r.top, TRUE);
}

// While a layer is active, painting and sizing go to the view's callbacks in g_view where it has
// them, otherwise to the host's hooks. Commands go to the frame, and keys are offered to
// TranslateKeyHook before the default handling.
LRESULT ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MainWinGlobals& g = G();
    FrameState& fs = g.fs;
    switch (msg) {
        case WM_CREATE:
            fs.clientDC = GetDC(hwnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            // The host paints only for a layer without a redraw callback. BeginPaint and EndPaint
            // run in every case, since Windows repeats WM_PAINT until the window is valid.
            if (fs.layer.active != 0 && g_view.redraw == nullptr && g.host.clientPaint != nullptr) {
                g.host.clientPaint(hwnd, dc, &ps.rcPaint);
            }
            EndPaint(hwnd, &ps);
            // A view draws its own picture once the window is valid again.
            if (fs.layer.active != 0 && g_view.redraw != nullptr) {
                g_view.redraw();
            }
            return 0;
        }
        case WM_SIZE:
            if (fs.layer.active != 0 && g_view.repaint != nullptr) {
                g_view.repaint();
                return 0;
            }
            if (g.host.layerSize != nullptr) {
                g.host.layerSize(hwnd, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            }
            return 0;
        case WM_COMMAND:
        case WM_SYSCOMMAND:
            if (fs.frame != 0) {
                return SendMessage(fs.frame, msg, wParam, lParam);
            }
            return 0;
        default:
            break;
    }
    if (IsKeyMessage(msg) && TranslateKeyHook(hwnd, msg, wParam, lParam)) {
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    FrameState& fs = G().fs;
    switch (msg) {
        case WM_CREATE: {
            fs.panelDC = GetDC(hwnd);
            SetBkMode(fs.panelDC, OPAQUE);
            SelectObject(fs.panelDC, GetStockObject(SYSTEM_FIXED_FONT));
            TEXTMETRIC tm{};
            GetTextMetrics(fs.panelDC, &tm);
            // WM_CREATE arrives before the first WM_SIZE, so GridResize already divides by these
            // measured cells.
            fs.cellCx = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
            fs.cellCy = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 16);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            // The font is selected again because BeginPaint may hand out another context than
            // fs.panelDC, with the default font in it.
            SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
            // Runs of equal attribute: a highlighted cell (attribute 7)
            // shows light on dark.
            const COLORREF ink = GetTextColor(dc);
            const COLORREF paper = GetBkColor(dc);
            for (int line = 0; line < fs.gridLines && fs.grid != nullptr; ++line) {
                char text[512];
                // At most 512 columns of a line are drawn. The row address still steps by the full
                // gridCols, so a wider grid loses its right end but its lines stay aligned.
                int n = fs.gridCols < static_cast<int>(sizeof text) ? fs.gridCols : static_cast<int>(sizeof text);
                const uint16_t* row = fs.grid + static_cast<size_t>(line) * fs.gridCols;
                for (int i = 0; i < n; ++i) {
                    // The low byte of a cell is the character and the high byte its attribute:
                    // 0x0741 is a highlighted "A".
                    uint8_t c = static_cast<uint8_t>(row[i]);
                    text[i] = static_cast<char>(c == 0 ? ' ' : c);
                }
                // Each pass draws one run with a single TextOut. Cells 0x0741, 0x0742, 0x0043 give
                // "AB" highlighted at x = 0, then "C" in plain colours at x = 2 * cellCx.
                for (int start = 0; start < n;) {
                    bool lit = (row[start] >> 8) == 0x07;
                    int end = start + 1;
                    while (end < n && ((row[end] >> 8) == 0x07) == lit) ++end;
                    SetTextColor(dc, lit ? paper : ink);
                    SetBkColor(dc, lit ? ink : paper);
                    TextOut(dc, start * fs.cellCx, line * fs.cellCy, text + start, end - start);
                    start = end;
                }
                SetTextColor(dc, ink);
                SetBkColor(dc, paper);
            }
            EndPaint(hwnd, &ps);
            if (fs.gridLines > 3) {
                TaskRequest(kTaskScreenUpdate);
            }
            return 0;
        }
        case WM_SIZE:
            GridResize(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            return 0;
        default:
            break;
    }
    if (IsKeyMessage(msg) && TranslateKeyHook(hwnd, msg, wParam, lParam)) {
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- Layer mode ----------------------------------------------------------------------

void LayerEnter(uint16_t flags, const char* title) {
    FrameState& fs = G().fs;
    // Layers do not nest: a second entry would save the already extended caption as the original
    // one.
    if (fs.layer.active != 0) {
        return;
    }
    fs.layer.flags = flags;
    // 0 when no window of this class exists; the handle is kept so that LayerLeave can restore
    // what is minimised here.
    fs.layer.trackerWindow = FindWindow("_ZandWindow", nullptr);
    if (fs.layer.trackerWindow != 0) {
        ShowWindow(fs.layer.trackerWindow, SW_MINIMIZE);
    }
    ShowWindow(fs.mdiClient, SW_HIDE);
    ShowWindow(fs.client, SW_SHOW);
    if ((flags & kLayerHidePanelWindow) != 0) {
        ShowWindow(fs.panel, SW_HIDE);
    }
    fs.layer.restoredSheet = 0;
    // A maximised MDI child puts its own title into the frame's caption, so it is restored before
    // the caption is saved below. LayerLeave maximises it again.
    if (HWND child = ActiveMdiChild(); child != 0 && IsZoomed(child)) {
        fs.layer.restoredSheet = child;
        ShowWindow(child, SW_RESTORE);
    }
    GetWindowText(fs.frame, fs.layer.savedTitle, sizeof fs.layer.savedTitle);
    std::string t = fs.layer.savedTitle;
    if (title != nullptr) {
        t += " - ";
        t += title;
    }
    SetWindowText(fs.frame, t.c_str());
    // Set last: messages the calls above send to the client window still take ClientProc's path
    // for no active layer.
    fs.layer.active = 1;
}

void LayerEnterView(const LayerViewRecord* record) {
    FrameState& fs = G().fs;
    // LayerEnter would refuse a second layer silently, and the lines below would then overwrite
    // the running view's callbacks; hence the same test here.
    if (record == nullptr || fs.layer.active != 0) {
        return;
    }
    LayerEnter(0, record->title);
    g_view = *record;
    // A view shows all of its picture: there is nothing to scroll.
    g_viewScrollStyle = static_cast<DWORD>(GetWindowLong(fs.client, GWL_STYLE)) & (WS_VSCROLL | WS_HSCROLL);
    if (g_viewScrollStyle != 0) {
        SetWindowLong(fs.client, GWL_STYLE,
                      static_cast<LONG>(static_cast<DWORD>(GetWindowLong(fs.client, GWL_STYLE)) & ~g_viewScrollStyle));
        // Windows applies a changed frame style only after SWP_FRAMECHANGED; position, size and
        // order stay as they are.
        SetWindowPos(fs.client, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    // The view covers the sheets' area, as the sheets' window did.
    RECT area{};
    if (fs.mdiClient != 0) {
        GetWindowRect(fs.mdiClient, &area);
        // From screen to frame coordinates: a sheets' window at (110,150)-(510,450) in a frame
        // whose client area starts at (104,130) gives (6,20)-(406,320).
        POINT corner{area.left, area.top};
        ScreenToClient(fs.frame, &corner);
        area = RECT{corner.x, corner.y, corner.x + (area.right - area.left), corner.y + (area.bottom - area.top)};
    } else {
        GetClientRect(fs.frame, &area);
    }
    MoveWindow(fs.client, area.left, area.top, std::max<int>(1, area.right - area.left),
               std::max<int>(1, area.bottom - area.top), TRUE);
    InvalidateRect(fs.client, nullptr, TRUE);
}

void LayerLeave() {
    FrameState& fs = G().fs;
    if (fs.layer.active == 0) {
        return;
    }
    // Taken out before g_view is cleared. The close callback then runs with no view set, so a
    // paint or size message during it cannot reach the view being closed.
    void (*close)() = g_view.close;
    const bool wasView = g_view.redraw != nullptr || g_view.repaint != nullptr;
    g_view = LayerViewRecord{};
    if (wasView && g_viewScrollStyle != 0) {
        SetWindowLong(fs.client, GWL_STYLE,
                      static_cast<LONG>(static_cast<DWORD>(GetWindowLong(fs.client, GWL_STYLE)) | g_viewScrollStyle));
        SetWindowPos(fs.client, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        g_viewScrollStyle = 0;
    }
    if (close != nullptr) {
        close();
    }
    SetWindowText(fs.frame, fs.layer.savedTitle);
    // The sheet may have been closed while the layer was up, so its handle is checked before use.
    if (fs.layer.restoredSheet != 0 && IsWindow(fs.layer.restoredSheet)) {
        ShowWindow(fs.layer.restoredSheet, SW_SHOWMAXIMIZED);
    }
    if ((fs.layer.flags & kLayerHidePanelWindow) != 0) {
        ShowWindow(fs.panel, SW_SHOW);
    }
    ShowWindow(fs.client, SW_HIDE);
    ShowWindow(fs.mdiClient, SW_SHOW);
    if (fs.layer.trackerWindow != 0 && IsWindow(fs.layer.trackerWindow)) {
        ShowWindow(fs.layer.trackerWindow, SW_RESTORE);
    }
    // Clears the active flag and the saved handles only after everything above has read them.
    fs.layer = FrameLayerMode{};
}

}  // namespace mainwin
