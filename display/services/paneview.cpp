#include "display/services/paneview.h"

#include <algorithm>

#include "core/undo/undo.h"
#include "display/mouse/dragdrop.h"
#include "display/mouse/tracking.h"
#include "display/panes/layouts.h"
#include "display/paint/cellattrs.h"
#include "display/paint/fitwidth.h"
#include "display/paint/panepaint.h"
#include "display/select/selection.h"
#include "display/state/hooks.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "display/windows/records.h"
#include "frame/keys/keycodes.h"
#include "frame/keys/translate.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/attrs/attrs.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/views/collayout.h"
#include "model/views/rowfit.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

PaneGeometry g_geometry;
PixelRemainders g_remainders;
uint8_t g_idleNesting = 0;

// Walks the shown slots from the cell area's edge; see ScrollColToPixel.
int Walk(const std::vector<int>& ids, const std::vector<int>& sizes, int cellsStart, int at, int beyond,
         int* inside, int* toEdge) {
    bool before = at < cellsStart;
    int remainder = cellsStart - std::max(at, cellsStart);
    for (size_t i = 0; i < ids.size(); ++i) {
        remainder += sizes[i];
        if (remainder > 0) {
            *inside = sizes[i] - remainder;
            *toEdge = remainder;
            int id = ids[i];
            return before && id > 0 ? id - 1 : id;
        }
    }
    *inside = 0;
    *toEdge = 0;
    return beyond;
}

// A pane of the perspective in the sheet area's pixels, its column letters
// and row numbers included: each pane behind starts higher up and further
// right and runs to the area's right edge; the front pane takes the rows
// down to the area's bottom.
RECT PerspectivePaneRect(SheetWindowRecord* r, const WindowDisplayState& s, int pane) {
    RECT area{};
    GetClientRect(r->children->area, &area);
    const int cw = r->children->charWidth, ch = r->children->charHeight;
    const GridArea& a = s.panes[pane].whole;
    RECT rc = area;
    rc.left = static_cast<int16_t>(std::max(0, (a.column - kRowFrameColumns) * cw));
    // The frame row lies above the pane's first grid row.
    rc.top = static_cast<int16_t>(std::max(0, (a.row - kPanelLines - 1) * ch));
    if (pane != 0) rc.bottom = static_cast<int16_t>(std::min<int>(area.bottom, (a.row + a.rows - kPanelLines) * ch));
    return rc;
}

bool Perspective(const WindowDisplayState* s) { return s && s->paneCount == 3 && !(s->viewFlags & kVfZoomed); }

// What the perspective leaves of the area outside the panes' cells: the
// strip left of each pane behind, and a pane without a sheet as an empty
// frame.
void PerspectiveBackgroundPaint(SheetWindowRecord* r, const WindowDisplayState& s, HDC dc, const RECT& dirty) {
    HBRUSH sheet = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HBRUSH frame = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    for (int p = 0; p < kDisplayPanes; ++p) {
        RECT rc = PerspectivePaneRect(r, s, p);
        RECT strip{0, rc.top, rc.left, rc.bottom}, part;
        if (IntersectRect(&part, &strip, &dirty)) FillRect(dc, &part, sheet);
        if (s.panes[p].flags & kPaneInUse) continue;
        // The frame bands as wide as the front pane's, the cells blank.
        int band = r->children->charHeight;
        int numbers = 5 * r->children->charWidth;
        PaneGeometry front;
        if (PaneGeometryFor(r, 0, &front)) {
            PaneLayout l;
            PaneLayoutCompute(front, &l);
            band = l.frameHeight;
            numbers = l.frameWidth;
        }
        RECT top{rc.left, rc.top, rc.right, static_cast<int16_t>(rc.top + band)};
        RECT left{rc.left, top.bottom, static_cast<int16_t>(rc.left + numbers), rc.bottom};
        RECT cells{left.right, top.bottom, rc.right, rc.bottom};
        if (IntersectRect(&part, &top, &dirty)) FillRect(dc, &part, frame);
        if (IntersectRect(&part, &left, &dirty)) FillRect(dc, &part, frame);
        if (IntersectRect(&part, &cells, &dirty)) FillRect(dc, &part, sheet);
    }
}

}  // namespace

bool PaneGeometryFor(SheetWindowRecord* r, int pane, PaneGeometry* out) {
    if (!r || !r->children || pane < 0 || pane >= kDisplayPanes) return false;
    const WindowDisplayState* s = ViewWindowState(r->window);
    if (!s || !(s->panes[pane].flags & kPaneInUse) || pane >= s->paneCount) return false;
    const PaneRecord& p = s->panes[pane];
    SheetView* v = SheetViewOf(SheetViewTableOfPane(*s, pane), p.sheet);
    if (!v) return false;
    RECT area{};
    GetClientRect(r->children->area, &area);
    PaneGeometry g;
    g.sheet = p.sheet;
    g.pane = area;
    if (Perspective(s)) {
        g.pane = PerspectivePaneRect(r, *s, pane);
    } else if (s->paneCount > 1) {
        // Panes split the area where their grid rectangles start.
        int x = WindowSplitOffset(*s, 2, r->children->charHeight, r->children->charWidth);
        int y = WindowSplitOffset(*s, 1, r->children->charHeight, r->children->charWidth);
        if (x > 0) (pane == 0 ? g.pane.right : g.pane.left) = x;
        if (y > 0) {
            // The lower pane starts below the second tab strip.
            bool tabs = r->view == nullptr || r->view->sheetTabs;
            (pane == 0 ? g.pane.bottom : g.pane.top) = y + (pane == 1 && tabs ? TabStripHeight() : 0);
        }
    }
    g.leftColumn = v->leftColumn;
    g.topRow = v->topRow;
    g.titleColumns = v->titleColumns;
    g.firstTitleColumn = v->firstTitleColumn;
    g.titleRows = v->titleRows;
    g.firstTitleRow = v->firstTitleRow;
    g.charWidth = r->children->charWidth;
    if (r->view) {
        if (r->view->zoom >= 25 && r->view->zoom <= 400) g.zoom = r->view->zoom;
        g.frame = r->view->frameStyle != kFrameNone;
        g.grid = (r->view->viewBits & kViewGrid) != 0;
        g.gridColour = r->view->gridColour;
        g.pageBreaks = (r->view->viewBits & kViewPageBreaks) != 0;
    }
    g.widths = v->widths;
    g.view = r->view;
    if (pane == s->activePane) {
        g.pointerColumn = v->pointerColumn;
        g.pointerRow = v->pointerRow;
    } else if (s->paneCount == 2 && !(s->viewFlags & kVfZoomed)) {
        g.solidColumn = v->pointerColumn;
        g.solidRow = v->pointerRow;
    }
    *out = g;
    return true;
}

namespace {

// The active pane of the current window as the screen was last made to
// show it: painted whole, scrolled by moving its pixels, or invalidated
// around a pointer move. The window update compares it with the pane as it
// stands, so that a move nobody showed (a macro's Go To, a command body
// that sets the pointer or the corner) reaches the screen all the same.
struct PaneShown {
    bool known = false;
    HWND area = 0;
    int pane = 0;
    PaneGeometry geometry;
};
PaneShown g_shown;

// Notes what the current window's active pane shows now; another window
// leaves the note alone.
void ShownNote(SheetWindowRecord* r) {
    if (r == nullptr || r != WindowCurrent()) return;
    g_shown = PaneShown{};
    if (r->children == nullptr || r->children->area == 0) return;
    const int pane = DisplayStateLive().activePane;
    if (!PaneGeometryFor(r, pane, &g_shown.geometry)) return;
    g_shown.known = true;
    g_shown.area = r->children->area;
    g_shown.pane = pane;
}

}  // namespace

void SheetAreaPaintDefault(SheetWindowRecord* r, HDC dc) {
    if (!r || !dc) return;
    RECT dirty = r->update;
    RECT client{};
    GetClientRect(r->children ? r->children->area : r->window, &client);
    if (static_cast<int16_t>(dirty.left) == -1 || dirty.right <= dirty.left) dirty = client;
    const bool whole = dirty.left <= client.left && dirty.top <= client.top && dirty.right >= client.right &&
                       dirty.bottom >= client.bottom;
    const WindowDisplayState* s = ViewWindowState(r->window);
    int panes = s ? s->paneCount : 0;
    bool zoomed = s && (s->viewFlags & kVfZoomed);
    if (Perspective(s) && r->children) PerspectiveBackgroundPaint(r, *s, dc, dirty);
    for (int p = 0; p < panes; ++p) {
        PaneGeometry g;
        // Zoomed, the active pane alone fills the area.
        if ((zoomed && p != s->activePane) || !PaneGeometryFor(r, p, &g)) continue;
        PanePaint(dc, g, dirty);
        if (SheetView* v = SheetViewOf(SheetViewTableOfPane(*s, p), g.sheet)) {
            v->paintedLeft = v->leftColumn;
            v->paintedTop = v->topRow;
            v->flags &= static_cast<uint8_t>(~kSvRepaintWhole);
        }
    }
    if (whole) ShownNote(r);
}

void PaneScrollShow(SheetWindowRecord* r, int pane, const PaneGeometry& before) {
    HWND area = r && r->children ? r->children->area : 0;
    if (area == 0) return;
    const WindowDisplayState* s = ViewWindowState(r->window);
    PaneGeometry after;
    RECT pending{0, 0, 0, 0};
    // Pixels that are stale already, or a second pane beside the moved one,
    // cannot be moved as they stand.
    bool copy = s && s->paneCount == 1 && IsWindowVisible(area) && !GetUpdateRect(area, &pending, FALSE) &&
                PaneGeometryFor(r, pane, &after);
    HDC dc = copy ? GetDC(area) : 0;
    if (dc == 0) {
        InvalidateRect(area, nullptr, FALSE);
        return;
    }
    PaneScrollPaint(dc, before, after, nullptr);
    ReleaseDC(area, dc);
    if (SheetView* v = SheetViewOf(SheetViewTableOfPane(*s, pane), after.sheet)) {
        v->paintedLeft = v->leftColumn;
        v->paintedTop = v->topRow;
    }
    ShownNote(r);
}

namespace {

// The pane as a pointer move found it.
struct PointerMoveStart {
    bool known = false;
    HWND area = 0;
    int pane = 0;
    PaneGeometry geometry;
};
PointerMoveStart g_pointerMove;

// No block is selected: the selection is the pointer's cell alone (or
// nothing at all).
bool SelectionIsOneCell() {
    if (SelListCount() > 1) return false;
    RangeRecord sel{};
    if (SelListCurrent(&sel, true) == 0) return true;
    return sel.start == sel.end;
}

// What stays on the screen apart from the pointer: the same sheet, corner,
// titles, zoom and frame.
bool SameView(const PaneGeometry& a, const PaneGeometry& b) {
    return a.sheet == b.sheet && a.leftColumn == b.leftColumn && a.topRow == b.topRow &&
           a.titleColumns == b.titleColumns && a.titleRows == b.titleRows && a.zoom == b.zoom &&
           a.frame == b.frame && a.pane.left == b.pane.left && a.pane.top == b.pane.top &&
           a.pane.right == b.pane.right && a.pane.bottom == b.pane.bottom && a.solidColumn < 0 && b.solidColumn < 0;
}

// The same geometry without a whole row or column selected.
PaneGeometry Unsolid(PaneGeometry g) {
    g.solidColumn = -1;
    g.solidRow = -1;
    return g;
}

// The pointer's cell of a pane with its column letter and row number; the
// box is drawn over the cell's grid lines, so a few pixels round it go too.
bool InvalidatePointerCell(HWND area, const PaneGeometry& g) {
    if (g.pointerColumn < 0 || g.pointerRow < 0) return false;
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    RECT cell{};
    if (!PaneCellRect(l, g.pointerColumn, g.pointerRow, &cell) || cell.right <= cell.left) return false;
    constexpr int kBoxSlack = 3;
    RECT box{cell.left - kBoxSlack, cell.top - kBoxSlack, cell.right + kBoxSlack, cell.bottom + kBoxSlack};
    InvalidateRect(area, &box, FALSE);
    RECT letter{cell.left - kBoxSlack, l.pane.top, cell.right + kBoxSlack, l.cells.top};
    RECT number{l.pane.left, cell.top - kBoxSlack, l.cells.left, cell.bottom + kBoxSlack};
    InvalidateRect(area, &letter, FALSE);
    InvalidateRect(area, &number, FALSE);
    return true;
}

// Where the pointer stood in an earlier look at the same view, measured with
// the present geometry: the earlier one's width table may have gone with a
// file closed since.
PaneGeometry PointerWas(const PaneGeometry& before, const PaneGeometry& now) {
    PaneGeometry g = now;
    g.pointerColumn = before.pointerColumn;
    g.pointerRow = before.pointerRow;
    return g;
}

}  // namespace

void PanePointerMoveBegin() {
    g_pointerMove = PointerMoveStart{};
    SheetWindowRecord* r = WindowCurrent();
    const WindowDisplayState& s = DisplayStateLive();
    if (r == nullptr || r->children == nullptr || s.paneCount != 1 || !SelectionIsOneCell()) return;
    if (!PaneGeometryFor(r, s.activePane, &g_pointerMove.geometry)) return;
    g_pointerMove.known = true;
    g_pointerMove.area = r->children->area;
    g_pointerMove.pane = s.activePane;
}

void PanePointerMoveShow() {
    const PointerMoveStart start = g_pointerMove;
    g_pointerMove = PointerMoveStart{};
    SheetWindowRecord* r = WindowCurrent();
    PaneGeometry now;
    const bool narrow = start.known && r != nullptr && r->children != nullptr && r->children->area == start.area &&
                        DisplayStateLive().paneCount == 1 && DisplayStateLive().activePane == start.pane &&
                        SelectionIsOneCell() && PaneGeometryFor(r, start.pane, &now) &&
                        SameView(start.geometry, now);
    if (!narrow || !InvalidatePointerCell(start.area, PointerWas(start.geometry, now)) ||
        !InvalidatePointerCell(start.area, now)) {
        SheetAreaInvalidateActive();
    }
    ShownNote(r);
}

void PaneShownFollow() {
    const PaneShown before = g_shown;
    SheetWindowRecord* r = WindowCurrent();
    ShownNote(r);
    // Another window or pane came to the front: its own activation painted it.
    if (!before.known || !g_shown.known || before.area != g_shown.area || before.pane != g_shown.pane) return;
    const PaneGeometry& a = before.geometry;
    const PaneGeometry& b = g_shown.geometry;
    const bool samePointer = a.pointerColumn == b.pointerColumn && a.pointerRow == b.pointerRow;
    const bool sameSolid = a.solidColumn == b.solidColumn && a.solidRow == b.solidRow;
    if (samePointer && sameSolid && SameView(Unsolid(a), Unsolid(b))) return;
    const bool narrow = SameView(a, b) && DisplayStateLive().paneCount == 1 && SelectionIsOneCell();
    if (!narrow || !InvalidatePointerCell(before.area, PointerWas(a, b)) || !InvalidatePointerCell(before.area, b)) {
        SheetAreaInvalidateActive();
    }
}

void PaneGeometrySelectActive() {
    SheetWindowRecord* r = WindowCurrent();
    PaneGeometry g;
    if (r && PaneGeometryFor(r, DisplayStateLive().activePane, &g)) g_geometry = g;
}

const PaneGeometry& PaneGeometryCurrent() { return g_geometry; }

int ColumnAtPixel(const PaneLayout& l, int x, int* inside, int* toEdge) {
    return Walk(l.columns, l.colWidth, l.cells.left, x, kSheetColumns, inside, toEdge);
}

int RowAtPixel(const PaneLayout& l, int y, int* inside, int* toEdge) {
    return Walk(l.rows, l.rowHeight, l.cells.top, y, kSheetRows, inside, toEdge);
}

int ScrollColToPixel(int x) {
    PaneLayout l;
    PaneLayoutCompute(g_geometry, &l);
    return ColumnAtPixel(l, x, &g_remainders.colInside, &g_remainders.colToEdge);
}

int ScrollRowToPixel(int y) {
    PaneLayout l;
    PaneLayoutCompute(g_geometry, &l);
    return RowAtPixel(l, y, &g_remainders.rowInside, &g_remainders.rowToEdge);
}

const PixelRemainders& PixelRemaindersLast() { return g_remainders; }

namespace {

// A left-button press is tracked until the button comes up: every move of
// the mouse to another cell (column, row) extends the selection to it.
enum class Track { kNone, kCells, kColumns, kRows, kColumnWidth, kRowHeight, kPoint };
Track g_tracking = Track::kNone;
// The block the corner handle was pressed on, while its drag lasts (start
// kAddrNone otherwise): at the release its lines are filled on.
RangeRecord g_cornerSource;
int g_frameAnchor = 0;   // the column or row a frame drag started from
// A border drag: the column or row resized, the border's pixel, where the
// press was (the drag is measured from it, so a click changes nothing) and
// where the inverted marker line is drawn.
int g_resizeIndex = 0;
int g_resizeEdge = 0;
int g_resizePress = 0;
int g_resizeMarker = -1;
// Held beyond the cells, the drag goes on scrolling by the timer from the
// last point the mouse was at.
constexpr UINT kTimerAutoScroll = 85;
constexpr UINT kAutoScrollMs = 55;
POINT g_lastPoint{0, 0};
bool g_autoScroll = false;

// The cell under a point of the active pane, brought within the cells it
// shows (the mouse may be held beyond them while tracking).
bool CellUnder(int x, int y, bool clamp, CellAddr* out) {
    PaneLayout l;
    PaneLayoutCompute(g_geometry, &l);
    if (l.columns.empty() || l.rows.empty()) return false;
    if (!clamp && !PanePointInCells(l, POINT{x, y})) return false;
    x = std::clamp(x, static_cast<int>(l.cells.left), static_cast<int>(l.cells.right) - 1);
    y = std::clamp(y, static_cast<int>(l.cells.top), static_cast<int>(l.cells.bottom) - 1);
    int column = ScrollColToPixel(x);
    int row = ScrollRowToPixel(y);
    if (column >= kSheetColumns) column = *std::max_element(l.columns.begin(), l.columns.end());
    if (row >= kSheetRows) row = *std::max_element(l.rows.begin(), l.rows.end());
    *out = AddrMake(static_cast<uint32_t>(std::max(column, 0)), static_cast<uint32_t>(std::max(row, 0)),
                    static_cast<uint32_t>(g_geometry.sheet));
    return true;
}

// The cell a drag reaches at a point: under it inside the cells; beyond
// them, one past the last (first) one shown, so that the pane scrolls on.
// Sets *outside when the point lies beyond the cells.
bool DragCell(int x, int y, CellAddr* out, bool* outside) {
    PaneLayout l;
    PaneLayoutCompute(g_geometry, &l);
    if (!CellUnder(x, y, true, out)) return false;
    int column = AddrColumn(*out), row = AddrRow(*out);
    *outside = false;
    if (y >= l.cells.bottom) {
        row = std::min(row + 1, kSheetRows - 1);
        *outside = true;
    } else if (y < l.cells.top) {
        row = std::max(std::max(row, g_geometry.topRow) - 1, 0);
        *outside = true;
    }
    if (x >= l.cells.right) {
        column = std::min(column + 1, kSheetColumns - 1);
        *outside = true;
    } else if (x < l.cells.left) {
        column = std::max(std::max(column, g_geometry.leftColumn) - 1, 0);
        *outside = true;
    }
    *out = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(g_geometry.sheet));
    return true;
}

void AutoScroll(SheetWindowRecord* r, bool on) {
    HWND area = r && r->children ? r->children->area : 0;
    if (area == 0 || on == g_autoScroll) return;
    g_autoScroll = on;
    if (on) {
        SetTimer(area, kTimerAutoScroll, kAutoScrollMs, nullptr);
    } else {
        KillTimer(area, kTimerAutoScroll);
    }
}

// While the area holds the mouse for a drag, losing the capture (another
// window took it) or Escape ends the drag: a border drag then changes
// nothing. The area's procedure is wrapped for the time of the drag, and a
// message hook catches the Escape key before the key handling sees it.
SheetWindowRecord* g_captureRecord = nullptr;
WNDPROC g_areaProc = nullptr;
HWND g_areaHooked = 0;
bool g_escapeHooked = false;
void TrackEnd(SheetWindowRecord* r, int x, int y, bool apply);

void TrackCaptureRelease();

LRESULT CaptureGuardProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC base = g_areaProc;
    if (msg == WM_CAPTURECHANGED && hwnd == g_areaHooked && g_tracking != Track::kNone && g_captureRecord != nullptr) {
        TrackEnd(g_captureRecord, 0, 0, false);
    }
    return base != nullptr ? CallWindowProc(base, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT EscapeHook(int code, WPARAM wParam, LPARAM lParam) {
    MSG* m = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && m != nullptr && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE && g_tracking != Track::kNone &&
        g_captureRecord != nullptr) {
        TrackEnd(g_captureRecord, 0, 0, false);
        m->message = WM_NULL;
    }
    return CallNextHookEx(0, code, wParam, lParam);
}

void TrackCapture(SheetWindowRecord* r) {
    HWND area = r && r->children ? r->children->area : 0;
    if (area == 0) return;
    g_captureRecord = r;
    if (g_areaHooked != area) {
        TrackCaptureRelease();
        g_areaProc = GetWindowProc(area);
        SetWindowProc(area, CaptureGuardProc);
        g_areaHooked = area;
    }
    if (!g_escapeHooked) {
        SetWindowsHookEx(WH_GETMESSAGE, EscapeHook, 0, 0);
        g_escapeHooked = true;
    }
    if (GetCapture() != area) SetCapture(area);
}

void TrackCaptureRelease() {
    if (g_escapeHooked) {
        UnhookWindowsHook(WH_GETMESSAGE, EscapeHook);
        g_escapeHooked = false;
    }
    if (g_areaHooked != 0 && IsWindow(g_areaHooked) && GetWindowProc(g_areaHooked) == CaptureGuardProc) {
        SetWindowProc(g_areaHooked, g_areaProc);
    }
    g_areaHooked = 0;
    g_areaProc = nullptr;
}

// The drag of a range in the cells to a point.
void DragTo(SheetWindowRecord* r, int x, int y) {
    g_lastPoint = POINT{x, y};
    PaneGeometrySelectActive();
    CellAddr cell = kAddrNone;
    bool outside = false;
    if (!DragCell(x, y, &cell, &outside)) return;
    AutoScroll(r, outside);
    if (cell == CellPointerGet()) return;
    SelExtendBegin();
    if (GotoCell(cell) == 0) {
        SelExtendFollow();
        SheetAreaInvalidateActive();
    }
}

CellAddr At(int column, int row) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(g_geometry.sheet));
}

// Whole columns from the anchor's to column (rows likewise) as the current
// range; a press starts a new one unless Shift extends the current.
void FrameSelect(Track kind, int index, bool extend) {
    RangeRecord current;
    bool have = SelListCurrent(&current) != 0;
    if (!extend || !have) {
        if (!extend) SelListClear();
        g_frameAnchor = index;
    } else {
        g_frameAnchor = kind == Track::kColumns ? AddrColumn(current.start) : AddrRow(current.start);
    }
    RangeRecord r = kind == Track::kColumns ? RangeMake(At(g_frameAnchor, 0), At(index, kSheetRows - 1))
                                            : RangeMake(At(0, g_frameAnchor), At(kSheetColumns - 1, index));
    if (extend && have) {
        SelListSetCurrent(r);
    } else {
        SelListAppend(r);
    }
}

// A finished frame selection, recorded as the selection command's line
// (merged with the line a drag over more letters or numbers wrote before).
void FrameSelectRecord() {
    RangeRecord current;
    if (SelListCurrent(&current, true) == 0) return;
    auto line = DisplayHooksGet().macroLine;
    if (line == nullptr) return;
    RangeRecord cell = RangeMake(CellPointerGet(), CellPointerGet());
    line("{%m %r;%r}", 1, kMacroSelectRange, &current, &cell);
}

void FrameFollow(int x, int y) {
    PaneLayout l;
    PaneLayoutCompute(g_geometry, &l);
    if (l.columns.empty() || l.rows.empty()) return;
    if (g_tracking == Track::kColumns) {
        x = std::clamp(x, static_cast<int>(l.cells.left), static_cast<int>(l.cells.right) - 1);
        int c = std::min(ScrollColToPixel(x), kSheetColumns - 1);
        SelListSetCurrent(RangeMake(At(g_frameAnchor, 0), At(std::max(c, 0), kSheetRows - 1)));
    } else {
        y = std::clamp(y, static_cast<int>(l.cells.top), static_cast<int>(l.cells.bottom) - 1);
        int r = std::min(ScrollRowToPixel(y), kSheetRows - 1);
        SelListSetCurrent(RangeMake(At(0, g_frameAnchor), At(kSheetColumns - 1, std::max(r, 0))));
    }
}

// The column (row) whose border lies under a point of the letters (numbers)
// band: within two pixels (one for rows) of the left edge the one before,
// of the right edge the one under the point. Column A and row 1 are
// reached from their neighbours' side. -1 when the point is on no border;
// *edge gets the border's pixel.
int BorderUnder(const PaneLayout& l, bool columns, int at, int* edge) {
    int inside = 0, toEdge = 0;
    int index = columns ? ColumnAtPixel(l, at, &inside, &toEdge) : RowAtPixel(l, at, &inside, &toEdge);
    const std::vector<int>& ids = columns ? l.columns : l.rows;
    const std::vector<int>& pos = columns ? l.colX : l.rowY;
    const std::vector<int>& size = columns ? l.colWidth : l.rowHeight;
    int near = columns ? 3 : 2;
    int slot = -1;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == index && size[i] > 0) slot = static_cast<int>(i);
    if (slot < 0 || index == 0) return -1;
    if (toEdge < near) {
        *edge = pos[slot] + size[slot];
        return index;
    }
    if (inside < near) {
        // The visible one before it, whose right edge this is.
        for (int i = slot - 1; i >= 0; --i) {
            if (size[i] == 0) continue;
            *edge = pos[slot];
            return ids[i];
        }
    }
    return -1;
}

void ResizeMarkerInvert(SheetWindowRecord* r, const PaneLayout& l) {
    if (g_resizeMarker < 0 || !r || !r->children) return;
    HDC dc = GetDC(r->children->area);
    if (g_tracking == Track::kColumnWidth) {
        PatBlt(dc, g_resizeMarker, l.pane.top, 1, l.pane.bottom - l.pane.top, DSTINVERT);
    } else {
        PatBlt(dc, l.pane.left, g_resizeMarker, l.pane.right - l.pane.left, 1, DSTINVERT);
    }
    ReleaseDC(r->children->area, dc);
}

void ColumnFit(SheetWindowRecord* r, int column);
void RowFit(int row);

void BorderPress(const PaneLayout& l, bool columns, int x, int y) {
    int edge = 0;
    int index = BorderUnder(l, columns, columns ? x : y, &edge);
    if (index < 0) return;
    g_tracking = columns ? Track::kColumnWidth : Track::kRowHeight;
    g_resizeIndex = index;
    g_resizeEdge = edge;
    g_resizePress = columns ? x : y;
    g_resizeMarker = -1;
    // What the press turns out to be: a double click fits, a click alone
    // changes nothing, a drag moves the border.
    SheetWindowRecord* r = WindowCurrent();
    HWND area = r && r->children ? r->children->area : 0;
    if (area == 0) return;
    int kind = ClickKind(area, columns ? 1 : 2);
    if (kind == kClickDrag) return;
    g_tracking = Track::kNone;
    if (kind != kClickDouble) return;
    if (columns) {
        ColumnFit(r, index);
    } else {
        RowFit(index);
    }
    SheetAreaInvalidateActive();
}

// The second table's view of a sheet takes the first table's column
// layout: a width set from either pane of a split shows in both.
void SecondViewColumnsFollow(int sheet) {
    if (!SheetViewExists(1, sheet)) return;
    SheetView* from = SheetViewOf(0, sheet);
    SheetView* to = SheetViewOf(1, sheet);
    std::copy(std::begin(from->widths), std::end(from->widths), std::begin(to->widths));
    std::copy(std::begin(from->savedWidths), std::end(from->savedWidths), std::begin(to->savedWidths));
    to->explicitWidths = from->explicitWidths;
    to->hiddenCount = from->hiddenCount;
    to->defaultWidth = from->defaultWidth;
    to->flags |= kSvColumnLayout | kSvRepaintWhole;
}

// The border of a column dragged by dx pixels: the width in whole
// characters; a column made narrower than one character is hidden and the
// rest of the shortening goes on to the visible columns on its left.
// The whole columns first..last of a sheet, as the recorder writes them.
RangeRecord ColumnsRange(int sheet, int first, int last) {
    return RangeMake(AddrMake(static_cast<uint32_t>(first), 0, static_cast<uint32_t>(sheet)),
                     AddrMake(static_cast<uint32_t>(last), kMaxRow, static_cast<uint32_t>(sheet)));
}

RangeRecord RowRange(int sheet, int row) {
    return RangeMake(AddrMake(0, static_cast<uint32_t>(row), static_cast<uint32_t>(sheet)),
                     AddrMake(kMaxColumn, static_cast<uint32_t>(row), static_cast<uint32_t>(sheet)));
}

void ColumnResizeApply(int column, int dx) {
    const PaneGeometry& g = g_geometry;
    int unit = PaneCharUnit(g);
    int sheet = g.sheet;
    int pixels = ColWidthPixels(g, column) + dx;
    int hiddenLast = column;
    while (pixels < unit && column >= 0) {
        if (ColHide(sheet, sheet, column, column) != kErrOk) return;
        RangeRecord hidden = ColumnsRange(sheet, column, hiddenLast);
        DisplayMacroLine("{%m %r}", kMacroColumnsHide, &hidden);
        int carry = std::min(pixels, 0);
        do {
            --column;
        } while (column >= 0 && ColWidthChars(g, column) == 0);
        if (column < 0) break;
        hiddenLast = column;
        pixels = ColWidthPixels(g, column) + carry;
    }
    if (column >= 0) {
        int width = std::min(pixels / unit, static_cast<int>(kColWidthMax));
        if (width != ColWidthChars(g, column) &&
            ColWidthSet(sheet, sheet, column, column, static_cast<uint8_t>(width)) == kErrOk) {
            RangeRecord set = ColumnsRange(sheet, column, column);
            DisplayMacroLine("{%m %d;%r}", kMacroColumnWidth, width, &set);
        }
    }
    SecondViewColumnsFollow(sheet);
}

// The border of a row dragged by dy pixels: its height in points, 1 to 255.
void RowResizeApply(int row, int dy) {
    const PaneGeometry& g = g_geometry;
    int pixels = RowHeightPixels(g, row) + dy;
    int points = std::clamp(MulDivRound(std::max(pixels, 0), 100, PanePixelsPer100Points(g)), 1, 255);
    uint16_t word = RowHeightGet(g.sheet, row);
    if ((word & 0xFF) == points) return;
    // The baseline keeps its distance from the top of the row.
    int ascent = std::max(0, (word & 0xFF) - static_cast<int>(RowHeightSecond()));
    if (RowHeightSet(g.sheet, row, static_cast<uint16_t>(points), static_cast<uint16_t>(ascent)) != kErrOk) return;
    RangeRecord set = RowRange(g.sheet, row);
    DisplayMacroLine("{%m %d;%r}", kMacroRowHeight, points, &set);
}

// A double click on a column border fits the column to its widest entry
// on the pane's sheet; when the column is selected whole, every column of
// the selection's whole-column ranges is fitted (hidden ones stay hidden).
void ColumnFit(SheetWindowRecord* r, int column) {
    HWND area = r->children ? r->children->area : 0;
    HDC dc = area ? GetDC(area) : 0;
    if (dc == 0) return;
    const PaneGeometry& g = g_geometry;
    int sheet = g.sheet;
    auto fit = [&](int c) {
        int chars = ColumnWidestChars(dc, g, c);
        if (chars > 0 && chars != ColWidthChars(g, c)) ColWidthSet(sheet, sheet, c, c, static_cast<uint8_t>(chars));
    };
    if (SelColumnWhole(column)) {
        RangeRecord range;
        SelIter it;
        for (int more = SelListNext(true, &range, &it, true); more == 1; more = SelListNext(false, &range, &it, true)) {
            bool whole = AddrRow(range.start) == 0 && AddrRow(range.end) == kMaxRow;
            if (!whole || sheet < AddrSheet(range.start) || sheet > AddrSheet(range.end)) continue;
            for (int c = AddrColumn(range.start); c <= AddrColumn(range.end); ++c) {
                if (ColWidthChars(g, c) > 0) fit(c);
            }
            RangeRecord fitted = ColumnsRange(sheet, AddrColumn(range.start), AddrColumn(range.end));
            DisplayMacroLine("{%m %r}", kMacroColumnsFit, &fitted);
        }
    } else {
        fit(column);
        RangeRecord fitted = ColumnsRange(sheet, column, column);
        DisplayMacroLine("{%m %r}", kMacroColumnsFit, &fitted);
    }
    ReleaseDC(area, dc);
    SecondViewColumnsFollow(sheet);
    for (int p = 0; p < DisplayStateLive().paneCount; ++p) {
        if (SheetViewSelectPane(p)) PaneVisibleColumnsUpdate(p);
    }
    SheetViewSelectActive();
}

// A double click on a row border fits the row to its tallest entry.
void RowFit(int row) {
    CellAddr a = At(0, row);
    ModelFitRowHeights(RangeMake(a, At(kSheetColumns - 1, row)), 0, 1);
    RangeRecord fitted = RowRange(AddrSheet(a), row);
    DisplayMacroLine("{%m %r}", kMacroRowsFit, &fitted);
}

void ResizeFinish(SheetWindowRecord* r, int x, int y, bool apply) {
    PaneLayout l;
    PaneLayoutCompute(g_geometry, &l);
    ResizeMarkerInvert(r, l);
    g_resizeMarker = -1;
    ResizeShowClear();
    if (!apply) return;
    if (g_tracking == Track::kColumnWidth) {
        if (x != g_resizePress) ColumnResizeApply(g_resizeIndex, x - g_resizePress);
    } else if (y != g_resizePress) {
        RowResizeApply(g_resizeIndex, y - g_resizePress);
    }
    for (int p = 0; p < DisplayStateLive().paneCount; ++p) {
        if (SheetViewSelectPane(p)) PaneVisibleColumnsUpdate(p);
    }
    SheetViewSelectActive();
}

void ResizeFollow(SheetWindowRecord* r, int x, int y) {
    PaneLayout l;
    PaneLayoutCompute(g_geometry, &l);
    // The marker follows the border, moved as far as the mouse moved.
    int at = g_tracking == Track::kColumnWidth
                 ? std::clamp<int>(g_resizeEdge + x - g_resizePress, l.cells.left, l.pane.right - 1)
                 : std::clamp<int>(g_resizeEdge + y - g_resizePress, l.cells.top, l.pane.bottom - 1);
    if (at == g_resizeMarker) return;
    ResizeMarkerInvert(r, l);
    g_resizeMarker = at;
    ResizeMarkerInvert(r, l);
    // The status line tells what the border would give if let go here.
    if (g_tracking == Track::kColumnWidth) {
        ResizeWidthShow(ColWidthPixels(g_geometry, g_resizeIndex) + x - g_resizePress, PaneCharUnit(g_geometry));
    } else {
        ResizeHeightShow(RowHeightPixels(g_geometry, g_resizeIndex) + y - g_resizePress,
                         PanePixelsPer100Points(g_geometry));
    }
}

// Whether the current range already holds the whole block a right press
// on the frame would select: the quick menu then acts on the selection.
bool FrameBlockSelected(const RangeRecord& block) {
    RangeRecord current;
    if (SelListCurrent(&current) == 0) return false;
    return AddrSheet(current.start) == AddrSheet(block.start) && AddrRow(current.start) <= AddrRow(block.start) &&
           AddrRow(current.end) >= AddrRow(block.end) && AddrColumn(current.start) <= AddrColumn(block.start) &&
           AddrColumn(current.end) >= AddrColumn(block.end);
}

// A press on the frame: the column letters select columns, the row numbers
// rows, the corner the whole sheet. Presses near the border between two
// letters or numbers are left for resizing. The right button selects as
// the left does (before the quick menu opens), but neither resizes nor
// drags, and leaves a selection that holds the block as it is. False when
// the press is not on the frame.
bool FramePress(int x, int y, WPARAM keys, bool right = false) {
    PaneLayout l;
    PaneLayoutCompute(g_geometry, &l);
    if (l.columns.empty() || l.rows.empty() || !PanePointInPane(l, POINT{x, y})) return false;
    bool inLetters = y < l.cells.top && x >= l.cells.left;
    bool inNumbers = x < l.cells.left && y >= l.cells.top;
    bool inCorner = x < l.cells.left && y < l.cells.top;
    bool extend = !right && (keys & MK_SHIFT) != 0;
    if (inCorner) {
        const RangeRecord all = RangeMake(At(0, 0), At(kSheetColumns - 1, kSheetRows - 1));
        if (right && FrameBlockSelected(all)) return true;
        SelListClear();
        SelListAppend(all);
        GotoCell(At(g_geometry.leftColumn, g_geometry.topRow));
        return true;
    }
    if (inLetters) {
        int c = ScrollColToPixel(x);
        const PixelRemainders& rem = PixelRemaindersLast();
        if (c >= kSheetColumns) return true;
        if (rem.colInside < 3 || rem.colToEdge < 3) {
            if (!right) BorderPress(l, true, x, y);
            return true;
        }
        if (right && FrameBlockSelected(RangeMake(At(c, 0), At(c, kSheetRows - 1)))) return true;
        FrameSelect(Track::kColumns, c, extend);
        if (!extend) GotoCell(At(c, g_geometry.topRow));
        if (!right) g_tracking = Track::kColumns;
        return true;
    }
    if (inNumbers) {
        int r = ScrollRowToPixel(y);
        const PixelRemainders& rem = PixelRemaindersLast();
        if (r >= kSheetRows) return true;
        if (rem.rowInside < 2 || rem.rowToEdge < 2) {
            if (!right) BorderPress(l, false, x, y);
            return true;
        }
        if (right && FrameBlockSelected(RangeMake(At(0, r), At(kSheetColumns - 1, r)))) return true;
        FrameSelect(Track::kRows, r, extend);
        if (!extend) GotoCell(At(g_geometry.leftColumn, r));
        if (!right) g_tracking = Track::kRows;
        return true;
    }
    return false;
}

// The pane of the window whose rectangle holds a point; -1 when none.
int PaneUnder(SheetWindowRecord* r, int x, int y) {
    const WindowDisplayState* s = ViewWindowState(r->window);
    if (s && (s->viewFlags & kVfZoomed)) return s->activePane;
    for (int p = 0; s && p < s->paneCount; ++p) {
        PaneGeometry g;
        if (!PaneGeometryFor(r, p, &g)) continue;
        if (x >= g.pane.left && x < g.pane.right && y >= g.pane.top && y < g.pane.bottom) return p;
    }
    return -1;
}

// A point in the cells of the frozen titles of a pane.
bool InTitles(const PaneGeometry& g, int x, int y) {
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    if (!PanePointInCells(l, POINT{x, y})) return false;
    return (g.titleColumns > 0 && x < l.scrollLeft) || (g.titleRows > 0 && y < l.scrollTop);
}

bool InTitles(int x, int y) { return InTitles(g_geometry, x, y); }

void TrackEnd(SheetWindowRecord* r, int x, int y, bool apply) {
    if (g_tracking == Track::kNone) return;
    if (g_tracking == Track::kColumnWidth || g_tracking == Track::kRowHeight) ResizeFinish(r, x, y, apply);
    bool cells = g_tracking == Track::kCells;
    bool frame = g_tracking == Track::kColumns || g_tracking == Track::kRows;
    g_tracking = Track::kNone;
    AutoScroll(r, false);
    TrackCaptureRelease();
    g_captureRecord = nullptr;
    if (r->children && GetCapture() == r->children->area) ReleaseCapture();
    if (frame && apply) FrameSelectRecord();
    if (cells) SelExtendEnd();
    // The block the held corner dragged is the selection now, filled.
    SelOutlineEnd();
    RangeRecord source = g_cornerSource;
    g_cornerSource = RangeRecord{};
    if (cells && apply && source.start != kAddrNone) {
        if (auto fill = DisplayHooksGet().fillDragExtend) {
            // The far corner is where the block's extension ends; a press
            // let go without a move leaves it where it was.
            CellAddr anchor = kAddrNone, corner = kAddrNone;
            SelCurrentPair(&anchor, &corner);
            if (corner == kAddrNone) corner = CellPointerGet();
            UndoBeginCommand();
            if (ErrCode e = fill(source, corner)) PanelErrorPost(e);
        }
    }
    SheetAreaInvalidateActive();
}

}  // namespace

HCURSOR PaneCursorAt(SheetWindowRecord* r, int x, int y) {
    if (!r || r != WindowCurrent()) return 0;
    if (g_tracking == Track::kColumnWidth || g_tracking == Track::kRowHeight)
        return SplitCursor(g_tracking == Track::kRowHeight);
    int pane = PaneUnder(r, x, y);
    PaneGeometry g;
    if (DragDropActive() || (g_tracking == Track::kNone && pane == DisplayStateLive().activePane)) {
        // The selection's border offers its cells to be dragged.
        PaneGeometry active;
        if (PaneGeometryFor(r, DisplayStateLive().activePane, &active) &&
            (DragDropActive() || !InTitles(active, x, y))) {
            bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            if (HCURSOR c = DragDropCursorAt(active, x, y, ctrl, shift)) return c;
        }
    }
    if (pane < 0 || !PaneGeometryFor(r, pane, &g)) return 0;
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    int edge = 0;
    if (y < l.cells.top && x >= l.cells.left && BorderUnder(l, true, x, &edge) >= 0) return SplitCursor(false);
    if (x < l.cells.left && y >= l.cells.top && BorderUnder(l, false, y, &edge) >= 0) return SplitCursor(true);
    if (PanePointInCells(l, POINT{x, y}) &&
        ((g.titleColumns > 0 && x < l.scrollLeft) || (g.titleRows > 0 && y < l.scrollTop)))
        return LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    return 0;
}

void PaneMouseMessage(SheetWindowRecord* r, UINT msg, WPARAM keys, int x, int y) {
    if (!r || r != WindowCurrent()) return;
    if (DragDropActive()) {
        // Cells held by their border follow the mouse until the release
        // drops them (Ctrl at the release copies).
        PaneGeometrySelectActive();
        if (msg == WM_LBUTTONUP) {
            DragDropDrop(g_geometry, x, y, (keys & MK_CONTROL) != 0);
        } else if (msg == WM_MOUSEMOVE) {
            if (keys & MK_LBUTTON) {
                DragDropFollow(g_geometry, x, y);
                // Held beyond the cells, the pane scrolls on at each tick.
                g_lastPoint = POINT{x, y};
                PaneLayout l;
                PaneLayoutCompute(g_geometry, &l);
                AutoScroll(r, !PanePointInCells(l, POINT{x, y}));
            } else {
                DragDropAbandon();
            }
        }
        if (!DragDropActive()) AutoScroll(r, false);
        return;
    }
    if (msg == WM_LBUTTONUP) {
        TrackEnd(r, x, y, true);
        return;
    }
    if (msg == WM_MOUSEMOVE) {
        if (g_tracking == Track::kNone) return;
        // A pointing drag whose field stopped pointing under the held
        // button ends here.
        if (!(keys & MK_LBUTTON) || g_tracking == Track::kPoint) {
            TrackEnd(r, 0, 0, false);
            return;
        }
        PaneGeometrySelectActive();
        if (g_tracking == Track::kColumnWidth || g_tracking == Track::kRowHeight) {
            ResizeFollow(r, x, y);
            return;
        }
        if (g_tracking != Track::kCells) {
            FrameFollow(x, y);
            SheetAreaInvalidateActive();
            return;
        }
        DragTo(r, x, y);
        return;
    }
    if (g_tracking == Track::kNone && (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK)) {
        // A press in another pane of a split makes that pane active first.
        int pane = PaneUnder(r, x, y);
        if (pane >= 0 && pane != DisplayStateLive().activePane) PaneActivate(pane);
    }
    if (msg == WM_LBUTTONDBLCLK && g_tracking == Track::kNone) {
        PaneGeometrySelectActive();
        PaneLayout l;
        PaneLayoutCompute(g_geometry, &l);
        int edge = 0, row = -1, column = -1;
        if (x < l.cells.left && y >= l.cells.top && (row = BorderUnder(l, false, y, &edge)) >= 0) {
            RowFit(row);
            SheetAreaInvalidateActive();
            return;
        }
        if (y < l.cells.top && x >= l.cells.left && (column = BorderUnder(l, true, x, &edge)) >= 0) {
            ColumnFit(r, column);
            SheetAreaInvalidateActive();
            return;
        }
    }
    if (msg == WM_RBUTTONDOWN) {
        // The quick menu acts on the selection when the press lies on it;
        // elsewhere the pointer goes to the cell first, as with the left
        // button.
        PaneGeometrySelectActive();
        CellAddr cell = kAddrNone;
        if (g_tracking != Track::kNone) return;
        if (!CellUnder(x, y, false, &cell)) {
            if (!InTitles(x, y) && FramePress(x, y, keys, true)) {
                ViewUpdateRun();
                SheetAreaInvalidateActive();
            }
            return;
        }
        PaneGeometry g = g_geometry;
        g.view = r->view;
        if (SelHitTest(g, x, y)) return;
        SelListClear();
        if (GotoCell(cell) == 0) {
            ViewUpdateRun();
            SheetAreaInvalidateActive();
        }
        return;
    }
    if (msg == WM_LBUTTONDBLCLK) {
        // A double click on the pointer's own cell edits it, as F2 does.
        PaneGeometrySelectActive();
        CellAddr cell = kAddrNone;
        if (CellUnder(x, y, false, &cell) && cell == CellPointerGet()) KeyQueuePut(kKeyEdit, 1, 1);
        return;
    }
    if (msg != WM_LBUTTONDOWN) return;
    PaneGeometrySelectActive();
    CellAddr cell = kAddrNone;
    // The frozen titles are not a place for the pointer.
    if (InTitles(x, y)) return;
    if (!CellUnder(x, y, false, &cell)) {
        if (FramePress(x, y, keys)) {
            if (g_tracking != Track::kNone) TrackCapture(r);
            SheetAreaInvalidateActive();
        }
        return;
    }
    if (g_tracking == Track::kNone) {
        RangeRecord range{};
        BorderHit hit = SelBorderHit(g_geometry, x, y, &range);
        if (hit == BorderHit::kBorder && DragDropBegin(r, g_geometry, x, y)) return;
        SelOutlineEnd();
        if (hit == BorderHit::kCornerHandle && !(keys & (MK_SHIFT | MK_CONTROL))) {
            // The corner handle keeps the selection and drags its far
            // corner: the pointer goes to the range's first cell, which
            // anchors the extension that follows the mouse. Until the
            // release the block dragged shows as an outline over the
            // selection as it was.
            bool held = SelListCount() > 0;
            if (held) SelListSetCurrent(range);
            SelOutlineBegin(held ? &range : nullptr);
            GotoCell(range.start);
            g_cornerSource = range;
            g_tracking = Track::kCells;
            TrackCapture(r);
            SheetAreaInvalidateActive();
            return;
        }
    }
    CellAddr pointer = CellPointerGet();
    if (keys & MK_SHIFT) {
        // Shift: the selection runs from its anchor to the cell clicked.
        SelExtendBegin();
        if (GotoCell(cell) == 0) SelExtendFollow();
    } else if (keys & MK_CONTROL) {
        // Ctrl: one more range; the pointer's cell becomes the first of the
        // collection when nothing was selected.
        RangeRecord current;
        if (!SelListCurrent(&current)) SelListAppend(RangeMake(pointer, pointer));
        if (GotoCell(cell) == 0) SelListAppend(RangeMake(cell, cell));
    } else {
        SelListClear();
        GotoCell(cell);
    }
    g_tracking = Track::kCells;
    TrackCapture(r);
    SheetAreaInvalidateActive();
}

PanePoint PanePointMouse(SheetWindowRecord* r, UINT msg, WPARAM keys, int x, int y) {
    if (!r || r != WindowCurrent()) return PanePoint::kNone;
    if (msg == WM_LBUTTONUP) {
        if (g_tracking != Track::kPoint) return PanePoint::kNone;
        g_tracking = Track::kNone;
        if (r->children && GetCapture() == r->children->area) ReleaseCapture();
        return PanePoint::kNone;
    }
    PaneGeometrySelectActive();
    CellAddr cell = kAddrNone;
    if (msg == WM_MOUSEMOVE) {
        if (g_tracking != Track::kPoint) return PanePoint::kNone;
        bool outside = false;
        if (!(keys & MK_LBUTTON)) {
            g_tracking = Track::kNone;
            if (r->children && GetCapture() == r->children->area) ReleaseCapture();
            return PanePoint::kNone;
        }
        // Beyond the cells the pointer goes one past the last shown, so
        // that each move scrolls the pane on.
        if (!DragCell(x, y, &cell, &outside) || cell == CellPointerGet() || GotoCell(cell) != 0)
            return PanePoint::kNone;
        ViewUpdateRun();
        SheetAreaInvalidateActive();
        return PanePoint::kMoved;
    }
    if (msg != WM_LBUTTONDOWN || g_tracking != Track::kNone) return PanePoint::kNone;
    int pane = PaneUnder(r, x, y);
    if (pane >= 0 && pane != DisplayStateLive().activePane) {
        PaneActivate(pane);
        PaneGeometrySelectActive();
    }
    if (InTitles(x, y) || !CellUnder(x, y, false, &cell) || GotoCell(cell) != 0) return PanePoint::kNone;
    g_tracking = Track::kPoint;
    if (r->children && r->children->area) SetCapture(r->children->area);
    ViewUpdateRun();
    SheetAreaInvalidateActive();
    return PanePoint::kPressed;
}

namespace {

bool CellEmpty(int column, int row, int sheet) {
    return CellRefIsEmpty(CellRefGet(AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row),
                                              static_cast<uint32_t>(sheet))));
}

// The columns of a row that a change of one cell may have altered on the
// screen: the cell itself; the neighbours its label covered when last
// painted; and, when it now holds a label or nothing, the empty neighbours
// a label (its own or one further left) may now run over. A number stays
// in its cell.
void ChangedSpan(int column, int row, int sheet, int lastShown, int* first, int* last) {
    CellAddr a = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
    *first = column;
    *last = column;
    int f = 0, l = 0;
    if (PaneOverflowLast(a, &f, &l)) {
        *first = std::min(*first, f);
        *last = std::max(*last, l);
    }
    // A label to the left that ran over this cell is cut by an entry here
    // (or runs on when the cell was emptied): the columns it covered
    // beyond this one change too.
    int left = column - 1;
    while (left >= 0 && CellEmpty(left, row, sheet)) --left;
    const CellAddr label =
        AddrMake(static_cast<uint32_t>(std::max(left, 0)), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
    if (left >= 0 && PaneOverflowLast(label, &f, &l) && l >= column) {
        *first = std::min(*first, f);
        *last = std::max(*last, l);
    }
    char prefix = LabelPrefixAt(a);
    bool empty = CellEmpty(column, row, sheet);
    if (!empty && prefix == 0) return;
    int c = column + 1;
    while (c <= lastShown && CellEmpty(c, row, sheet)) ++c;
    *last = std::max(*last, std::min(c, lastShown));
    uint8_t style[kStyleRecordSize] = {};
    if (!empty) CellStyleGet(sheet, row, column, style);
    const int hAlign = (style[5] >> 2) & 7;
    if (prefix == '"' || prefix == '^' || (prefix == '\'' && (hAlign == kAlignRight || hAlign == kAlignCentre))) {
        // Right-aligned and centred labels may run left as well (by their
        // prefix or by their style).
        c = column - 1;
        while (c > 0 && CellEmpty(c, row, sheet)) --c;
        *first = std::min(*first, std::max(c, 0));
    }
}

// Invalidates in one pane what the changed cells of its sheet cover: for
// every shown row inside the sheet's changed box, the columns of the box
// widened by what each change may have altered.
int PaneInvalidateChanged(HWND area, const PaneGeometry& g) {
    CellBox box = ChangedMapBox(g.sheet);
    if (box.firstColumn == 0xFFFF) return 0;
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    if (l.columns.empty()) return 0;
    int lastShown = *std::max_element(l.columns.begin(), l.columns.end());
    int asked = 0;
    for (int row : l.rows) {
        if (row < box.firstRow || row > box.lastRow) continue;
        CellAddr rowAt = AddrMake(0, static_cast<uint32_t>(row), static_cast<uint32_t>(g.sheet));
        const uint8_t* bits = ChangedMapRowBits(rowAt, true);
        int first = kSheetColumns, last = -1;
        for (int c = box.firstColumn; c <= box.lastColumn && c < kSheetColumns; ++c) {
            if (!(bits[c >> 3] & (1u << (c & 7)))) continue;
            int f = c, e = c;
            ChangedSpan(c, row, g.sheet, lastShown, &f, &e);
            first = std::min(first, f);
            last = std::max(last, e);
        }
        if (last < 0) continue;
        CellAddr start = AddrMake(static_cast<uint32_t>(first), static_cast<uint32_t>(row),
                                  static_cast<uint32_t>(g.sheet));
        CellAddr end = AddrMake(static_cast<uint32_t>(last), static_cast<uint32_t>(row), static_cast<uint32_t>(g.sheet));
        if (PaneInvalidateCells(area, g, start, end)) ++asked;
    }
    return asked;
}

// Every pane of one worksheet window that shows a changed sheet.
int WindowInvalidateChanged(SheetWindowRecord* r) {
    const WindowDisplayState* s = ViewWindowState(r->window);
    if (!s) return 0;
    int asked = 0;
    for (int p = 0; p < s->paneCount; ++p) {
        int sheet = s->panes[p].sheet;
        if (!SheetChangedBitTest(sheet) && ChangedMapBox(sheet).firstColumn == 0xFFFF) continue;
        PaneGeometry g;
        if (!PaneGeometryFor(r, p, &g)) continue;
        if (ChangedMapBox(sheet).firstColumn == 0xFFFF) {
            // The sheet changed as a whole (its attribute record): the pane.
            RECT whole = g.pane;
            InvalidateRect(r->children->area, &whole, FALSE);
            ++asked;
        } else {
            asked += PaneInvalidateChanged(r->children->area, g);
        }
    }
    return asked;
}

bool AnySheetChanged() {
    for (int sheet = 0; sheet < 256; ++sheet)
        if (SheetChangedBitTest(sheet)) return true;
    return false;
}

}  // namespace

int IdleDisplayUpdate() {
    // An update already running is not entered again.
    uint8_t before = g_idleNesting++;
    if (before != 0 && before != 255) {
        g_idleNesting = before;
        return 0;
    }
    int asked = 0;
    if (ChangedMapAny() || AnySheetChanged()) {
        SheetWindowRecord* active = WindowCurrent();
        for (SheetWindowRecord* r = SheetWindowNext(nullptr); r; r = r->next) {
            if (r->kind != kKindWorksheet || !r->children || !r->children->area) continue;
            bool lend = r != active;
            if (lend) ViewWindowStateLend(r->window);
            asked += WindowInvalidateChanged(r);
            if (lend) ViewWindowStateReturn();
        }
        // Every window has taken what it shows of the changes.
        ChangedMapClear();
        SheetChangedBitsClear();
    }
    TabsFollowPanes();
    SheetWindowTitleFollowFile();
    g_idleNesting = before;
    return asked ? 1 : 0;
}

void PaneMouseTimer(SheetWindowRecord* r, UINT id) {
    if (id != kTimerAutoScroll) return;
    if (DragDropActive() && r && r == WindowCurrent()) {
        PaneGeometrySelectActive();
        if (!DragDropScrollStep(g_geometry, g_lastPoint.x, g_lastPoint.y)) AutoScroll(r, false);
        return;
    }
    if (g_tracking != Track::kCells || !r || r != WindowCurrent()) {
        AutoScroll(r, false);
        return;
    }
    DragTo(r, g_lastPoint.x, g_lastPoint.y);
}
