/*
 * Places drawing objects on a sheet by tying their corners to cells plus an offset, and turns
 * those corners into pixels and device matrices. The measuring functions read the shared region,
 * whose output flag switches them between the screen pane and the output hooks, so a caller sets
 * the region before it measures or anchors. Positions are read from an object's packed anchor
 * record, changed as a DrawObjPosition and written back whole. Boxes and extents come from sending
 * an outline through the device and reading back the collected points. Visibility tests compare
 * the same anchors with the region's rows and columns.
 */
#include "charts/drawlayer/core/anchor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/kinds.h"
#include "display/device/device.h"
#include "display/layer/fmtmodule.h"
#include "model/attrs/fonttable.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"

namespace {

DrawRegion g_region;
DrawOutputGeometry g_output;
const PaneGeometry* g_pane = nullptr;
// While set, DrawObjVisible skips the tests against the region's rows and columns.
bool g_applyingMove = false;
// Members of a group are drawn in the group's space: their own transform
// only.
int g_groupDepth = 0;

// Reads low byte first, one byte at a time, because the record has 16-bit values at odd offsets.
// The result is unsigned; signed fields are cast by the caller.
uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Wr16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

int Mode(const DrawObject* o) { return o->anchor[DrawAnchor::kMode] & kAnchorModeMask; }
// A stale anchor is not used for placing: DrawObjAnchorTransform then applies the object's own
// transform without the corners, until DrawObjReanchor clears the flag.
bool Stale(const DrawObject* o) { return (o->anchor[DrawAnchor::kMode] & kAnchorStale) != 0; }

// A zoom of 64 is natural size, so 10 at zoom 96 gives 15. Without a hook the division drops the
// fraction, so small values can become 0.
int ScaleByZoom(int v) {
    if (g_output.scaleByZoom != nullptr) return g_output.scaleByZoom(v);
    return static_cast<int>(static_cast<long long>(v) * g_region.zoom / 64);
}

int OutputColumnChars(int column) {
    if (g_output.columnWidthChars != nullptr) return g_output.columnWidthChars(g_region.sheet, column);
    return ColWidthChars(DrawScreenPane(), column);
}

int OutputRowHeight(int row) {
    if (g_output.rowHeight != nullptr) return g_output.rowHeight(g_region.sheet, row);
    return RowHeight(g_region.sheet, row);
}

// Offsets in their stored units to pixels and back.
int HToPixels(int o) {
    // Horizontal offsets are hundredths of a unit and zoom counts in 64ths, hence 6400: an offset
    // of 300 at zoom 64 is 3 pixels.
    if (g_region.output) return DrawMulDivRound(o, g_region.zoom, 6400);
    return DrawMulDivRound(o, DrawUnitH(), 100);
}
int VToPixels(int o) {
    if (g_region.output) return o;
    return DrawMulDivRound(o, DrawUnitV(), 100);
}
int PixelsToH(int px) {
    // The divisor is held at 1 or more because ScaleByZoom(1) is 0 at zooms below 64, and a zero
    // divisor would make DrawMulDivRound answer 0x7FFF.
    if (g_region.output) return DrawMulDivRound(px, 100, std::max(1, ScaleByZoom(1)));
    return DrawMulDivRound(px, 100, DrawUnitH());
}
int PixelsToV(int px) {
    if (g_region.output) return px;
    return DrawMulDivRound(px, 100, DrawUnitV());
}

// Layer position of a column's left edge and a row's top edge.
int ColumnX(int column) {
    // In output the origin column's left edge is position 0 and columns before it get negative
    // positions. On screen the layer's first column and offset are the reference.
    if (g_region.output) return DrawColumnSpan(g_region.originColumn, column);
    return LayerCurrent().offsetX + DrawColumnSpan(Layer().firstColumn, column);
}
int RowY(int row) {
    if (g_region.output) return DrawRowSpan(g_region.originRow, row);
    return LayerCurrent().offsetY + DrawRowSpan(Layer().firstRow, row);
}

int FirstVisibleColumn() { return g_region.output ? g_region.originColumn : DrawScreenPane().leftColumn; }
int FirstVisibleRow() { return g_region.output ? g_region.originRow : DrawScreenPane().topRow; }

// One axis of DrawPointToCell.
struct Axis {
    // Size gives a cell's width or height and edge its starting position, so ToCell can serve both
    // columns and rows. The walk starts at first and goes no further than last.
    int (*size)(int);
    int (*edge)(int);
    int first;
    int last;
};

int ToCell(int v, const Axis& a, int* offset) {
    if (g_region.output) {
        // Output walks forward only. A position before the first cell stays in that cell with a
        // negative offset, and one past the last cell keeps the whole remainder.
        int rem = v - a.edge(a.first);
        int k = a.first;
        for (;;) {
            const int w = a.size(k);
            // A position exactly on a far edge belongs to the next cell, and cells of size 0 are
            // stepped over.
            if (rem - w < 0 || k >= a.last) {
                *offset = rem;
                return k;
            }
            rem -= w;
            ++k;
        }
    }
    // The signed distance from the position to the first cell's edge: positive means the position
    // lies before it and the walk goes backwards.
    int c = a.edge(a.first) - v;
    if (c > 0) {
        for (int k = a.first - 1; k >= 0; --k) {
            c -= a.size(k);
            if (c <= 0) {
                *offset = -c;
                return k;
            }
        }
        // Left of column 0: measured (negative) from its left edge.
        *offset = -c;
        return 0;
    }
    // Here the distance starts at zero or below and grows by each cell's size until it turns
    // positive. With cells of 10 and a position 25 past the edge it runs -25, -15, -5, 5, so the
    // third cell is found with offset 10 - 5 = 5.
    for (int k = a.first; k <= a.last; ++k) {
        c += a.size(k);
        if (c > 0) {
            *offset = a.size(k) - c;
            return k;
        }
    }
    *offset = v - a.edge(a.last);
    return a.last;
}

// Starts inverted so that the first point sets all four sides. With no points the minimum stays
// above the maximum, which DrawObjCellExtent takes as zero size.
struct Bounds {
    int minX = 32000, minY = 32000, maxX = -32000, maxY = -32000;
};

// Reads whatever path was collected last, so it must run after the outline is emitted and before
// another path begins.
Bounds CollectedBounds() {
    Bounds b;
    const POINT* p = DevPathPoints();
    const int n = DevPathCount();
    for (int i = 0; i < n && p != nullptr; ++i) {
        b.minX = std::min<int>(b.minX, p[i].x);
        b.minY = std::min<int>(b.minY, p[i].y);
        b.maxX = std::max<int>(b.maxX, p[i].x);
        b.maxY = std::max<int>(b.maxY, p[i].y);
    }
    return b;
}

int16_t Clamp16(long long v) { return static_cast<int16_t>(std::clamp<long long>(v, -32768, 32767)); }

// Converts to 16.16 fixed point. The clamp comes before the multiplication, so the result fits 32
// bits.
int32_t Fixed(long long v) { return static_cast<int32_t>(std::clamp<long long>(v, -32768, 32767) * 0x10000); }

// The ratio in 16.16 fixed point: 150 over 100 gives 0x18000, or 1.5. A zero denominator gives
// 1.0, which leaves an object of zero stored size unscaled.
int32_t Fraction(int num, int den) {
    if (den == 0) return 0x10000;
    long long f = (static_cast<long long>(num) << 16) / den;
    return static_cast<int32_t>(std::clamp<long long>(f, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- the position record ----

DrawObjPosition DrawObjPositionGet(const DrawObject* o) {
    // The record is 19 bytes: two corners of 7 bytes each (row, column byte, dx, dy), then width,
    // height and mode. A null object gives a default position.
    DrawObjPosition p;
    if (o == nullptr) return p;
    const uint8_t* a = o->anchor;
    p.first.row = Rd16(a + 0);
    p.first.column = a[2];
    // The cast brings back the sign; a corner may lie before its cell's edge.
    p.first.dx = static_cast<int16_t>(Rd16(a + 3));
    p.first.dy = static_cast<int16_t>(Rd16(a + 5));
    p.second.row = Rd16(a + 7);
    p.second.column = a[9];
    p.second.dx = static_cast<int16_t>(Rd16(a + 10));
    p.second.dy = static_cast<int16_t>(Rd16(a + 12));
    p.width = Rd16(a + 14);
    p.height = Rd16(a + 16);
    p.mode = a[18];
    p.sheet = o->sheet;
    return p;
}

// Overwrites the whole record and the sheet, so start from DrawObjPositionGet to keep fields you
// do not mean to change. Rows are held to 0 to 8191, columns to 0 to 255 and offsets to 16 bits
// signed.
void DrawObjPositionPut(DrawObject* o, const DrawObjPosition& p) {
    if (o == nullptr) return;
    uint8_t* a = o->anchor;
    Wr16(a + 0, std::clamp(p.first.row, 0, 8191));
    a[2] = static_cast<uint8_t>(std::clamp(p.first.column, 0, 255));
    Wr16(a + 3, Clamp16(p.first.dx));
    Wr16(a + 5, Clamp16(p.first.dy));
    Wr16(a + 7, std::clamp(p.second.row, 0, 8191));
    a[9] = static_cast<uint8_t>(std::clamp(p.second.column, 0, 255));
    Wr16(a + 10, Clamp16(p.second.dx));
    Wr16(a + 12, Clamp16(p.second.dy));
    Wr16(a + 14, p.width);
    Wr16(a + 16, p.height);
    a[18] = p.mode;
    o->sheet = p.sheet;
}

// ---- region and geometry ----

DrawRegion& DrawCurrentRegion() { return g_region; }
// A hook left null falls back to the code's own measure or sheet selection.
void DrawOutputGeometrySet(const DrawOutputGeometry& g) { g_output = g; }
// Keeps the pointer and not a copy, so the pane must outlive its use here. Null returns to
// PaneGeometryCurrent.
void DrawScreenPaneSet(const PaneGeometry* pane) { g_pane = pane; }
const PaneGeometry& DrawScreenPane() { return g_pane != nullptr ? *g_pane : PaneGeometryCurrent(); }

// Multiplies in 64 bits and rounds to nearest on the magnitude, so both signs behave alike: 5 * 1
// / 2 gives 2 and -5 * 1 / 2 gives -2. The result is held within 0x7FFF either way, and a zero
// divisor answers 0x7FFF even when the product is 0.
int DrawMulDivRound(int a, int b, int c) {
    if (c == 0) return 0x7FFF;
    const long long product = static_cast<long long>(a) * b;
    if (product == 0) return 0;
    const bool negative = (product < 0) != (c < 0);
    const long long m = std::llabs(product);
    const long long d = std::llabs(static_cast<long long>(c));
    long long q = m / d;
    if (m % d > d / 2) ++q;   // an exact half stays towards zero
    if (q > 0x7FFF) q = 0x7FFF;
    return static_cast<int>(negative ? -q : q);
}

// Differs from DrawMulDivRound in two cases: 5 * 1 / 2 gives 3 here, and a zero divisor gives 0
// for a zero product or else 0x7FFF with the product's sign.
int DrawFmtMulDivRound(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    if (product == 0) return 0;
    const bool negative = (product < 0) != (c < 0);
    if (c == 0) return negative ? -0x7FFF : 0x7FFF;
    const long long m = std::llabs(product);
    const long long d = std::llabs(static_cast<long long>(c));
    long long q = m / d;
    if (2 * (m % d) >= d) ++q;   // an exact half away from zero
    if (q > 0x7FFF) q = 0x7FFF;
    return static_cast<int>(negative ? -q : q);
}

int DrawColumnWidth(int column) {
    if (g_region.output) return ScaleByZoom(OutputColumnChars(column));
    return ColWidthPixels(DrawScreenPane(), column);
}

int DrawRowHeight(int row) {
    if (g_region.output) return OutputRowHeight(row);
    return RowHeightPixels(DrawScreenPane(), row);
}

int DrawUnitH() {
    // Held at 1 or more because callers divide by it.
    if (g_region.output) return std::max(1, ScaleByZoom(1));
    return std::max(1, PaneCharUnit(DrawScreenPane()));
}

int DrawUnitV() {
    // With 100 here, ten units make the 1000 that the output branches use as the height of a
    // first-corner anchor.
    if (g_region.output) return 100;
    return std::max(1, PanePixelsPer100Points(DrawScreenPane()));
}

// Distance from the left edge of a to the left edge of b, so b itself is not counted: 2 to 5 adds
// columns 2, 3 and 4, and 5 to 2 gives the same sum negated. Columns outside 0 to 255 add nothing.
int DrawColumnSpan(int a, int b) {
    int sign = 1;
    if (b < a) {
        std::swap(a, b);
        sign = -1;
    }
    int n = 0;
    for (int k = std::max(a, 0); k < b && k < 256; ++k) n += DrawColumnWidth(k);
    return sign * n;
}

int DrawRowSpan(int a, int b) {
    int sign = 1;
    if (b < a) {
        std::swap(a, b);
        sign = -1;
    }
    long long n = 0;
    for (int k = std::max(a, 0); k < b && k < 8192; ++k) n += DrawRowHeight(k);
    // The cap at half of INT_MAX leaves callers room to add an offset without overflow.
    return sign * static_cast<int>(std::min<long long>(n, INT_MAX / 2));
}

// ---- cells and points ----

void DrawPointToCell(int x, int y, DrawCorner* corner) {
    if (corner == nullptr) return;
    const Axis columns{DrawColumnWidth, ColumnX, FirstVisibleColumn(), 255};
    const Axis rows{DrawRowHeight, RowY, FirstVisibleRow(), 8191};
    int ox = 0, oy = 0;
    corner->column = ToCell(x, columns, &ox);
    corner->row = ToCell(y, rows, &oy);
    // The walk gives offsets in pixels, while the record holds them in stored units, so they are
    // converted last.
    corner->dx = PixelsToH(ox);
    corner->dy = PixelsToV(oy);
}

// Only the upper side of an offset is limited. A negative offset passes through, which is how a
// corner can sit a margin before its cell's edge.
void DrawCellToPoint(const DrawCorner& c, int* x, int* y) {
    const int w = DrawColumnWidth(c.column);
    const int h = DrawRowHeight(c.row);
    // An offset never reaches past the far edge of its cell.
    const int ox = std::min(w, HToPixels(c.dx));
    const int oy = std::min(h, VToPixels(c.dy));
    if (x != nullptr) *x = ColumnX(c.column) + ox;
    if (y != nullptr) *y = RowY(c.row) + oy;
}

// Moves the region's origin and selects the sheet as well, because row and column sizes depend on
// it. The result is that of the sheet selection.
int DrawOriginSet(int row, int column, int sheet) {
    g_region.originRow = std::clamp(row, 0, 8191);
    g_region.originColumn = std::clamp(column, 0, 255);
    g_region.sheet = sheet;
    if (g_output.sheetSelect != nullptr) return g_output.sheetSelect(sheet);
    return FmtSheetSelect(sheet);
}

// ---- anchoring ----

void DrawObjAnchorToRange(const RangeRect& range, DrawObject* object, int m) {
    if (object == nullptr) return;
    const int previous = FmtCurrentSheet();
    const int sheet = range.startSheet;
    FmtSheetSelect(sheet);
    const int savedSheet = g_region.sheet;
    // The output measures read the sheet from the region, so it is switched along with the
    // selected sheet; both are put back at the end.
    g_region.sheet = sheet;
    const int row1 = range.startRow, row2 = range.endRow;
    const int col1 = range.startColumn, col2 = range.endColumn;
    // A range spanning more than 1000 rows, or 100 columns below, is not summed cell by cell but
    // gets a nominal 1000. That works because DrawObjAnchorTransform scales the stored size to the
    // real corners.
    const int layerHeight = row2 - row1 <= 1000 ? DrawRowSpan(row1, row2 + 1) : 1000;
    const int layerWidth = col2 - col1 <= 100 ? DrawColumnSpan(col1, col2 + 1) : 1000;
    DrawObjPosition p;
    p.first = DrawCorner{row1, col1, PixelsToH(m), PixelsToV(m)};
    // The far corner hangs on the cell after the range with a negative offset, so it lies m pixels
    // inside the range's far edge.
    p.second = DrawCorner{row2 + 1, col2 + 1, PixelsToH(-m), PixelsToV(-m)};
    // No row follows 8191, so the corner stays in that row, measured from its top instead. The
    // last column is treated the same way.
    if (row2 >= 8191) {
        p.second.row = 8191;
        p.second.dy = PixelsToV(DrawRowHeight(8191) - m);
    }
    if (col2 >= 255) {
        p.second.column = 255;
        p.second.dx = PixelsToH(DrawColumnWidth(255) - m);
    }
    p.width = static_cast<uint16_t>(std::max(0, layerWidth - 2 * m));
    p.height = static_cast<uint16_t>(std::max(0, layerHeight - 2 * m));
    p.mode = static_cast<uint8_t>((object->anchor[DrawAnchor::kMode] & 0x7C) | kAnchorBoth);
    p.sheet = static_cast<uint8_t>(sheet);
    DrawObjPositionPut(object, p);
    const uint8_t k = object->kind;
    if (k == kDrawKindChart || k == kDrawKindAddin || k == kDrawKindTextObject || k == kDrawKindRangeFrame) {
        // The box takes exactly the stored width and height, so the anchor scale maps it onto the
        // two corners.
        object->box[0] = 0;
        object->box[1] = 0;
        object->box[2] = static_cast<int16_t>(p.width);
        object->box[3] = static_cast<int16_t>(p.height);
    }
    g_region.sheet = savedSheet;
    FmtSheetSelect(previous);
}

void DrawObjCellExtent(RangeRect* out, DrawObject* o) {
    if (out == nullptr) return;
    *out = RangeRect{};
    if (o == nullptr) return;
    const DrawObjPosition p = DrawObjPositionGet(o);
    int lastRow, lastColumn;
    // With both corners in force the cells are read straight from the record; otherwise the
    // outline has to be measured.
    if ((p.mode & kAnchorModeMask) == kAnchorBoth && !(p.mode & kAnchorStale)) {
        lastRow = p.second.row;
        lastColumn = p.second.column;
        // An offset of zero or less means the object ends at or before this row's top, so the
        // previous row is the last one touched. A range down to row 4 anchored with no margin
        // stores row 5 with offset 0 and gives back 4.
        if (p.second.dy <= 0) lastRow = std::max(p.first.row, p.second.row - 1);
        if (p.second.dx <= 0) lastColumn = std::max(p.first.column, p.second.column - 1);
    } else {
        // The outline measured from the first corner's cell, in the
        // geometry in force.
        const DrawRegion saved = g_region;
        // Only distances matter here, so the pixel origin is zeroed and the first corner's cell
        // becomes the origin. The whole region is restored below.
        g_region.pixelX = g_region.pixelY = 0;
        g_region.originRow = p.first.row;
        g_region.originColumn = p.first.column;
        DrawObjOutline(o, 1);
        const Bounds b = CollectedBounds();
        const int width = b.maxX >= b.minX ? b.maxX - b.minX : 0;
        const int height = b.maxY >= b.minY ? b.maxY - b.minY : 0;
        // What is left to cover, counted from the first cell's edge. An offset of 5 and a width of
        // 20 over columns of 10 runs 25, 15, 5, so the object reaches two columns past the first.
        int rest = std::min(DrawColumnWidth(p.first.column), HToPixels(p.first.dx)) + width;
        lastColumn = p.first.column;
        while (lastColumn < 255 && rest >= DrawColumnWidth(lastColumn)) rest -= DrawColumnWidth(lastColumn++);
        rest = std::min(DrawRowHeight(p.first.row), VToPixels(p.first.dy)) + height;
        lastRow = p.first.row;
        while (lastRow < 8191 && rest >= DrawRowHeight(lastRow)) rest -= DrawRowHeight(lastRow++);
        g_region = saved;
    }
    out->startColumn = static_cast<uint8_t>(p.first.column);
    out->startRow = static_cast<uint16_t>(p.first.row);
    out->endColumn = static_cast<uint8_t>(lastColumn);
    out->endRow = static_cast<uint16_t>(lastRow);
    out->startSheet = out->endSheet = o->sheet;
}

// Derives the anchor from layerBox, which must therefore be current in the geometry now in force.
// In other modes the corners stay as they are and just the stale flag is cleared.
void DrawObjReanchor(DrawObject* o) {
    if (o == nullptr) return;
    DrawObjPosition p = DrawObjPositionGet(o);
    const int mode = p.mode & kAnchorModeMask;
    if (mode == kAnchorBoth) {
        DrawPointToCell(o->layerBox[0], o->layerBox[1], &p.first);
        DrawPointToCell(o->layerBox[2], o->layerBox[3], &p.second);
        p.width = static_cast<uint16_t>(std::max(0, o->layerBox[2] - o->layerBox[0]));
        p.height = static_cast<uint16_t>(std::max(0, o->layerBox[3] - o->layerBox[1]));
    } else if (mode == kAnchorFirst) {
        DrawPointToCell(o->layerBox[0], o->layerBox[1], &p.first);
        if (g_region.output) {
            p.width = static_cast<uint16_t>(ScaleByZoom(10));
            p.height = 1000;
        } else {
            // The stored size is ten units at the present scale, the same measure
            // DrawObjAnchorTransform divides by. The scale is thus 1 now and follows the units
            // when the zoom changes.
            p.width = static_cast<uint16_t>(10 * DrawUnitH());
            p.height = static_cast<uint16_t>(10 * DrawUnitV());
        }
    }
    p.mode = static_cast<uint8_t>(p.mode & ~kAnchorStale);
    DrawObjPositionPut(o, p);
}

void DrawObjAnchorTransform(DrawObject* o, int how) {
    if (o == nullptr) return;
    GfxDeviceVector& dev = GfxDevice();
    // Layer pixels reach the device through the region's pixel origin; an
    // object of a group is already in its group's space.
    const bool member = g_groupDepth > 0;
    DevMatrixRecord anchor{{0x10000, 0, 0, 0x10000, member ? 0 : Fixed(g_region.pixelX), member ? 0 : Fixed(g_region.pixelY)}};
    // A group member is handled like a stale object: its corners are ignored because the group's
    // transform already places it.
    const bool stale = Stale(o) || member;
    if (!stale) {
        DrawObjPosition p = DrawObjPositionGet(o);
        const int mode = p.mode & kAnchorModeMask;
        if (mode == kAnchorBoth) {
            const uint8_t k = o->kind;
            if ((k == kDrawKindChart || k == kDrawKindAddin || k == kDrawKindRangeFrame)) {
                // Very long spans are cut to one cell beyond the region, sparing the sums over
                // thousands of rows. Only the local copy changes; the record keeps its real
                // corners.
                if (p.second.row - p.first.row >= 1001) {
                    p.first.row = std::clamp(p.first.row, std::max(0, g_region.firstRow - 1), std::min(8191, g_region.lastRow + 1));
                    p.second.row = std::clamp(p.second.row, std::max(0, g_region.firstRow - 1), std::min(8191, g_region.lastRow + 1));
                }
                if (p.second.column - p.first.column >= 101) {
                    p.first.column = std::clamp(p.first.column, std::max(0, g_region.firstColumn - 1), std::min(255, g_region.lastColumn + 1));
                    p.second.column = std::clamp(p.second.column, std::max(0, g_region.firstColumn - 1), std::min(255, g_region.lastColumn + 1));
                }
            }
            int x1, y1, x2, y2;
            DrawCellToPoint(p.first, &x1, &y1);
            DrawCellToPoint(p.second, &x2, &y2);
            // A text object of this subtype is drawn one pixel inside its corners on each side.
            if (k == kDrawKindTextObject && o->subtype == DrawSubtype::kWindow) {
                ++x1;
                ++y1;
                --x2;
                --y2;
            }
            // Scales the stored size to the present distance between corners: corners at 50 and
            // 200 with a stored width of 100 give 1.5.
            anchor.m[0] = Fraction(x2 - x1, p.width);
            anchor.m[3] = Fraction(y2 - y1, p.height);
            anchor.m[4] = Fixed(x1 + g_region.pixelX);
            anchor.m[5] = Fixed(y1 + g_region.pixelY);
        } else if (mode == kAnchorFirst) {
            int x1, y1;
            DrawCellToPoint(p.first, &x1, &y1);
            if (g_region.output) {
                anchor.m[0] = Fraction(ScaleByZoom(10), p.width);
                anchor.m[3] = Fraction(1000, p.height);
            } else {
                anchor.m[0] = Fraction(10 * DrawUnitH(), p.width);
                anchor.m[3] = Fraction(10 * DrawUnitV(), p.height);
            }
            anchor.m[4] = Fixed(x1 + g_region.pixelX);
            anchor.m[5] = Fixed(y1 + g_region.pixelY);
        }
    }
    const DrawTransform& t = o->transform;
    const DevMatrixRecord own{{t.a, t.b, t.c, t.d, t.e, t.f}};
    // The reset has to come before both matrices or it would wipe them out. The anchor then goes
    // in ahead of the object's own transform, and swapping them would change the placing.
    if (how == 1) DrawDeviceTransformReset();
    if (!member) dev.matrix(&anchor, 4);
    dev.matrix(&own, 4);
}

void DrawObjSetAnchorMode(DrawObject* o, int choice) {
    if (o == nullptr || !DrawObjVisible(o)) return;
    // The object is journalled before anything changes. Undo being switched off is no obstacle,
    // but any other error leaves the object untouched.
    if (ErrCode e = DrawObjJournal(o); e != kErrOk && e != kErrUndoNotRecording) return;
    // A coordinate at 32000 or beyond, as an empty outline leaves it, is passed on as it is;
    // otherwise the rounded middle of the box is taken.
    const int cx = o->layerBox[0] >= 32000 || o->layerBox[0] <= -32000 ? o->layerBox[0]
                                                                         : (o->layerBox[0] + o->layerBox[2] + 1) / 2;
    const int cy = o->layerBox[1] >= 32000 || o->layerBox[1] <= -32000 ? o->layerBox[1]
                                                                         : (o->layerBox[1] + o->layerBox[3] + 1) / 2;
    if (LayerHooksGet().nullMove != nullptr) LayerHooksGet().nullMove(o, cx, cy);
    DrawObjPosition p = DrawObjPositionGet(o);
    // The cells are cleared and the mode stored first, because DrawObjReanchor reads the record
    // back and picks the corners to fill by its mode.
    p.first.row = p.first.column = 0;
    p.second.row = p.second.column = 0;
    p.mode = static_cast<uint8_t>((p.mode & ~kAnchorModeMask) | (choice == 0 ? kAnchorBoth : kAnchorFirst));
    DrawObjPositionPut(o, p);
    DrawObjReanchor(o);
}

namespace {

// One corner shifted 12 pixels along one axis: the walk right (down) across
// cells, reflected back at the sheet's far edge.
void ShiftAxis(int* cell, int* pixels, int last, int (*size)(int)) {
    int k = *cell;
    int off = *pixels + 12;
    // Carries the offset over cell by cell: offset 5 in a cell of 10 becomes 17, then 7 in the
    // next cell.
    while (off >= size(k)) {
        if (k >= last) {
            // Beyond the far edge of the last cell: reflected back inside.
            const int beyond = off - size(k);
            // In a last cell of 10, offset 5 becomes 17, which is 7 beyond the edge, so the result
            // is 10 - 7 = 3.
            off = std::max(0, size(k) - beyond);
            break;
        }
        off -= size(k);
        ++k;
    }
    *cell = k;
    *pixels = off;
}

}  // namespace

// With both set each corner moves by the same 12 pixels right and down; otherwise the first corner
// moves alone. The stored width and height are untouched.
void DrawObjShiftAnchors(DrawObject* o, int both) {
    if (o == nullptr) return;
    DrawObjPosition p = DrawObjPositionGet(o);
    if (ErrCode e = DrawObjJournal(o); e != kErrOk && e != kErrUndoNotRecording) return;
    DrawCorner* corners[2] = {&p.first, &p.second};
    for (int i = 0; i < (both ? 2 : 1); ++i) {
        DrawCorner& c = *corners[i];
        int ox = std::min(DrawColumnWidth(c.column), HToPixels(c.dx));
        int oy = std::min(DrawRowHeight(c.row), VToPixels(c.dy));
        ShiftAxis(&c.column, &ox, 255, DrawColumnWidth);
        ShiftAxis(&c.row, &oy, 8191, DrawRowHeight);
        c.dx = PixelsToH(ox);
        c.dy = PixelsToV(oy);
    }
    DrawObjPositionPut(o, p);
}

// ---- visibility ----

int DrawCornerOutcode(const DrawCorner& c) {
    // One bit for each side of the region the corner lies beyond. When two corners share a bit,
    // the object lies wholly on that side. One extra row and column are allowed before the region:
    // with firstRow 10, row 9 sets no bit and row 8 does.
    int bits = 0;
    if (c.row < g_region.firstRow - 1) bits |= 1;
    if (c.row > g_region.lastRow) bits |= 2;
    if (c.column < g_region.firstColumn - 1) bits |= 4;
    if (c.column > g_region.lastColumn) bits |= 8;
    return bits;
}

// True when each column from the first corner to the last has width 0. A stale anchor says nothing
// about columns, so it answers false.
bool DrawObjColumnsHidden(const DrawObject* o) {
    if (o == nullptr || Stale(o)) return false;
    const DrawObjPosition p = DrawObjPositionGet(o);
    const int last = Mode(o) == kAnchorBoth ? p.second.column : p.first.column;
    for (int c = p.first.column; c <= std::max(p.first.column, last) && c < 256; ++c)
        if (DrawColumnWidth(c) != 0) return false;
    return true;
}

bool DrawObjHiddenInView(const SheetObjectHeader* layer, const DrawObject* o) {
    if (layer == nullptr || o == nullptr) return false;
    // The layer's hidden flag counts on screen only; output ignores it.
    if (!(layer->flags & kObjHeaderHidden) || g_region.output) return false;
    return !DrawObjShownWhenHidden(o);
}

void DrawApplyingMoveSet(bool on) { g_applyingMove = on; }

bool DrawObjVisible(DrawObject* o) {
    if (o == nullptr) return false;
    SheetObjectHeader* layer = LayerCurrent().objectList;
    if (layer != nullptr && DrawObjHiddenInView(layer, o)) return false;
    // Stale objects are answered before the sheet and region tests, since their cells cannot be
    // relied on.
    if (Stale(o)) return !DrawObjColumnsHidden(o);
    if (layer != nullptr && o->sheet != layer->sheet) return false;
    if (g_applyingMove) return true;
    const int mode = Mode(o);
    const DrawObjPosition p = DrawObjPositionGet(o);
    // Corners on opposite sides, such as one above and one below the region, share no bit (1 & 2
    // is 0), so an object spanning the view counts as visible.
    if (mode == kAnchorBoth) return (DrawCornerOutcode(p.first) & DrawCornerOutcode(p.second)) == 0 && !DrawObjColumnsHidden(o);
    if (mode == kAnchorFirst) {
        // The record holds just one corner in this mode, so the far cell comes from measuring the
        // outline.
        RangeRect r;
        DrawObjCellExtent(&r, o);
        const DrawCorner a{r.startRow, r.startColumn, 0, 0};
        const DrawCorner b{r.endRow, r.endColumn, 0, 0};
        return (DrawCornerOutcode(a) & DrawCornerOutcode(b)) == 0 && !DrawObjColumnsHidden(o);
    }
    return !DrawObjColumnsHidden(o);
}

// ---- the layer box and the outline ----

namespace {

void EmitBoxPath(const DrawObject* o) {
    int x0, y0, x1, y1;
    DrawObjBoxCorners(o, &x0, &y0, &x1, &y1);
    GfxDeviceVector& dev = GfxDevice();
    dev.moveTo(DevPt(x0, y0));
    dev.lineTo(DevPt(x1, y0));
    dev.lineTo(DevPt(x1, y1));
    dev.lineTo(DevPt(x0, y1));
    dev.pathClose();
}

// The outline's points through the current transform, collected.
void EmitOutline(const DrawObject* o) {
    GfxDeviceVector& dev = GfxDevice();
    // Starting a new path drops the earlier points. A kind with neither a shape path nor a box
    // adds none, and its bounds stay empty.
    dev.pathBegin();
    if (o->kind == kDrawKindShape) {
        DrawShapePath(o);
    } else if (DrawKindHasBox(o->kind)) {
        EmitBoxPath(o);
    }
    if (o->kind != kDrawKindShape || (o->shapeFlags & kShapeClosed) == 0) dev.pathClose();
}

// Recomputes layerBox from the inside out: a group's box is the union of its members' boxes, which
// are updated on the way. A group still being built, or one without members, is measured by its
// own outline.
void LayerBoxOf(SheetObjectHeader* layer, DrawObject* o) {
    Bounds b;
    if (o->kind == kDrawKindGroup && !(Layer().flags & LayerFlag::kGroupBuilding) && o->members != nullptr) {
        GfxDevice().save();
        DrawObjAnchorTransform(o, 0);
        // Raised only after the group's own transform is applied: the group still needs its
        // anchor, while its members must skip theirs.
        ++g_groupDepth;
        for (DrawObject* m = o->members; m != nullptr; m = m->next) {
            LayerBoxOf(layer, m);
            b.minX = std::min<int>(b.minX, m->layerBox[0]);
            b.minY = std::min<int>(b.minY, m->layerBox[1]);
            b.maxX = std::max<int>(b.maxX, m->layerBox[2]);
            b.maxY = std::max<int>(b.maxY, m->layerBox[3]);
        }
        --g_groupDepth;
        GfxDevice().restore();
    } else {
        GfxDevice().save();
        DrawObjAnchorTransform(o, 0);
        EmitOutline(o);
        GfxDevice().restore();
        // Points are already transformed when collected, so they can be read after the device
        // state is restored.
        b = CollectedBounds();
    }
    o->layerBox[0] = Clamp16(b.minX);
    o->layerBox[1] = Clamp16(b.minY);
    o->layerBox[2] = Clamp16(b.maxX);
    o->layerBox[3] = Clamp16(b.maxY);
}

}  // namespace

void DrawObjLayerBox(SheetObjectHeader* layer, DrawObject* o) {
    // An object that is not visible keeps its previous layerBox.
    if (o == nullptr || !DrawObjVisible(o)) return;
    // Layer pixels: the device maps nothing of its own meanwhile.
    const DrawRegion saved = g_region;
    // With the pixel origin at zero and the device transform reset, the box comes out in layer
    // pixels whatever is being drawn at the time.
    g_region.pixelX = g_region.pixelY = 0;
    GfxDevice().save();
    DrawDeviceTransformReset();
    LayerBoxOf(layer, o);
    GfxDevice().restore();
    g_region = saved;
}

// Leaves the outline's points collected for the caller to read. Passing 1 measures from a reset
// device transform, and 0 works on top of the current one.
void DrawObjOutline(DrawObject* o, int how) {
    if (o == nullptr) return;
    GfxDevice().save();
    DrawObjAnchorTransform(o, how);
    EmitOutline(o);
    GfxDevice().restore();
}

// The box holds an origin and a size, so the far corner is their sum. Null objects and kinds
// without a box give zeros, and null result pointers are skipped.
void DrawObjBoxCorners(const DrawObject* o, int* x0, int* y0, int* x1, int* y1) {
    int a = 0, b = 0, c = 0, d = 0;
    if (o != nullptr && DrawKindHasBox(o->kind)) {
        a = o->box[0];
        b = o->box[1];
        c = o->box[0] + o->box[2];
        d = o->box[1] + o->box[3];
    }
    if (x0) *x0 = a;
    if (y0) *y0 = b;
    if (x1) *x1 = c;
    if (y1) *y1 = d;
}

// Replaces the transform in force, so callers bracket it with save and restore. Classify comes
// after the replacement.
void DrawDeviceTransformReset() {
    Dev().g.t = DevTransform{};
    GfxDevice().classify();
}

int DrawGroupDrawDepth() { return g_groupDepth; }
// Pair each call with DrawGroupDrawLeave: while the depth is above zero, objects are placed
// without their anchors.
void DrawGroupDrawEnter() { ++g_groupDepth; }
void DrawGroupDrawLeave() {
    if (g_groupDepth > 0) --g_groupDepth;
}
