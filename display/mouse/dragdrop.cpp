#include "display/mouse/dragdrop.h"

#include <algorithm>

#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "display/display.h"
#include "display/nav/pointer.h"
#include "display/paint/panepaint.h"
#include "display/panes/layouts.h"
#include "display/select/selection.h"
#include "display/services/paneview.h"
#include "display/state/hooks.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/views.h"
#include "display/windows/records.h"
#include "model/cells/store.h"
#include "model/structure/copymove.h"
#include "model/structure/structure.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"

namespace {

// The cursor resources of the resource library; the system's shapes stand
// in where the library has none.
constexpr int kCursorMoveCells = 28;
constexpr int kCursorCopyCells = 51;
constexpr int kCursorCopyShift = 54;
constexpr int kCursorCornerHandle = 49;
constexpr int kCursorDragCopy = 35;
constexpr int kCursorDrag = 36;
constexpr int kBand = 3;        // pixels inside each edge that take a press
constexpr int kOutline = 2;     // the width of the outline that follows the mouse

// The cells picked up: where they came from, where the mouse took hold of
// them (as an offset inside them) and of the pointer, and where the outline
// stands now: in a pane of the window they came from, or of another
// worksheet window the mouse went over.
struct Drag {
    bool active = false;
    SheetWindowRecord* record = nullptr;
    SheetWindowRecord* over = nullptr;
    int overPane = 0;
    RangeRecord source{};
    bool listWasEmpty = true;
    int grabColumn = 0, grabRow = 0;
    int pointerColumn = 0, pointerRow = 0;
    RangeRecord target{};
    RECT outline{0, 0, 0, 0};
    bool outlineShown = false;
    HHOOK hook = 0;
};
Drag g_drag;

RangeRecord Ordered(RangeRecord r) {
    RangeOrderCorners(&r);
    return r;
}

bool WholeColumns(const RangeRecord& r) { return AddrRow(r.start) == 0 && AddrRow(r.end) == kMaxRow; }
bool WholeRows(const RangeRecord& r) { return AddrColumn(r.start) == 0 && AddrColumn(r.end) == kMaxColumn; }

int ConfigInt(const char* key, int fallback) {
    int row = CfgRowFind(key);
    return row < 0 ? fallback : CfgValues.ints[row];
}

HCURSOR LibraryCursor(int id, WORD system) {
    if (HMODULE lib = GetModuleHandle("QZWHEAP.DLL")) {
        if (HCURSOR c = LoadCursor(lib, MAKEINTRESOURCE(id))) return c;
    }
    return LoadCursor(0, MAKEINTRESOURCE(system));
}

// The cell under a point of the pane, the point first brought inside the
// cells it shows.
bool CellAt(const PaneGeometry& g, int x, int y, int* column, int* row) {
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    if (l.columns.empty() || l.rows.empty()) return false;
    x = std::clamp(x, static_cast<int>(l.cells.left), static_cast<int>(l.cells.right) - 1);
    y = std::clamp(y, static_cast<int>(l.cells.top), static_cast<int>(l.cells.bottom) - 1);
    int inside = 0, toEdge = 0;
    int c = ColumnAtPixel(l, x, &inside, &toEdge);
    int r = RowAtPixel(l, y, &inside, &toEdge);
    if (c >= kSheetColumns) c = *std::max_element(l.columns.begin(), l.columns.end());
    if (r >= kSheetRows) r = *std::max_element(l.rows.begin(), l.rows.end());
    *column = std::max(c, 0);
    *row = std::max(r, 0);
    return true;
}

// The outline is painted over what the pane shows; taking it away paints
// the pane again under it, so a paint that came in between leaves no
// trace.
RECT Strip(int left, int top, int right, int bottom) {
    return RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                static_cast<int16_t>(bottom)};
}

void OutlineHide() {
    if (!g_drag.outlineShown || !g_drag.over || !g_drag.over->children) return;
    HWND area = g_drag.over->children->area;
    const RECT& o = g_drag.outline;
    const RECT strips[] = {Strip(o.left, o.top, o.right, o.top + kOutline),
                           Strip(o.left, o.bottom - kOutline, o.right, o.bottom),
                           Strip(o.left, o.top, o.left + kOutline, o.bottom),
                           Strip(o.right - kOutline, o.top, o.right, o.bottom)};
    for (const RECT& s : strips) InvalidateRect(area, &s, FALSE);
    g_drag.outlineShown = false;
    UpdateWindow(area);
}

void OutlineShow(const PaneGeometry& g) {
    if (!g_drag.over || !g_drag.over->children) return;
    RECT r{0, 0, 0, 0};
    if (!PaneRangeRect(g, g_drag.target.start, g_drag.target.end, &r)) return;
    HWND area = g_drag.over->children->area;
    // What waits to be painted is painted first, under the outline.
    UpdateWindow(area);
    HDC dc = GetDC(area);
    if (dc == 0) return;
    int w = r.right - r.left, h = r.bottom - r.top;
    PatBlt(dc, r.left, r.top, w, std::min(kOutline, h), DSTINVERT);
    if (h > kOutline) PatBlt(dc, r.left, r.bottom - kOutline, w, kOutline, DSTINVERT);
    if (h > 2 * kOutline) {
        PatBlt(dc, r.left, r.top + kOutline, std::min(kOutline, w), h - 2 * kOutline, DSTINVERT);
        if (w > kOutline) PatBlt(dc, r.right - kOutline, r.top + kOutline, kOutline, h - 2 * kOutline, DSTINVERT);
    }
    ReleaseDC(area, dc);
    g_drag.outline = r;
    g_drag.outlineShown = true;
}

// The source's shape with its grab cell under the given cell, kept on the
// sheet, from the given sheet on.
RangeRecord TargetFor(int column, int row, uint32_t sheet) {
    const RangeRecord& s = g_drag.source;
    int width = AddrColumn(s.end) - AddrColumn(s.start);
    int height = AddrRow(s.end) - AddrRow(s.start);
    int c = std::clamp(column - g_drag.grabColumn, 0, static_cast<int>(kMaxColumn) - width);
    int r = std::clamp(row - g_drag.grabRow, 0, static_cast<int>(kMaxRow) - height);
    uint32_t s1 = std::min<uint32_t>(sheet + AddrSheet(s.end) - AddrSheet(s.start), kMaxSheet);
    return RangeMake(AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(r), sheet),
                     AddrMake(static_cast<uint32_t>(c + width), static_cast<uint32_t>(r + height), s1));
}

// The sheet area of the worksheet window that shows at a point of the
// screen (the topmost, as windows overlap); its bars and frame are not
// the area.
SheetWindowRecord* WindowUnder(POINT screen) {
    HWND hit = WindowFromPoint(screen);
    if (hit == 0) return nullptr;
    for (SheetWindowRecord* r = SheetWindowNext(nullptr); r; r = r->next) {
        if (r->kind != kKindWorksheet || !r->children || !r->children->area) continue;
        if (hit == r->children->area || IsChild(r->children->area, hit)) return r;
    }
    return nullptr;
}

// Whether a point of the source's sheet area lies over the sheet area of
// another worksheet window; then that window, the pane under the point
// (its active one when none is), the pane's geometry and the point in
// that area's coordinates.
struct Elsewhere {
    SheetWindowRecord* record = nullptr;
    int pane = 0;
    PaneGeometry g;
    POINT at{0, 0};
};
bool OverAnotherWindow(int x, int y, Elsewhere* out) {
    if (!g_drag.record || !g_drag.record->children) return false;
    POINT screen{x, y};
    ClientToScreen(g_drag.record->children->area, &screen);
    SheetWindowRecord* r = WindowUnder(screen);
    if (!r || r == g_drag.record) return false;
    const WindowDisplayState* s = ViewWindowState(r->window);
    if (!s) return false;
    POINT at = screen;
    ScreenToClient(r->children->area, &at);
    int pane = s->activePane;
    for (int p = 0; p < s->paneCount && !(s->viewFlags & kVfZoomed); ++p) {
        PaneGeometry g;
        if (PaneGeometryFor(r, p, &g) && at.x >= g.pane.left && at.x < g.pane.right && at.y >= g.pane.top &&
            at.y < g.pane.bottom)
            pane = p;
    }
    if (!PaneGeometryFor(r, pane, &out->g)) return false;
    out->record = r;
    out->pane = pane;
    out->at = at;
    return true;
}

void Finish() {
    OutlineHide();
    if (g_drag.hook) UnhookWindowsHookEx(g_drag.hook);
    HWND area = g_drag.record && g_drag.record->children ? g_drag.record->children->area : 0;
    g_drag = Drag{};
    if (area && GetCapture() == area) ReleaseCapture();
}

// Escape while the cells are held puts them down where they were.
LRESULT EscapeHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    HHOOK hook = g_drag.hook;
    if (code >= 0 && msg && g_drag.active && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        msg->message = WM_NULL;
        DragDropAbandon();
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

// The cursor of held cells says what a release would do now: with Ctrl
// held it copies. The mouse is captured, so no WM_SETCURSOR comes to ask.
void ShowHeldCursor() {
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    SetCursor(DragDropCursor(ctrl ? DragCursor::kDraggingCopy : DragCursor::kDragging));
}

// A column (row) as an offset from first, kept within first..last.
int OffsetIn(int at, int first, int last) { return std::clamp(at, first, last) - first; }

bool Inside(const RangeRecord& r, int column, int row, int sheet) {
    return column >= AddrColumn(r.start) && column <= AddrColumn(r.end) && row >= AddrRow(r.start) &&
           row <= AddrRow(r.end) && sheet >= static_cast<int>(AddrSheet(r.start)) &&
           sheet <= static_cast<int>(AddrSheet(r.end));
}

// Whether a drop would overwrite cells that hold something: the target's
// cells within the sheets' active areas, those the moved cells leave
// empty not counted.
bool TargetHoldsData(const RangeRecord& target, const RangeRecord& source, bool copy) {
    for (int sheet = AddrSheet(target.start); sheet <= AddrSheet(target.end); ++sheet) {
        CellAddr end = CellEndNavigate(AddrMake(0, 0, static_cast<uint32_t>(sheet)), 0);
        int lastColumn = std::min<int>(AddrColumn(target.end), AddrColumn(end));
        int lastRow = std::min<int>(AddrRow(target.end), AddrRow(end));
        for (int c = AddrColumn(target.start); c <= lastColumn; ++c) {
            for (int r = AddrRow(target.start); r <= lastRow; ++r) {
                if (!copy && Inside(source, c, r, sheet)) continue;
                CellAddr a = AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(r), static_cast<uint32_t>(sheet));
                if (!CellRefIsEmpty(CellRefGet(a))) return true;
            }
        }
    }
    return false;
}

// The user's word before cells are overwritten, when the settings ask for
// it; false when refused.
bool TargetConfirmed(const RangeRecord& target, const RangeRecord& source, bool copy) {
    // Moved whole columns or rows land in room made for them.
    if (!copy && (WholeColumns(source) || WholeRows(source))) return true;
    if (!DragDropPrompts() || !TargetHoldsData(target, source, copy)) return true;
    const char* text = ResTextById(kTextDropOverwrite);
    // The box shows text in the Windows set, not the program's own form.
    char shown[512] = {};
    TmbcsToHost(text ? text : "", shown, sizeof shown);
    HWND owner = GetActiveWindow();
    return MessageBox(owner, shown, "Calcora", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// Whole columns (rows) move as columns: room is made for them where they
// land, the cells move there with everything that points at them, and the
// columns they leave are taken out, so the sheet closes up behind them.
// Into another file references cannot follow: the cells arrive as a copy
// and the columns they leave stay, emptied. source and target are brought
// to where they stand afterwards.
ErrCode MoveDropped(RangeRecord* source, RangeRecord* target) {
    bool columns = WholeColumns(*source), rows = WholeRows(*source);
    const bool sameSheet = AddrSheet(source->start) == AddrSheet(target->start);
    const bool sameFile = FileOfSheet(static_cast<int>(AddrSheet(source->start))) ==
                          FileOfSheet(static_cast<int>(AddrSheet(target->start)));
    auto move = [&] { return sameFile ? RangeMove(*source, *target) : RangeMoveBetweenFiles(*source, *target); };
    if (!columns && !rows) {
        ErrCode err = move();
        if (err == kErrOk) DisplayMacroLine("{%m %r;%r}", kMacroDragMove, target, source);
        return err;
    }
    auto first = [&](const RangeRecord& r) { return columns ? AddrColumn(r.start) : AddrRow(r.start); };
    auto last = [&](const RangeRecord& r) { return columns ? AddrColumn(r.end) : AddrRow(r.end); };
    auto shifted = [&](const RangeRecord& r, int by) {
        int limit = columns ? kMaxColumn : kMaxRow;
        int a = std::clamp(first(r) + by, 0, limit), b = std::clamp(last(r) + by, 0, limit);
        CellAddr s = r.start, e = r.end;
        s = columns ? AddrMake(static_cast<uint32_t>(a), AddrRow(s), AddrSheet(s))
                    : AddrMake(AddrColumn(s), static_cast<uint32_t>(a), AddrSheet(s));
        e = columns ? AddrMake(static_cast<uint32_t>(b), AddrRow(e), AddrSheet(e))
                    : AddrMake(AddrColumn(e), static_cast<uint32_t>(b), AddrSheet(e));
        return RangeMake(s, e);
    };
    if (sameSheet && first(*target) <= last(*source) && first(*source) <= last(*target)) return kErrDragOverlap;
    int count = last(*source) - first(*source) + 1;
    ErrCode err = columns ? ColumnsInsert(*target) : RowsInsert(*target);
    if (err != kErrOk) return err;
    DisplayMacroLine("{%m %r}", columns ? kMacroColumnsInsert : kMacroRowsInsert, target);
    // The room made on the source's own sheet pushes it on.
    if (sameSheet && first(*target) < first(*source)) *source = shifted(*source, count);
    if ((err = move()) != kErrOk) return err;
    DisplayMacroLine("{%m %r;%r}", kMacroDragMove, target, source);
    if (!sameFile) return kErrOk;
    if ((err = columns ? ColumnsDelete(*source) : RowsDelete(*source)) != kErrOk) return err;
    DisplayMacroLine("{%m %r}", columns ? kMacroColumnsDelete : kMacroRowsDelete, source);
    if (sameSheet && first(*source) < first(*target)) *target = shifted(*target, -count);
    return kErrOk;
}

}  // namespace

bool DragDropAllowed() { return ConfigInt("DRAGDROP", 1) != 0; }
bool DragDropPrompts() { return ConfigInt("DRAGDROPPROMPT", 1) != 0; }

BorderHit RangeBorderHit(const PaneGeometry& g, const RangeRecord& range, int x, int y) {
    RangeRecord r = Ordered(range);
    if (g.sheet < AddrSheet(r.start) || g.sheet > AddrSheet(r.end)) return BorderHit::kNone;
    RECT rc{0, 0, 0, 0};
    CellAddr start = AddrMake(AddrColumn(r.start), AddrRow(r.start), static_cast<uint32_t>(g.sheet));
    CellAddr end = AddrMake(AddrColumn(r.end), AddrRow(r.end), static_cast<uint32_t>(g.sheet));
    if (!PaneRangeRect(g, start, end, &rc)) return BorderHit::kNone;
    bool across = y >= rc.top && y < rc.bottom;
    bool down = x >= rc.left && x < rc.right;
    bool left = across && x > rc.left && x <= rc.left + kBand;
    bool top = down && y > rc.top && y <= rc.top + kBand;
    bool right = across && x >= rc.right - kBand && x < rc.right;
    bool bottom = down && y >= rc.bottom - kBand && y < rc.bottom;
    // A range of whole columns shows no top edge of its own, one of whole
    // rows no left edge: the pane cuts them there.
    if (WholeColumns(r)) top = false;
    if (WholeRows(r)) left = false;
    if (!left && !top && !right && !bottom) return BorderHit::kNone;
    // The corner handle is the bottom-right half of the range's last cell,
    // where that cell shows.
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    RECT last{0, 0, 0, 0};
    bool corner = PaneCellRect(l, AddrColumn(r.end), AddrRow(r.end), &last) && last.right == rc.right &&
                  last.bottom == rc.bottom && x >= rc.right - ColWidthPixels(g, AddrColumn(r.end)) / 2 &&
                  y >= rc.bottom - RowHeightPixels(g, AddrRow(r.end)) / 2;
    if (corner && AddrSheet(r.start) == AddrSheet(r.end)) return BorderHit::kCornerHandle;
    return BorderHit::kBorder;
}

BorderHit SelBorderHit(const PaneGeometry& g, int x, int y, RangeRecord* out) {
    // Only the plain pointer drags: while a reference is pointed at in an
    // entry, or the program is busy, a press means what it always means.
    if (!DragDropAllowed() || (MouseCursorKind() & 0xFF) != kCursorNormal) return BorderHit::kNone;
    RangeRecord range{};
    int count = SelListCount();
    if (count == 0) {
        CellAddr p = CellPointerGet();
        range = RangeMake(p, p);
    } else if (count != 1 || !SelListCurrent(&range, true)) {
        return BorderHit::kNone;
    }
    range = Ordered(range);
    if (WholeColumns(range) && WholeRows(range)) return BorderHit::kNone;
    BorderHit hit = RangeBorderHit(g, range, x, y);
    if (hit != BorderHit::kNone && out) *out = range;
    return hit;
}

HCURSOR DragDropCursor(DragCursor which) {
    switch (which) {
        case DragCursor::kMove: return LibraryCursor(kCursorMoveCells, IDC_SIZE);
        case DragCursor::kCopy: return LibraryCursor(kCursorCopyCells, IDC_UPARROW);
        case DragCursor::kCopyShift: return LibraryCursor(kCursorCopyShift, IDC_UPARROW);
        case DragCursor::kCorner: return LibraryCursor(kCursorCornerHandle, IDC_CROSS);
        case DragCursor::kDragging: return LibraryCursor(kCursorDrag, IDC_SIZE);
        case DragCursor::kDraggingCopy: return LibraryCursor(kCursorDragCopy, IDC_UPARROW);
    }
    return 0;
}

HCURSOR DragDropCursorAt(const PaneGeometry& g, int x, int y, bool ctrl, bool shift) {
    if (g_drag.active) return DragDropCursor(ctrl ? DragCursor::kDraggingCopy : DragCursor::kDragging);
    BorderHit hit = SelBorderHit(g, x, y, nullptr);
    if (hit == BorderHit::kNone) return 0;
    if (hit == BorderHit::kCornerHandle) return DragDropCursor(DragCursor::kCorner);
    if (!ctrl) return DragDropCursor(DragCursor::kMove);
    return DragDropCursor(shift ? DragCursor::kCopyShift : DragCursor::kCopy);
}

bool DragDropBegin(SheetWindowRecord* record, const PaneGeometry& g, int x, int y) {
    if (g_drag.active || !record || !record->children) return false;
    RangeRecord source{};
    if (SelBorderHit(g, x, y, &source) != BorderHit::kBorder) return false;
    int column = 0, row = 0;
    if (!CellAt(g, x, y, &column, &row)) return false;
    Drag d;
    d.active = true;
    d.record = record;
    d.over = record;
    d.overPane = DisplayStateLive().activePane;
    d.source = source;
    d.listWasEmpty = SelListCount() == 0;
    // The band lies inside the border's cells, so the cell under the press
    // is one of the source's own.
    CellAddr p = CellPointerGet();
    d.grabColumn = OffsetIn(column, AddrColumn(source.start), AddrColumn(source.end));
    d.grabRow = OffsetIn(row, AddrRow(source.start), AddrRow(source.end));
    d.pointerColumn = OffsetIn(AddrColumn(p), AddrColumn(source.start), AddrColumn(source.end));
    d.pointerRow = OffsetIn(AddrRow(p), AddrRow(source.start), AddrRow(source.end));
    d.target = source;
    g_drag = d;
    g_drag.hook = SetWindowsHookEx(WH_GETMESSAGE, EscapeHook, 0, 0);
    SetCapture(record->children->area);
    ShowHeldCursor();
    OutlineShow(g);
    return true;
}

bool DragDropActive() { return g_drag.active; }

RangeRecord DragDropTarget() { return g_drag.target; }

void DragDropFollow(const PaneGeometry& g, int x, int y) {
    if (!g_drag.active) return;
    ShowHeldCursor();
    // Over another worksheet window the outline goes there, on the sheet
    // its pane shows.
    Elsewhere other;
    bool elsewhere = OverAnotherWindow(x, y, &other);
    const PaneGeometry& into = elsewhere ? other.g : g;
    int column = 0, row = 0;
    if (!CellAt(into, elsewhere ? other.at.x : x, elsewhere ? other.at.y : y, &column, &row)) return;
    SheetWindowRecord* window = elsewhere ? other.record : g_drag.record;
    RangeRecord target =
        TargetFor(column, row, elsewhere ? static_cast<uint32_t>(into.sheet) : AddrSheet(g_drag.source.start));
    if (target.start == g_drag.target.start && window == g_drag.over && g_drag.outlineShown) return;
    OutlineHide();
    g_drag.over = window;
    g_drag.overPane = elsewhere ? other.pane : DisplayStateLive().activePane;
    g_drag.target = target;
    OutlineShow(into);
}

bool DragDropScrollStep(const PaneGeometry& g, int x, int y) {
    if (!g_drag.active) return false;
    // Over another window's cells the mouse points there: nothing scrolls.
    Elsewhere other;
    if (OverAnotherWindow(x, y, &other)) return false;
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    int dc = x >= l.cells.right ? 1 : x < l.scrollLeft ? -1 : 0;
    int dr = y >= l.cells.bottom ? 1 : y < l.scrollTop ? -1 : 0;
    if (dc == 0 && dr == 0) return false;
    // Scrolling moves the pixels the outline was drawn over.
    OutlineHide();
    int pane = DisplayStateLive().activePane;
    if (dc) PaneScrollColumns(pane, dc);
    if (dr) PaneScrollRows(pane, dr);
    SheetAreaInvalidateActive();
    PaneGeometrySelectActive();
    const PaneGeometry& now = PaneGeometryCurrent();
    int column = 0, row = 0;
    g_drag.over = g_drag.record;
    g_drag.overPane = pane;
    if (CellAt(now, x, y, &column, &row)) g_drag.target = TargetFor(column, row, AddrSheet(g_drag.source.start));
    OutlineShow(now);
    return true;
}

void DragDropAbandon() {
    if (!g_drag.active) return;
    Finish();
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
}

ErrCode DragDropDrop(const PaneGeometry& g, int x, int y, bool copy) {
    if (!g_drag.active) return kErrOk;
    DragDropFollow(g, x, y);
    Drag d = g_drag;
    Finish();
    SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW)));
    // Dropped where they were picked up: a move of no distance, and a copy
    // onto itself, change nothing.
    const bool elsewhere = d.over && d.over != d.record;
    if (!elsewhere && d.target.start == d.source.start) return kErrOk;
    if (elsewhere) {
        // Dropped on another window, the cells are worked on there: that
        // window and its pane under the mouse become the active ones, and
        // what the drop asks or refuses is said there.
        SheetWindowActivate(d.over, 1);
        if (d.overPane != DisplayStateLive().activePane) PaneActivate(d.overPane);
    }
    if (!TargetConfirmed(d.target, d.source, copy)) return kErrOk;
    UndoBeginCommand();
    UndoUnit unit;
    ErrCode err = copy ? RangeCopy(d.source, d.target) : MoveDropped(&d.source, &d.target);
    if (err == kErrOk && copy) DisplayMacroLine("{%m %r;%r}", kMacroDragCopy, &d.target, &d.source);
    if (unit.Finish(err) != kErrOk) {
        PanelErrorPost(err);
        SheetAreaInvalidateActive();
        return err;
    }
    // The selection goes with the cells (a pointer's cell alone carries
    // none into the window it lands in); the pointer keeps its place in
    // them.
    if (!d.listWasEmpty || elsewhere) SelListClear();
    if (!d.listWasEmpty) SelListAppend(d.target);
    uint32_t sheet = elsewhere ? AddrSheet(d.target.start) : static_cast<uint32_t>(g.sheet);
    CellAddr pointer = AddrMake(static_cast<uint32_t>(AddrColumn(d.target.start) + d.pointerColumn),
                                static_cast<uint32_t>(AddrRow(d.target.start) + d.pointerRow), sheet);
    GotoCell(pointer);
    SheetAreaInvalidateActive();
    return kErrOk;
}
