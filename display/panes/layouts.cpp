#include "display/panes/layouts.h"
#include "display/panes/layoutrec.h"

#include <algorithm>
#include <cstring>

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/state/hooks.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "model/views/sheetviews.h"
#include "model/views/viewrecs.h"
#include "model/views/viewundo.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"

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

// The record of the window whose state is the live one.
SheetWindowRecord* LiveWindow() { return SheetWindowRecordOf(ViewActiveSheetWindow()); }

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

// ---- perspective ----

// The first sheet after `sheet` up to `last` that is not hidden; last + 1
// when none is.
int VisibleAfter(int sheet, int last) {
    for (int n = sheet + 1; n <= last; ++n)
        if (!SheetLockedInView(n)) return n;
    return last + 1;
}

int VisibleBefore(int sheet, int first) {
    for (int n = sheet - 1; n >= first && n >= 0; --n)
        if (!SheetLockedInView(n)) return n;
    return -1;
}

// The front pane's sheet so that three visible sheets follow it where the
// file has them: a hidden sheet gives way to the next visible one, and a
// sheet too near the file's end moves back.
int PerspectiveFirstSheet(int sheet, int first, int last) {
    if (SheetLockedInView(sheet)) {
        int n = VisibleAfter(sheet, last);
        if (n > last) n = VisibleBefore(sheet, first);
        if (n >= 0) sheet = n;
    }
    auto shown = [&](int from) {
        int count = 0;
        for (int n = from; n <= last && count < 3; ++n) count += SheetLockedInView(n) ? 0 : 1;
        return count;
    };
    while (shown(sheet) < 3) {
        int back = VisibleBefore(sheet, first);
        if (back < 0) break;
        sheet = back;
    }
    return sheet;
}

// The three panes on `front` and the visible sheets after it; a pane past
// the file's last sheet shows none.
void PerspectiveSheets(int front) {
    WindowDisplayState& s = DisplayStateLive();
    int first = front, last = front;
    FileId file = FileOfSheet(front);
    if (file >= 0) FileSheetRange(file, &first, &last);
    int sheet = front;
    for (int p = 0; p < kDisplayPanes; ++p) {
        if (p > 0) sheet = VisibleAfter(sheet, last);
        PaneRecord& pane = s.panes[p];
        if (sheet > last) {
            pane.flags = 0;
            continue;
        }
        if (pane.sheet != sheet || !(pane.flags & kPaneInUse)) s.viewFlags |= kVfRedrawWhole;
        pane.sheet = static_cast<uint16_t>(sheet);
        pane.flags = kPaneInUse;
    }
}

// The panes' places in the grid: the front pane at the bottom, each pane
// behind it h rows higher and two columns further right, all as wide as
// the window leaves them. False when the grid has no room for three panes.
bool PerspectiveGeometry(bool showPointer = true) {
    WindowDisplayState& s = DisplayStateLive();
    int rows = s.gridRows - kPanelLines;
    int h = rows / 3;
    int m = rows % 3;
    if (h < 2) return false;
    int width = std::max(1, FullColumns());
    int frontRow = kPanelLines + 1 + 2 * h;
    int count[kDisplayPanes] = {h - 1, h - 1, h - 1};
    // The rows left over go to the front pane, or one to the middle pane.
    if (m == 1) count[0] += 1;
    if (m == 2) {
        count[1] += 1;
        count[0] += 1;
        frontRow += 1;
    }
    for (int p = 0; p < kDisplayPanes; ++p) {
        int row = p == 0 ? frontRow : kPanelLines + 1 + (2 - p) * h;
        // The back panes are cut by the window's right edge.
        PaneSetColumns(p, kRowFrameColumns + 2 * p, std::max(1, width - 2 * p), showPointer);
        PaneSetRows(p, row, count[p], showPointer);
        if (showPointer && (s.panes[p].flags & kPaneInUse)) {
            SheetViewSelectPane(p);
            PaneShowPointer(p);
        }
    }
    SheetViewSelectActive();
    return true;
}

// The active pane after the panes moved: the one that shows `sheet`, else
// the nearest pane before it that shows a sheet.
void PerspectiveActivate(int sheet, int fallback) {
    WindowDisplayState& s = DisplayStateLive();
    int active = -1;
    for (int p = 0; p < kDisplayPanes; ++p)
        if ((s.panes[p].flags & kPaneInUse) && s.panes[p].sheet == sheet) active = p;
    if (active < 0) {
        active = std::clamp(fallback, 0, kDisplayPanes - 1);
        while (active > 0 && !(s.panes[active].flags & kPaneInUse)) --active;
    }
    if (active != s.activePane) {
        s.activePane = static_cast<uint16_t>(active);
        ViewFlagsClearMoved();
        s.viewFlags &= ~(kVfRowHighlight | kVfColumnHighlight);
    }
    s.horzPos = s.vertPos = kScrollPosUnknown;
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
    // The split flag says the second pane has views of its own: the file
    // written and the grouped sheets follow it as the panes do.
    s.split = true;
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
    bool perspective = s.paneCount == 3;
    int activeSheet = s.panes[std::min<int>(s.activePane, kDisplayPanes - 1)].sheet;
    if (!perspective) SecondViewsRelease();
    if (s.viewFlags & kVfZoomed) {
        s.viewFlags &= ~kVfZoomed;
        IndicatorClear(kIndZoom);
    }
    s.split = false;
    s.paneCount = 1;
    s.activePane = 0;
    for (int p = 1; p < kDisplayPanes; ++p) s.panes[p].flags = 0;
    if (perspective) {
        // The one pane goes on with the sheet the pointer was on, and the
        // tab row comes back above the sheet area.
        s.panes[0].sheet = static_cast<uint16_t>(activeSheet);
        s.panes[0].flags = kPaneInUse;
        SheetAreaFollowLayout(LiveWindow());
    }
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

int PerspectiveRoutine() {
    WindowDisplayState& s = DisplayStateLive();
    if (s.paneCount != 1) return kLayoutRefused;
    int pointerSheet = s.panes[0].sheet;
    int first = pointerSheet, last = pointerSheet;
    WindowSheets(&first, &last);
    int front = PerspectiveFirstSheet(pointerSheet, first, last);
    s.split = false;
    s.paneCount = 3;
    // Without the tab row the sheet area and its grid grow.
    SheetAreaFollowLayout(LiveWindow());
    PerspectiveSheets(front);
    if (!PerspectiveGeometry()) {
        s.paneCount = 1;
        for (int p = 1; p < kDisplayPanes; ++p) s.panes[p].flags = 0;
        s.panes[0].sheet = static_cast<uint16_t>(pointerSheet);
        s.panes[0].flags = kPaneInUse;
        SheetAreaFollowLayout(LiveWindow());
        PaneSetFullArea(0);
        return kLayoutRefused;
    }
    PerspectiveActivate(pointerSheet, 0);
    s.viewFlags |= kVfLayoutChanged | kVfRedrawWhole;
    if (s.viewFlags & kVfLinkedScroll) PanesSyncScroll();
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
    // The layout before the command goes into the file's record and the
    // undo log, so that undo brings it back.
    if (ErrCode e = WindowLayoutSave(true)) return e;
    int result = routine();
    AfterLayout();
    if (EventAfterBit(event)) result = static_cast<int16_t>(EventNotifyPost(event, static_cast<uint16_t>(result), &here));
    return result;
}

}  // namespace

int SplitHorizontal() { return Guarded(kEventSplitHorizontal, HorizontalRoutine); }
int SplitVertical() { return Guarded(kEventSplitVertical, VerticalRoutine); }
int SplitClear() { return Guarded(kEventSplitClear, ClearRoutine); }
int SplitPerspective() { return Guarded(kEventSplitPerspective, PerspectiveRoutine); }

int WindowSplitAt(bool above, int pixels, bool linked) {
    SheetWindowRecord* r = WindowCurrent();
    if (!WindowActive() || !r->children) return kLayoutRefused;
    if (ErrCode e = WindowLayoutSave(true)) return e;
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
    // The recorder writes the drag as the split option and where it ended.
    if (result == 0 || result == kLayoutRefused) {
        if (s.paneCount == 1) {
            DisplayMacroLine("{%m \"%i\";\"%i\"}", kMacroOptionSet, kKeywordWindowSplit, kKeywordSplitNone);
        } else if (above) {
            DisplayMacroLine("{%m \"%i\";\"%i\"}", kMacroOptionSet, kKeywordWindowSplit, kKeywordSplitAbove);
            DisplayMacroLine("{%m \"%i\";%d}", kMacroOptionSet, kKeywordSplitRow,
                             pixels + GetSystemMetrics(SM_CYCAPTION));
        } else {
            DisplayMacroLine("{%m \"%i\";\"%i\"}", kMacroOptionSet, kKeywordWindowSplit, kKeywordSplitSideBySide);
            DisplayMacroLine("{%m \"%i\";%d}", kMacroOptionSet, kKeywordSplitColumn, pixels);
        }
    }
    return result == kLayoutRefused ? 0 : result;
}

int SplitWindow(int kind, bool linked) {
    int result = kind == kSplitPerspective ? SplitPerspective()
                 : kind == kSplitSideBySide ? SplitVertical()
                                            : SplitHorizontal();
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
    bool zoomed = (s.viewFlags & kVfZoomed) != 0;
    uint8_t before[2] = {static_cast<uint8_t>(zoomed), 0};
    if (ErrCode e = ViewUndoRecord(kViewUndoPaneZoom, before, sizeof before)) return e;
    PaneZoomSet(!zoomed);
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

namespace {

// The undo step of a change of linked scrolling puts back what it was.
ErrCode LinkedScrollRecord() {
    bool on = (DisplayStateLive().viewFlags & kVfLinkedScroll) != 0;
    return ViewUndoRecord(on ? kViewUndoLinkedWasOn : kViewUndoLinkedWasOff, nullptr, 0);
}

}  // namespace

ErrCode LinkedScrollOn() {
    if (ErrCode e = LinkedScrollRecord()) return e;
    DisplayStateLive().viewFlags |= kVfLinkedScroll;
    PanesSyncScroll();
    SheetAreaInvalidateActive();
    return kErrOk;
}

ErrCode LinkedScrollOff() {
    if (ErrCode e = LinkedScrollRecord()) return e;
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
    if (s.paneCount == 3 && (s.viewFlags & kVfLinkedScroll) && pane >= 0 && pane < kDisplayPanes) {
        // The sheets behind show the same cells as the one in front.
        SheetView* from = SheetViewSelectPane(pane);
        if (!from) return;
        int c = from->pointerColumn, r = from->pointerRow, left = from->leftColumn;
        int top = std::max(0, from->topRow - from->titleRows);
        for (int p = 0; p < kDisplayPanes; ++p) {
            if (p == pane || !(s.panes[p].flags & kPaneInUse) || s.panes[p].sheet == s.panes[pane].sheet) continue;
            PaneAlignTo(c, r, p, top, left);
        }
        SheetViewSelectActive();
        return;
    }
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
    if (layout == 3) {
        // A grid too low for three panes gives one.
        if (!PerspectiveGeometry()) ClearRoutine();
    } else if (layout == 1) {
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

bool PerspectiveGotoSheet(int sheet) {
    WindowDisplayState& s = DisplayStateLive();
    if (s.paneCount != 3) return false;
    // A move within the active pane's sheet changes nothing here.
    if (s.panes[s.activePane].sheet == sheet && (s.panes[s.activePane].flags & kPaneInUse)) return true;
    for (int p = 0; p < kDisplayPanes; ++p) {
        if ((s.panes[p].flags & kPaneInUse) && s.panes[p].sheet == sheet) {
            PerspectiveActivate(sheet, p);
            SheetViewSelectActive();
            return true;
        }
    }
    int first = sheet, last = sheet;
    FileId file = FileOfSheet(sheet);
    if (file >= 0) FileSheetRange(file, &first, &last);
    // Going back the front pane takes the sheet; going on, the back pane.
    int front = sheet;
    int target = 0;
    if (sheet > s.panes[0].sheet) {
        target = 2;
        for (int k = 0; k < 2; ++k) {
            int back = VisibleBefore(front, first);
            if (back < 0) break;
            front = back;
        }
    }
    PerspectiveSheets(front);
    PerspectiveGeometry();
    PerspectiveActivate(sheet, target);
    s.viewFlags |= kVfLayoutChanged | kVfRedrawWhole;
    SheetViewSelectActive();
    return true;
}

void PaneHostServicesInstall() {
    HostServiceInstall(kServicePaneActivate, [](const uint16_t* w) -> uint32_t { return static_cast<uint32_t>(PaneActivate(w[0])); }, 1);
    HostServiceInstall(kServiceLinkedScrollOn, [](const uint16_t*) -> uint32_t { return LinkedScrollOn(); }, 0);
    HostServiceInstall(kServiceLinkedScrollOff, [](const uint16_t*) -> uint32_t { return LinkedScrollOff(); }, 0);
    HostServiceInstall(kServiceSplitClear, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(SplitClear()); }, 0);
    HostServiceInstall(kServiceSplitAbove, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(SplitHorizontal()); }, 0);
    HostServiceInstall(kServiceSplitSideBySide, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(SplitVertical()); }, 0);
    HostServiceInstall(kServicePerspective, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(SplitPerspective()); }, 0);
    HostServiceInstall(kServiceLayoutKind, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(PaneLayoutKind()); }, 0);
    HostServiceInstall(kServiceLinkedScrollQuery, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(LinkedScrollQuery()); }, 0);
    HostServiceInstall(kServiceNothing, [](const uint16_t*) -> uint32_t { return 0; }, 0);
    // 204: pane index, then the far addresses of the two words that get the
    // page height and the columns that fit; an index outside 0..2 answers 0.
    HostServiceInstall(kServicePaneGeometry, [](const uint16_t* w) -> uint32_t {
        uint16_t height = 0, fit = 0;
        int answer = PaneGeometryQuery(static_cast<int16_t>(w[0]), &height, &fit);
        if (auto* p = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w + 1)))) AbiPutU16(p, height);
        if (auto* p = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w + 3)))) AbiPutU16(p, fit);
        return static_cast<uint32_t>(answer);
    }, 5);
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

// ---- the layout record ----

namespace {

uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The undo step of a layout command: the window's file, the layout the
// window showed and the file's record as it was.
constexpr uint16_t kLayoutUndoBytes = 2 + 2 * kWindowLayoutBytes;

void ReplayWindowLayout(const uint8_t* data, uint16_t size) {
    if (size < kLayoutUndoBytes) return;
    int file = static_cast<int16_t>(data[0] | (data[1] << 8));
    int first = 0, last = 0;
    HWND window = WindowFindByFile(file);
    if (window == 0 || !FileSheetRange(static_cast<FileId>(file), &first, &last)) return;
    if (window != ViewActiveSheetWindow()) ViewWindowActivate(window);
    PaneLayoutApply(data + 2, first, false);
    FileSetBlock40(static_cast<FileId>(file), data + 2 + kWindowLayoutBytes);
}

void ReplayZoom(const uint8_t* data, uint16_t size) {
    if (size < 1 || !WindowActive()) return;
    PaneZoomSet(data[0] != 0);
    AfterLayout();
}

void ReplayLinked(bool on) {
    if (!WindowActive()) return;
    WindowDisplayState& s = DisplayStateLive();
    if (on) {
        s.viewFlags |= kVfLinkedScroll;
    } else {
        s.viewFlags &= ~kVfLinkedScroll;
    }
    SheetAreaInvalidateActive();
}

}  // namespace

ErrCode WindowLayoutSave(bool undo) {
    if (!WindowActive()) return kErrOk;
    const WindowDisplayState& s = DisplayStateLive();
    FileId file = FileOfSheet(s.panes[0].sheet);
    int first = 0, last = 0;
    if (file < 0 || !FileSheetRange(file, &first, &last)) return kErrOk;
    auto inFile = [&](int sheet) { return sheet >= first && sheet <= last; };
    bool zoomed = (s.viewFlags & kVfZoomed) != 0;
    WindowLayoutRecord w;
    w.paneCount = Byte(std::clamp<int>(s.paneCount, 1, kDisplayPanes));
    w.scrollTogether = (s.viewFlags & kVfLinkedScroll) != 0;
    w.flag6 = zoomed;
    int active = std::min<int>(s.activePane, kDisplayPanes - 1);
    w.activePane = inFile(s.panes[active].sheet) ? static_cast<uint8_t>(active + 1) : 0;
    for (int p = 0; p < kDisplayPanes; ++p) {
        const PaneRecord& pane = s.panes[p];
        // While zoomed the split lives in the copies kept for its end.
        const GridArea& a = zoomed ? pane.zoomSave : pane.whole;
        WindowLayoutPane& to = w.panes[p];
        to.sheet = static_cast<uint16_t>(inFile(pane.sheet) ? pane.sheet - first : 0);
        to.attribute = Byte(pane.visibleColumns);
        to.rows = Byte(a.rows);
        to.columns = Byte(a.columns);
        to.firstColumn = Byte(a.column);
        to.firstRow = Byte(a.row);
    }
    uint8_t record[kWindowLayoutBytes];
    WindowLayoutWrite(w, record, sizeof record);
    if (undo) {
        uint8_t u[kLayoutUndoBytes];
        u[0] = static_cast<uint8_t>(file);
        u[1] = static_cast<uint8_t>(static_cast<uint16_t>(file) >> 8);
        std::memcpy(u + 2, record, kWindowLayoutBytes);
        FileGetBlock40(file, u + 2 + kWindowLayoutBytes);
        if (ErrCode e = ViewUndoRecord(kViewUndoWindowLayout, u, sizeof u)) return e;
    }
    FileSetBlock40(file, record);
    return kErrOk;
}

namespace {

// One pane on the record's first sheet (a negative or a too large offset
// counts as the file's first sheet), nothing zoomed or split.
void OnePaneFallback(const uint8_t* record, int base, int last) {
    WindowDisplayState& s = DisplayStateLive();
    PaneZoomSet(false);
    if (s.paneCount == 2) SecondViewsRelease();
    int offset = static_cast<int16_t>(record[4] | (record[5] << 8));
    int sheet = offset < 0 || base + offset > last ? base : base + offset;
    s.panes[0].sheet = static_cast<uint16_t>(std::max(sheet, 0));
    s.panes[0].flags = kPaneInUse;
    for (int p = 1; p < kDisplayPanes; ++p) s.panes[p].flags = 0;
    s.paneCount = 1;
    s.activePane = 0;
    s.split = false;
    SheetAreaFollowLayout(LiveWindow());
    PaneSetFullArea(0);
    s.viewFlags |= kVfLayoutChanged | kVfRedrawWhole;
    s.horzPos = s.vertPos = kScrollPosUnknown;
    SheetViewSelectActive();
    PaneShowPointerActive();
    AfterLayout();
}

}  // namespace

bool PaneLayoutRecordSound(const uint8_t* record, int gridRows, int gridColumns) {
    if (record == nullptr) return false;
    int count = record[0];
    int active = record[2];
    if (count < 1 || count > kDisplayPanes || active > count) return false;
    if (count != 2) return true;
    for (int p = 0; p < 2; ++p) {
        const uint8_t* pane = record + 4 + 8 * p;
        int rows = pane[3], columns = pane[4], firstColumn = pane[5], firstRow = pane[6];
        // A split saved with a file carries no geometry for its panes (all
        // four bytes 0: the window lays them out); a pane with some of it
        // needs all of it, inside the grid.
        if (rows == 0 && columns == 0 && firstColumn == 0 && firstRow == 0) continue;
        if (rows == 0 || columns == 0 || firstRow + rows > gridRows || firstColumn + columns > gridColumns) return false;
    }
    return true;
}

ErrCode PaneLayoutApply(const uint8_t* record, int base, bool keepSecond) {
    if (!WindowActive() || record == nullptr) return kErrOk;
    WindowDisplayState& s = DisplayStateLive();
    int first = base, last = base;
    FileId file = FileOfSheet(base);
    if (file >= 0) FileSheetRange(file, &first, &last);
    WindowLayoutRecord w;
    // The record's geometry is checked against what a record can hold, not
    // against this window: a split saved on a larger screen still opens.
    if (!PaneLayoutRecordSound(record, 255, 255) ||
        !WindowLayoutRead(record, kWindowLayoutBytes, last - base + 1, &w)) {
        // A damaged record (a file's, an undo step's) opens the window with
        // one pane on the record's first sheet where it can.
        OnePaneFallback(record, base, last);
        return kErrOk;
    }
    PaneZoomSet(false);
    if (!keepSecond && s.paneCount == 2) SecondViewsRelease();
    int count = std::clamp<int>(w.paneCount, 1, kDisplayPanes);
    for (int p = 0; p < kDisplayPanes; ++p) {
        s.panes[p].sheet = static_cast<uint16_t>(std::clamp<int>(base + w.panes[p].sheet, 0, last));
        s.panes[p].flags = p < count ? kPaneInUse : 0;
    }
    // The sheet area gives up or takes back the tab row before the grid
    // is measured against the record.
    s.paneCount = static_cast<uint16_t>(count);
    s.split = false;
    SheetAreaFollowLayout(LiveWindow());
    if (count == 3) {
        // The panes behind show the visible sheets after the front one.
        PerspectiveSheets(s.panes[0].sheet);
        if (!PerspectiveGeometry()) {
            s.paneCount = 1;
            for (int p = 1; p < kDisplayPanes; ++p) s.panes[p].flags = 0;
            SheetAreaFollowLayout(LiveWindow());
            PaneSetFullArea(0);
        }
    } else if (count == 2) {
        const WindowLayoutPane& a = w.panes[0];
        const WindowLayoutPane& b = w.panes[1];
        bool fits = a.rows <= s.gridRows && b.rows <= s.gridRows && a.columns <= s.gridColumns &&
                    b.columns <= s.gridColumns;
        if (!keepSecond && fits) {
            // Side by side the copies lose their title columns, one above
            // the other their title rows.
            if (ErrCode e = SecondViewsCopy(a.firstRow == b.firstRow ? kCopyDropTitleColumns : kCopyDropTitleRows))
                return e;
        }
        s.paneCount = 2;
        s.split = true;
        for (int p = 0; p < 2; ++p) {
            PaneSetRows(p, w.panes[p].firstRow, w.panes[p].rows);
            PaneSetColumns(p, w.panes[p].firstColumn, w.panes[p].columns);
        }
        if (!fits) ClearRoutine();
    } else {
        s.paneCount = 1;
        s.split = false;
        PaneSetFullArea(0);
    }
    s.activePane = static_cast<uint16_t>(w.activePane >= 1 && w.activePane <= s.paneCount ? w.activePane - 1 : 0);
    // A perspective pane past the file's sheets leaves the one before it active.
    while (s.activePane > 0 && !(s.panes[s.activePane].flags & kPaneInUse)) --s.activePane;
    if (w.scrollTogether) {
        s.viewFlags |= kVfLinkedScroll;
    } else {
        s.viewFlags &= ~kVfLinkedScroll;
    }
    s.viewFlags |= kVfLayoutChanged | kVfRedrawWhole;
    s.horzPos = s.vertPos = kScrollPosUnknown;
    // The stored split stays where it was as far as this window's grid
    // holds it.
    if (s.paneCount == 2) PanesFitWindow();
    if (w.flag6 && s.paneCount > 1) PaneZoomSet(true);
    SheetViewSelectActive();
    PaneShowPointerActive();
    AfterLayout();
    return kErrOk;
}

namespace {

// One pane over the whole window, its geometry made again.
void OnePaneKeep(SheetWindowRecord* r) {
    WindowDisplayState& s = DisplayStateLive();
    s.paneCount = 1;
    s.split = false;
    s.activePane = 0;
    for (int p = 1; p < kDisplayPanes; ++p) s.panes[p].flags = 0;
    s.panes[0].flags |= kPaneInUse;
    SheetAreaFollowLayout(r);
    PaneSetFullArea(0, false);
    s.viewFlags |= kVfLayoutChanged | kVfRedrawWhole;
    s.horzPos = s.vertPos = kScrollPosUnknown;
}

}  // namespace

void WindowLayoutFromFile(HWND window, const uint8_t* record, int firstSheet) {
    SheetWindowRecord* r = SheetWindowRecordOf(window);
    if (r == nullptr || r->kind != kKindWorksheet || record == nullptr || ViewWindowState(window) == nullptr) return;
    bool lend = r != WindowCurrent();
    if (lend) ViewWindowStateLend(window);
    WindowDisplayState& s = DisplayStateLive();
    int first = firstSheet, last = firstSheet;
    FileId file = FileOfSheet(firstSheet);
    if (file >= 0) FileSheetRange(file, &first, &last);
    WindowLayoutRecord w;
    if (!PaneLayoutRecordSound(record, 255, 255)) {
        // A record that cannot be laid out leaves one pane; a window that
        // has one already keeps its geometry.
        if (s.paneCount != 1 || s.activePane != 0) OnePaneKeep(r);
    } else if (WindowLayoutRead(record, kWindowLayoutBytes, last - first + 1, &w)) {
        if (s.activePane >= s.paneCount) s.activePane = 0;
        // The sheet area first: the perspective shows no tab row.
        SheetAreaFollowLayout(r);
        if (s.paneCount == 3) {
            PerspectiveSheets(s.panes[0].sheet);
            while (s.activePane > 0 && !(s.panes[s.activePane].flags & kPaneInUse)) --s.activePane;
            if (!PerspectiveGeometry(false)) {
                s.paneCount = 1;
                for (int p = 1; p < kDisplayPanes; ++p) s.panes[p].flags = 0;
                s.activePane = 0;
                SheetAreaFollowLayout(r);
            }
        } else if (s.paneCount == 2) {
            // The panes where the file had them, as far as this window's
            // grid holds them; else one pane.
            bool fits = true;
            for (int p = 0; p < 2; ++p) {
                const WindowLayoutPane& a = w.panes[p];
                fits = fits && a.firstRow + a.rows <= s.gridRows && a.firstColumn + a.columns <= s.gridColumns;
            }
            for (int p = 0; fits && p < 2; ++p) {
                PaneSetRows(p, w.panes[p].firstRow, w.panes[p].rows, false);
                PaneSetColumns(p, w.panes[p].firstColumn, w.panes[p].columns, false);
            }
            if (!fits) {
                s.paneCount = 1;
                s.split = false;
                s.panes[1].flags = 0;
                s.activePane = 0;
            }
        }
        if (s.paneCount == 1) PaneSetFullArea(0, false);
        s.viewFlags |= kVfLayoutChanged | kVfRedrawWhole;
        s.horzPos = s.vertPos = kScrollPosUnknown;
    }
    if (lend) ViewWindowStateReturn();
    if (r->children) {
        RECT client{};
        GetClientRect(r->window, &client);
        WindowChildrenLayout(r, client.bottom, client.right, true, false);
    }
}

void PaneLayoutUndoRegister() {
    ViewUndoSubtypeSet(kViewUndoWindowLayout, ReplayWindowLayout);
    ViewUndoSubtypeSet(kViewUndoPaneZoom, ReplayZoom);
    ViewUndoSubtypeSet(kViewUndoLinkedWasOff, [](const uint8_t*, uint16_t) { ReplayLinked(false); });
    ViewUndoSubtypeSet(kViewUndoLinkedWasOn, [](const uint8_t*, uint16_t) { ReplayLinked(true); });
}

int PaneGeometryQuery(int pane, uint16_t* height, uint16_t* fit) {
    if (height) *height = 0;
    if (fit) *fit = 0;
    if (!WindowActive() || pane < 0 || pane >= kDisplayPanes) return 0;
    const WindowDisplayState& s = DisplayStateLive();
    if (pane >= s.paneCount || !(s.panes[pane].flags & kPaneInUse)) return 0;
    const PaneRecord& p = s.panes[pane];
    if (height) *height = p.cellArea.rows;
    if (fit) *fit = p.visibleColumns;
    return p.cellArea.rows;
}

void PaneColumnsRecount(int pane) {
    if (!WindowActive() || pane < 0 || pane >= kDisplayPanes) return;
    const WindowDisplayState& s = DisplayStateLive();
    if (s.paneCount == 3 && FileOfSheetWord8(s.panes[pane].sheet) != 0) {
        // The panes share the view: each counts with its own width.
        for (int p = 0; p < s.paneCount; ++p) {
            if (!(s.panes[p].flags & kPaneInUse) || SheetLockedInView(s.panes[p].sheet)) continue;
            if (SheetViewSelectPane(p)) PaneVisibleColumnsUpdate(p);
        }
        SheetViewSelectPane(pane);
        return;
    }
    if (SheetViewSelectPane(pane)) PaneVisibleColumnsUpdate(pane);
}

int HiddenSheetsInRange(int first, int count) {
    if (DisplayStateLive().viewFlags & kVfNarrowColumns) return 0;
    int n = 0;
    for (int sheet = std::max(first, 0); sheet < first + count && sheet < 256; ++sheet)
        if (SheetLockedInView(sheet)) ++n;
    return n;
}

int WindowIsMaximized() {
    HWND w = ViewActiveSheetWindow();
    if (w == 0) return 0;
    return (static_cast<uint32_t>(GetWindowLong(w, GWL_STYLE)) & WS_MAXIMIZE) != 0 ? 1 : 0;
}
