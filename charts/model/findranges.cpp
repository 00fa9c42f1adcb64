/*
 * Works out which cells a chart is drawn from, by three routes that share one set of cell tests
 * (label, header, data, repeat). Around the pointer, a box of filled cells is grown, then titles,
 * legend row, X-label column and totals are taken off it in that order, and the result is kept in
 * a static state until it is reset or run again. A given range is split into data, label ranges
 * and a corner label, with a second static state holding the group orientation. A list of selected
 * ranges is classified part by part and turned into series, X range and legend cells without
 * touching either state.
 */
#include "charts/model/findranges.h"

#include <algorithm>
#include <iterator>

#include "base/bytecode.h"
#include "charts/model/record.h"
#include "base/cellref.h"
#include "display/views.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"

namespace {

// ---- cells by signed coordinates: anything outside the sheet is blank ----

bool Inside(int column, int row) { return column >= 0 && column <= kMaxColumn && row >= 0 && row <= kMaxRow; }

// The casts turn a negative coordinate into a huge one, so a caller must have tested Inside or
// must hold coordinates that come from an existing address.
CellAddr At(int column, int row, int sheet) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

bool Blank(CellAddr a) { return CellKind(CellRefGet(a)) == kCellBlank; }

// Inside is tested first, so no address is built from a coordinate off the sheet. Walks that run
// until a blank cell therefore stop at the sheet's edge by themselves.
bool BlankAt(int column, int row, int sheet) { return !Inside(column, row) || Blank(At(column, row, sheet)); }

// A formula counts as text by the value kind in its record, not by its code. A formula without a
// record is not text.
bool ValueIsText(CellAddr a) {
    CellRef ref = CellRefGet(a);
    uint8_t kind = CellKind(ref);
    if (kind == kCellLabel) return true;
    if (kind != kCellFormula) return false;
    FarAddr rec = FormulaRecordAt(a);
    if (!rec) return false;
    const char* text = nullptr;
    return FormulaValueKind(reinterpret_cast<const FormulaRecord*>(CellFarPtr(rec)), &text) == 224;
}

// Only the low seven bits of the resolved word are the format; the rest is masked off so that the
// code lists below can compare plain numbers from 0 to 127.
uint8_t FormatCode(CellAddr a) {
    AttrWord w = 0;
    AttrWordsResolve(a, 1, &w);
    return static_cast<uint8_t>(w & 0x7F);
}

// This list and the next overlap but differ: 119, 120, 123 and 124 are only here, 125 only there.
// A number with code 119 is therefore a label to ChartCellIsLabel and yet data to ChartDataCell.
bool IsDateTimeFormat(uint8_t code) { return code == 114 || code == 115 || code == 116 || (code >= 119 && code <= 124); }

bool IsHeaderFormat(uint8_t code) {
    return code == 114 || code == 115 || code == 116 || code == 121 || code == 122 || code == 125;
}

bool LabelAt(int column, int row, int sheet) { return Inside(column, row) && ChartCellIsLabel(At(column, row, sheet)); }
bool HeaderAt(int column, int row, int sheet) { return Inside(column, row) && ChartHeaderCell(At(column, row, sheet)); }
bool DataAt(int column, int row, int sheet) { return Inside(column, row) && ChartDataCell(At(column, row, sheet)); }

// ---- lines: n cells from a first one, one step at a time ----

struct Line {
    int column;
    int row;
    int sheet;
    int dc;   // 1 along a row
    int dr;   // 1 down a column
    // Cells in the line. With zero or less every loop over the line is skipped, so it counts as
    // empty and as holding no labels.
    int n;
    int Column(int i) const { return column + dc * i; }
    int Row(int i) const { return row + dr * i; }
};

Line RowLine(int row, int firstColumn, int columns, int sheet) { return Line{firstColumn, row, sheet, 1, 0, columns}; }
Line ColumnLine(int column, int firstRow, int rows, int sheet) { return Line{column, firstRow, sheet, 0, 1, rows}; }

bool LineEmpty(const Line& l) {
    for (int i = 0; i < l.n; ++i) {
        if (!BlankAt(l.Column(i), l.Row(i), l.sheet)) return false;
    }
    return true;
}

// Blank cells are passed over, but at least one label must be there: label, blank, label passes,
// label, 5 fails, and an all-blank line fails too.
bool LineAllLabels(const Line& l) {
    int nonblank = 0;
    for (int i = 0; i < l.n; ++i) {
        if (BlankAt(l.Column(i), l.Row(i), l.sheet)) continue;
        if (!LabelAt(l.Column(i), l.Row(i), l.sheet)) return false;
        ++nonblank;
    }
    return nonblank > 0;
}

int LineNonblank(const Line& l) {
    int nonblank = 0;
    for (int i = 0; i < l.n; ++i) nonblank += BlankAt(l.Column(i), l.Row(i), l.sheet) ? 0 : 1;
    return nonblank;
}

// Two repeat labels underline a header; in a one-cell line one does.
bool LineSeparator(const Line& l) {
    // The repeat labels need not be neighbours, and what the other cells hold does not matter.
    int needed = l.n == 1 ? 1 : 2;
    int found = 0;
    for (int i = 0; i < l.n && found < needed; ++i) {
        if (Inside(l.Column(i), l.Row(i)) && ChartCellIsRepeat(At(l.Column(i), l.Row(i), l.sheet))) ++found;
    }
    return found >= needed;
}

// The separator test is needed because an underline of repeat labels would otherwise pass as a row
// of ordinary labels.
bool LineLabelRow(const Line& l) { return !LineEmpty(l) && !LineSeparator(l) && LineAllLabels(l); }

// The prefix of the first nonblank cell speaks for the line. A blank line, or a first cell without
// a prefix, answers with the apostrophe, so that such lines compare as equal.
char LinePrefix(const Line& l) {
    for (int i = 0; i < l.n; ++i) {
        if (BlankAt(l.Column(i), l.Row(i), l.sheet)) continue;
        char p = LabelPrefixAt(At(l.Column(i), l.Row(i), l.sheet));
        return p ? p : '\'';
    }
    return '\'';
}

// A line closed by its own total: the last cell aggregates exactly the
// cells of its line (one @function over one range of that column or row),
// or, down a column, repeats a character. The cells before it are the
// line's data: its length - 1; 0 when the line has no total.
int LineTotal(const Line& l) {
    // A one-cell line cannot be a total, as there would be no data before it. For a column of 10
    // cells closed by its total the answer is 9.
    if (l.n <= 1) return 0;
    int column = l.Column(l.n - 1);
    int row = l.Row(l.n - 1);
    if (!Inside(column, row)) return 0;
    CellAddr last = At(column, row, l.sheet);
    if (l.dr == 1 && ChartCellIsRepeat(last)) return l.n - 1;
    size_t length = 0;
    const uint8_t* code = FormulaCodeAt(last, &length);
    // The eight bytes read below are the reference opcode, its 4-byte node, the function, the
    // argument count and the end opcode. Anything shorter cannot have this shape, and the test
    // keeps the reads inside the code.
    if (!code || length < 8) return 0;
    if (code[0] != kOpRange && code[0] != kOpRefName && code[0] != kOpRefNameAbs) return 0;
    static constexpr uint8_t kAggregates[] = {80, 81, 82, 83, 84, 87, 88, 135, 136};
    if (std::find(std::begin(kAggregates), std::end(kAggregates), code[5]) == std::end(kAggregates)) return 0;
    if (code[6] != 1 || code[7] != kOpEnd) return 0;
    RangeRecord r;
    if (RefNodeToRange(CodeGetU32(code + 1), &r) != kErrOk) return 0;
    // Both ends of the range must lie in the total's own column, or its own row for a line across.
    // A sum over some other column is an ordinary data cell and must not cut the table.
    if (l.dr == 1) {
        if (AddrColumn(r.start) != column || AddrColumn(r.end) != column) return 0;
    } else if (AddrRow(r.start) != row || AddrRow(r.end) != row) {
        return 0;
    }
    return l.n - 1;
}

// ---- the analysis around the pointer ----

struct SelState {
    // Meaningful only while valid is true; an analysis that gives up can leave it partly filled.
    ChartSelResult result;
    bool valid = false;
    // Outlives the analyses: Analyse clears the result and the valid flag but leaves this as it
    // was set.
    uint8_t orientation = 0;
};

SelState& Sel() {
    static SelState state;
    return state;
}

// All four edges belong to the box, so columns 3 to 5 make 3 columns.
struct Box {
    int left, top, right, bottom, sheet;
    int Columns() const { return right - left + 1; }
    int Rows() const { return bottom - top + 1; }
};

RangeRecord BoxRange(int left, int top, int right, int bottom, int sheet) {
    return RangeMake(At(left, top, sheet), At(right, bottom, sheet));
}

// Any nonblank cell in columns c0..c1, rows r0..r1, clipped to the sheet.
bool BandHolds(int c0, int c1, int r0, int r1, int sheet) {
    // The callers pass bands that may lie partly off the sheet, such as columns -1 to 0 when the
    // left edge is 1. A band wholly outside ends with its first index past its last, and the loops
    // find nothing.
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, static_cast<int>(kMaxColumn));
    r1 = std::min(r1, static_cast<int>(kMaxRow));
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            if (!Blank(At(c, r, sheet))) return true;
        }
    }
    return false;
}

// Each side of the box moves out while a band two lines deep beyond it
// holds a cell, so one blank line inside a table does not cut it.
void GrowEdges(Box* b, uint8_t orientation) {
    while (b->right < kMaxColumn && BandHolds(b->right + 1, b->right + 2, b->top - 1, b->bottom + 1, b->sheet)) ++b->right;
    while (b->bottom < kMaxRow && BandHolds(b->left - 1, b->right + 1, b->bottom + 1, b->bottom + 2, b->sheet)) ++b->bottom;
    while (b->left > 0 && BandHolds(b->left - 2, b->left - 1, b->top - 1, b->bottom + 1, b->sheet)) --b->left;
    // Under orientation 1 the band above stops two columns short of the right edge, so cells that
    // stand only over the last two columns do not pull the top up. With the right edge at 9 it
    // ends at column 7, otherwise at 10. A one-column box gets an empty band under orientation 1
    // and does not grow upward.
    int topRight = orientation == 1 ? b->right - 2 : b->right + 1;
    while (b->top > 0 && BandHolds(b->left - 1, topRight, b->top - 2, b->top - 1, b->sheet)) --b->top;
}

// Finds a filled starting cell, walks from it in the eight directions, and then lets GrowEdges
// widen the box that holds the walks. Returns false, with the output untouched, when nothing is
// filled near the pointer.
bool RegionAround(CellAddr pointer, Box* out) {
    int sheet = AddrSheet(pointer);
    int column = AddrColumn(pointer);
    int row = AddrRow(pointer);
    if (row > kMaxRow) return false;
    // A pointer on a blank cell may still stand beside a table. The search reaches one cell back
    // and two cells on, column by column: from column 5, row 10 it covers columns 4 to 7 and rows
    // 9 to 12, and the first filled cell becomes the start.
    if (Blank(pointer)) {
        bool found = false;
        int r0 = std::max(row - 1, 0);
        int r1 = std::min(row + 2, static_cast<int>(kMaxRow));
        int c0 = std::max(column - 1, 0);
        int c1 = std::min(column + 2, static_cast<int>(kMaxColumn));
        for (int c = c0; c <= c1 && !found; ++c) {
            for (int r = r0; r <= r1 && !found; ++r) {
                if (!Blank(At(c, r, sheet))) {
                    column = c;
                    row = r;
                    found = true;
                }
            }
        }
        if (!found) return false;
    }
    Box b{column, row, column, row, sheet};
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0) continue;
            int c = column;
            int r = row;
            // Each walk goes on while the next cell is filled and keeps the last filled one. The
            // box then takes in the far end of every walk.
            while (!BlankAt(c + dc, r + dr, sheet)) {
                c += dc;
                r += dr;
            }
            b.left = std::min(b.left, c);
            b.right = std::max(b.right, c);
            b.top = std::min(b.top, r);
            b.bottom = std::max(b.bottom, r);
        }
    }
    // The walks follow straight lines only, so filled cells off those lines are picked up here.
    // The kept orientation takes part, which means the same pointer can give another region after
    // the orientation changes.
    GrowEdges(&b, Sel().orientation);
    *out = b;
    return true;
}

// Rows and columns of the region by their index from its first ones; rows
// past the region are read from the sheet, rows past the sheet are blank.
struct Region {
    Box box;
    Line RowAt(int i) const { return RowLine(box.top + i, box.left, box.Columns(), box.sheet); }
    bool Empty(int i) const { return LineEmpty(RowAt(i)); }
    bool AllLabels(int i) const { return LineAllLabels(RowAt(i)); }
    bool Separator(int i) const { return LineSeparator(RowAt(i)); }
    bool LabelRow(int i) const { return LineLabelRow(RowAt(i)); }
    // Compares without division: with 5 used columns 2 labels make a title (4 < 5) but 3 do not
    // (6). A single label needs at least 3 used columns.
    bool TitleRow(int i, int used) const { return AllLabels(i) && 2 * LineNonblank(RowAt(i)) < used; }

    // Row i heads the data of row i + 1.
    bool HeaderAt(int i) const {
        int below = box.top + i + 1;
        if (below > kMaxRow) return false;
        // A label row over a blank row is not settled here; HeaderRows has its own cases for that
        // gap.
        if (LabelRow(i) && Empty(i + 1)) return false;
        // The next row has a label at its left and nothing after it, while row i does hold
        // something after its first cell. The lower row then reads as a subheading under the
        // header, so row i still heads the block.
        if (box.Columns() > 1 && LabelAt(box.left, below, box.sheet)) {
            Line rest = RowLine(box.top + i, box.left + 1, box.Columns() - 1, box.sheet);
            Line restBelow = RowLine(below, box.left + 1, box.Columns() - 1, box.sheet);
            if (!LineEmpty(rest) && LineEmpty(restBelow)) return true;
        }
        // Two rows of labels need a sign that tells them apart: a row below that is not all
        // labels, another label prefix, or a date at its left.
        if (AllLabels(i)) {
            if (!AllLabels(i + 1)) return true;
            if (LinePrefix(RowAt(i)) != LinePrefix(RowAt(i + 1))) return true;
            // Dates count as labels in AllLabels, so a row of dates and text looks like a second
            // label row. A date in its first cell marks it as data.
            if (!Blank(At(box.left, below, box.sheet)) && IsDateTimeFormat(FormatCode(At(box.left, below, box.sheet)))) {
                return true;
            }
        }
        return false;
    }
};

// The legend row h and the first data row d; false when the block has no
// legend row. *flag is 0 when a separator two rows down gives the row.
bool HeaderRows(const Region& g, int t, int* h, int* d, uint16_t* flag) {
    int last = g.box.Rows() - 1;
    *flag = 1;
    // Looks for a separator from two rows below t back up to t, never past the region. The lowest
    // one found decides, and the break below sends the cases it does not settle on to the later
    // tests.
    for (int c = std::min(t + 2, last); c >= t; --c) {
        if (!g.Separator(c)) continue;
        if (c == t + 2) {
            *h = c;
            *d = c + 1;
            *flag = 0;
            return true;
        }
        // The label row stands directly above its underline: with t = 1 and the separator in row
        // 2, the legend is row 1 and the data starts at row 3.
        if (g.LabelRow(t) && (c == t + 1 || g.LabelRow(t + 1))) {
            *h = c - 1;
            *d = c + 1;
            return true;
        }
        break;
    }
    if (g.LabelRow(t)) {
        // Two label rows of which only the second heads data: the second is the legend and the
        // first is left as a heading.
        if (g.LabelRow(t + 1) && !g.HeaderAt(t) && g.HeaderAt(t + 1)) {
            *h = t + 1;
            *d = t + 2;
            return true;
        }
        // The label row is the region's last row, so d points past the region. Analyse sees this
        // and takes the row below.
        if (last == t) {
            *h = t;
            *d = t + 1;
            return true;
        }
        // One blank row between the labels and the data is stepped over, provided the row after it
        // is not a header of its own.
        if (g.Empty(t + 1) && !g.HeaderAt(t + 2)) {
            *h = t;
            *d = t + 2;
            return true;
        }
    }
    if (g.HeaderAt(t)) {
        *h = t;
        *d = t + 1;
        return true;
    }
    // The region ends in two label rows; the lower one is the legend and d again lies past the
    // region.
    if (g.LabelRow(t) && last == t + 1 && g.LabelRow(t + 1)) {
        *h = t + 1;
        *d = t + 2;
        return true;
    }
    if (g.LabelRow(t) && g.LabelRow(t + 1) && g.Empty(t + 2)) {
        *h = t + 1;
        *d = t + 3;
        return true;
    }
    // Nothing looked like a legend, but a title or blank row was passed on the way to t. That row
    // stands in as the legend and the data starts at t.
    if (t > 0) {
        *h = t - 1;
        *d = t;
        return true;
    }
    return false;
}

// Each step narrows the rows and columns that the next one reads, so their order matters: the X
// labels are judged on rows below the legend only, and the total column on rows above the total
// row only.
void Analyse(const Box& box) {
    SelState& s = Sel();
    ChartSelResult& res = s.result;
    res = ChartSelResult{};
    // Falls before any work, so that the early returns near the end leave the getters answering
    // nothing.
    s.valid = false;
    Region g{box};
    const int sheet = box.sheet;
    res.regionColumns = static_cast<uint16_t>(box.Columns());
    res.regionRows = static_cast<uint16_t>(box.Rows());
    RangeRecord whole = BoxRange(box.left, box.top, box.right, box.bottom, sheet);
    res.ranges[kChartSelRegion] = whole;
    // Stays the whole region when no legend row is found.
    res.ranges[kChartSelLegend] = whole;

    // Title rows: labels over fewer than half the used columns.
    int used = 0;
    // Counts columns over the full height of the region, since the title test needs the table's
    // width before the titles are taken off.
    for (int c = box.left; c <= box.right; ++c) used += LineEmpty(ColumnLine(c, box.top, box.Rows(), sheet)) ? 0 : 1;
    int t = 0;
    if (used >= 2 && g.TitleRow(0, used)) {
        res.ranges[kChartSelTitle1] = BoxRange(box.left, box.top, box.right, box.top, sheet);
        res.title1Found = 1;
        t = 1;
        if (g.TitleRow(1, used)) {
            res.ranges[kChartSelTitle2] = BoxRange(box.left, box.top + 1, box.right, box.top + 1, sheet);
            res.title2Found = 1;
            t = 2;
        }
    }
    // One blank row is passed over here, so t is the first row tried as a legend.
    if (g.Empty(t)) ++t;

    // The data range as rows top..bottom, columns left..right.
    int top = box.top, bottom = box.bottom, left = box.left, right = box.right;
    int h = 0, d = 0;
    uint16_t flag = 0;
    if (HeaderRows(g, t, &h, &d, &flag)) {
        res.legendRowFound = flag;
        // Under orientation 1 the legend is its own row alone; otherwise the range runs from the
        // top of the region down to that row and takes the title rows in.
        int legendTop = s.orientation == 1 ? box.top + h : box.top;
        res.ranges[kChartSelLegend] = BoxRange(box.left, legendTop, box.right, box.top + h, sheet);
        if (d >= box.Rows()) {
            // Nothing below the legend row inside the region: the row
            // under it, when the sheet has one.
            int below = box.bottom + 1;
            // When the region already ends on the sheet's last row, the data keeps the whole
            // region's rows.
            if (below <= kMaxRow) {
                top = below;
                bottom = below;
            }
        } else {
            top = box.top + d;
        }
    }

    // X labels: leading columns of labels only.
    int xColumns = 0;
    int xLabelColumn = -1;
    // Counts leading columns of labels over the data rows. With labels in columns 0 and 1 and
    // numbers from column 2, the count is 2, column 1 becomes the X labels and the data starts at
    // column 2.
    while (left + xColumns <= right) {
        Line col = ColumnLine(left + xColumns, top, bottom - top + 1, sheet);
        if (LineEmpty(col) || !LineAllLabels(col)) break;
        ++xColumns;
    }
    if (xColumns > 0) {
        res.xLabelsFound = 1;
        int xc = left + xColumns - 1;
        xLabelColumn = xc;
        RangeRecord& legend = res.ranges[kChartSelLegend];
        // Adds one to the column part of both ends, which keeps the width and moves the legend off
        // the first label column. The guard keeps the end from stepping past the last column.
        if (s.orientation == 1 && AddrColumn(legend.end) < kMaxColumn) {
            legend.start += 0x1000000u;
            legend.end += 0x1000000u;
        }
    }

    // A total row: the longest run of data that some column's own total
    // closes.
    int rows = bottom - top + 1;
    int dataRows = 0;
    // With X labels present the first column is left out, so that a repeat label below the names
    // does not count as a total.
    for (int c = left + (xColumns > 0 ? 1 : 0); c <= right; ++c) {
        dataRows = std::max(dataRows, LineTotal(ColumnLine(c, top, rows, sheet)));
    }
    // One more than the rows there are means no total row, and the next test then leaves the
    // bottom alone. Ten rows closed by a total give 9 and a bottom of top + 8; without a total the
    // stored count is 11.
    if (dataRows == 0) dataRows = rows + 1;
    if (dataRows < rows && top + dataRows - 1 <= kMaxRow) bottom = top + dataRows - 1;
    res.dataRows = static_cast<uint16_t>(dataRows);

    // A total column, the same way along the rows.
    int columns = right - left + 1;
    int dataColumns = 0;
    for (int r = top; r <= bottom; ++r) {
        dataColumns = std::max(dataColumns, LineTotal(RowLine(r, left, columns, sheet)));
    }
    if (dataColumns == 0) {
        dataColumns = LineEmpty(ColumnLine(right, top, bottom - top + 1, sheet)) ? columns + 1 : columns;
    }
    // A total gives at most columns - 1, so the two larger values set above both end as 0. Here 0
    // means no total column, unlike dataRows, where the count past the end says so.
    if (dataColumns >= columns) dataColumns = 0;
    res.dataColumns = static_cast<uint16_t>(dataColumns);
    // The count from LineTotal starts at the first column, label columns included, so this column
    // is kept before left moves. With columns 0 to 4, labels in 0 and totals in 4, the count is 4
    // and the data becomes columns 1 to 3.
    int firstColumn = left;
    if (xColumns > 0) left = left + xColumns;
    if (dataColumns > 0) right = firstColumn + dataColumns - 1;
    // When every column was labels, left has moved past right; the range then becomes the single
    // column after the labels.
    if (left > right) right = left;

    res.ranges[kChartSelData] = BoxRange(left, top, right, bottom, sheet);
    // The X labels name the data rows only, not the total row's label.
    if (xLabelColumn >= 0) res.ranges[kChartSelXLabels] = BoxRange(xLabelColumn, top, xLabelColumn, bottom, sheet);
    // A single blank cell is nothing to chart. The ranges are filled in by now, but valid stays
    // false and hides them.
    if (top == bottom && left == right && Blank(At(left, top, sheet))) return;
    if (top == kMaxRow && bottom == kMaxRow && left == box.left && right == box.right) return;
    s.valid = true;
}

// ---- group ranges ----

struct Block {
    int left, top, right, bottom, sheet;
    int Rows() const { return bottom - top + 1; }
    int Columns() const { return right - left + 1; }
};

// Does not sort the corners: start must be the upper left cell and end the lower right, and the
// sheet is taken from start.
Block BlockOf(CellAddr start, CellAddr end) {
    return Block{AddrColumn(start), AddrRow(start), AddrColumn(end), AddrRow(end), AddrSheet(start)};
}

// The first nonblank cell of a line, its first cell when all are blank.
void FirstNonblank(const Line& l, int* column, int* row) {
    for (int i = 0; i < l.n; ++i) {
        if (!BlankAt(l.Column(i), l.Row(i), l.sheet)) {
            *column = l.Column(i);
            *row = l.Row(i);
            return;
        }
    }
    *column = l.column;
    *row = l.row;
}

// An all-blank line answers false, since the cell it falls back on is blank and so not data.
bool FirstNonblankIsData(const Line& l) {
    int c = 0, r = 0;
    FirstNonblank(l, &c, &r);
    return DataAt(c, r, l.sheet);
}

// Reads from the far end towards the first cell. With strict set, a data cell met before any
// header ends the search with no.
bool LineHasHeader(const Line& l, bool strict) {
    for (int i = l.n - 1; i >= 0; --i) {
        if (HeaderAt(l.Column(i), l.Row(i), l.sheet)) return true;
        if (strict && DataAt(l.Column(i), l.Row(i), l.sheet)) return false;
    }
    return false;
}

// Searches for data in growing squares from the first cell, so the nearest cell wins over one far
// along the first row or column. Data two columns right and one row down is found at i = 2, j = 1
// by the second test. Without any data the corner is the block's first cell.
void DataCornerOf(const Block& b, int* column, int* row) {
    int dr = 0, dc = 0;
    bool found = false;
    // Runs to the longer side so that a block that is not square is covered; the tests inside keep
    // each index within its own side.
    for (int i = 0; (i < b.Rows() || i < b.Columns()) && !found; ++i) {
        for (int j = 0; j <= i && !found; ++j) {
            if (i < b.Rows() && j < b.Columns() && DataAt(b.left + j, b.top + i, b.sheet)) {
                dr = i;
                dc = j;
                found = true;
            } else if (i < b.Columns() && j < b.Rows() && DataAt(b.left + i, b.top + j, b.sheet)) {
                dr = j;
                dc = i;
                found = true;
            }
        }
    }
    int cr = b.top + dr;
    int cc = b.left + dc;
    // Back off over data the diagonal search passed: a row above or a
    // column left of the corner that starts with data belongs to it.
    for (int j = 0;; ++j) {
        bool moved = false;
        // The corner can rise at most dr rows and move left at most dc columns, one per pass, so
        // it cannot leave the block.
        if (j < dr && FirstNonblankIsData(RowLine(cr - 1, cc, b.Columns() - dc + j, b.sheet))) {
            --cr;
            moved = true;
        }
        if (j < dc && FirstNonblankIsData(ColumnLine(cc - 1, cr, b.Rows() - dr + j, b.sheet))) {
            --cc;
            moved = true;
        }
        if (!moved) break;
    }
    *column = cc;
    *row = cr;
}

bool RowIsSeparator(int row, int left, int right, int sheet) {
    return LineSeparator(RowLine(row, left, right - left + 1, sheet));
}

// The first header cell in growing squares from the box's first cell.
bool CornerLabel(int rows, int columns, int left, int top, int sheet, int* column, int* row) {
    // A box without rows or columns gives false, as every candidate is skipped. ChartGroupSplit
    // relies on this when the data starts in the block's first row or column.
    for (int k = 0; k < rows || k < columns; ++k) {
        for (int j = 0; j <= k; ++j) {
            const int cand[2][2] = {{k, j}, {j, k}};
            for (const auto& rc : cand) {
                if (rc[0] >= rows || rc[1] >= columns) continue;
                int r = top + rc[0], c = left + rc[1];
                // Repeat labels are header cells as well, so the underline row has to be ruled out
                // or a dash could be taken as the corner label.
                if (HeaderAt(c, r, sheet) && !RowIsSeparator(r, left, left + columns - 1, sheet)) {
                    *column = c;
                    *row = r;
                    return true;
                }
            }
        }
    }
    return false;
}

// The nearest row above the corner with a header at or right of column cc. Blank rows and
// underlines between it and the data are passed over; -1 when there is none.
int LabelRowAbove(const Block& b, int cc, int cr) {
    for (int r = cr - 1; r >= b.top; --r) {
        if (LineHasHeader(RowLine(r, cc, b.right - cc + 1, b.sheet), false) && !RowIsSeparator(r, cc, b.right, b.sheet)) {
            return r;
        }
    }
    return -1;
}

int LabelColumnLeft(const Block& b, int cc, int cr) {
    for (int c = cc - 1; c >= b.left; --c) {
        if (LineHasHeader(ColumnLine(c, cr, b.bottom - cr + 1, b.sheet), false)) return c;
    }
    return -1;
}

int NonblankIn(CellAddr start, CellAddr end) {
    int n = 0;
    for (int c = AddrColumn(start); c <= AddrColumn(end); ++c) {
        for (int r = AddrRow(start); r <= AddrRow(end); ++r) n += Blank(At(c, r, AddrSheet(start))) ? 0 : 1;
    }
    return n;
}

bool InRange(int column, int row, CellAddr start, CellAddr end) {
    return column >= AddrColumn(start) && column <= AddrColumn(end) && row >= AddrRow(start) && row <= AddrRow(end);
}

struct GroupState {
    // ChartGroupSplit replaces the automatic setting with the direction it picks, so later splits
    // follow that direction until it is set again.
    uint16_t orientation = kChartGroupAutomatic;
};
GroupState& Group() {
    static GroupState state;
    return state;
}

}  // namespace

// ---- cell classes ----

bool ChartCellIsLabel(CellAddr a) {
    if (Blank(a)) return false;
    return ValueIsText(a) || IsDateTimeFormat(FormatCode(a));
}

bool ChartCellIsRepeat(CellAddr a) { return LabelPrefixAt(a) == '\\'; }

bool ChartHeaderCell(CellAddr a) {
    if (Blank(a)) return false;
    return CellKind(CellRefGet(a)) == kCellLabel || IsHeaderFormat(FormatCode(a)) || ValueIsText(a);
}

// Header and data divide the nonblank cells between them, so a number in format 114 is a header
// and not data.
bool ChartDataCell(CellAddr a) { return !Blank(a) && !ChartHeaderCell(a); }

// ---- the analysis around the pointer ----

uint8_t ChartRangeOrientation() { return Sel().orientation; }
// Acts on the next analysis only. A kept result stays in force until ChartSelReset or
// ChartSelRunAt.
void ChartRangeOrientationSet(uint8_t o) { Sel().orientation = o; }

void ChartSelReset() { Sel().valid = false; }

// A valid result is used again even if the pointer has moved since; call ChartSelReset first to
// have the new place analysed.
void ChartSelRun() {
    if (!Sel().valid) ChartSelRunAt(CellPointerGet());
}

void ChartSelRunAt(CellAddr pointer) {
    Sel().valid = false;
    Box box{};
    if (RegionAround(pointer, &box)) Analyse(box);
}

// Returns 0 and leaves the output alone when there is no valid result, the index is out of range
// or that range was not found.
int ChartSelResultGet(int n, RangeRecord* out) {
    if (!Sel().valid || n < 0 || n >= kChartSelRanges) return 0;
    if (Sel().result.ranges[n].start == kAddrNone) return 0;
    *out = Sel().result.ranges[n];
    return 1;
}

// Runs the analysis if needed. Zero asks for the region and any other value for the data.
int ChartSelRange(RangeRecord* out, int which) {
    ChartSelRun();
    return ChartSelResultGet(which == 0 ? kChartSelRegion : kChartSelData, out);
}

int ChartSelHasXLabels() { return Sel().valid ? Sel().result.xLabelsFound : 0; }
int ChartSelHasLegendRow() { return Sel().valid ? Sel().result.legendRowFound : 0; }
// Points into the static state, so the next analysis overwrites what the caller sees. Like the two
// getters above, it does not start an analysis.
const ChartSelResult* ChartSelResultBlock() { return Sel().valid ? &Sel().result : nullptr; }

// Leaves the kept result alone, though the box still depends on the kept orientation.
int ChartSelRegionAround(CellAddr pointer, RangeRecord* out) {
    Box box{};
    if (!RegionAround(pointer, &box)) return 0;
    *out = BoxRange(box.left, box.top, box.right, box.bottom, box.sheet);
    return 1;
}

// ---- group ranges ----

uint16_t ChartGroupOrientation() { return Group().orientation; }
void ChartGroupOrientationSet(uint16_t o) { Group().orientation = o; }

CellAddr ChartDataCorner(CellAddr start, CellAddr end) {
    Block b = BlockOf(start, end);
    int c = 0, r = 0;
    DataCornerOf(b, &c, &r);
    return At(c, r, b.sheet);
}

// Tests for a cross table: the cell one right and one down from start must be the data corner of
// the block that begins there. Start itself is the answer for no, so callers compare the result
// with start.
CellAddr ChartDiagonalCorner(CellAddr start, CellAddr end) {
    Block b = BlockOf(start, end);
    if (b.Rows() < 2 || b.Columns() < 2) return start;
    CellAddr d = At(b.left + 1, b.top + 1, b.sheet);
    if (ChartDataCorner(d, end) != d) return start;
    // Something must also stand below that cell in its column, so a block of two rows does not
    // qualify.
    if (b.top + 2 > b.bottom || LineEmpty(ColumnLine(b.left + 1, b.top + 2, b.bottom - b.top - 1, b.sheet))) return start;
    return d;
}

// The record goes both ways: it brings the whole range in start and end, and start comes back
// moved to the first data cell. The flags say which ranges count; an address alone does not.
void ChartGroupSplit(ChartGroupSplitRecord* rec, int chartType) {
    Block b = BlockOf(rec->start, rec->end);
    const int sheet = b.sheet;
    uint16_t orientation = Group().orientation;
    rec->flags = orientation == kChartGroupByRows ? kSplitByRows : 0;
    rec->xValues = false;
    rec->aStart = rec->aEnd = rec->bStart = rec->bEnd = rec->cornerStart = rec->cornerEnd = kAddrNone;
    int cc = 0, cr = 0;
    DataCornerOf(b, &cc, &cr);
    rec->start = At(cc, cr, sheet);
    // Only one cell of data: no labels are looked for. An automatic setting is reported as by rows
    // but stays automatic for the next call.
    if (rec->start == rec->end) {
        if (orientation == kChartGroupAutomatic) rec->flags |= kSplitByRows;
        return;
    }
    if (orientation == kChartGroupAutomatic) {
        int e = b.right - cc + 1;
        int h = b.bottom - cr + 1;
        // The longer side becomes the direction of a line, and a tie goes to rows: 4 by 4 splits
        // by rows, 3 columns by 12 rows by columns.
        orientation = e >= h ? kChartGroupByRows : kChartGroupByColumns;
        Group().orientation = orientation;
        if (orientation == kChartGroupByRows) rec->flags |= kSplitByRows;
    }
    const bool byRows = orientation == kChartGroupByRows;

    // An XY chart takes its X values from the first data line unless the
    // label line beside it starts with a date or a text formula.
    if (chartType == 2) {
        int labelLine = byRows ? LabelRowAbove(b, cc, cr) : LabelColumnLeft(b, cc, cr);
        bool fromLabels = false;
        if (labelLine >= 0) {
            int fc = 0, fr = 0;
            FirstNonblank(byRows ? RowLine(labelLine, cc, b.right - cc + 1, sheet)
                                 : ColumnLine(labelLine, cr, b.bottom - cr + 1, sheet),
                          &fc, &fr);
            // The first filled cell must be a header without being a label cell, which leaves a
            // date or a formula giving text.
            fromLabels = HeaderAt(fc, fr, sheet) && CellKind(CellRefGet(At(fc, fr, sheet))) != kCellLabel;
        }
        if (!fromLabels) {
            rec->aStart = At(cc, cr, sheet);
            rec->aEnd = byRows ? At(b.right, cr, sheet) : At(cc, b.bottom, sheet);
            rec->flags |= kSplitRangeA;
            rec->xValues = true;
            // The X line is no longer data, so the corner steps past it before the label searches
            // and before start is written again.
            if (byRows) {
                ++cr;
            } else {
                ++cc;
            }
            rec->start = At(cc, cr, sheet);
        }
    }

    int lc = 0, lr = 0;
    bool corner = CornerLabel(cr - b.top, cc - b.left, b.left, b.top, sheet, &lc, &lr);

    int aboveRow = LabelRowAbove(b, cc, cr);
    if (aboveRow >= 0) {
        CellAddr s = At(cc, aboveRow, sheet), e = At(b.right, aboveRow, sheet);
        // Range A holds the labels along a line and range B the names of the lines. By rows the
        // row above is A and the column at the left is B; by columns they change places. When A
        // already holds X values, the labels must not overwrite it.
        if (!byRows) {
            rec->bStart = s;
            rec->bEnd = e;
            rec->flags |= kSplitRangeB;
        } else if (!rec->xValues) {
            rec->aStart = s;
            rec->aEnd = e;
            rec->flags |= kSplitRangeA;
        }
        // A second try with the label row itself included, for a corner label on the same row as
        // the labels.
        if (!corner) corner = CornerLabel(aboveRow - b.top + 1, cc - b.left, b.left, b.top, sheet, &lc, &lr);
    }
    int leftColumn = LabelColumnLeft(b, cc, cr);
    if (leftColumn >= 0) {
        CellAddr s = At(leftColumn, cr, sheet), e = At(leftColumn, b.bottom, sheet);
        if (byRows) {
            rec->bStart = s;
            rec->bEnd = e;
            rec->flags |= kSplitRangeB;
        } else if (!rec->xValues) {
            rec->aStart = s;
            rec->aEnd = e;
            rec->flags |= kSplitRangeA;
        }
        if (!corner) corner = CornerLabel(cr - b.top, leftColumn - b.left + 1, b.left, b.top, sheet, &lc, &lr);
    }

    if (corner) {
        rec->flags |= kSplitCornerLabel;
        int belowRow = lr + 1;
        bool inData = lc >= cc && belowRow >= cr;
        // A header right under the corner label, outside the data, means that the corner label
        // runs straight into a label line.
        if (belowRow <= b.bottom && !inData && HeaderAt(lc, belowRow, sheet) &&
            !RowIsSeparator(belowRow, b.left, b.right, sheet)) {
            rec->flags |= kSplitLabelsMeet;
        }
        // A label line that only repeats the corner label is no label line.
        struct Part {
            uint16_t bit;
            CellAddr* start;
            CellAddr* end;
        };
        Part parts[2] = {{kSplitRangeA, &rec->aStart, &rec->aEnd}, {kSplitRangeB, &rec->bStart, &rec->bEnd}};
        for (const Part& p : parts) {
            if (!(rec->flags & p.bit) || (p.bit == kSplitRangeA && rec->xValues)) continue;
            // Only a label range that contains the cell under the corner label is affected. With
            // one filled cell the range is dropped; with more it is a true label line, and the
            // meeting flag goes instead.
            if (!InRange(lc, belowRow, *p.start, *p.end)) continue;
            if (NonblankIn(*p.start, *p.end) == 1) {
                // Clears only the flag. The addresses stay in the record, so a reader must look at
                // the flag first.
                rec->flags &= static_cast<uint16_t>(~p.bit);
            } else {
                rec->flags &= static_cast<uint16_t>(~kSplitLabelsMeet);
            }
        }
        rec->cornerStart = rec->cornerEnd = At(lc, lr, sheet);
    } else {
        // One label range may stand in for the corner label: a range of
        // one label names the whole chart rather than one line.
        struct Candidate {
            uint16_t bit;
            CellAddr* start;
            CellAddr* end;
            bool wide;
        };
        bool acrossA = byRows ? b.right - cc >= 1 : b.bottom - cr >= 1;
        bool acrossB = byRows ? b.bottom - cr >= 1 : b.right - cc >= 1;
        Candidate a{kSplitRangeA, &rec->aStart, &rec->aEnd, acrossA && !rec->xValues};
        Candidate bb{kSplitRangeB, &rec->bStart, &rec->bEnd, acrossB};
        // In both directions this tries the row above first and the column at the left second.
        Candidate order[2] = {byRows ? a : bb, byRows ? bb : a};
        for (const Candidate& k : order) {
            if (!k.wide || !(rec->flags & k.bit)) continue;
            if (NonblankIn(*k.start, *k.end) == 1) {
                int fc = 0, fr = 0;
                FirstNonblank(AddrRow(*k.start) == AddrRow(*k.end)
                                  ? RowLine(AddrRow(*k.start), AddrColumn(*k.start),
                                            AddrColumn(*k.end) - AddrColumn(*k.start) + 1, sheet)
                                  : ColumnLine(AddrColumn(*k.start), AddrRow(*k.start),
                                               AddrRow(*k.end) - AddrRow(*k.start) + 1, sheet),
                              &fc, &fr);
                rec->flags |= kSplitCornerLabel;
                rec->flags &= static_cast<uint16_t>(~k.bit);
                rec->cornerStart = rec->cornerEnd = At(fc, fr, sheet);
            }
            // The first range that is present and wider than one cell decides, even if it holds
            // several labels; the second is then not looked at.
            break;
        }
    }
}

// ---- selected ranges ----

namespace {

// Both and Cross each have a header row and a header column. They differ in the first cell: blank
// for Both, a header for Cross.
enum EntryKind : uint16_t {
    kLabelsOnly = 0,
    kDataOnly = 1,
    kHeaderRow = 2,
    kHeaderColumn = 3,
    kHeaderBoth = 4,
    kHeaderCross = 5,
};

struct Entry {
    Block b;
    // The first data cell once the headers are off. Rows and Columns count from here, while b.Rows
    // and b.Columns include the headers.
    int cornerColumn = 0, cornerRow = 0;
    uint16_t kind = kDataOnly;
    // Stays -1 when no line of the part became a series, as when its only line gave the X range.
    int firstSeries = -1;
    bool givesX = false;      // its first line is the X range
    int Rows() const { return b.bottom - cornerRow + 1; }
    int Columns() const { return b.right - cornerColumn + 1; }
};

// Judges a part by its first cell, then by the first filled cell along its top row and down its
// left column. Expects sorted corners inside the sheet.
void Classify(Entry* e) {
    const Block& b = e->b;
    const int sheet = b.sheet;
    const int rows = b.Rows(), columns = b.Columns();
    e->cornerColumn = b.left;
    e->cornerRow = b.top;
    e->kind = kDataOnly;
    CellAddr f = At(b.left, b.top, sheet);
    CellAddr end = At(b.right, b.bottom, sheet);
    // A blank single cell counts as data.
    if (rows == 1 && columns == 1) {
        e->kind = ChartHeaderCell(f) ? kLabelsOnly : kDataOnly;
        return;
    }
    if (ChartDataCell(f)) return;
    if (ChartHeaderCell(f)) {
        int ec = 0, er = 0;
        // These starting values let a one-column part through the test below without reading a
        // second column.
        bool eBlank = true, eHeader = false;
        if (columns > 1) {
            FirstNonblank(RowLine(b.top, b.left + 1, columns - 1, sheet), &ec, &er);
            eBlank = BlankAt(ec, er, sheet);
            eHeader = HeaderAt(ec, er, sheet);
        }
        // The top row goes on with headers or blanks, so what stands below the first cell decides.
        // Sales, Jan over 100 is a header row. Sales, Jan over East, 5 with a 6 under the 5 is a
        // cross table whose corner is the 5. Otherwise the part is labels only.
        if (columns == 1 || eHeader || eBlank) {
            e->cornerRow = b.top + 1;
            bool dData = false;
            if (rows > 1) {
                int dc = 0, dr = 0;
                FirstNonblank(ColumnLine(b.left, b.top + 1, rows - 1, sheet), &dc, &dr);
                dData = DataAt(dc, dr, sheet);
            }
            if (!dData) {
                e->kind = kLabelsOnly;
                CellAddr diag = ChartDiagonalCorner(f, end);
                if (diag != f) {
                    e->kind = kHeaderCross;
                    e->cornerColumn = AddrColumn(diag);
                    e->cornerRow = AddrRow(diag);
                }
            } else {
                e->kind = kHeaderRow;
            }
        } else {
            // A header followed by data along the top row: the left column names the rows.
            e->kind = kHeaderColumn;
            e->cornerColumn = b.left + 1;
        }
        return;
    }
    // A blank first cell: a header line across the top, down the left, or
    // both (a cross table). One header line leaves the corner one row
    // below a header row or one column right of a header column.
    int gc = 0, gr = 0, ec = 0, er = 0;
    FirstNonblank(ColumnLine(b.left, b.top, rows, sheet), &ec, &er);
    FirstNonblank(RowLine(b.top, b.left, columns, sheet), &gc, &gr);
    bool eHeader = HeaderAt(ec, er, sheet);
    bool gHeader = HeaderAt(gc, gr, sheet);
    if (eHeader && gHeader) {
        e->cornerRow = b.top + 1;
        e->cornerColumn = b.left + 1;
        CellAddr diag = ChartDiagonalCorner(f, end);
        if (diag != f) {
            e->kind = kHeaderBoth;
            e->cornerColumn = AddrColumn(diag);
            e->cornerRow = AddrRow(diag);
        } else {
            // Headers on both sides but no data corner on the diagonal: the part is labels only,
            // and the corner goes back to its first cell.
            e->kind = kLabelsOnly;
            e->cornerColumn = b.left;
            e->cornerRow = b.top;
        }
    } else if (gHeader) {
        e->kind = kHeaderRow;
        e->cornerRow = b.top + 1;
    } else if (eHeader) {
        e->kind = kHeaderColumn;
        e->cornerColumn = b.left + 1;
    }
}

bool HasRowHeader(uint16_t k) { return k == kHeaderRow || k == kHeaderBoth || k == kHeaderCross; }
bool HasColumnHeader(uint16_t k) { return k == kHeaderColumn || k == kHeaderBoth || k == kHeaderCross; }

}  // namespace

// Classifies the parts, picks the direction, finds the X range, lists the series and then hands
// out the legend cells. Returns 0 with an emptied plan when no part holds data.
int ChartSelectionPlanMake(const RangeRecord* ranges, int count, int chartType, ChartSelectionPlan* out) {
    *out = ChartSelectionPlan{};
    for (CellAddr& a : out->legendCell) a = kAddrNone;
    count = std::min(std::max(count, 0), kChartSelectionMax);
    Entry entries[kChartSelectionMax];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const RangeRecord& r = ranges[i];
        // Ranges that are not set are skipped and the rest close up, so an index into entries need
        // not match one into ranges.
        if (r.start == kAddrNone || r.end == kAddrNone) continue;
        Entry& e = entries[n++];
        int c0 = std::min(AddrColumn(r.start), AddrColumn(r.end)), c1 = std::max(AddrColumn(r.start), AddrColumn(r.end));
        int r0 = std::min(AddrRow(r.start), AddrRow(r.end)), r1 = std::max(AddrRow(r.start), AddrRow(r.end));
        r1 = std::min(r1, static_cast<int>(kMaxRow));
        // Cut to the already clipped r1, so a range wholly below the sheet still becomes one valid
        // row.
        r0 = std::min(r0, r1);
        e.b = Block{c0, r0, c1, r1, AddrSheet(r.start)};
        Classify(&e);
    }

    // The data parts, their header lines taken off.
    int firstFull = -1, lastData = -1;
    for (int i = 0; i < n; ++i) {
        if (entries[i].kind == kLabelsOnly) continue;
        lastData = i;
        if (firstFull < 0 && (entries[i].Rows() > 1 || entries[i].Columns() > 1)) firstFull = i;
    }
    if (lastData < 0) return 0;
    // The first part with more than one data cell sets the size the others are compared with; if
    // all are single cells, the last one does.
    int ref = firstFull >= 0 ? firstFull : lastData;
    const int r1 = entries[ref].Rows(), c1 = entries[ref].Columns();

    // A lone column reads down and a lone row across. A block or a single cell starts as by rows
    // and is then settled by the parts after it.
    uint16_t orientation = (c1 == 1 && r1 != 1) ? 0 : 1;
    if ((r1 == 1 && c1 == 1) || (r1 > 1 && c1 > 1)) {
        bool ended = false;
        for (int i = ref + 1; i < n && !ended; ++i) {
            const Entry& e = entries[i];
            if (e.kind == kLabelsOnly) continue;
            // The first later part of another size decides. After a part of 5 rows by 3 columns,
            // one of 2 rows by 3 columns keeps rows, and one of 5 rows by 1 column turns it to
            // columns. If none differs, fewer columns than rows means columns.
            if (e.Columns() == c1 && e.Rows() != r1) {
                ended = true;
            } else if (e.Columns() != c1) {
                ended = true;
                if (e.Rows() == r1) orientation = 0;
            }
        }
        if (!ended && c1 < r1) orientation = 0;
    }
    out->orientation = orientation;
    const bool byRows = orientation == 1;

    // The X candidate: a header line in the category direction, longer
    // than one cell.
    int xCand = -1;
    int xLength = 0;
    for (int i = 0; i < n; ++i) {
        const Entry& e = entries[i];
        bool header = e.kind == kLabelsOnly || (byRows ? HasRowHeader(e.kind) : HasColumnHeader(e.kind));
        int length = byRows ? e.b.Columns() : e.b.Rows();
        if (!header || length <= 1) continue;
        // Here the length includes the header cells, while c1 and r1 count data only. With 4 data
        // columns, a 4-cell header is noted and the search goes on, but one of 5 cells is taken at
        // once. Among equal ones the first stays.
        if (length != (byRows ? c1 : r1)) {
            xCand = i;
            break;
        }
        if (xCand < 0 || length > xLength) {
            xCand = i;
            xLength = length;
        }
    }

    // An XY chart takes X values from its first data line unless the X
    // candidate's header line starts with a date or a value.
    bool xFromData = false;
    if (chartType == 2) {
        xFromData = true;
        if (xCand >= 0) {
            const Entry& e = entries[xCand];
            // These kinds have a corner cell in front of the header line; it is skipped so that it
            // does not decide for the line.
            bool corner = e.kind == kHeaderBoth || e.kind == kHeaderCross;
            Line header = byRows ? RowLine(e.b.top, e.b.left + (corner ? 1 : 0), e.b.Columns() - (corner ? 1 : 0), e.b.sheet)
                                 : ColumnLine(e.b.left, e.b.top + (corner ? 1 : 0), e.b.Rows() - (corner ? 1 : 0), e.b.sheet);
            int fc = 0, fr = 0;
            FirstNonblank(header, &fc, &fr);
            xFromData = Inside(fc, fr) && CellKind(CellRefGet(At(fc, fr, e.b.sheet))) == kCellLabel;
        }
    }

    // Series: every line of every data part, at most 23.
    bool xTaken = false;
    for (int i = 0; i < n; ++i) {
        Entry& e = entries[i];
        if (e.kind == kLabelsOnly) continue;
        int lines = byRows ? e.Rows() : e.Columns();
        for (int k = 0; k < lines; ++k) {
            RangeRecord line = byRows ? BoxRange(e.cornerColumn, e.cornerRow + k, e.b.right, e.cornerRow + k, e.b.sheet)
                                      : BoxRange(e.cornerColumn + k, e.cornerRow, e.cornerColumn + k, e.b.bottom, e.b.sheet);
            // The first data line of the first data part is set aside as X and does not use up a
            // series.
            if (xFromData && !xTaken) {
                out->x = line;
                out->hasX = true;
                xTaken = true;
                e.givesX = true;
                continue;
            }
            // Leaves only this part's loop, but the count stays full, so later parts add nothing
            // either.
            if (out->series >= kChartMaxSeries) break;
            if (e.firstSeries < 0) e.firstSeries = out->series;
            out->data[out->series++] = line;
        }
    }

    bool used[kChartSelectionMax] = {};
    if (!xFromData && xCand >= 0) {
        Entry& e = entries[xCand];
        const int s = e.b.sheet;
        switch (e.kind) {
            case kLabelsOnly:
                out->x = BoxRange(e.b.left, e.b.top, e.b.right, e.b.bottom, s);
                used[xCand] = true;
                break;
            case kHeaderRow:
                out->x = BoxRange(e.cornerColumn, e.b.top, e.b.right, e.b.top, s);
                used[xCand] = true;
                break;
            case kHeaderColumn:
                out->x = BoxRange(e.b.left, e.cornerRow, e.b.left, e.b.bottom, s);
                used[xCand] = true;
                break;
            default:
                if (byRows) {
                    out->x = BoxRange(e.cornerColumn, e.b.top, e.b.right, e.b.top, s);
                    // The top row has gone to X, so only the left column is left to give names.
                    // Changing the kind tells the legend loop this, and the part is not marked as
                    // used.
                    e.kind = kHeaderColumn;
                } else {
                    out->x = BoxRange(e.b.left, e.cornerRow, e.b.left, e.b.bottom, s);
                    e.kind = kHeaderRow;
                }
                break;
        }
        out->hasX = true;
    }

    // Legends from the header beside each part's lines.
    for (int i = 0; i < n; ++i) {
        const Entry& e = entries[i];
        if (used[i] || e.kind == kLabelsOnly || e.firstSeries < 0 || e.firstSeries >= out->series) continue;
        if (!(byRows ? HasColumnHeader(e.kind) : HasRowHeader(e.kind))) continue;
        int lines = byRows ? e.Rows() : e.Columns();
        int k0 = e.givesX ? 1 : 0;
        int series = e.firstSeries;
        for (int k = k0; k < lines && series < out->series; ++k, ++series) {
            out->legendCell[series] = byRows ? At(e.b.left, e.cornerRow + k, e.b.sheet) : At(e.cornerColumn + k, e.b.top, e.b.sheet);
        }
        if (e.kind == kHeaderRow || e.kind == kHeaderColumn) used[i] = true;
    }

    // Labels selected on their own name the series still without one.
    int next = 0;
    for (int i = 0; i < n; ++i) {
        const Entry& e = entries[i];
        if (used[i] || e.kind != kLabelsOnly) continue;
        // Goes along each row before the next one down. A blank cell uses up a series as well, so
        // a gap in the labels leaves that series with a blank legend cell.
        for (int r = e.b.top; r <= e.b.bottom; ++r) {
            for (int c = e.b.left; c <= e.b.right; ++c) {
                while (next < out->series && out->legendCell[next] != kAddrNone) ++next;
                // Every series has a legend cell by now, so the labels left over are ignored.
                if (next >= out->series) return 1;
                out->legendCell[next++] = At(c, r, e.b.sheet);
            }
        }
    }
    return 1;
}
