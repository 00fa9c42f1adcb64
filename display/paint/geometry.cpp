/*
 * Turns a pane's geometry into pixel positions, and scrolls that geometry to bring a cell into
 * view. Widths in characters and heights in points are first scaled to pixels; PaneLayoutCompute
 * then walks slots from the cell area's corner, title slots before scrolling ones, and fills
 * parallel vectors. The slot and rectangle lookups read those vectors, so a layout must be
 * computed again after its geometry changes. The scrolling functions compute a layout of their own
 * to learn the room left beside the titles.
 */
#include "display/paint/geometry.h"

#include <algorithm>

#include "model/attrs/rowheights.h"

// ---- units ----

int ColWidthChars(const PaneGeometry& g, int column) {
    if (column < 0 || column > 255 || g.sheet > 255 || g.sheet < 0) return kColumnWidthStandard;
    return g.widths != nullptr ? g.widths[column] : kColumnWidthStandard;
}

// The floor of 1 keeps a tiny zoom from giving a zero unit, by which the column fit divides.
int PaneCharUnit(const PaneGeometry& g) { return std::max(1, MulDivRound(g.charWidth, g.zoom, 100)); }

int ColWidthPixels(const PaneGeometry& g, int column) { return ColWidthChars(g, column) * PaneCharUnit(g); }

// Zoom's percent and the 100 points cancel out. At zoom 100 and 96 dpi this is 133, so a 12-point
// row becomes 16 pixels.
int PanePixelsPer100Points(const PaneGeometry& g) { return MulDivRound(g.zoom, g.dpiY, 72); }

int RowHeight(int sheet, int row) {
    if (row > kMaxRow) row = kMaxRow + 1;   // the sheet's default height
    return RowHeightGet(sheet, row) & 0xFF;
}

int RowHeightPixels(const PaneGeometry& g, int row) {
    return std::max(1, MulDivRound(RowHeight(g.sheet, row), PanePixelsPer100Points(g), 100));
}

int ColSpanChars(const PaneGeometry& g, int a, int b) {
    int sign = 1;
    if (b < a) {
        std::swap(a, b);
        sign = -1;
    }
    int sum = 0;
    for (int c = a; c < b; ++c) sum += ColWidthChars(g, c);
    return sign * sum;
}

// One rounded unit serves all columns, so multiplying the summed characters equals adding the
// pixel widths.
int ColSpanPixels(const PaneGeometry& g, int a, int b) { return ColSpanChars(g, a, b) * PaneCharUnit(g); }

int32_t RowSpanHeight(int sheet, int a, int b) {
    int sign = 1;
    if (b < a) {
        std::swap(a, b);
        sign = -1;
    }
    int32_t sum = 0;
    int stop = std::min(b, kSheetRows);
    for (int r = a; r < stop; ++r) sum += RowHeight(sheet, r);
    // Rows past the sheet's end share the default height and are multiplied, not looped over. For
    // a = 8190 and b = 8195 the loop adds two rows and this adds three.
    int beyond = b - std::max(a, kSheetRows);
    if (beyond > 0) sum += static_cast<int32_t>(beyond) * RowHeight(sheet, kSheetRows);
    return sign * sum;
}

int RowSpanPixels(const PaneGeometry& g, int a, int b) {
    int sign = 1;
    if (b < a) {
        std::swap(a, b);
        sign = -1;
    }
    int sum = 0;
    // Each row is rounded to pixels by itself, so the heights are added one by one to match the
    // layout; scaling the total in points could differ.
    for (int r = a; r < b; ++r) sum += RowHeightPixels(g, r);
    return sign * sum;
}

// ---- the layout ----

int PaneColAt(const PaneGeometry& g, int slot) {
    // Scrolling slots continue after the titles: with 2 title columns and leftColumn 10, slot 2
    // shows column 10.
    return slot < g.titleColumns ? g.firstTitleColumn + slot : g.leftColumn - g.titleColumns + slot;
}

int PaneRowAt(const PaneGeometry& g, int slot) {
    return slot < g.titleRows ? g.firstTitleRow + slot : g.topRow - g.titleRows + slot;
}

void PaneLayoutCompute(const PaneGeometry& g, PaneLayout* out) {
    PaneLayout& l = *out;
    l.pane = g.pane;
    l.charUnit = PaneCharUnit(g);
    l.pixelsPer100Points = PanePixelsPer100Points(g);
    // The frame bands: a row of the sheet's default height for the letters,
    // five characters for the row numbers.
    l.frameHeight = g.frame ? RowHeightPixels(g, kSheetRows) : 0;
    l.frameWidth = g.frame ? 5 * l.charUnit : 0;
    l.cells = RECT{g.pane.left + l.frameWidth, g.pane.top + l.frameHeight, g.pane.right, g.pane.bottom};
    l.columns.clear();
    l.colX.clear();
    l.colWidth.clear();
    l.rows.clear();
    l.rowY.clear();
    l.rowHeight.clear();

    int x = l.cells.left;
    for (int slot = 0; x < l.cells.right; ++slot) {
        int c = PaneColAt(g, slot);
        if (c > 255) break;
        int w = ColWidthPixels(g, c);
        // A hidden column still takes a slot, with width 0, so slot numbers keep matching
        // PaneColAt.
        l.columns.push_back(c);
        l.colX.push_back(x);
        l.colWidth.push_back(w);
        x += w;
    }
    // When the titles use up the area there is no first scrolling slot, so the origin becomes the
    // end of the last column laid out and the scroll room is zero or less.
    l.scrollLeft = l.columns.size() > static_cast<size_t>(g.titleColumns) ? l.colX[g.titleColumns] : x;
    int y = l.cells.top;
    for (int slot = 0; y < l.cells.bottom; ++slot) {
        int r = PaneRowAt(g, slot);
        if (r >= kSheetRows) break;
        int h = RowHeightPixels(g, r);
        l.rows.push_back(r);
        l.rowY.push_back(y);
        l.rowHeight.push_back(h);
        y += h;
    }
    l.scrollTop = l.rows.size() > static_cast<size_t>(g.titleRows) ? l.rowY[g.titleRows] : y;
}

int PaneColumnSlot(const PaneLayout& l, int column) {
    for (size_t i = 0; i < l.columns.size(); ++i) {
        if (l.columns[i] == column) return static_cast<int>(i);
    }
    return -1;
}

int PaneRowSlot(const PaneLayout& l, int row) {
    for (size_t i = 0; i < l.rows.size(); ++i) {
        if (l.rows[i] == row) return static_cast<int>(i);
    }
    return -1;
}

bool PaneCellRect(const PaneLayout& l, int column, int row, RECT* out) {
    int cs = PaneColumnSlot(l, column), rs = PaneRowSlot(l, row);
    // A hidden column can have a slot, hence the separate test of its width.
    if (cs < 0 || rs < 0 || l.colWidth[cs] == 0) return false;
    RECT r{l.colX[cs], l.rowY[rs], l.colX[cs] + l.colWidth[cs], l.rowY[rs] + l.rowHeight[rs]};
    r.right = std::min(r.right, l.cells.right);
    r.bottom = std::min(r.bottom, l.cells.bottom);
    *out = r;
    return r.left < r.right && r.top < r.bottom;
}

bool PanePointInPane(const PaneLayout& l, POINT p) {
    return p.x >= l.pane.left && p.x < l.pane.right && p.y >= l.pane.top && p.y < l.pane.bottom;
}

bool PanePointInCells(const PaneLayout& l, POINT p) {
    return p.x >= l.cells.left && p.x < l.cells.right && p.y >= l.cells.top && p.y < l.cells.bottom;
}

namespace {

// Pixels between the scroll origin and the cell area's right (bottom).
int ScrollRoomX(const PaneGeometry& g) {
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    return l.cells.right - l.scrollLeft;
}

int ScrollRoomY(const PaneGeometry& g) {
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    return l.cells.bottom - l.scrollTop;
}

}  // namespace

void PaneColumnsLayout(PaneGeometry* g, int column) {
    if (column < 0 || column > 255) return;
    if (column < g->leftColumn) {
        g->leftColumn = column;
        return;
    }
    int room = ScrollRoomX(*g);
    // Visible when it ends inside the room from the left column.
    if (ColSpanPixels(*g, g->leftColumn, column + 1) <= room) return;
    // The target's own width is taken first, then visible columns to its left while they fit
    // whole. With room 200 and widths of 72, column 10 leaves 128, column 9 leaves 56, column 8 no
    // longer fits, and 9 becomes the left column. A column wider than the room becomes the left
    // one itself.
    room -= ColWidthPixels(*g, column);
    int left = column;
    for (int c = column - 1; c >= 0; --c) {
        int w = ColWidthPixels(*g, c);
        if (w == 0) continue;
        if (room - w < 0) break;
        room -= w;
        left = c;
    }
    g->leftColumn = left;
}

void PaneRowsLayout(PaneGeometry* g, int row) {
    if (row < 0) row = 0;
    if (row > kMaxRow) row = kMaxRow;
    if (row < g->topRow) {
        g->topRow = row;
        return;
    }
    int room = ScrollRoomY(*g);
    if (RowSpanPixels(*g, g->topRow, row + 1) <= room) return;
    room -= RowHeightPixels(*g, row);
    int top = row;
    for (int r = row - 1; r >= 0; --r) {
        // Heights are at least 1 pixel, so unlike the column scan this needs no skip for hidden
        // entries.
        int h = RowHeightPixels(*g, r);
        if (room - h < 0) break;
        room -= h;
        top = r;
    }
    g->topRow = top;
}

// ---- hidden columns ----

int PaneNextVisibleCol(const PaneGeometry& g, int column) {
    int c = column + 1;
    if (g.titleColumns > 0) c = std::max(c, g.firstTitleColumn + g.titleColumns);
    for (; c <= 255; ++c) {
        if (ColWidthChars(g, c) != 0) return c;
    }
    return 256;
}

int ColumnNextVisible(const PaneGeometry& g, int c, int direction, int titleLimit) {
    if (titleLimit < 0) titleLimit = 0;
    if (titleLimit > 255) titleLimit = 255;
    // The scan bounces between titleLimit and 255; once it has turned at
    // both ends it has seen every column between them.
    int step = direction > 0 ? 1 : -1;
    int col = c;
    int turns = 0;
    for (int guard = 0; guard < 2 * 256 + 2; ++guard) {
        // Column c itself is tested first, so a visible c is returned unchanged. With c = 5,
        // direction -1, titleLimit 2 and only column 9 visible, the scan goes down to 2, turns,
        // and climbs to 9.
        if (col >= 0 && col <= 255 && ColWidthChars(g, col) != 0) return col;
        if (col <= titleLimit && step < 0) {
            step = 1;
            if (++turns == 2) break;
        } else if (col >= 255 && step > 0) {
            step = -1;
            if (++turns == 2) break;
        }
        col += step;
    }
    return c;
}
