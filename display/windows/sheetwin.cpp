#include "display/windows/sheetwin.h"

#include <algorithm>

#include "core/app/mainloop.h"
#include "dialogs/controls/controls.h"
#include "dialogs/dialogs.h"
#include "dialogs/menus/menus.h"
#include "dialogs/startup/startup.h"
#include "display/display.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/geometry.h"
#include "display/paint/fixed.h"
#include "display/point/point.h"
#include "display/panes/layouts.h"
#include "display/services/paneview.h"
#include "display/state/cellline.h"
#include "display/state/hooks.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "display/windows/records.h"
#include "frame/editline/editkeys.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/translate.h"
#include "frame/modes/engine.h"
#include "frame/point/editpoint.h"
#include "model/cells/store.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"

namespace {

SheetWindowRecord* g_current = nullptr;
bool g_sheetActive = false;
WNDPROC g_sysScroll = nullptr;
HDC g_paintDc = 0;

int Cxv() { return GetSystemMetrics(SM_CXVSCROLL); }
int Cyh() { return GetSystemMetrics(SM_CYHSCROLL); }
int Cyv() { return GetSystemMetrics(SM_CYVSCROLL); }
int Cxh() { return GetSystemMetrics(SM_CXHSCROLL); }

void Place(HWND w, int x, int y, int cx, int cy) {
    if (w) MoveWindow(w, x, y, std::max(cx, 0), std::max(cy, 0), TRUE);
}

HWND Child(HWND parent, const char* cls, DWORD style, int id) {
    return CreateWindow(cls, "", style, 0, 0, 0, 0, parent, static_cast<HMENU>(id),
                        GetWindowWord(parent, GWW_HINSTANCE), nullptr);
}

// The worksheet window a child belongs to.
SheetWindowRecord* RecordOfChild(HWND child) { return SheetWindowRecordOf(GetParent(child)); }

void InteractionRun();

bool IsPress(UINT msg) { return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK; }

// May a press in the sheet leave the entry being typed? Where a reference
// may follow, the press points; otherwise the entry is stored first, as
// Enter would store it, and the press goes on only when it was.
bool EntryMayBeLeft() {
    if (!EditLineActive() || EditLineClickPoints()) return true;
    KeyQueuePut(kKeyEnter, 1, 0);
    InteractionRun();
    return !EditLineActive();
}

// An entry typed in the current window holds it: another worksheet window
// may not become current until the entry ends (a reference being pointed at
// may go to another window, and does).
bool EntryKeepsItsWindow(const SheetWindowRecord* r) {
    const SheetWindowRecord* current = WindowCurrent();
    return r->kind == kKindWorksheet && current != nullptr && current != r && current->window != 0 &&
           IsWindow(current->window) && DlgInputFilterMode() == kFilterEditLine && EditLineActive() &&
           !EditPointActive();
}

// A drag of the left button that points a formula's reference.
bool g_entryPointDrag = false;

// While a formula typed in the sheet points, the mouse points as the keys
// do and the selection stays as it is: a press puts the pointer on the
// cell pressed, one cell; a drag to another cell anchors the range at the
// cell pressed and the held corner follows the mouse. False when the
// message is not the pointing's.
bool EntryPointsByMouse(SheetWindowRecord* r, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool press = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
    if (!g_entryPointDrag && !(press && EditLineActive() && EditPointActive())) return false;
    const int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
    if (press) {
        PointAnchorCollapse();
        g_entryPointDrag = PanePointMouse(r, WM_LBUTTONDOWN, wParam, x, y) == PanePoint::kPressed;
    } else if (msg == WM_MOUSEMOVE) {
        if (!(wParam & MK_LBUTTON)) {
            g_entryPointDrag = false;
        } else if (!PointAnchored()) {
            // The pointer still stands on the cell pressed.
            PointAnchorSet();
        }
        PanePointMouse(r, msg, wParam, x, y);
    } else if (msg == WM_LBUTTONUP) {
        PanePointMouse(r, msg, wParam, x, y);
        g_entryPointDrag = false;
        // Let go where it was pressed: one cell, not a range of one.
        if (PointAnchored() && PointAnchorGet() == CellPointerGet()) PointAnchorCollapse();
    } else {
        return false;
    }
    EditLinePointFollow();
    SheetAreaInvalidateActive();
    TaskRequest(kTaskScreenUpdate);
    return true;
}

// Forwards a mouse message of a child to the sheet window's mouse handling.
LRESULT ForwardMouse(HWND child, UINT msg, WPARAM wParam, LPARAM lParam) {
    SheetWindowRecord* r = RecordOfChild(child);
    if (r && r->active && GetDlgCtrlID(child) == kIdSheetArea && RangeEditMousePoints()) {
        // A page's range field points: the mouse points its range, and the
        // selection and the cells stay as they are.
        PanePoint pointed = PanePointMouse(r, msg, wParam, static_cast<int16_t>(LOWORD(lParam)),
                                           static_cast<int16_t>(HIWORD(lParam)));
        if (pointed != PanePoint::kNone) {
            RangeEditMousePointed(pointed == PanePoint::kPressed);
            TaskRequest(kTaskScreenUpdate);
        }
    } else if (r && r->active && GetDlgCtrlID(child) == kIdSheetArea) {
        if (IsPress(msg) && !EntryMayBeLeft()) {
            // A refused entry stays for correction, the pointer where it is.
            TaskRequest(kTaskScreenUpdate);
            DefWindowProc(child, msg, wParam, lParam);
            return 1;
        }
        if (EntryPointsByMouse(r, msg, wParam, lParam)) {
            DefWindowProc(child, msg, wParam, lParam);
            return 1;
        }
        // The panes are laid out in the sheet area's own coordinates.
        CellAddr before = CellPointerGet();
        if (auto layer = DisplayHooksGet().layerMouse;
            layer != nullptr && layer(msg, static_cast<uint16_t>(wParam), static_cast<int16_t>(LOWORD(lParam)),
                                      static_cast<int16_t>(HIWORD(lParam)))) {
            TaskRequest(kTaskScreenUpdate);
            DefWindowProc(child, msg, wParam, lParam);
            return 1;
        }
        PaneMouseMessage(r, msg, wParam, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        // A pointed reference follows the pointer the press moved.
        if (CellPointerGet() != before) EditLinePointFollow();
        // A press, a release or a drag that moved the pointer changes what
        // the panel and the scroll bars show: the screen update says so
        // once the mouse messages are done.
        if (msg != WM_MOUSEMOVE || CellPointerGet() != before) TaskRequest(kTaskScreenUpdate);
    }
    DefWindowProc(child, msg, wParam, lParam);
    return 1;
}

bool IsMouse(UINT msg) { return msg >= 0x200 && msg <= 0x206; }

// The height of the tab row: none while the tabs are off or the window is
// in perspective (three panes).
int TabRow(SheetWindowRecord* r) {
    if (r->view && !r->view->sheetTabs) return 0;
    const WindowDisplayState* s = ViewWindowState(r->window);
    if (s && s->paneCount == 3) return 0;
    return TabStripHeight();
}

void TabStripPlace(TabStrip& strip, int x, int y, int cx, int cy) {
    Place(strip.window, x, y, cx, cy);
    strip.strip = cx > 0 && cy > 0 ? RECT{0, 0, static_cast<int16_t>(cx), static_cast<int16_t>(cy)} : RECT{};
    TabButtonPlace(&strip);
    strip.requests |= kTabReqWhole;
}

// The end of the sheet's active area, from its top-left cell.
CellAddr ActiveEnd(int sheet) { return CellEndNavigate(AddrMake(0, 0, static_cast<uint32_t>(sheet)), 0); }

// The pane a bar scrolls: a split's own bars belong to their panes, a bar
// both panes share serves the active one.
int PaneOfBar(const WindowDisplayState& s, int bar) {
    int layout = ViewPaneZoomed() ? 0 : PaneLayoutKind();
    if (layout == 1 && (bar == kBarVert1 || bar == kBarVert2)) return bar == kBarVert2 ? 1 : 0;
    if (layout == 2 && (bar == kBarHorz1 || bar == kBarHorz2)) return bar == kBarHorz2 ? 1 : 0;
    return s.activePane;
}

// The display's own scrolling by the bars when the model gives no routine.
void ScrollByBar(SheetWindowRecord* r) {
    if (r != g_current || r->kind != kKindWorksheet) return;
    WindowDisplayState& s = DisplayStateLive();
    int pane = PaneOfBar(s, r->scroll.bar);
    if (pane >= s.paneCount) return;
    SheetView* v = SheetViewSelectPane(pane);
    if (!v) return;
    const PaneRecord& p = s.panes[pane];
    int sheet = p.sheet;
    PaneGeometry before;
    bool known = PaneGeometryFor(r, pane, &before);
    if (r->scroll.vertical) {
        int page = std::max<int>(1, p.cellArea.rows ? p.cellArea.rows : r->children->pageRows);
        int row = ScrollTarget(true, r->scroll.code, r->scroll.position, v->topRow, page, AddrRow(ActiveEnd(sheet)));
        if (row == v->topRow) {
            SheetViewSelectActive();
            return;
        }
        v->topRow = static_cast<uint16_t>(row);
    } else {
        int page = std::max<int>(1, p.visibleColumns);
        int col = ScrollTarget(false, r->scroll.code, r->scroll.position, v->leftColumn, page,
                               AddrColumn(ActiveEnd(sheet)));
        if (col == v->leftColumn) {
            SheetViewSelectActive();
            return;
        }
        v->leftColumn = static_cast<uint8_t>(col);
        PaneVisibleColumnsUpdate(pane);
    }
    v->flags |= kSvTopLeftMoved | kSvScrolledAway;
    // A linked pane follows along the split.
    PaneSyncFrom(pane);
    SheetViewSelectActive();
    ScrollBarsUpdate();
    if (known) {
        PaneScrollShow(r, pane, before);
    } else {
        SheetAreaInvalidateActive();
    }
}

// Dragging a split box: an inverted line across the sheet area follows the
// mouse; where the button comes up the window is split (or, near an edge,
// made one pane again).
struct SplitDrag {
    HWND box = 0;
    bool down = false;     // box 1: the split runs across, one pane above the other
    int drawn = -1;        // the marker's offset in the sheet area, -1: none
};
SplitDrag g_splitDrag;

void SplitMarkerInvert(SheetWindowRecord* r, int at) {
    if (!r || !r->children || at < 0) return;
    HWND area = r->children->area;
    RECT rc{};
    GetClientRect(area, &rc);
    HDC dc = GetDC(area);
    // Three lines wide, as the split between panes is.
    if (g_splitDrag.down) {
        PatBlt(dc, 0, at - 1, rc.right, 3, DSTINVERT);
    } else {
        PatBlt(dc, at - 1, 0, 3, rc.bottom, DSTINVERT);
    }
    ReleaseDC(area, dc);
}

// The mouse point of a box message in the sheet area's coordinates.
int SplitOffsetOf(SheetWindowRecord* r, HWND box, LPARAM lParam) {
    POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    ClientToScreen(box, &pt);
    ScreenToClient(r->children->area, &pt);
    RECT rc{};
    GetClientRect(r->children->area, &rc);
    return g_splitDrag.down ? std::clamp<int>(pt.y, 0, rc.bottom) : std::clamp<int>(pt.x, 0, rc.right);
}

// Box 0 splits side by side, box 1 one pane above the other; true when the
// message belonged to the drag.
bool SplitBoxMouse(HWND box, UINT msg, LPARAM lParam) {
    int kind = GetWindowWord(box, 0);
    SheetWindowRecord* r = RecordOfChild(box);
    if ((kind != 0 && kind != 1) || !r || !r->active || !r->children) return false;
    if (DisplayStateLive().paneCount == 3) return false;
    switch (msg) {
        case WM_LBUTTONDOWN:
            g_splitDrag = SplitDrag{box, kind == 1, -1};
            SetCapture(box);
            UpdateWindow(r->children->area);
            g_splitDrag.drawn = SplitOffsetOf(r, box, lParam);
            SplitMarkerInvert(r, g_splitDrag.drawn);
            return true;
        case WM_MOUSEMOVE: {
            if (g_splitDrag.box != box) return false;
            int at = SplitOffsetOf(r, box, lParam);
            if (at == g_splitDrag.drawn) return true;
            SplitMarkerInvert(r, g_splitDrag.drawn);
            g_splitDrag.drawn = at;
            SplitMarkerInvert(r, at);
            return true;
        }
        case WM_LBUTTONUP: {
            if (g_splitDrag.box != box) return false;
            int at = SplitOffsetOf(r, box, lParam);
            SplitMarkerInvert(r, g_splitDrag.drawn);
            bool down = g_splitDrag.down;
            g_splitDrag = SplitDrag{};
            if (GetCapture() == box) ReleaseCapture();
            WindowSplitAt(down, at, LinkedScrollQuery() != 0);
            return true;
        }
        default:
            return false;
    }
}

// The accelerator command of the goto key (F5).
constexpr WPARAM kCommandGotoKey = 563;

// The interaction engine takes the keys waiting in the ring. The window runs
// it at once rather than waiting for its task, so a key is on the screen
// when its message is done.
void InteractionRun() {
    for (int guard = 0; guard < 2 * kKeyRingSlots && (KeyPendingTest() || KeyPendingSlot() || KeyAvailableFlag());
         ++guard) {
        InteractionTask();
    }
    // An entry that began or ended takes or gives back the mouse before the
    // next message is read.
    DlgEntryFilterFollow();
    // A finished entry or a move shows at once; keys typed into an entry
    // repaint only the entry's windows.
    if (!EditLineActive()) ViewUpdateRun();
}

}  // namespace

void ScrollBarSystemProcSet(WNDPROC proc) { g_sysScroll = proc; }

HCURSOR SplitCursor(bool rows) {
    // The resource library's line cursors when it has them, else the
    // system's sizing arrows.
    if (HMODULE lib = GetModuleHandle("QZWHEAP.DLL")) {
        if (HCURSOR c = LoadCursor(lib, MAKEINTRESOURCE(rows ? kCursorSplitRows : kCursorSplitColumns))) return c;
    }
    return LoadCursor(0, MAKEINTRESOURCE(rows ? IDC_SIZENS : IDC_SIZEWE));
}

bool SheetWindowClassesRegister(HINSTANCE instance) {
    struct Own {
        const char* name;
        WNDPROC proc;
        UINT style;
        int wndExtra;
    };
    const Own own[] = {
        {kSheetClass, SheetWndProc, CS_BYTEALIGNWINDOW, 8},
        {kKeyEditClass, SheetWndProc, CS_BYTEALIGNWINDOW, 8},
        {kSheetAreaClass, SheetAreaWndProc, CS_BYTEALIGNWINDOW | CS_CLASSDC | CS_DBLCLKS, 0},
        {kSplitClass, SplitWndProc, 0, 2},
    };
    for (const Own& o : own) {
        WNDCLASS have{};
        if (GetClassInfo(instance, o.name, &have)) continue;
        WNDCLASS wc{};
        wc.style = o.style;
        wc.lpfnWndProc = o.proc;
        wc.cbWndExtra = o.wndExtra;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
        wc.lpszClassName = o.name;
        if (!RegisterClass(&wc)) return false;
    }
    if (!TabClassRegister(instance)) return false;
    WNDCLASS have{};
    if (!GetClassInfo(instance, kScrollBarClass, &have)) {
        WNDCLASS wc{};
        if (GetClassInfo(0, "SCROLLBAR", &wc)) g_sysScroll = wc.lpfnWndProc;
        wc.lpfnWndProc = ScrollBarWndProc;
        wc.hInstance = instance;
        wc.lpszClassName = kScrollBarClass;
        if (!RegisterClass(&wc)) return false;
    }
    return true;
}

HWND MdiActiveChild() {
    HWND mdi = AppMdiClientWindow();
    if (mdi == 0 || !IsWindow(mdi)) return 0;
    return static_cast<HWND>(LOWORD(static_cast<uintptr_t>(SendMessage(mdi, WM_MDIGETACTIVE, 0, 0))));
}

bool WindowChildrenCreate(SheetWindowRecord* r) {
    auto* c = new SheetWindowChildren{};
    HWND w = r->window;
    c->area = Child(w, kSheetAreaClass, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, kIdSheetArea);
    if (!c->area) {
        delete c;
        return false;
    }
    c->areaDc = GetDC(c->area);
    SetBkMode(c->areaDc, OPAQUE);
    DcSelectSharedFont(c->areaDc, 1);
    SIZE zero{};
    if (GetTextExtentPoint(c->areaDc, "0", 1, &zero) && zero.cx > 0 && zero.cy > 0) {
        c->charWidth = zero.cx;
        c->charHeight = zero.cy;
    }
    c->vert1 = Child(w, kScrollBarClass, WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_LEFTALIGN, kIdVertBar1);
    c->horz1 = Child(w, kScrollBarClass, WS_CHILD | WS_VISIBLE | SBS_HORZ | SBS_TOPALIGN, kIdHorzBar1);
    c->vert2 = Child(w, kScrollBarClass, WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_LEFTALIGN, kIdVertBar2);
    c->horz2 = Child(w, kScrollBarClass, WS_CHILD | WS_VISIBLE | SBS_HORZ | SBS_TOPALIGN, kIdHorzBar2);
    for (HWND bar : {c->vert1, c->vert2}) {
        SetScrollRange(bar, SB_CTL, 0, kThumbRows, FALSE);
        SetScrollPos(bar, SB_CTL, 0, FALSE);
    }
    for (HWND bar : {c->horz1, c->horz2}) {
        SetScrollRange(bar, SB_CTL, 0, kThumbColumns, FALSE);
        SetScrollPos(bar, SB_CTL, 0, FALSE);
    }
    for (int k = 0; k < 4; ++k) {
        c->boxes[k] = Child(w, kSplitClass, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, kIdBoxFirst + k);
        if (c->boxes[k]) SetWindowWord(c->boxes[k], 0, static_cast<WORD>(k));
    }
    bool ok = c->vert1 && c->horz1 && c->vert2 && c->horz2 && c->boxes[0] && c->boxes[1] && c->boxes[2] && c->boxes[3];
    for (int k = 0; k < 2; ++k) {
        c->strips[k].window = Child(w, kTabClass, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, k == 0 ? kIdTabStrip1 : kIdTabStrip2);
        if (c->strips[k].window) {
            TabStripAttach(c->strips[k].window);
            c->strips[k].button = TabScrollButtonCreate(c->strips[k].window);
            c->strips[k].buttonDisabled = 1;
        }
        ok = ok && c->strips[k].window;
    }
    r->children = c;
    if (!ok) return false;
    if (r->view && WindowViewInit(r->view, true) != 0) return false;
    return true;
}

void WindowChildrenLayout(SheetWindowRecord* r, int H, int W, bool invalidateArea, bool noSplit) {
    SheetWindowChildren* c = r->children;
    if (!c) return;
    bool bars = r->view == nullptr || r->view->scrollBars;
    const WindowDisplayState* s = ViewWindowState(r->window);
    int top = TabRow(r);
    int t = r->view == nullptr || r->view->sheetTabs ? TabStripHeight() : 0;
    int cxv = Cxv(), cyh = Cyh(), cyv = Cyv(), cxh = Cxh();
    int wc = bars ? W - cxv : W;
    int hc = bars ? H - top - cyh : H - top;
    if (bars) {
        Place(c->boxes[2], W - cxv, H - cyh, cxv, cyh);
        Place(c->boxes[3], W - cxv, 0, cxv, cyv);
        InvalidateRect(c->boxes[3], nullptr, TRUE);
    }
    Place(c->area, 0, top, wc, hc);
    InvalidateRect(c->area, nullptr, FALSE);
    int split = s && !noSplit ? WindowSplitOffset(*s, 2, c->charHeight, c->charWidth) : 0;
    if (top == 0) {
        TabStripPlace(c->strips[0], 0, 0, 0, 0);
        TabStripPlace(c->strips[1], 0, 0, 0, 0);
    } else if (split > 0) {
        TabStripPlace(c->strips[0], 0, 0, split, top);
        TabStripPlace(c->strips[1], split, 0, wc - split, top);
    } else {
        TabStripPlace(c->strips[0], 0, 0, wc, top);
        int y = s && !noSplit ? WindowSplitOffset(*s, 1, c->charHeight, c->charWidth) : 0;
        if (y > 0) {
            TabStripPlace(c->strips[1], 0, t + y, wc, t);
        } else {
            TabStripPlace(c->strips[1], 0, 0, 0, 0);
        }
    }
    if (!bars) {
        for (HWND h : {c->horz1, c->horz2, c->vert1, c->vert2, c->boxes[0], c->boxes[1], c->boxes[2], c->boxes[3]})
            Place(h, 0, 0, 0, 0);
        c->horzBox = RECT{};
        c->vertBox = RECT{};
        return;
    }
    int x = s && !noSplit ? WindowSplitOffset(*s, 2, c->charHeight, c->charWidth) : 0;
    if (x > 0) {
        Place(c->horz1, 0, H - cyh, x, cyh + 1);
        Place(c->boxes[0], x, H - cyh, cxh, cyh);
        Place(c->horz2, x + cxh, H - cyh, W - x - cxv - cxh, cyh + 1);
        c->horzBox = RECT{x, H - cyh, x + cxh, H};
    } else {
        Place(c->boxes[0], 0, H - cyh, cxh, cyh);
        Place(c->horz1, cxh, H - cyh, W - cxh - cxv, cyh + 1);
        Place(c->horz2, 0, 0, 0, 0);
        c->horzBox = RECT{0, H - cyh, cxh, H};
    }
    int y = s && !noSplit ? WindowSplitOffset(*s, 1, c->charHeight, c->charWidth) : 0;
    if (y > 0) {
        if (invalidateArea) InvalidateRect(c->area, nullptr, TRUE);
        Place(c->vert1, W - cxv, cyv, cxv + 1, y + 2 * t - cyv);
        Place(c->boxes[1], W - cxv, y + 2 * t, cxv, cyv);
        Place(c->vert2, W - cxv, y + 2 * t + cyv, cxv + 1, hc - t - y - cyv);
        c->vertBox = RECT{W - cxv, y + 2 * t, W, y + 2 * t + cyv};
    } else {
        Place(c->boxes[1], W - cxv, cyv, cxv, cyv);
        Place(c->vert1, W - cxv, 2 * cyv, cxv + 1, H - 2 * cyv - cyh);
        Place(c->vert2, 0, 0, 0, 0);
        c->vertBox = RECT{W - cxv, cyv, W, 2 * cyv};
    }
    for (HWND h : {c->horz1, c->horz2, c->vert1, c->vert2}) InvalidateRect(h, nullptr, TRUE);
}

void SheetWindowRelayout(bool invalidateArea) {
    SheetWindowRecord* r = g_current;
    if (!r || !r->children) return;
    bool bars = r->view == nullptr || r->view->scrollBars;
    int w = r->width + (bars ? Cxv() : 0);
    int h = r->height + TabRow(r) + (bars ? Cyh() : 0);
    WindowChildrenLayout(r, h, w, invalidateArea, false);
}

void SheetAreaFollowLayout(SheetWindowRecord* record) {
    SheetWindowRecord* r = record ? record : g_current;
    if (!r || !r->children || r->kind != kKindWorksheet) return;
    RECT client{};
    GetClientRect(r->window, &client);
    bool bars = r->view == nullptr || r->view->scrollBars;
    int aw = bars ? client.right - Cxv() : client.right;
    int ah = (bars ? client.bottom - Cyh() : client.bottom) - TabRow(r);
    if (aw <= 0 || ah <= 0) return;
    r->width = static_cast<int16_t>(aw);
    r->height = static_cast<int16_t>(ah);
    r->children->pageRows = std::max(1, ah / r->children->charHeight);
    r->children->pageColumns = std::max(1, aw / r->children->charWidth);
    WindowGridSet(r, &DisplayStateLive());
}

bool ScrollBarsShow(bool show) {
    SheetWindowRecord* r = g_current;
    if (!r || !r->view) return false;
    bool was = r->view->scrollBars != 0;
    if (was == show) return was;
    r->width = static_cast<int16_t>(r->width + (show ? -Cxv() : Cxv()));
    r->height = static_cast<int16_t>(r->height + (show ? -Cyh() : Cyh()));
    r->view->scrollBars = show;
    SheetWindowRelayout(true);
    InvalidateRect(r->window, nullptr, TRUE);
    return was;
}

bool TabsShow(bool show) {
    SheetWindowRecord* r = g_current;
    if (!r || !r->view) return false;
    bool was = r->view->sheetTabs != 0;
    if (was == show) return was;
    // The sheet area gives up or takes back the tab row.
    int row = TabRow(r);
    r->view->sheetTabs = show;
    row = std::max(row, TabRow(r));
    r->height = static_cast<int16_t>(r->height + (show ? -row : row));
    SheetWindowRelayout(true);
    return was;
}

int VertThumbPosition(int topRow, int lastRow) {
    uint32_t t = static_cast<uint32_t>(std::max(topRow, 0));
    uint32_t e = static_cast<uint32_t>(std::max(lastRow, 0));
    if (e < 20) return t < 20 ? 0 : t >= 120 ? kThumbRows : static_cast<int>(t * kThumbRows / 100);
    return t <= e ? static_cast<int>(t * kThumbRows / e) : kThumbRows;
}

int HorzThumbPosition(int leftColumn, int lastColumn) {
    uint32_t l = static_cast<uint32_t>(std::max(leftColumn, 0));
    uint32_t e = static_cast<uint32_t>(std::max(lastColumn, 0));
    if (e < 7) return l < 7 ? 0 : l >= 42 ? kThumbColumns : static_cast<int>(l * kThumbColumns / 35);
    return l <= e ? static_cast<int>(l * kThumbColumns / e) : kThumbColumns;
}

int ScrollTarget(bool vertical, int code, int position, int current, int page, int lastUsed) {
    int limit = vertical ? kMaxRow : kMaxColumn;
    int target = current;
    switch (code) {
        case SB_LINEUP: target = current - 1; break;
        case SB_LINEDOWN: target = current + 1; break;
        case SB_PAGEUP: target = current - page; break;
        case SB_PAGEDOWN: target = current + page; break;
        case SB_TOP: target = 0; break;
        case SB_BOTTOM: target = std::max(lastUsed, 0); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The inverse of the thumb's placement; a thumb at the end of a
            // small active area reaches beyond it, never beyond the sheet.
            int64_t pos = std::max(position, 0);
            int64_t e = std::max(lastUsed, 0);
            if (vertical) {
                target = static_cast<int>(e < 20 ? pos * 100 / kThumbRows : pos * e / kThumbRows);
            } else {
                target = static_cast<int>(e < 7 ? pos * 35 / kThumbColumns : pos * e / kThumbColumns);
            }
            break;
        }
        default: break;
    }
    return std::clamp(target, 0, limit);
}

void ScrollBarsUpdate() {
    WindowDisplayState& s = DisplayStateLive();
    if (s.viewFlags & kVfUpdatesHeld) return;
    SheetWindowChildren* c = g_current ? g_current->children : nullptr;
    // Zoomed, the window shows one pane with the bars of one.
    int layout = ViewPaneZoomed() ? 0 : PaneLayoutKind();
    if (c && s.paneCount == 2 && (layout == 1 || layout == 2)) {
        // The other pane of a split has a bar of its own along the split.
        int other = 1 - s.activePane;
        int sheet = s.panes[other].sheet;
        if (SheetView* o = SheetViewOf(SheetViewTableOfPane(s, other), sheet)) {
            CellAddr end = ActiveEnd(sheet);
            if (layout == 1) {
                SetScrollPos(other == 0 ? c->vert1 : c->vert2, SB_CTL, VertThumbPosition(o->topRow, AddrRow(end)), TRUE);
            } else {
                SetScrollPos(other == 0 ? c->horz1 : c->horz2, SB_CTL, HorzThumbPosition(o->leftColumn, AddrColumn(end)),
                             TRUE);
            }
        }
    }
    SheetView* v = SheetViewSelectActive();
    if (!v) return;
    if (!(v->flags & (kSvTopLeftMoved | kSvRepaintWhole)) && s.horzPos != kScrollPosUnknown &&
        s.vertPos != kScrollPosUnknown) {
        return;
    }
    int sheet = s.panes[s.activePane].sheet;
    CellAddr end = ActiveEnd(sheet);
    int vpos = VertThumbPosition(v->topRow, AddrRow(end));
    if (vpos != s.vertPos) {
        s.vertPos = static_cast<uint16_t>(vpos);
        HWND bar = c ? (layout == 1 && s.activePane != 0 ? c->vert2 : c->vert1) : 0;
        if (bar) SetScrollPos(bar, SB_CTL, vpos, TRUE);
    }
    int hpos = HorzThumbPosition(v->leftColumn, AddrColumn(end));
    if (hpos != s.horzPos) {
        s.horzPos = static_cast<uint16_t>(hpos);
        HWND bar = c ? (layout == 2 && s.activePane != 0 ? c->horz2 : c->horz1) : 0;
        if (bar) SetScrollPos(bar, SB_CTL, hpos, TRUE);
    }
    v->flags &= static_cast<uint8_t>(~kSvTopLeftMoved);
}

int WindowMakeCurrent(SheetWindowRecord* r) {
    if (!r) return -1;
    if (r->kind != kKindWorksheet) return r->kind;
    bool changed = g_current != r;
    g_current = r;
    ViewWindowActivate(r->window);
    WindowViewCurrentSet(r->view);
    FileIndicatorsUpdate(ViewWindowFile(r->window));
    // The cell line shows the cell of the window now in front, though its
    // pointer may stand on the same address as the one before.
    if (changed) PanelCellLineWrite();
    return 0;
}

SheetWindowRecord* WindowCurrent() { return g_current; }
bool SheetWindowActiveFlag() { return g_sheetActive; }

void SheetWindowForget(SheetWindowRecord* r) {
    if (g_current == r) g_current = nullptr;
}

SheetWindowRecord* SheetWindowRecordOf(HWND hwnd) {
    for (SheetWindowRecord* r = SheetWindowNext(nullptr); r; r = r->next)
        if (r->window == hwnd) return r;
    SheetWindowRecord* pending = SheetWindowPendingGet();
    return pending && pending->window == hwnd ? pending : nullptr;
}

HDC SheetAreaPaintDc(SheetWindowRecord* r) {
    if (g_paintDc) return g_paintDc;
    if (!r || !r->children || !r->children->area) return 0;
    // The sheet areas share one class DC: fetching it for this area gives
    // it this window's origin and clip, which another window, moved or
    // opened on top since, has changed.
    return GetDC(r->children->area);
}

void SheetAreaInvalidateActive() {
    if (g_current && g_current->children && g_current->children->area) {
        InvalidateRect(g_current->children->area, nullptr, FALSE);
    }
}

LRESULT SheetWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    SheetWindowRecord* r = SheetWindowRecordOf(hwnd);
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            auto* mcs = cs ? static_cast<MDICREATESTRUCT*>(cs->lpCreateParams) : nullptr;
            r = mcs ? reinterpret_cast<SheetWindowRecord*>(mcs->lParam) : nullptr;
            if (!r) return -1;
            r->window = hwnd;
            r->childId = static_cast<uint16_t>(GetDlgCtrlID(hwnd));
            r->update.left = static_cast<int16_t>(0xFFFF);
            SheetWindowPending(r);
            bool ok = true;
            if (r->kind == kKindWorksheet) {
                ok = WindowChildrenCreate(r);
                if (ok) g_sheetActive = true;
            }
            if (ok && r->createRoutine && r->createRoutine(r) != 0) ok = false;
            if (!ok) {
                SheetWindowPending(nullptr);
                mcs->lParam = 0;
                return -1;
            }
            return DefMDIChildProc(hwnd, msg, wParam, lParam);
        }
        case WM_NCHITTEST:
            // The window's caption and borders pass the input filter too: an
            // entry typed in another window keeps them from taking a click.
            return DlgInputFilterCheck(hwnd, static_cast<int>(DefMDIChildProc(hwnd, msg, wParam, lParam)), msg,
                                       wParam, lParam);
        case WM_DESTROY:
            if (r) {
                if (r->destroyRoutine) r->destroyRoutine(r);
                if (r->children) {
                    if (r->children->areaDc) ReleaseDC(r->children->area, r->children->areaDc);
                    delete r->children;
                    r->children = nullptr;
                }
                SheetWindowForget(r);
                SheetWindowGone(r);
            }
            break;
        case WM_MOVE:
            if (r && !IsIconic(hwnd)) {
                r->x = static_cast<int16_t>(LOWORD(lParam));
                r->y = static_cast<int16_t>(HIWORD(lParam));
            }
            break;
        case WM_SIZE:
            if (r && !IsIconic(hwnd)) {
                r->minimised = 0;
                int w = static_cast<int16_t>(LOWORD(lParam));
                int h = static_cast<int16_t>(HIWORD(lParam));
                if (r->kind == kKindWorksheet) {
                    bool bars = r->view == nullptr || r->view->scrollBars;
                    int aw = bars ? w - Cxv() : w;
                    int ah = (bars ? h - Cyh() : h) - TabRow(r);
                    if (aw > 0 && ah > 0) {
                        r->width = static_cast<int16_t>(aw);
                        r->height = static_cast<int16_t>(ah);
                        if (r->children) {
                            r->children->pageRows = std::max(1, ah / r->children->charHeight);
                            r->children->pageColumns = std::max(1, aw / r->children->charWidth);
                        }
                    }
                } else {
                    r->width = static_cast<int16_t>(w);
                    r->height = static_cast<int16_t>(h);
                }
                if (r->sizeRoutine) {
                    r->sizeRoutine(r);
                } else if (r->kind == kKindWorksheet) {
                    WindowChildrenLayout(r, h, w, true, true);
                }
            }
            break;
        case WM_PAINT:
            if (r && !IsIconic(hwnd)) r->minimised = 0;
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (r && r->children) {
                HWND bar = static_cast<HWND>(HIWORD(lParam));
                SheetWindowChildren* c = r->children;
                r->scroll.vertical = msg == WM_VSCROLL;
                r->scroll.code = wParam;
                r->scroll.bar = static_cast<uint16_t>(bar == c->horz1   ? kBarHorz1
                                                      : bar == c->horz2 ? kBarHorz2
                                                      : bar == c->vert2 ? kBarVert2
                                                                        : kBarVert1);
                r->scroll.window = bar;
                r->scroll.position = static_cast<uint16_t>(std::max<int>(1, LOWORD(lParam)));
                if (wParam == SB_THUMBTRACK || wParam == SB_THUMBPOSITION) r->scroll.position = LOWORD(lParam);
                if (r->scrollRoutine) {
                    r->scrollRoutine(r);
                } else {
                    ScrollByBar(r);
                }
            }
            break;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            // The key translation runs in front: the message becomes key
            // codes in the ring (a key-up only ends a repeat), and the
            // interaction engine reads them back one at a time, so every key
            // takes one way: the ready mode's key list moves the pointer or
            // starts an entry, goto and the other prompts have theirs.
            if (r && r->kind == kKindWorksheet) {
                if (KeyMsgTranslate(static_cast<uint16_t>(msg), static_cast<uint16_t>(wParam),
                                    static_cast<uint32_t>(lParam), 0) == 0) {
                    break;
                }
                InteractionRun();
                return 0;
            }
            break;
        case WM_COMMAND:
            // The goto key is also the frame's accelerator: it comes back as
            // its command and takes the key's way from here.
            if (r && r->kind == kKindWorksheet && LOWORD(wParam) == kCommandGotoKey &&
                LOWORD(static_cast<uintptr_t>(lParam)) == 0 && HIWORD(static_cast<uintptr_t>(lParam)) == 1) {
                KeyQueuePut(kKeyGoto, 1, 0);
                InteractionRun();
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            // Ctrl+F4 and the close box of a worksheet window go through the
            // toolkit's filter, which closes the file as Fil > Lukk does and
            // asks about its changes; the window never simply goes.
            if (r && r->kind == kKindWorksheet && (wParam & 0xFFF0) == SC_CLOSE) {
                if (DlgWindowRecord* sheet = DlgCtx().currentWorksheet) DlgSysCommandFilter(sheet, SC_CLOSE);
                return 0;
            }
            break;
        case WM_MDIACTIVATE:
            if (r && wParam != 0 && EntryKeepsItsWindow(r)) {
                // The entry's own window comes back before anything is typed
                // or stored in this one.
                PostMessage(GetParent(hwnd), WM_MDIACTIVATE, WindowCurrent()->window, 0);
                return DefMDIChildProc(hwnd, msg, wParam, lParam);
            }
            if (r) {
                bool on = wParam != 0;
                r->active = on;
                if (r->kind == kKindWorksheet) {
                    g_sheetActive = on;
                    if (on) WindowMakeCurrent(r);
                }
                if (r->activateRoutine) r->activateRoutine(r);
                if (on && r->noFirstActivation) {
                    r->noFirstActivation = 0;
                } else if (on) {
                    UpdateWindow(hwnd);
                }
            }
            break;
        default:
            if (IsMouse(msg)) {
                DefMDIChildProc(hwnd, msg, wParam, lParam);
                return 1;
            }
            break;
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

LRESULT SheetAreaWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        PaneMouseTimer(RecordOfChild(hwnd), static_cast<UINT>(wParam));
        return 0;
    }
    // While pages go to the printer the paint context is the printer's.
    if (msg == WM_PAINT && FmtPrintPaintRequest(hwnd) != 0) return 0;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        SheetWindowRecord* r = RecordOfChild(hwnd);
        if (r) {
            g_paintDc = ps.hdc;
            r->update = ps.rcPaint;
            if (r->paintRoutine && ps.rcPaint.right > ps.rcPaint.left && ps.rcPaint.bottom > ps.rcPaint.top) {
                r->paintRoutine(r);
            } else if (!r->paintRoutine) {
                SheetAreaPaintDefault(r, ps.hdc);
            }
            r->update.left = static_cast<int16_t>(0xFFFF);
            g_paintDc = 0;
        }
        EndPaint(hwnd, &ps);
        if (r && r == WindowCurrent() && DisplayHooksGet().layerPainted) DisplayHooksGet().layerPainted();
        // A pane that shows another sheet is painted again: its tab is
        // raised now.
        TabsFollowPanes();
        return 0;
    }
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_RBUTTONDOWN) {
        // A right click in the cells opens the quick menu of the active
        // window at the click; an inactive window's area only takes the click.
        SheetWindowRecord* r = RecordOfChild(hwnd);
        LRESULT result = ForwardMouse(hwnd, msg, wParam, lParam);
        if (r && r->active) {
            POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
            ClientToScreen(hwnd, &pt);
            MenuQuickShow(pt.x, pt.y);
        }
        return result;
    }
    if (IsMouse(msg)) return ForwardMouse(hwnd, msg, wParam, lParam);
    // A field points in the current window only: another window's cells
    // take no press meanwhile.
    if (msg == kMsgControlUsable) return !RangeEditMousePoints() || RecordOfChild(hwnd) == WindowCurrent() ? 1 : 0;
    // A press the input filter refused, or one that points a page's range
    // field, leaves the page in front and active: activating the frame
    // would close it.
    if (msg == WM_MOUSEACTIVATE && (static_cast<int16_t>(LOWORD(lParam)) == HTERROR || RangeEditMousePoints()))
        return MA_NOACTIVATE;
    if (msg == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
        // Over the cells the cursor says what the program is doing; over a
        // border of the frame it offers to resize.
        POINT pt{0, 0};
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        if (auto layer = DisplayHooksGet().layerSetCursor;
            layer != nullptr && !CursorBusy() && RecordOfChild(hwnd) == WindowCurrent() && layer(pt.x, pt.y))
            return TRUE;
        HCURSOR own = CursorBusy() ? 0 : PaneCursorAt(RecordOfChild(hwnd), pt.x, pt.y);
        SetCursor(own ? own : CursorShape());
        return TRUE;
    }
    if (msg == WM_NCHITTEST) {
        return DlgInputFilterCheck(hwnd, static_cast<int>(DefWindowProc(hwnd, msg, wParam, lParam)), msg, wParam,
                                   lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT SplitWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MOVE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            int kind = GetWindowWord(hwnd, 0);
            FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
            if (kind != 2) {
                // A raised button face where the box's bitmap goes.
                HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
                MoveTo(dc, rc.left, rc.bottom - 1);
                LineTo(dc, rc.right - 1, rc.bottom - 1);
                LineTo(dc, rc.right - 1, rc.top - 1);
                SelectObject(dc, old);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT && GetWindowWord(hwnd, 0) <= 1) {
                SetCursor(SplitCursor(GetWindowWord(hwnd, 0) == 1));
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN:
            if (GetWindowWord(hwnd, 0) == 3) {
                SheetWindowRecord* r = RecordOfChild(hwnd);
                if (r && r->view) {
                    const bool shown = !r->view->sheetTabs;
                    TabsShow(shown);
                    DisplayMacroLine("{%m \"%i\";\"%i\"}", kMacroOptionSet, kKeywordSheetTabs,
                                     shown ? kKeywordYes : kKeywordNo);
                }
                return 0;
            }
            break;
        default:
            break;
    }
    if (IsMouse(msg)) {
        int kind = GetWindowWord(hwnd, 0);
        if (kind == 2 || kind == 3) return 0;
        if (SplitBoxMouse(hwnd, msg, lParam)) return 0;
        return ForwardMouse(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT ScrollBarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kMsgControlUsable) return 1;
    LRESULT result = g_sysScroll ? CallWindowProc(g_sysScroll, hwnd, msg, wParam, lParam)
                                 : DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_NCHITTEST) return DlgInputFilterCheck(hwnd, static_cast<int>(result), msg, wParam, lParam);
    return result;
}
