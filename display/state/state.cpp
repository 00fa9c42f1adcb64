/*
 * Keeps the display state in force and the views of the sheets, and works out from them which
 * cells a pane shows. The views sit in two tables of 256 slots, made on first request. A select
 * call makes one view current, and the column fitting and scrolling read that one, so the right
 * view must be selected before them. Setting a pane's area selects its view, takes off frozen
 * titles, recounts the visible columns and can then scroll to the pointer.
 */
#include "display/state/state.h"

#include <cstring>
#include <memory>

#include "display/views.h"

namespace {

// live is borrowed and, while null, startup stands in. The tables own the views; current only
// points into them, so it is cleared wherever its view may go.
struct Globals {
    WindowDisplayState startup;
    WindowDisplayState* live = nullptr;
    std::unique_ptr<SheetView> tables[2][256];
    SheetView* current = nullptr;
};
Globals g;

bool SheetOk(int sheet) { return sheet >= 0 && sheet <= 255; }

}  // namespace

SheetView::SheetView() { std::memset(widths, kColumnWidthDefault, sizeof widths); }

bool BitSet256Test(const BitSet256& set, int n) {
    if (n < 0 || n > 255) return false;
    // Member 0 is the top bit of word 0; 17 is in word 1 at shift 14, mask 0x4000.
    return (set.words[n / 16] >> (15 - n % 16)) & 1;
}

void BitSet256Put(BitSet256& set, int n, bool member) {
    if (n < 0 || n > 255) return;
    uint16_t bit = static_cast<uint16_t>(1u << (15 - n % 16));
    if (member) {
        set.words[n / 16] |= bit;
    } else {
        set.words[n / 16] &= static_cast<uint16_t>(~bit);
    }
}

WindowDisplayState& DisplayStateLive() { return g.live ? *g.live : g.startup; }
void DisplayStateLiveSet(WindowDisplayState* state) { g.live = state; }

void DisplayStateReset() {
    g.live = nullptr;
    g.startup = WindowDisplayState{};
    g.startup.panes[0].flags = kPaneInUse;
    for (auto& table : g.tables)
        for (auto& v : table) v.reset();
    g.current = nullptr;
}

// Pane 1 has views of its own with two panes or a split; otherwise it uses table 0 like the rest,
// so panes on one sheet share one top-left cell.
int SheetViewTableOfPane(const WindowDisplayState& s, int pane) {
    return pane == 1 && (s.paneCount == 2 || s.split) ? 1 : 0;
}

// Makes the view on first request, so null means only an argument out of range. SheetViewExists
// asks without making one.
SheetView* SheetViewOf(int table, int sheet) {
    if (!SheetOk(sheet) || table < 0 || table > 1) return nullptr;
    std::unique_ptr<SheetView>& slot = g.tables[table][sheet];
    if (!slot) slot = std::make_unique<SheetView>();
    return slot.get();
}

bool SheetViewExists(int table, int sheet) {
    return SheetOk(sheet) && table >= 0 && table <= 1 && g.tables[table][sheet] != nullptr;
}

void SheetViewFree(int table, int sheet) {
    if (!SheetViewExists(table, sheet)) return;
    if (g.current == g.tables[table][sheet].get()) g.current = nullptr;
    g.tables[table][sheet].reset();
}

SheetView* SheetViewSelectIn(int sheet, int table) {
    SheetView* v = SheetViewOf(table != 0 ? 1 : 0, sheet);
    if (v) g.current = v;
    return v;
}

SheetView* SheetViewSelectPane(int pane) {
    const WindowDisplayState& s = DisplayStateLive();
    if (pane < 0 || pane >= kDisplayPanes) return nullptr;
    return SheetViewSelectIn(s.panes[pane].sheet, SheetViewTableOfPane(s, pane));
}

SheetView* SheetViewSelectActive() { return SheetViewSelectPane(DisplayStateLive().activePane); }

SheetView* SheetViewSelectSheet(int sheet) {
    const WindowDisplayState& s = DisplayStateLive();
    return SheetViewSelectIn(sheet, SheetViewTableOfPane(s, s.activePane));
}

SheetView* SheetViewCurrent() { return g.current; }

void SheetViewsShift(int start, int count) {
    if (!SheetOk(start) || count == 0) return;
    // The windows' hidden sheets go with the views.
    ViewSheetSetsShift(start, count);
    // The current view may be moved to another sheet or destroyed below, so callers must select
    // again afterwards.
    g.current = nullptr;
    for (auto& table : g.tables) {
        if (count > 0) {
            // From the top down, so that a view is moved on before its slot is filled: start 3,
            // count 2 moves sheet 3 to 5 and empties 3 and 4. Views pushed past 255 are destroyed.
            for (int s = 255; s >= start; --s) {
                int from = s - count;
                table[s] = from >= start ? std::move(table[from]) : nullptr;
            }
        } else {
            int n = -count;
            // Upward, for the same reason: start 3, count -2 destroys views 3 and 4, moves 5 to 3
            // and leaves 254 and 255 empty.
            for (int s = start; s <= 255; ++s) table[s] = s + n <= 255 ? std::move(table[s + n]) : nullptr;
        }
    }
}

int PaneActiveIndex() { return DisplayStateLive().activePane; }

int PaneLayoutKind() {
    const WindowDisplayState& s = DisplayStateLive();
    if (s.paneCount == 3) return 3;
    if (s.paneCount != 2) return 0;
    // While zoomed every pane fills the window: the split is in the copies
    // kept for the end of the zoom.
    if (s.viewFlags & kVfZoomed) return s.panes[0].zoomSave.column == s.panes[1].zoomSave.column ? 1 : 2;
    return s.panes[0].whole.column == s.panes[1].whole.column ? 1 : 2;
}

bool ViewPaneZoomed() { return (DisplayStateLive().viewFlags & kVfZoomed) != 0; }

int DisplayPaneSheet() {
    const WindowDisplayState& s = DisplayStateLive();
    return s.panes[s.activePane < kDisplayPanes ? s.activePane : 0].sheet & 0xFF;
}

// Answers at least 1, even when the first column is wider than the room. With widths 9, 9, 9 and
// width 20, two columns fit and use 18; countPartial adds the third, which is cut.
int ColumnsThatFit(int first, int width, bool countPartial) {
    SheetView* v = SheetViewCurrent();
    if (v == nullptr || first < 0 || first > 255) return 1;
    int shown = 0;
    if (DisplayStateLive().viewFlags & kVfNarrowColumns) {
        // Here each column takes 2, whatever its width: from column 250 a width of 20 gives the
        // smaller of 10 and 6, so 6.
        shown = width / 2 < 256 - first ? width / 2 : 256 - first;
        return shown > 0 ? shown : 1;
    }
    int total = 0;
    int c = first;
    for (; c < 256; ++c) {
        if (total + v->widths[c] > width) break;
        total += v->widths[c];
    }
    shown = c - first;
    // The last column counted is a visible one.
    while (shown > 0 && v->widths[first + shown - 1] == 0) --shown;
    if (countPartial && c < 256 && total < width) ++shown;
    return shown > 0 ? shown : 1;
}

void PaneVisibleColumnsUpdate(int pane) {
    WindowDisplayState& s = DisplayStateLive();
    SheetView* v = SheetViewCurrent();
    if (!v || pane < 0 || pane >= kDisplayPanes) return;
    s.panes[pane].visibleColumns = static_cast<uint16_t>(ColumnsThatFit(v->leftColumn, s.panes[pane].cellArea.columns, false));
}

void PaneSetColumns(int pane, int first, int count, bool showPointer) {
    WindowDisplayState& s = DisplayStateLive();
    if (pane < 0 || pane >= kDisplayPanes || first < 0 || count < 0) return;
    PaneRecord& p = s.panes[pane];
    p.cellArea.column = p.whole.column = static_cast<uint16_t>(first);
    p.cellArea.columns = p.whole.columns = static_cast<uint16_t>(count);
    if (!(p.flags & kPaneInUse)) return;
    SheetView* v = SheetViewSelectPane(pane);
    // Frozen title columns take their band at the left of the whole pane.
    if (v && v->titleColumns) {
        int width = 0;
        for (int c = v->firstTitleColumn; c < v->firstTitleColumn + v->titleColumns && c < 256; ++c) width += v->widths[c];
        // At least one column stays for cells: titles 18 wide with first 4 and count 80 leave 62
        // from column 22. A count of 0 gives -1, which the test below skips.
        width = width < count ? width : count - 1;
        if (width > 0) {
            p.cellArea.column = static_cast<uint16_t>(first + width);
            p.cellArea.columns = static_cast<uint16_t>(count - width);
        }
    }
    PaneVisibleColumnsUpdate(pane);
    if (showPointer && pane == s.activePane) PaneShowPointer(pane);
}

void PaneSetRows(int pane, int first, int count, bool showPointer) {
    WindowDisplayState& s = DisplayStateLive();
    if (pane < 0 || pane >= kDisplayPanes || first < 0 || count < 0) return;
    PaneRecord& p = s.panes[pane];
    p.cellArea.row = p.whole.row = static_cast<uint16_t>(first);
    p.cellArea.rows = p.whole.rows = static_cast<uint16_t>(count);
    if (!(p.flags & kPaneInUse)) return;
    SheetView* v = SheetViewSelectPane(pane);
    // Frozen title rows take their band at the top of the whole pane.
    if (v && v->titleRows) {
        int rows = v->titleRows < count ? v->titleRows : count - 1;
        if (rows > 0) {
            p.cellArea.row = static_cast<uint16_t>(first + rows);
            p.cellArea.rows = static_cast<uint16_t>(count - rows);
        }
    }
    if (showPointer && pane == s.activePane) PaneShowPointer(pane);
}

void PaneSetFullArea(int pane, bool showPointer) {
    WindowDisplayState& s = DisplayStateLive();
    int columns = s.gridColumns - 2 * kRowFrameColumns;
    int rows = s.gridRows - kPanelLines - 1;
    PaneSetColumns(pane, kRowFrameColumns, columns > 0 ? columns : 0, showPointer);
    PaneSetRows(pane, kPanelLines + 1, rows > 0 ? rows : 0, showPointer);
}

// Scrolls the current view as little as brings its pointer into the pane's cell area; the view
// must be selected and visibleColumns up to date beforehand.
void PaneShowPointer(int pane) {
    WindowDisplayState& s = DisplayStateLive();
    SheetView* v = SheetViewCurrent();
    if (!v || pane < 0 || pane >= kDisplayPanes) return;
    const PaneRecord& p = s.panes[pane];
    int rows = p.cellArea.rows > 0 ? p.cellArea.rows : 1;
    int dRow = 0;
    if (v->topRow > v->pointerRow) {
        dRow = v->pointerRow - v->topRow;
    } else if (v->pointerRow >= v->topRow + rows) {
        // Top 10, 20 rows, pointer row 35: the shift is 6, so rows 16 to 35 show.
        dRow = v->pointerRow - rows - v->topRow + 1;
    }
    int dCol = 0;
    int visible = p.visibleColumns > 0 ? p.visibleColumns : 1;
    if (v->pointerColumn < v->leftColumn) {
        dCol = v->pointerColumn - v->leftColumn;
    } else if (v->pointerColumn >= v->leftColumn + visible) {
        // The left column that makes the pointer's column the last fully shown.
        int left = v->pointerColumn;
        // Widths of 9 in 40 columns with the pointer in column 10 take in 9, 8 and 7 for 36, so 7
        // becomes the left column.
        int total = v->widths[left];
        while (left > 0 && total + v->widths[left - 1] <= p.cellArea.columns) total += v->widths[--left];
        dCol = left - v->leftColumn;
    }
    if (dRow != 0 || dCol != 0) {
        v->topRow = static_cast<uint16_t>(v->topRow + dRow);
        v->leftColumn = static_cast<uint8_t>(v->leftColumn + dCol);
        v->flags |= kSvTopLeftMoved;
        // Another left column changes how many columns fit, so the count is taken again.
        PaneVisibleColumnsUpdate(pane);
    }
}

void PaneShowPointerActive() {
    SheetViewSelectActive();
    PaneShowPointer(DisplayStateLive().activePane);
}

// Kind 3 answers only whether there are three panes. Kind 1 with the second pane at row 14 and
// rowHeight 15 gives 150.
int WindowSplitOffset(const WindowDisplayState& s, int kind, int rowHeight, int charWidth) {
    if (kind == 3) return s.paneCount == 3 ? 1 : 0;
    if (s.paneCount != 2 || (s.viewFlags & kVfZoomed)) return 0;
    if (kind == 1) return (s.panes[1].whole.row - 4) * rowHeight;
    if (kind == 2) return (s.panes[1].whole.column - 4) * charWidth;
    return 0;
}
