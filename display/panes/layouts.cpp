#include "display/panes/layouts.h"

#include <algorithm>

#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "model/views/sheetviews.h"

namespace {

// The grid rows and columns of one pane that fills the window.
int FullRows() { return std::max(0, DisplayStateLive().gridRows - kPanelLines - 1); }
int FullColumns() { return std::max(0, DisplayStateLive().gridColumns - 2 * kRowFrameColumns); }

// The row-number frame is five characters wide: the right pane of a
// side-by-side split starts that many grid columns after the left pane's
// cells (the grid's own frame columns count four).
constexpr int kSecondFrameColumns = 5;

// Grid rows the tab strip between two panes one above the other takes
// from the lower pane.
int TabRowsBetween() {
    SheetWindowRecord* r = WindowCurrent();
    if (!r || !r->children || (r->view && !r->view->sheetTabs)) return 0;
    int ch = std::max(1, r->children->charHeight);
    return (TabStripHeight() + ch - 1) / ch;
}

bool WindowActive() { return ViewActiveSheetWindow() != 0 && WindowCurrent() != nullptr; }

// The sheets of the window's file (the first pane's sheet alone when no
// open file holds it).
void WindowSheets(int* first, int* last) {
    const WindowDisplayState& s = DisplayStateLive();
    *first = *last = s.panes[0].sheet;
    FileId file = FileOfSheet(*first);
    if (file >= 0) FileSheetRange(file, first, last);
}

// Copies of the first table's views of the window's file into the second
// table, without the titles across the split.
constexpr int kCopyDropTitleRows = 0;
constexpr int kCopyDropTitleColumns = 1;

ErrCode SecondViewsCopy(int kind) {
    int first = 0, last = 0;
    WindowSheets(&first, &last);
    for (int sheet = first; sheet <= last; ++sheet) {
        SheetView* from = SheetViewOf(0, sheet);
        SheetView* to = SheetViewOf(1, sheet);
        if (!from || !to) return kErrMemFull;
        *to = *from;
        if (kind == kCopyDropTitleRows) {
            to->topRow = static_cast<uint16_t>(std::min<int>(to->topRow, to->firstTitleRow));
            to->titleRows = 0;
        } else {
            to->leftColumn = static_cast<uint8_t>(std::min<int>(to->leftColumn, to->firstTitleColumn));
            to->titleColumns = 0;
        }
        to->paintedLeft = to->paintedTop = kPaintedNever;
        to->flags |= kSvRepaintWhole | kSvTopLeftMoved;
    }
    SheetViewSelectActive();
    return kErrOk;
}

// Another window split in two keeps the copies of its own file's sheets.
void SecondViewsRelease() {
    int first = 0, last = 0;
    WindowSheets(&first, &last);
    for (int sheet = first; sheet <= last; ++sheet) SheetViewFree(1, sheet);
    SheetViewSelectActive();
}

// Pane 0 keeps d grid rows (titles included); pane 1 takes the rest below
// its own column letters and the tab strip between the panes.
void LayOutRows(int d) {
    WindowDisplayState& s = DisplayStateLive();
    const PaneRecord& p0 = s.panes[0];
    int first = p0.whole.row;
    int rest = std::max(1, FullRows() - d - 1 - TabRowsBetween());
    PaneSetColumns(1, p0.whole.column, p0.whole.columns);
    PaneSetRows(1, first + d + 1, rest);
    PaneSetRows(0, first, d);
}

// Pane 0 keeps v grid columns (titles included); pane 1 takes the rest
// right of its own row numbers.
void LayOutColumns(int v) {
    WindowDisplayState& s = DisplayStateLive();
    const PaneRecord& p0 = s.panes[0];
    int first = p0.whole.column;
    int start = first + v + kSecondFrameColumns;
    int right = s.gridColumns - kRowFrameColumns;
    PaneSetRows(1, p0.whole.row, p0.whole.rows);
    PaneSetColumns(1, start, std::max(1, right - start));
    PaneSetColumns(0, first, v);
}

void SecondPaneShow() {
    WindowDisplayState& s = DisplayStateLive();
    s.paneCount = 2;
    s.panes[1].sheet = s.panes[0].sheet;
    s.panes[1].flags = kPaneInUse;
    s.viewFlags |= kVfLayoutChanged | kVfRedrawWhole;
    s.horzPos = s.vertPos = kScrollPosUnknown;
}

// One above the other: d rows for the first pane, the second pane's top row.
int SplitRowsMake(int d, int lowerTop) {
    if (ErrCode e = SecondViewsCopy(kCopyDropTitleRows)) return e;
    WindowDisplayState& s = DisplayStateLive();
    SheetView* lower = SheetViewOf(1, s.panes[0].sheet);
    lower->topRow = static_cast<uint16_t>(std::clamp(lowerTop, 0, static_cast<int>(kMaxRow)));
    // The lower pane's pointer starts on its first row when the copy left
    // it above (a pane becoming active scrolls to its pointer).
    if (lower->pointerRow < lower->topRow) lower->pointerRow = lower->topRow;
    SecondPaneShow();
    LayOutRows(d);
    if (SheetViewSelectPane(1)) PaneShowPointer(1);
    SheetViewSelectActive();
    return 0;
}

// Side by side: v columns for the first pane, the second pane's left column.
int SplitColumnsMake(int v, int rightLeft) {
    if (ErrCode e = SecondViewsCopy(kCopyDropTitleColumns)) return e;
    WindowDisplayState& s = DisplayStateLive();
    SheetView* right = SheetViewOf(1, s.panes[0].sheet);
    right->leftColumn = static_cast<uint8_t>(std::clamp(rightLeft, 0, static_cast<int>(kMaxColumn)));
    if (right->pointerColumn < right->leftColumn) right->pointerColumn = right->leftColumn;
    SecondPaneShow();
    LayOutColumns(v);
    if (SheetViewSelectPane(1)) PaneShowPointer(1);
    SheetViewSelectActive();
    return 0;
}

int ClearRoutine() {
    WindowDisplayState& s = DisplayStateLive();
    if (s.paneCount == 1) return kLayoutRefused;
    SecondViewsRelease();
    if (s.viewFlags & kVfZoomed) {
        s.viewFlags &= ~kVfZoomed;
        IndicatorClear(kIndZoom);
    }
    s.paneCount = 1;
    s.activePane = 0;
    for (int p = 1; p < kDisplayPanes; ++p) s.panes[p].flags = 0;
    PaneSetFullArea(0);
    s.viewFlags |= kVfLayoutChanged | kVfRedrawWhole;
    s.horzPos = s.vertPos = kScrollPosUnknown;
    TitleLimitsUpdate();
    if (SheetView* v = SheetViewSelectActive()) {
        int page = PanePageRows(0);
        if (v->topRow + page > kMaxRow + 1) PaneTopRowSet(kMaxRow + 1 - page, 0);
        v->flags |= kSvRepaintWhole | kSvTopLeftMoved;
    }
    return 0;
}

int HorizontalRoutine() {
    WindowDisplayState& s = DisplayStateLive();
    if (s.paneCount != 1) return kLayoutRefused;
    SheetView* v = SheetViewSelectActive();
    if (!v) return kLayoutRefused;
    int d = v->pointerRow - v->topRow;
    int tabs = TabRowsBetween() > 0 ? 4 : 1;
    if (d <= 0 || d + 1 + tabs >= s.panes[0].cellArea.rows) return kLayoutRefused;
    int pointer = v->pointerRow;
    d += v->titleRows;
    if (int e = SplitRowsMake(d, pointer)) return e;
    // The pointer stays in the upper pane, on the row above the split.
    SheetViewSelectPane(0);
    PointerRowSet(pointer - 1);
    SheetViewSelectActive();
    return 0;
}

int VerticalRoutine() {
    WindowDisplayState& s = DisplayStateLive();
    if (s.paneCount != 1) return kLayoutRefused;
    SheetView* v = SheetViewSelectActive();
    if (!v) return kLayoutRefused;
    int d = v->pointerColumn - v->leftColumn;
    if (d <= 0) return kLayoutRefused;
    int columns = 0;
    for (int c = v->leftColumn; c < v->pointerColumn; ++c) columns += v->widths[c];
    int width = TitleColumnsWidth() + columns;
    // The right pane needs room for its row numbers and at least a column.
    if (width + kSecondFrameColumns + 1 > s.panes[0].cellArea.columns + TitleColumnsWidth()) return kLayoutRefused;
    int pointer = v->pointerColumn;
    if (int e = SplitColumnsMake(width, pointer)) return e;
    SheetViewSelectPane(0);
    PointerColumnSet(ColumnVisibleFrom(pointer - 1, -1));
    SheetViewSelectActive();
    return 0;
}

// After any layout command: the window's children follow the panes and
// the whole sheet area is painted again.
void AfterLayout() {
    TitleLimitsUpdate();
    SheetWindowRelayout(true);
    SheetAreaInvalidateActive();
    ScrollBarsUpdate();
    TabsNotify(17, 0, 0);
}

int Guarded(uint16_t event, int (*routine)()) {
    if (!WindowActive()) return kLayoutRefused;
    CellAddr at = CellPointerGet();
    RangeRecord here = RangeMake(at, at);
    if (EventBeforeBit(event)) {
        uint16_t answer = EventNotify(event, &here);
        if (answer == 1) return 0;
        if (answer) return answer;
    }
    int result = routine();
    AfterLayout();
    if (EventAfterBit(event)) result = static_cast<int16_t>(EventNotifyPost(event, static_cast<uint16_t>(result), &here));
    return result;
}

}  // namespace

int SplitHorizontal() { return Guarded(kEventSplitHorizontal, HorizontalRoutine); }
int SplitVertical() { return Guarded(kEventSplitVertical, VerticalRoutine); }
int SplitClear() { return Guarded(kEventSplitClear, ClearRoutine); }

int WindowSplitAt(bool above, int pixels, bool linked) {
    SheetWindowRecord* r = WindowCurrent();
    if (!WindowActive() || !r->children) return kLayoutRefused;
    WindowDisplayState& s = DisplayStateLive();
    PaneZoomSet(false);
    int layout = PaneLayoutKind();
    int result = 0;
    if (above) {
        // The first pane keeps its column letters and d rows above the split.
        int d = pixels / std::max(1, r->children->charHeight) - 1;
        bool fits = d >= 2 && FullRows() - d - 1 - TabRowsBetween() >= 2;
        if (!fits) {
            result = ClearRoutine();
        } else if (layout == 1) {
            LayOutRows(d);
        } else {
            if (layout != 0) ClearRoutine();
            SheetView* v = SheetViewSelectPane(0);
            result = SplitRowsMake(d, v->topRow + d - v->titleRows);
        }
    } else {
        int v = pixels / std::max(1, r->children->charWidth) - kSecondFrameColumns;
        bool fits = v >= 5 && FullColumns() - v - kSecondFrameColumns >= 5;
        if (!fits) {
            result = ClearRoutine();
        } else if (layout == 2) {
            LayOutColumns(v);
        } else {
            if (layout != 0) ClearRoutine();
            SheetView* view = SheetViewSelectPane(0);
            int left = view->leftColumn + ColumnsThatFit(view->leftColumn, v - TitleColumnsWidth(), false);
            result = SplitColumnsMake(v, left);
        }
    }
    if (s.paneCount == 2) {
        if (linked) {
            s.viewFlags |= kVfLinkedScroll;
        } else {
            s.viewFlags &= ~kVfLinkedScroll;
        }
    }
    SheetViewSelectActive();
    PaneShowPointerActive();
    AfterLayout();
    return result == kLayoutRefused ? 0 : result;
}

int SplitWindow(int kind, bool linked) {
    int result = kind == kSplitSideBySide ? SplitVertical() : SplitHorizontal();
    if (result == 0) {
        if (linked) {
            LinkedScrollOn();
        } else {
            LinkedScrollOff();
        }
    }
    return result;
}

int PaneZoomToggle() {
    WindowDisplayState& s = DisplayStateLive();
    if (!WindowActive() || s.paneCount < 2) return 0;
    PaneZoomSet(!(s.viewFlags & kVfZoomed));
    AfterLayout();
    return 0;
}

void PaneZoomSet(bool on) {
    WindowDisplayState& s = DisplayStateLive();
    if (on == ((s.viewFlags & kVfZoomed) != 0)) return;
    if (on) {
        s.viewFlags |= kVfZoomed;
        IndicatorSet(kIndZoom);
        for (int p = 0; p < s.paneCount; ++p) {
            s.panes[p].zoomSave = s.panes[p].whole;
            PaneSetFullArea(p);
        }
    } else {
        s.viewFlags &= ~kVfZoomed;
        IndicatorClear(kIndZoom);
        for (int p = 0; p < s.paneCount; ++p) {
            const GridArea a = s.panes[p].zoomSave;
            PaneSetRows(p, a.row, a.rows);
            PaneSetColumns(p, a.column, a.columns);
        }
        PanesFitWindow();
    }
    s.viewFlags |= kVfLayoutChanged | kVfRedrawWhole;
    s.horzPos = s.vertPos = kScrollPosUnknown;
    SheetViewSelectActive();
}

ErrCode LinkedScrollOn() {
    DisplayStateLive().viewFlags |= kVfLinkedScroll;
    PanesSyncScroll();
    SheetAreaInvalidateActive();
    return kErrOk;
}

ErrCode LinkedScrollOff() {
    DisplayStateLive().viewFlags &= ~kVfLinkedScroll;
    return kErrOk;
}

int LinkedScrollQuery() { return (DisplayStateLive().viewFlags & kVfLinkedScroll) ? 1 : 0; }

int PaneActivate(int pane) {
    WindowDisplayState& s = DisplayStateLive();
    if (pane < 0 || pane >= s.paneCount || !(s.panes[pane].flags & kPaneInUse)) return 1;
    if (pane == s.activePane) return 0;
    s.activePane = static_cast<uint16_t>(pane);
    ViewFlagsClearMoved();
    s.viewFlags &= ~(kVfRowHighlight | kVfColumnHighlight);
    TitleLimitsUpdate();
    PaneShowPointerActive();
    if (SheetView* v = SheetViewSelectActive()) v->flags |= kSvTopLeftMoved;
    s.horzPos = s.vertPos = kScrollPosUnknown;
    SheetAreaInvalidateActive();
    return 0;
}

int PaneNext() {
    const WindowDisplayState& s = DisplayStateLive();
    if (s.paneCount < 2) return -1;
    int next = s.activePane;
    for (int i = 0; i < s.paneCount; ++i) {
        next = (next + 1) % s.paneCount;
        if (s.panes[next].flags & kPaneInUse) break;
    }
    if (next != s.activePane && PaneActivate(next) == 0) PanesSyncScroll();
    return -1;
}

void PaneAlignTo(int column, int row, int pane, int top, int left) {
    WindowDisplayState& s = DisplayStateLive();
    if (pane < 0 || pane >= s.paneCount) return;
    SheetView* v = SheetViewSelectPane(pane);
    if (!v) return;
    if (v->titleRows && PaneLayoutKind() >= 2) {
        top += v->titleRows;
        row = std::max(row, TitleRowsEnd());
    }
    top = std::clamp(top, 0, static_cast<int>(kMaxRow));
    PaneScrollTo(ColumnVisibleFrom(left, 1), top, pane);
    column = ColumnVisibleFrom(column, 1);
    row = std::clamp(row, 0, static_cast<int>(kMaxRow));
    if (v->pointerColumn != column || v->pointerRow != row) {
        v->pointerColumn = static_cast<uint8_t>(column);
        v->pointerRow = static_cast<uint16_t>(row);
        v->flags |= kSvViewChanged;
    }
}

void PaneSyncFrom(int pane) {
    WindowDisplayState& s = DisplayStateLive();
    if (s.paneCount != 2 || !(s.viewFlags & kVfLinkedScroll) || pane < 0 || pane > 1) return;
    SheetView* from = SheetViewSelectPane(pane);
    if (!from) return;
    int c = from->pointerColumn, r = from->pointerRow, left = from->leftColumn;
    int top = std::max(0, from->topRow - from->titleRows);
    int other = 1 - pane;
    SheetView* to = SheetViewSelectPane(other);
    if (!to) return;
    if (PaneLayoutKind() == 1) {
        // One above the other: the columns follow, the rows stay.
        PaneAlignTo(c, to->pointerRow, other, to->topRow, left);
    } else {
        PaneAlignTo(to->pointerColumn, r, other, top, to->leftColumn);
    }
    SheetViewSelectActive();
}

void PanesSyncScroll() { PaneSyncFrom(DisplayStateLive().activePane); }

void PanesFitWindow() {
    WindowDisplayState& s = DisplayStateLive();
    if (s.viewFlags & kVfZoomed) {
        for (int p = 0; p < s.paneCount; ++p) PaneSetFullArea(p);
        return;
    }
    int layout = PaneLayoutKind();
    if (layout == 1) {
        int d = std::min<int>(s.panes[0].whole.rows, FullRows() - 3 - TabRowsBetween());
        if (d >= 2) {
            LayOutRows(d);
        } else {
            ClearRoutine();
        }
    } else if (layout == 2) {
        int v = std::min<int>(s.panes[0].whole.columns, FullColumns() - kSecondFrameColumns - 5);
        if (v >= 5) {
            LayOutColumns(v);
        } else {
            ClearRoutine();
        }
    } else {
        PaneSetFullArea(0);
    }
    PanesSyncScroll();
    TitleLimitsUpdate();
}

ErrCode TitlesFreeze(int kind) {
    ErrCode e = kind == kTitlesRows      ? TitlesSetRows()
                : kind == kTitlesColumns ? TitlesSetColumns()
                                         : TitlesSetBoth();
    SheetAreaInvalidateActive();
    return e;
}

ErrCode TitlesUnfreeze() {
    ErrCode e = TitlesClear();
    SheetAreaInvalidateActive();
    return e;
}
