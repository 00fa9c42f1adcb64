/*
 * Moves the cell pointer and scrolls the panes of a window, and keeps the key states, the deferred
 * beep and the record highlight that go with those moves. The setters change the currently
 * selected sheet view, so a view has to be selected before they are called, and a real change also
 * drops the flags it makes stale. PointerMoveBy picks an END move, a window scroll or a pointer
 * step; the last two close with PointerMoveFinish, which renews the title limits for the new
 * position.
 */
#include "display/nav/pointer.h"

#include <algorithm>
#include <cstdlib>

#include "display/nav/moves.h"
#include "display/nav/sheets.h"
#include "display/nav/viewstate.h"
#include "display/paint/geometry.h"
#include "display/point/point.h"
#include "display/state/state.h"
#include "display/state/updates.h"

namespace {

struct NavState {
    bool beep = false;
    bool record = false;
    CellAddr recordAddress = 0;
    int recordColumns = 0;
};
NavState g;

int ClampColumn(int c) { return std::clamp(c, 0, static_cast<int>(kMaxColumn)); }
int ClampRow(int r) { return std::clamp(r, 0, static_cast<int>(kMaxRow)); }

bool PaneOk(int pane) { return pane >= 0 && pane < kDisplayPanes; }

bool Bracketed(const SheetView* v) { return (v->flags & kSvScrolling) != 0; }

}  // namespace

uint16_t PointerKeyState() {
    const UpdateRequests& r = ViewRequests();
    return static_cast<uint16_t>(r.bytes[0] | (r.bytes[1] << 8));
}

// Changes just the named bits, because update requests such as the indicator line mark live in the
// same two bytes. Bits 0x0102 touch 0x02 in byte 0 and 0x01 in byte 1.
void PointerKeyStateSet(uint16_t bits, bool on) {
    UpdateRequests& r = ViewRequests();
    uint8_t low = static_cast<uint8_t>(bits & 0xFF);
    uint8_t high = static_cast<uint8_t>(bits >> 8);
    if (on) {
        r.bytes[0] |= low;
        r.bytes[1] |= high;
    } else {
        r.bytes[0] &= static_cast<uint8_t>(~low);
        r.bytes[1] &= static_cast<uint8_t>(~high);
    }
}

bool ScrollLockOn() { return PointerKeyState() & kPksScrollLock; }
bool EndModeOn() { return PointerKeyState() & kPksEndMode; }
bool FilePrefixOn() { return PointerKeyState() & kPksFilePrefix; }

void DeferredBeepRequest() { g.beep = true; }
bool DeferredBeepPending() { return g.beep; }
// Reading clears the request, so several refused moves before one call give one beep.
bool DeferredBeepTake() {
    bool was = g.beep;
    g.beep = false;
    return was;
}

bool RecordHighlightMode() { return g.record; }
CellAddr RecordHighlightAddress() { return g.recordAddress; }
int RecordHighlightColumns() { return g.recordColumns; }
void RecordHighlightSet(bool on, CellAddr address, int columns) {
    g.record = on;
    g.recordAddress = address;
    g.recordColumns = columns;
}

void NavReset() {
    g = NavState{};
    FileSavedSheetsForget();
    ViewStateForget();
    HiddenSheetsForget();
}

// ---- pointer and window ----

int PointerColumnSet(int column) {
    column = ClampColumn(column);
    SheetView* v = SheetViewCurrent();
    // Setting the column it already has touches no flag, so a window scrolled away from the
    // pointer stays that way.
    if (!v || v->pointerColumn == column) return column;
    DisplayStateLive().viewFlags &= ~kVfColumnHighlight;
    v->pointerColumn = static_cast<uint8_t>(column);
    v->flags |= kSvViewChanged | kSvPointerChanged;
    // A pointer change makes the window follow again, except inside a scrolling bracket, where the
    // two stay apart.
    if (!Bracketed(v)) v->flags &= static_cast<uint8_t>(~kSvScrolledAway);
    return column;
}

int PointerRowSet(int row) {
    row = ClampRow(row);
    SheetView* v = SheetViewCurrent();
    if (!v || v->pointerRow == row) return row;
    DisplayStateLive().viewFlags &= ~kVfRowHighlight;
    v->pointerRow = static_cast<uint16_t>(row);
    v->flags |= kSvViewChanged | kSvPointerChanged;
    if (!Bracketed(v)) v->flags &= static_cast<uint8_t>(~kSvScrolledAway);
    return row;
}

void PointerSet(int column, int row) {
    PointerColumnSet(column);
    PointerRowSet(row);
}

// Expects the pane's own view to be selected, because the row goes into the current view while the
// flags go into the pane's record.
void PaneTopRowSet(int row, int pane) {
    SheetView* v = SheetViewCurrent();
    if (!v || !PaneOk(pane)) return;
    row = ClampRow(row);
    if (v->topRow == row) return;
    WindowDisplayState& s = DisplayStateLive();
    s.panes[pane].flags &= static_cast<uint8_t>(~kPaneVertPosValid);
    v->topRow = static_cast<uint16_t>(row);
    v->flags |= kSvTopLeftMoved | kSvViewChanged;
    if (pane == s.activePane) s.viewFlags &= ~kVfRowHighlight;
}

void PaneLeftColumnSet(int column, int pane) {
    SheetView* v = SheetViewCurrent();
    if (!v || !PaneOk(pane)) return;
    column = ClampColumn(column);
    if (v->leftColumn == column) return;
    WindowDisplayState& s = DisplayStateLive();
    v->leftColumn = static_cast<uint8_t>(column);
    s.panes[pane].flags &= static_cast<uint8_t>(~kPaneHorzPosValid);
    v->flags |= kSvTopLeftMoved | kSvViewChanged;
    PaneVisibleColumnsUpdate(pane);
    if (pane == s.activePane) s.viewFlags &= ~kVfColumnHighlight;
    // While pointing, the hidden columns of the new window show instead.
    PointColumnsFollowWindow(pane);
}

// The answer is at least 1, so a pane without rows still pages by one row.
int PanePageRows(int pane) {
    if (!PaneOk(pane)) return 1;
    return std::max<int>(1, DisplayStateLive().panes[pane].cellArea.rows);
}

void PaneScrollRows(int pane, int count) {
    SheetView* v = SheetViewCurrent();
    if (!v || !PaneOk(pane) || count == 0) return;
    // With 20 rows on screen, a scroll by 20 leaves no old row in view and one by 19 leaves one.
    if (std::abs(count) >= PanePageRows(pane))
        DisplayStateLive().panes[pane].flags &= static_cast<uint8_t>(~kPaneIncremental);
    PaneTopRowSet(v->topRow + count, pane);
}

void PaneScrollColumns(int pane, int count) {
    SheetView* v = SheetViewCurrent();
    if (!v || !PaneOk(pane) || count == 0) return;
    PaneRecord& p = DisplayStateLive().panes[pane];
    // Read before PaneLeftColumnSet, which renews the count for the new window.
    int shownBefore = p.visibleColumns;
    int left = ColumnVisibleFrom(ClampColumn(v->leftColumn + count), count);
    PaneLeftColumnSet(left, pane);
    // A scroll by less than a window can reuse what is on screen.
    if (std::abs(count) >= shownBefore) p.flags &= static_cast<uint8_t>(~kPaneIncremental);
}

// The left column reached can differ from the one asked for when that one is hidden, since
// PaneScrollColumns looks on in the direction of the scroll.
void PaneScrollTo(int column, int row, int pane) {
    SheetView* v = SheetViewCurrent();
    if (!v) return;
    column = ClampColumn(column);
    row = ClampRow(row);
    if (column != v->leftColumn) PaneScrollColumns(pane, column - v->leftColumn);
    if (row != v->topRow) PaneScrollRows(pane, row - v->topRow);
}

int ColumnVisibleFrom(int column, int direction) {
    SheetView* v = SheetViewCurrent();
    column = ClampColumn(column);
    // A width of 0 stands for a hidden column. Such a column is accepted as it is while pointing
    // shows hidden ones; otherwise the search goes on in the given direction.
    if (!v || v->widths[column] != 0) return column;
    if (DisplayStateLive().viewFlags & kVfPointShowHidden) return column;
    PaneGeometry widths;
    widths.widths = v->widths;
    return ColumnNextVisible(widths, column, direction, DisplayStateLive().titleLimitColumn);
}

int PointerInWindow() {
    const WindowDisplayState& s = DisplayStateLive();
    SheetView* v = SheetViewSelectActive();
    if (!v) return 0;
    int columns = std::max<int>(1, s.panes[s.activePane].visibleColumns);
    int rows = PanePageRows(s.activePane);
    // Both ranges leave out their end: with left column 5 and 8 visible columns, 5 to 12 count as
    // inside.
    bool in = v->pointerColumn >= v->leftColumn && v->pointerColumn < v->leftColumn + columns &&
              v->pointerRow >= v->topRow && v->pointerRow < v->topRow + rows;
    return in ? 1 : 0;
}

void PaneShowPointerUnlessFree() {
    SheetView* v = SheetViewSelectActive();
    if (!v || (v->flags & kSvScrolledAway)) return;
    PaneShowPointerActive();
}

// ---- titles ----

int TitleRowsEnd() {
    SheetView* v = SheetViewCurrent();
    // Titles starting at row 2 with 3 rows give 5, the first row after them. A count of 0 gives
    // the first title row itself, so test titleRows before using this as a limit.
    return v ? v->firstTitleRow + v->titleRows : 0;
}

int TitleColumnsEnd() {
    SheetView* v = SheetViewCurrent();
    return v ? v->firstTitleColumn + v->titleColumns : 0;
}

int TitleColumnsWidth() {
    SheetView* v = SheetViewCurrent();
    if (!v) return 0;
    int width = 0;
    for (int c = v->firstTitleColumn; c < v->firstTitleColumn + v->titleColumns && c <= kMaxColumn; ++c)
        width += v->widths[c];
    return width;
}

void TitleLimitsForPane(int pane) {
    SheetView* v = SheetViewSelectPane(pane);
    if (!v) return;
    WindowDisplayState& s = DisplayStateLive();
    // Titles count only while they are on screen.
    int columnsEnd = TitleColumnsEnd();
    int rowsEnd = TitleRowsEnd();
    // With titles in columns 0 and 1, a left column of 2 or more gives the limit 2; a left column
    // of 1 has the window itself reaching into the titles and gives 0.
    s.titleLimitColumn = static_cast<uint16_t>(v->titleColumns && v->leftColumn >= columnsEnd ? columnsEnd : 0);
    s.titleLimitRow = static_cast<uint16_t>(v->titleRows && v->topRow >= rowsEnd ? rowsEnd : 0);
}

void TitleLimitsUpdate() {
    TitleLimitsForPane(DisplayStateLive().activePane);
    SheetViewSelectActive();
}

// ---- the moves ----

int PointerStep(int dc, int dr) {
    SheetView* v = SheetViewCurrent();
    if (!v) return 0;
    int c = v->pointerColumn;
    int r = v->pointerRow;
    if (dc != 0) {
        int column = ColumnVisibleFrom(ClampColumn(c + dc), dc);
        if (g.record) {
            int first = AddrColumn(g.recordAddress);
            // A highlighted record in columns 2 to 4 (first 2, count 3) stops the step at both
            // ends; the return also drops any row part of the step.
            if ((dc > 0 && column >= first + g.recordColumns) || (dc < 0 && column < first)) return 0;
        }
        PointerColumnSet(column);
    }
    if (dr != 0) PointerRowSet(ClampRow(r + dr));
    v->flags |= kSvTopLeftMoved;
    PaneShowPointerUnlessFree();
    return 0;
}

int PointerStepActive(int dc, int dr) {
    SheetViewSelectActive();
    return PointerStep(dc, dr);
}

int PointerMoveBy(int dc, int dr) {
    SheetView* v = SheetViewSelectActive();
    if (!v) return 0;
    const WindowDisplayState& s = DisplayStateLive();
    int c = v->pointerColumn;
    int r = v->pointerRow;
    // With scroll lock on, a pointer at the edge is no reason to refuse, since it is the window
    // that scrolls; WindowScrollBy checks the window's own range.
    if (!ScrollLockOn()) {
        bool refused = (c == s.titleLimitColumn && dc < 0) || (c == kMaxColumn && dc > 0) ||
                       (r == s.titleLimitRow && dr < 0) || (r == kMaxRow && dr > 0);
        if (refused) {
            DeferredBeepRequest();
            if (EndModeOn()) EndKey();
            return 0;
        }
    }
    // END mode comes before scroll lock and uses the direction alone, so the size of dc or dr is
    // lost.
    if (EndModeOn()) {
        int k = dc > 0 ? kEndRight : dc < 0 ? kEndLeft : dr > 0 ? kEndDown : kEndUp;
        return PointerEndMove(k);
    }
    if (ScrollLockOn()) {
        // The bracket keeps WindowScrollBy from pulling the pointer along, and the scrolled-away
        // flag outlives it.
        v->flags |= kSvScrolledAway | kSvScrolling;
        WindowScrollBy(dc, dr);
        v->flags &= static_cast<uint8_t>(~kSvScrolling);
    } else {
        PointerStep(dc, dr);
    }
    return PointerMoveFinish(0);
}

int WindowScrollBy(int dc, int dr) {
    WindowDisplayState& s = DisplayStateLive();
    SheetView* v = SheetViewSelectActive();
    if (!v) return 0;
    int pane = s.activePane;
    bool bracket = Bracketed(v);
    // A scroll that would put the left column outside the sheet is skipped whole, not shortened:
    // from left column 3, dc = -5 does nothing.
    if (dc != 0 && v->leftColumn + dc >= 0 && v->leftColumn + dc <= kMaxColumn) {
        PaneScrollColumns(pane, dc);
        if (!bracket) {
            int shown = std::max<int>(1, s.panes[pane].visibleColumns);
            if (v->pointerColumn < v->leftColumn) {
                PointerColumnSet(v->leftColumn);
            } else if (v->pointerColumn >= v->leftColumn + shown) {
                PointerColumnSet(v->leftColumn + shown - 1);
            }
        }
    }
    if (dr != 0 && v->topRow + dr >= 0 && v->topRow + dr <= kMaxRow) {
        int top = v->topRow + dr;
        if (!bracket) {
            // The pointer can be set before the scroll here, as PaneScrollRows leaves the page
            // height alone. With top 10, 20 rows and dr = 5, the new rows are 15 to 34 and a
            // pointer on row 12 goes to 15.
            int last = top + PanePageRows(pane) - 1;
            if (v->pointerRow < top) {
                PointerRowSet(top);
            } else if (v->pointerRow > last) {
                PointerRowSet(last);
            }
        }
        PaneScrollRows(pane, dr);
    }
    return 0;
}

int WindowScrollByActive(int dc, int dr) { return WindowScrollBy(dc, dr); }

int ViewFlagsClearMoved() {
    DisplayStateLive().viewFlags &= ~(kVfCellLineShown | kVfPointerBox | kVfCaretDrawn);
    return 0;
}

// Has to run after the scroll, because the title limits depend on the new top row and left column.
// While pointing shows hidden parts, the limits are left as they are. The value passes through
// unchanged, so a caller can return the result directly.
int PointerMoveFinish(int value) {
    WindowDisplayState& s = DisplayStateLive();
    if (!(s.viewFlags & kVfPointShowHidden)) TitleLimitsUpdate();
    ViewFlagsClearMoved();
    PanesSyncScroll();
    SheetViewSelectActive();
    return value;
}
