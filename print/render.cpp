#include "print/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/cellref.h"
#include "base/muldiv.h"
#include "display/device/device.h"
#include "display/device/journaltable.h"
#include "display/layer/fmtmodule.h"
#include "display/objects/objects.h"
#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/paint/richtext.h"
#include "display/paint/underline.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/views/collayout.h"
#include "platform/gdi/gdi.h"
#include "print/printjob.h"
#include "print/scale.h"

namespace {

// Texts are measured with the display's fonts at ten pixels a point: nine
// of them make 1/80 inch across, ten make 1/72 inch down.
constexpr int kMeasureScale = 1000;
constexpr int kMeasureX = 9;
constexpr int kMeasureY = 10;
// The device's text height: a font of 12 points is drawn at its size.
constexpr int kTextHeight = 12;
constexpr int kFrameChars = 5;
constexpr int kOverflowReach = 499;   // characters of column width
constexpr int kShadowWidth = 5;
constexpr int kTextAir = 2;           // between a text and its cell's side
constexpr int kDefaultWidthChars = 9;
constexpr int kNoLine = -32768;
constexpr int kBarWidthChars = 240;   // the widest column, and the widest bar

using Style = uint8_t[kStyleRecordSize];
const Style kNoStyle = {};

struct Segment {
    int16_t x1, y1, x2, y2;
    int type;
};

// A horizontal line growing along the row.
struct HLine {
    int x1 = 0, x2 = 0, y = kNoLine, type = 0;
};

// What one block keeps while its rows are drawn.
struct Block {
    bool open = false;
    int sheet = 0;
    int optionBits = 0;
    bool picture = false, frame = false, grid = false;
    int gridColour = kPaletteBlack;
    int titleFirst = -1, titleLast = -1;   // title columns, inclusive; -1 none
    int bandFirst = 0, bandEnd = 0;        // [first, end)
    int rangeFirstColumn = 0;
    bool titleArea = false;                // the block is the title rows
    int top = 0;                           // where its rows begin
    int cellsX = 0;                        // where the cells begin (after the frame)
    std::vector<Segment> lines;            // finished strokes, drawn at the block's end
    // The page rectangles of the areas drawn (by area kind 1, 2, 4, 8).
    struct Area {
        int left = 0, top = 0, right = 0, bottom = 0;
    } areas[9];
};
Block g_block;

// The row being drawn: its styles and those of the row above (each edge
// between two rows is decided when the lower one is drawn), which cells
// have content, and the run of columns in progress.
struct Row {
    int row = -1;
    bool closing = false;
    Style above[kColumns], own[kColumns];
    // The cells beside the band in this row: the sheet shows the lines they
    // draw along its edges, so the page does too.
    Style beforeBand, afterBand;
    int loaded = -1, loadedSheet = -1;   // the row and sheet whose styles are in own
    bool content[kColumns] = {};
    // The run: title columns or the band.
    int runFirst = 0, runLast = 0;
    int table = 0;
    int slot = 0;          // the next column edge of the run
    int prevColumn = -1;   // the last visible column drawn in the run
    int runX = 0;          // where the run begins
    HLine pending;
    // By line-state table: where each column edge of the run stands, and
    // whether a text of this row runs over it.
    int16_t edgeX[2][kColumns + 1] = {};
    bool covered[2][kColumns + 1] = {};
    int edges[2] = {};   // the last edge's index
};
Row g_row;

// The grid's lines down the block, one per column edge and table: where
// the one growing began (kNoLine: none). A text running over an edge
// breaks its line for that row.
int16_t g_gridFrom[2][kColumns + 1];

PrintLineState g_fallbackTables[2];

// The job's line-state tables; a renderer called without a job (a picture
// of a range, the tests) uses its own.
PrintLineState& Table(int t) {
    PrintLineState* s = PrintJob().lineState[t & 1];
    return s != nullptr ? *s : g_fallbackTables[t & 1];
}

// Per column edge i: hEnd the edge's x, leftEnd and rightEnd where the
// vertical line growing there begins and ends, style its kind and pen
// (bit 7 set while one grows), colour its palette colour.
void TableClear(PrintLineState& s) {
    std::fill(std::begin(s.hEnd), std::end(s.hEnd), int16_t{0});
    std::fill(std::begin(s.leftEnd), std::end(s.leftEnd), int16_t{kNoLine});
    std::fill(std::begin(s.rightEnd), std::end(s.rightEnd), int16_t{kNoLine});
    std::memset(s.style, 0, sizeof s.style);
    std::memset(s.colour, 0, sizeof s.colour);
    std::memset(s.style2, 0, sizeof s.style2);
}

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

const FmtPageLayout& Page() { return PrintJob().page; }
uint8_t PageFlags() { return Page().bytes[FmtPage::kFlags]; }

int ColumnChars(int sheet, int column) {
    ColumnLayout v;
    if (column < 0 || column >= kColumns) return 0;
    if (!ColumnLayoutOf(0, sheet, &v) || v.widths == nullptr) return kDefaultWidthChars;
    return v.widths[column];
}
int ColumnUnits(int sheet, int column) {
    int chars = ColumnChars(sheet, column);
    return chars == 0 ? 0 : ScaleByZoom(chars);
}
int FrameWidth() { return ScaleByZoom(kFrameChars); }

int ColumnsSpan(int sheet, int first, int end) {
    int x = 0;
    for (int c = first; c < end && c < kColumns; ++c) x += ColumnUnits(sheet, c);
    return x;
}

bool TitleColumnsOf(int* first, int* last) {
    RangeRect r = FmtPageRangeGet(Page(), FmtPage::kBorderColumns);
    if (r.startRow == 0xFFFF || r.endRow == 0xFFFF) return false;
    *first = std::min(r.startColumn, r.endColumn);
    *last = std::max(r.startColumn, r.endColumn);
    return true;
}
bool TitleRowsOf(int* first, int* last) {
    RangeRect r = FmtPageRangeGet(Page(), FmtPage::kBorderRows);
    if (r.startRow == 0xFFFF || r.endRow == 0xFFFF) return false;
    *first = std::min(r.startRow, r.endRow);
    *last = std::max(r.startRow, r.endRow);
    return *last <= kMaxRow;
}

// ---- lines ----

int PenOfStyle(int style) {
    // Dotted and dashed borders take the device pen that looks like them.
    static const uint8_t kPen[10] = {0, 1, 1, 1, 6, 7, 3, 2, 4, 5};
    return style >= 0 && style < 10 ? kPen[style] : 0;
}

int LineTypeOf(int style, int colour4) {
    int palette = ColorIndex4ToPalette(colour4);
    if (style == 2) return PrintLineType(kPrintLineDouble, 1, palette);
    if (style == 3) return PrintLineType(kPrintLineBar, 1, palette);
    return PrintLineType(kPrintLineSingle, PenOfStyle(style), palette);
}

struct Edge {
    int style = 0, colour = 0;
    bool ownWins = false;   // the line is the cell's own, not its neighbour's
};

// The line between a cell's side and the facing side of its neighbour:
// the heavier style wins, the neighbour on a tie.
Edge EdgeResolve(const uint8_t* own, int ownEdge, const uint8_t* other, int otherEdge) {
    CellDisplay a, b;
    CellDisplayFromStyle(own, &a);
    CellDisplayFromStyle(other, &b);
    Edge e;
    BorderResolve(a.border[ownEdge], a.borderColour[ownEdge], b.border[otherEdge], b.borderColour[otherEdge], &e.style,
                  &e.colour);
    e.ownWins = BorderRank(a.border[ownEdge]) > BorderRank(b.border[otherEdge]);
    return e;
}

// A style draws only with a weight: 0, and the styles past the weight
// table (10-15, which a damaged file may hold), draw nothing.
bool Draws(int style) { return style > 0 && BorderRank(style) > 0; }

// Double lines stand one unit into the cell whose line they are.
int Inwards(const Edge& e) { return e.style == 2 ? (e.ownWins ? 1 : -1) : 0; }

void Keep(int x1, int y1, int x2, int y2, int type) {
    g_block.lines.push_back(Segment{Clamp16(x1), Clamp16(y1), Clamp16(x2), Clamp16(y2), type});
}

void HFlush() {
    HLine& p = g_row.pending;
    if (p.y != kNoLine && p.x2 > p.x1) Keep(p.x1, p.y, p.x2, p.y, p.type);
    p = HLine{};
}

void HAdd(int x1, int x2, int y, const Edge& e) {
    HLine& p = g_row.pending;
    if (!Draws(e.style)) {
        HFlush();
        return;
    }
    int type = LineTypeOf(e.style, e.colour);
    int at = y + Inwards(e);
    if (p.y == at && p.type == type && p.x2 == x1) {
        p.x2 = x2;
        return;
    }
    HFlush();
    p = HLine{x1, x2, at, type};
}

void VFlushAt(PrintLineState& s, int i) {
    if (s.style[i] != 0 && s.rightEnd[i] > s.leftEnd[i]) {
        int type = (s.style[i] & 0x7F) | (s.colour[i] << 8);
        Keep(s.hEnd[i], s.leftEnd[i], s.hEnd[i], s.rightEnd[i], type);
    }
    s.style[i] = 0;
    s.leftEnd[i] = s.rightEnd[i] = kNoLine;
}

void VAdd(int i, int x, int y1, int y2, const Edge& e) {
    if (i < 0 || i > kColumns) return;
    PrintLineState& s = Table(g_row.table);
    if (!Draws(e.style)) {
        VFlushAt(s, i);
        return;
    }
    int type = LineTypeOf(e.style, e.colour);
    int at = x + Inwards(e);
    uint8_t kind = static_cast<uint8_t>((type & 0x7F) | 0x80);
    uint8_t colour = static_cast<uint8_t>(type >> 8);
    if (s.style[i] == kind && s.colour[i] == colour && s.hEnd[i] == at && s.rightEnd[i] == y1) {
        s.rightEnd[i] = Clamp16(y2);
        return;
    }
    VFlushAt(s, i);
    s.style[i] = kind;
    s.colour[i] = colour;
    s.hEnd[i] = Clamp16(at);
    s.leftEnd[i] = Clamp16(y1);
    s.rightEnd[i] = Clamp16(y2);
}

void GridLine(int x1, int y1, int x2, int y2) {
    GfxDeviceVector& d = GfxDevice();
    d.lineColour(g_block.gridColour);
    d.lineStyle(1);
    d.moveTo(DevPt(x1, y1));
    d.lineTo(DevPt(x2, y2));
}

// The grid's edges of the run, after its row's texts: an edge a text
// runs over ends its line above the row; any other keeps or starts one.
void GridEdgesAfterTexts(int y) {
    const int t = g_row.table;
    for (int i = 0; i <= g_row.edges[t]; ++i) {
        int16_t& from = g_gridFrom[t][i];
        if (g_row.covered[t][i]) {
            if (from != kNoLine && from < y) GridLine(g_row.edgeX[t][i], from, g_row.edgeX[t][i], y);
            from = kNoLine;
        } else if (from == kNoLine) {
            from = Clamp16(y);
        }
        g_row.covered[t][i] = false;
    }
}

// The grid's edges at the block's end.
void GridEdgesClose(int y) {
    const int t = g_row.table;
    for (int i = 0; i <= g_row.edges[t]; ++i) {
        int16_t& from = g_gridFrom[t][i];
        if (from != kNoLine && from < y) GridLine(g_row.edgeX[t][i], from, g_row.edgeX[t][i], y);
        from = kNoLine;
    }
}

void TextCovers(int left, int right) {
    const int t = g_row.table;
    for (int i = 0; i <= g_row.edges[t]; ++i) {
        if (g_row.edgeX[t][i] > left && g_row.edgeX[t][i] < right) g_row.covered[t][i] = true;
    }
}

bool GridHere() {
    if (!g_block.grid) return false;
    bool titles = g_block.titleArea || g_row.table == 1;
    return !titles || (g_block.optionBits & kPrintOptTitleGrid) != 0;
}

// ---- fills and shadows ----

bool IsWhite(int colour) { return colour == 0 || colour == kPaletteWhite; }

void Bar(int colour, int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    GfxDeviceVector& dev = GfxDevice();
    dev.fillColour(colour);
    dev.fillBackground(colour);
    dev.fillPattern(kPatternSolid);
    dev.rectangle(DevPt(x1, y1), DevPt(x2, y2), 0);
}

void CellFill(const uint8_t* style, int x, int y, int w, int h) {
    CellDisplay d;
    CellDisplayFromStyle(style, &d);
    int pattern = style[4] >> 2;
    bool ownFill = (style[4] & 1) != 0;
    if (pattern == 0) {
        // No pattern of its own: solid in its fill colour, which a picture
        // draws only where it differs from the sheet's.
        if (!ownFill) return;
        if (g_block.picture && d.fillColour == kPaletteWhite) return;
        pattern = kPatternBackground;
    }
    int back = d.fillColour >= 0 ? d.fillColour : kPaletteWhite;
    int fore = d.patternColour >= 0 ? d.patternColour : kPaletteBlack;
    if (pattern == kPatternBackground && IsWhite(back)) return;
    if (pattern == kPatternSolid && IsWhite(fore)) return;
    GfxDeviceVector& dev = GfxDevice();
    dev.fillColour(fore);
    dev.fillBackground(back);
    dev.fillPattern(pattern);
    dev.rectangle(DevPt(x, y), DevPt(x + w, y + h), 0);
}

constexpr uint8_t kShadowBit = 0x10;   // style byte 6
bool Shadowed(const uint8_t* s) { return (s[6] & kShadowBit) != 0; }

// Each cell draws the parts of its neighbours' shadows that fall into it
// (after its own fill, so the shadows stay over it): from the cell on its
// left, the one above and the one above left. A shadowed cell takes none.
void CellShadows(int column, int x, int y, int w, int h) {
    if (Shadowed(g_row.own[column])) return;
    const int prev = g_row.prevColumn;
    bool fromLeft = prev >= 0 && Shadowed(g_row.own[prev]);
    bool fromAbove = Shadowed(g_row.above[column]);
    bool fromCorner = prev >= 0 && Shadowed(g_row.above[prev]);
    if (fromCorner) Bar(kPaletteBlack, x, y, x + kShadowWidth, y + std::min(h, kShadowWidth));
    if (fromAbove) Bar(kPaletteBlack, x + kShadowWidth, y, x + w, y + std::min(h, kShadowWidth));
    if (fromLeft) Bar(kPaletteBlack, x, y + kShadowWidth, x + std::min(w, kShadowWidth), y + h);
}

// ---- texts ----

const FontMetricsCache* Measure(int fontId) { return FontCacheSelect(fontId, kMeasureScale); }

int Across(int pixels) { return MulDivRound(pixels, 1, kMeasureX); }
int Down(int pixels) { return MulDivRound(pixels, 1, kMeasureY); }

// The device takes text in the Windows character set, as the fonts do:
// the program's own multi-byte text is converted first.
void TextDraw(int x, int y, int font, int colour, int align, int width, const char* text) {
    char shown[kNumTextMax + 1];
    ScreenText(text, static_cast<int>(std::strlen(text)), shown, sizeof shown);
    DevTextAttrs a;
    a.font = static_cast<int16_t>(font);
    a.style = 0;   // the font number carries its own weight and slant
    a.colour = static_cast<int16_t>(colour);
    a.align = static_cast<int16_t>(align);
    a.width = Clamp16(width);
    GfxDevice().text(DevPt(x, y), &a, shown);
}

int Baseline(const FontMetricsCache* m, int vAlign, int y, int h) {
    switch (vAlign) {
        case 1: return y + Down((h * kMeasureY + m->ascent - m->descent) / 2);
        case 2: return y + 1 + Down(m->ascent);
        default: return y + h - 1 - Down(m->descent);
    }
}

int TextColourOf(const CellDisplay& d, const CellText& t) {
    if (t.negative && (d.negativeRed || t.redAsked)) return kPaletteRed;
    int c = d.textColour >= 0 ? d.textColour : kPaletteBlack;
    return c == 0 ? kPaletteWhite : c;
}

// The device draws no underline of its own: the style's line goes under
// the text as far as the text reaches, one unit or two below its baseline.
void TextUnderline(const CellDisplay& d, const FontMetricsCache* m, const char* text, int x, int align, int base,
                   int colour) {
    TextLine kind = TextLineOfStyle(d.underline, false);
    if (kind == TextLine::kNone) return;
    const int width = Across(TextWidth(m, text, static_cast<int>(std::strlen(text))));
    const int left = (align & TA_CENTER) == TA_CENTER ? x - width / 2 : (align & TA_RIGHT) ? x - width : x;
    const int under = base + std::max(1, Down(m->underlinePosition));
    const int type = PrintLineType(kPrintLineSingle, 1, colour);
    PrintHLine(left, under, left + width, type);
    if (kind == TextLine::kDouble) PrintHLine(left, under + 2, left + width, type);
}

// Marks the run's column edges a drawn text reaches over as run over.
void TextCovers(int left, int right);

// The characters a value is formatted for. The +/- bar takes the widest
// text a cell holds; General and the formats that show values as General
// count the column in characters of the default font, so a smaller font
// shows more digits and a larger one fewer. *bar is set for the bar.
int ValueWidthChars(CellAddr a, int columnChars, int fontId, bool* bar) {
    *bar = false;
    if (TextCellAt(a) != nullptr) return columnChars;
    AttrWord word = 0;
    int currency = 0;
    CellAttrResolve(a, &word, &currency);
    switch (word & 0x7F) {
        case kFmtPlusMinus: *bar = true; return kBarWidthChars;
        case kFmtGeneral:
        case kFmtText:
        case kFmtLabel:
        case kFmtAutomatic: {
            const int own = FmtFontSize(fontId), base = FmtFontSize(0);
            if (own <= 0 || base <= 0) return columnChars;
            return std::clamp(MulDivRound(columnChars, base, own), 1, kBarWidthChars);
        }
        default: return columnChars;
    }
}

// A label whose codes change its look: each run in its own font and
// colour at its place, the whole placed in the cell as the label is.
void RichLabelDraw(const CellText& t, const CellDisplay& d, int base, int cellX, int w, int spanLeft, int spanRight,
                   int y, int h, int colour) {
    RichText rich;
    RichTextSplit(t.text, t.length, RichTextCellLook(d), &rich);
    std::vector<RunPlace> places;
    const int width = Across(RichTextPlace(rich, d, kMeasureScale, &places));
    const int x = t.kind == kTextRightInWidth    ? cellX + w - kTextAir - width
                  : t.kind == kTextCentreInWidth ? cellX + (w - width) / 2
                                                 : cellX + kTextAir;
    GfxDeviceVector& dev = GfxDevice();
    dev.clipSet(spanLeft, y, spanRight, y + h);
    for (size_t k = 0; k < rich.runs.size() && k < places.size(); ++k) {
        const TextRun& run = rich.runs[k];
        char piece[kNumTextMax + 1];
        const int n = std::clamp(run.length, 0, kNumTextMax);
        std::memcpy(piece, rich.bytes + run.start, static_cast<size_t>(n));
        piece[n] = 0;
        TextDraw(x + Across(places[k].x), base + Down(places[k].y), places[k].font,
                 run.look.colour >= 0 ? run.look.colour : colour, TA_LEFT | TA_BASELINE, spanRight - spanLeft, piece);
    }
    dev.clipApply();
    TextCovers(std::max(spanLeft, x), std::min(spanRight, x + width + 1));
}

// A justified label spread from x to right: its words at their places,
// the room left over shared out between them. False when it has no blank
// to spread at (it is then drawn as it stands).
bool JustifiedDraw(const CellText& t, const CellDisplay& d, const FontMetricsCache* m, int x, int right, int base,
                   int y, int h, int spanLeft, int spanRight, int colour) {
    char shown[kNumTextMax + 1];
    const int n = ScreenText(t.text, t.length, shown, sizeof shown);
    if (std::memchr(shown, ' ', static_cast<size_t>(n)) == nullptr || right <= x) return false;
    int perSpace, perChar, charsLeft;
    TextJustifySpacing(m, shown, n, (right - x) * kMeasureX, &perSpace, &perChar, &charsLeft);
    GfxDeviceVector& dev = GfxDevice();
    dev.clipSet(spanLeft, y, spanRight, y + h);
    int at = 0;   // measuring pixels from x
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && shown[j] != ' ') ++j;
        if (j > i) {
            char word[kNumTextMax + 1];
            std::memcpy(word, shown + i, static_cast<size_t>(j - i));
            word[j - i] = 0;
            DevTextAttrs a;
            a.font = static_cast<int16_t>(d.fontId);
            a.colour = static_cast<int16_t>(colour);
            a.align = TA_LEFT | TA_BASELINE;
            a.width = Clamp16(spanRight - spanLeft);
            dev.text(DevPt(x + Across(at), base), &a, word);
            for (int k = i; k < j; ++k) at += m->widths[static_cast<uint8_t>(shown[k])];
        }
        for (; j < n && shown[j] == ' '; ++j) at += m->widths[static_cast<uint8_t>(' ')] + perSpace;
        i = j;
    }
    dev.clipApply();
    TextCovers(std::max(spanLeft, x), std::min(spanRight, x + Across(at) + 1));
    return true;
}

// The text of the cell at column, whose own cell begins at cellX and is w
// wide; it may be drawn over [spanLeft, spanRight). The column edges its
// letters reach over are marked for the grid.
void CellTextDraw(int column, int cellX, int w, int spanLeft, int spanRight, int y, int h) {
    CellAddr a = AddrMake(column, g_row.row, g_block.sheet);
    uint8_t style[kStyleRecordSize];
    CellStyleGet(g_block.sheet, g_row.row, column, style);
    CellDisplay d;
    CellDisplayFromStyle(style, &d);
    const FontMetricsCache* m = Measure(d.fontId);
    CellText t;
    bool bar = false;
    const int chars = ValueWidthChars(a, ColumnChars(g_block.sheet, column), d.fontId, &bar);
    // The +/- bar is laid out whole from the cell's left; a bar wider than
    // the cell still turns into asterisks there.
    if (!CellTextGet(a, chars, d.hAlign, &t, bar ? nullptr : m, (w - 2 * kTextAir) * kMeasureX)) return;
    if (bar && !t.label && t.kind != kTextRepeat) t.kind = kTextNumberLeft;
    const int colour = TextColourOf(d, t);
    const bool upright = m->angle == 0 && !m->stacked;
    if (t.label && RichTextHasCodes(t.text, t.length)) {
        if (upright && (t.kind == kTextLeftInWidth || t.kind == kTextRightInWidth || t.kind == kTextCentreInWidth)) {
            RichLabelDraw(t, d, Baseline(m, d.vAlign, y, h), cellX, w, spanLeft, spanRight, y, h, colour);
            return;
        }
        // Turned or stacked letters take the cell's look throughout.
        t.length = RichTextPlain(t.text, t.length);
    }
    t.text[t.length] = 0;
    int tw = TextWidth(m, t.text, t.length);
    int x = cellX + kTextAir, align = TA_LEFT | TA_BASELINE;
    int base = Baseline(m, d.vAlign, y, h);
    GfxDeviceVector& dev = GfxDevice();
    if (m->stacked) {
        // Letters one below the other, each centred on the cell, the block
        // of them placed in the row as its vertical alignment says.
        const int step = Down(m->height - m->internalLeading);
        char shown[kNumTextMax + 1];
        const int n = ScreenText(t.text, t.length, shown, sizeof shown);
        const int block = Down(StackedHeight(m, n));
        int top = d.vAlign == 2 ? y + 1 : d.vAlign == 1 ? y + (h - block) / 2 : y + h - 2 - block;
        dev.clipSet(spanLeft, y, spanRight, y + h);
        for (int i = 0; i < n; ++i, top += step) {
            const char one[2] = {shown[i], 0};
            DevTextAttrs attrs;
            attrs.font = static_cast<int16_t>(d.fontId);
            attrs.colour = static_cast<int16_t>(colour);
            attrs.align = TA_CENTER | TA_BASELINE;
            attrs.width = Clamp16(w);
            dev.text(DevPt(cellX + w / 2, top + Down(m->ascent)), &attrs, one);
        }
        dev.clipApply();
        return;
    }
    if (m->angle != 0) {
        // A turned text stays whole in its cell, placed by the box it takes.
        TurnedBox b = TextTurnedBox(m, tw);
        int boxW = Across(b.right - b.left), boxH = Down(b.bottom - b.top);
        bool right = t.kind == kTextRightInWidth || t.kind == kTextNumberRight;
        bool centre = t.kind == kTextCentreInWidth || t.kind == kTextNumberCentre;
        int boxLeft = right ? cellX + w - 1 - boxW : centre ? cellX + (w - boxW) / 2 : cellX + 1;
        x = boxLeft - Across(b.left);
        base = d.vAlign == 2 ? y + 1 - Down(b.top) : d.vAlign == 1 ? y + (h - boxH) / 2 - Down(b.top)
                                                                    : y + h - 2 - Down(b.bottom);
        // The turn's directions are given per inch of each axis, so that
        // the text stands at its angle on the page whatever the two units.
        const double radians = m->angle * 3.14159265358979323846 / 1800.0;
        const double c = std::cos(radians), s = std::sin(radians);
        auto across = [](double v) { return static_cast<int>(std::lround(v * 240)); };
        auto down = [](double v) { return static_cast<int>(std::lround(v * 216)); };
        dev.textMatrix(kTextHeight, across(c), down(-s), across(s), down(c));
        dev.clipSet(spanLeft, y, spanRight, y + h);
        TextDraw(x, base, d.fontId, colour, align, spanRight - spanLeft, t.text);
        dev.textHeight(kTextHeight);
        dev.clipApply();
        TextCovers(std::max(spanLeft, boxLeft), std::min(spanRight, boxLeft + boxW));
        return;
    }
    const int room = w - 2 * kTextAir;
    switch (t.kind) {
        case kTextCentreInWidth:
        case kTextNumberCentre:
            x = cellX + w / 2;
            align = TA_CENTER | TA_BASELINE;
            break;
        case kTextRightInWidth:
        case kTextNumberRight:
            x = cellX + w - kTextAir;
            align = TA_RIGHT | TA_BASELINE;
            break;
        case kTextRepeat: {
            x = cellX;
            int len = t.length;
            TextLayoutPrepare(m, kTextRepeat, 0, (spanRight - cellX) * kMeasureX, t.text, &len, sizeof t.text);
            t.length = len;
            break;
        }
        default: break;
    }
    if (t.kind == kTextJustify) {
        // Spread to the end of the last cell the text needs, as the sheet does.
        int end = cellX + w;
        const int need = x + Across(tw) + 1;
        for (int i = 0; i <= g_row.edges[g_row.table] && end < need; ++i) {
            const int e = g_row.edgeX[g_row.table][i];
            if (e > end) end = e;
        }
        end = std::min(end, spanRight);
        if (JustifiedDraw(t, d, m, x, end - kTextAir, base, y, h, spanLeft, spanRight, colour)) return;
    }
    bool number = t.kind == kTextNumberRight || t.kind == kTextNumberLeft || t.kind == kTextNumberCentre;
    if (number && (tw > room * kMeasureX || t.text[0] == '*')) {
        // A number that does not fit shows asterisks over the cell.
        int star = std::max(1, m->widths[static_cast<uint8_t>('*')]);
        int count = std::clamp(room * kMeasureX / star, 0, kNumTextMax);
        std::memset(t.text, '*', static_cast<size_t>(count));
        t.text[count] = 0;
        x = cellX + w / 2;
        align = TA_CENTER | TA_BASELINE;
    }
    dev.clipSet(spanLeft, y, spanRight, y + h);
    TextDraw(x, base, d.fontId, colour, align, spanRight - spanLeft, t.text);
    TextUnderline(d, m, t.text, x, align, base, colour);
    dev.clipApply();
    const int width = Across(TextWidth(m, t.text, static_cast<int>(std::strlen(t.text))));
    const int left = (align & TA_CENTER) == TA_CENTER ? x - width / 2 : (align & TA_RIGHT) ? x - width : x;
    TextCovers(std::max(spanLeft, left), std::min(spanRight, left + width + 1));
}

bool IsLabel(int column) { return TextCellAt(AddrMake(column, g_row.row, g_block.sheet)) != nullptr; }

// Whether the font of the row's cell at column is turned.
bool TurnedAt(int sheet, int column) {
    uint8_t style[kStyleRecordSize];
    CellStyleGet(sheet, g_row.row, column, style);
    CellDisplay d;
    CellDisplayFromStyle(style, &d);
    return Measure(d.fontId)->angle != 0;
}

// The span a label's text may take: over the empty visible cells after it
// in the run, and for a right-aligned or centred one before it too.
void LabelSpan(int column, int cellX, int w, int* left, int* right) {
    *left = cellX;
    *right = cellX + w;
    const int sheet = g_block.sheet;
    uint8_t style[kStyleRecordSize];
    CellStyleGet(sheet, g_row.row, column, style);
    CellDisplay d;
    CellDisplayFromStyle(style, &d);
    char prefix = LabelPrefixAt(AddrMake(column, g_row.row, sheet));
    // A repeated label fills its own cell only.
    if (prefix == '\\' && !d.runOn) return;
    // A turned label runs on past cells whose texts are turned too: its
    // letters climb over theirs, not into them.
    const bool turned = Measure(d.fontId)->angle != 0;
    int x = cellX + w;
    for (int c = column + 1; c <= g_row.runLast; ++c) {
        int cw = ColumnUnits(sheet, c);
        if (cw == 0) continue;
        if (g_row.content[c] && !(turned && TurnedAt(sheet, c))) break;
        x += cw;
    }
    *right = x;
    bool runsLeft = prefix == '"' || prefix == '^' ||
                    (prefix == '\'' && (d.hAlign == kAlignRight || d.hAlign == kAlignCentre));
    if (!runsLeft) return;
    x = cellX;
    for (int c = column - 1; c >= g_row.runFirst; --c) {
        int cw = ColumnUnits(sheet, c);
        if (cw == 0) continue;
        if (g_row.content[c]) break;
        x -= cw;
    }
    *left = x;
}

// A label left of the band may run into its first cell when that is
// empty: the nearest cell with content within reach decides.
void OverflowFromLeft(int y, int h) {
    const int sheet = g_block.sheet;
    int reach = 0, offset = 0;
    for (int c = g_row.runFirst - 1; c >= 0 && reach < kOverflowReach; --c) {
        int chars = ColumnChars(sheet, c);
        reach += chars;
        if (chars == 0) continue;
        offset += ScaleByZoom(chars);
        CellAddr a = AddrMake(c, g_row.row, sheet);
        if (CellRefIsEmpty(CellRefGet(a))) continue;
        if (TextCellAt(a) == nullptr) return;
        if (LabelPrefixAt(a) == '\\') {
            uint8_t style[kStyleRecordSize];
            CellStyleGet(sheet, g_row.row, c, style);
            CellDisplay d;
            CellDisplayFromStyle(style, &d);
            if (!d.runOn) return;
        }
        // Its span over the band's empty cells, from the band's edge on.
        int right = g_row.runX;
        for (int k = g_row.runFirst; k <= g_row.runLast; ++k) {
            int cw = ColumnUnits(sheet, k);
            if (cw == 0) continue;
            if (g_row.content[k]) break;
            right += cw;
        }
        if (right > g_row.runX) CellTextDraw(c, g_row.runX - offset, ScaleByZoom(chars), g_row.runX, right, y, h);
        return;
    }
}

// ---- rows ----

bool ColumnUsed(int c) {
    return (c >= g_block.bandFirst && c < g_block.bandEnd) ||
           (g_block.titleFirst >= 0 && c >= g_block.titleFirst && c <= g_block.titleLast);
}

void StylesLoad(Style* out, int row, bool inside) {
    for (int c = 0; c < kColumns; ++c) {
        if (!inside || !ColumnUsed(c) || row < 0 || row > kMaxRow) {
            std::memcpy(out[c], kNoStyle, kStyleRecordSize);
        } else {
            CellStyleGet(g_block.sheet, row, c, out[c]);
        }
    }
}

// The style of a cell beside the band; none for the closing row, whose
// cells draw no side lines, and none off the sheet.
void NeighbourLoad(Style out, int row, int column, bool closing) {
    if (closing || column < 0 || column >= kColumns || row < 0 || row > kMaxRow) {
        std::memcpy(out, kNoStyle, kStyleRecordSize);
        return;
    }
    CellStyleGet(g_block.sheet, row, column, out);
}

void ContentLoad(int row) {
    for (int c = 0; c < kColumns; ++c) {
        g_row.content[c] =
            ColumnUsed(c) && row <= kMaxRow && !CellRefIsEmpty(CellRefGet(AddrMake(c, row, g_block.sheet)));
    }
}

void BlockBegin(int y, bool titleArea) {
    g_block.open = true;
    g_row.loaded = -1;
    g_block.top = y;
    g_block.titleArea = titleArea;
    g_block.lines.clear();
    TableClear(Table(0));
    TableClear(Table(1));
    std::fill(&g_gridFrom[0][0], &g_gridFrom[0][0] + 2 * (kColumns + 1), int16_t{kNoLine});
    std::memset(g_row.covered, 0, sizeof g_row.covered);
}

// The block's end: the lines still growing, then every border kept for the
// block, over the grid.
void BlockEnd() {
    for (int t = 0; t < 2; ++t) {
        PrintLineState& s = Table(t);
        for (int i = 0; i <= kColumns; ++i) VFlushAt(s, i);
    }
    for (const Segment& s : g_block.lines) {
        if (s.x1 == s.x2) PrintVLine(s.x1, s.y1, s.y2, s.type);
        else PrintHLine(s.x1, s.y1, s.x2, s.type);
    }
    g_block.lines.clear();
    g_block.open = false;
}

void RowNumberDraw(int row, int y, int h) {
    char digits[8];
    int n = 0;
    for (int v = row + 1; v > 0 && n < 7; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    std::reverse(digits, digits + n);
    digits[n] = 0;
    const FontMetricsCache* m = Measure(0);
    TextDraw(FrameWidth() - kTextAir, Baseline(m, 1, y, h), 0, kPaletteBlack, TA_RIGHT | TA_BASELINE, FrameWidth(),
             digits);
}

// One pass over a run of columns, and its closing call.
void RunDraw(int pass, int first, int last, int table, int x, int y, int h, int lastBlockRow) {
    g_row.table = table;
    for (int c = first; c <= last; ++c) x = PrintCellRender(pass, g_row.row, c, x, y, h, first, last, lastBlockRow);
    PrintCellRender(pass, g_row.row, last + 1, x, y, h, first, last, lastBlockRow);
}

}  // namespace

void PrintHLine(int x, int y, int end, int type) {
    GfxDeviceVector& d = GfxDevice();
    int colour = (type >> 8) & 0xFF;
    switch (type & 3) {
        case kPrintLineBar: Bar(colour, x, y - 1, end, y + 2); return;
        case kPrintLineDouble:
            d.lineColour(colour);
            d.moveTo(DevPt(x, y - 1));
            d.lineTo(DevPt(end, y - 1));
            d.moveTo(DevPt(x, y + 1));
            d.lineTo(DevPt(end, y + 1));
            return;
        default:
            d.lineColour(colour);
            d.lineStyle((type >> 4) & 7);
            d.moveTo(DevPt(x, y));
            d.lineTo(DevPt(end, y));
            return;
    }
}

void PrintVLine(int x, int y, int end, int type) {
    GfxDeviceVector& d = GfxDevice();
    int colour = (type >> 8) & 0xFF;
    switch (type & 3) {
        case kPrintLineBar: Bar(colour, x - 1, y, x + 2, end); return;
        case kPrintLineDouble:
            d.lineColour(colour);
            d.moveTo(DevPt(x - 1, y));
            d.lineTo(DevPt(x - 1, end));
            d.moveTo(DevPt(x + 1, y));
            d.lineTo(DevPt(x + 1, end));
            return;
        default:
            d.lineColour(colour);
            d.lineStyle((type >> 4) & 7);
            d.moveTo(DevPt(x, y));
            d.lineTo(DevPt(x, end));
            return;
    }
}

int PrintCellRender(int pass, int row, int column, int x, int y, int rowHeight, int firstColumn, int lastColumn,
                    int lastBlockRow) {
    if (column == firstColumn) {
        g_row.runFirst = firstColumn;
        g_row.runLast = lastColumn;
        g_row.slot = 0;
        g_row.prevColumn = -1;
        g_row.runX = x;
        g_row.pending = HLine{};
        if (pass == 1 && g_row.table == 0 && !g_row.closing && column < kColumns && !g_row.content[column] &&
            ColumnUnits(g_block.sheet, column) > 0)
            OverflowFromLeft(y, rowHeight);
    }
    const bool closingRow = row > lastBlockRow;
    // The band's first cell meets the cell before it in the sheet; a title
    // column run and the closing row meet nothing.
    const bool band = g_row.table == 0 && !closingRow;
    const uint8_t* prev = closingRow                ? kNoStyle
                          : g_row.prevColumn >= 0 ? g_row.own[g_row.prevColumn]
                          : band                  ? g_row.beforeBand
                                                  : kNoStyle;
    if (column > lastColumn || column >= kColumns) {
        // The closing call of the run: its right edge and the row's lines.
        if (g_row.slot <= kColumns) g_row.edgeX[g_row.table][g_row.slot] = Clamp16(x);
        if (pass == 0) g_row.edges[g_row.table] = std::min(g_row.slot, kColumns);
        if (pass == 0) {
            VAdd(g_row.slot, x, y, y + rowHeight,
                 EdgeResolve(band ? g_row.afterBand : kNoStyle, kEdgeLeft, prev, kEdgeRight));
            HFlush();
            if (GridHere()) {
                GridLine(g_row.runX, y, x, y);
                if (closingRow) GridEdgesClose(y);
            }
        } else if (!closingRow && GridHere()) {
            GridEdgesAfterTexts(y);
        }
        return x;
    }
    int w = ColumnUnits(g_block.sheet, column);
    if (w == 0) return x;
    if (pass == 0) {
        const uint8_t* own = closingRow ? kNoStyle : g_row.own[column];
        if (!closingRow) {
            CellFill(own, x, y, w, rowHeight);
            CellShadows(column, x, y, w, rowHeight);
        }
        HAdd(x, x + w, y, EdgeResolve(g_row.own[column], kEdgeTop, g_row.above[column], kEdgeBottom));
        VAdd(g_row.slot, x, y, y + rowHeight, EdgeResolve(own, kEdgeLeft, prev, kEdgeRight));
        if (g_row.slot <= kColumns) g_row.edgeX[g_row.table][g_row.slot] = Clamp16(x);
    } else if (!closingRow && g_row.content[column]) {
        int left = x, right = x + w;
        if (IsLabel(column)) LabelSpan(column, x, w, &left, &right);
        left = std::max(left, g_row.runX);
        CellTextDraw(column, x, w, left, right, y, rowHeight);
    }
    g_row.prevColumn = column;
    ++g_row.slot;
    return x + w;
}

int PrintRowRender(int row, int y, int firstColumn, int endColumn, int firstBlockRow, int lastBlockRow) {
    const int sheet = g_block.sheet;
    const bool closing = row > lastBlockRow;
    if (!g_block.open) BlockBegin(y, false);
    int h = 0;
    if (!closing) {
        // A row whose first cell is a label with the '|' prefix is a note
        // for the screen: it is not printed.
        if (LabelPrefixAt(AddrMake(g_block.rangeFirstColumn, row, sheet)) == '|') return 0;
        h = RowHeight(sheet, row);
        if (h == 0) return 0;
    }
    g_row.row = row;
    g_row.closing = closing;
    // The row above is mostly the one drawn last: its styles are kept.
    // The sheet draws the line between a row and the one above it however
    // far it has scrolled, so the body's first row on a page meets the row
    // above it in the sheet; the title rows stand above rows that are not
    // theirs, and take none.
    const bool aboveInside = row > firstBlockRow && row - 1 <= lastBlockRow;
    const bool aboveOutside = !aboveInside && !g_block.titleArea && row > 0;
    if (aboveInside && g_row.loaded == row - 1 && g_row.loadedSheet == sheet) {
        std::memcpy(g_row.above, g_row.own, sizeof g_row.above);
    } else {
        StylesLoad(g_row.above, row - 1, aboveInside || aboveOutside);
    }
    // The closing row is not drawn, but its top lines are the last row's
    // foot as the sheet shows it.
    StylesLoad(g_row.own, row, !closing || !g_block.titleArea);
    NeighbourLoad(g_row.beforeBand, row, firstColumn - 1, closing);
    NeighbourLoad(g_row.afterBand, row, endColumn, closing);
    g_row.loaded = closing ? -1 : row;
    g_row.loadedSheet = sheet;
    ContentLoad(closing ? kMaxRow + 1 : row);
    if (g_block.frame && !closing) RowNumberDraw(row, y, h);
    for (int pass = 0; pass < 2; ++pass) {
        int x = g_block.cellsX;
        if (g_block.titleFirst >= 0 && !g_block.picture) {
            RunDraw(pass, g_block.titleFirst, g_block.titleLast, 1, x, y, h, lastBlockRow);
            for (int c = g_block.titleFirst; c <= g_block.titleLast; ++c) x += ColumnUnits(sheet, c);
        }
        RunDraw(pass, firstColumn, endColumn - 1, 0, x, y, h, lastBlockRow);
    }
    g_row.table = 0;
    if (closing) BlockEnd();
    return h;
}

int PrintFrameColumnRow(int firstColumn, int lastColumn, int y) {
    const int sheet = g_block.sheet;
    int h = PrintJob().frameRowHeight;
    if (h <= 0) h = SheetDefaultRowHeight(sheet);
    const FontMetricsCache* m = Measure(0);
    const int base = Baseline(m, 1, y, h);
    int x = FrameWidth();
    auto letters = [&](int c) {
        int w = ColumnUnits(sheet, c);
        if (w == 0) return;
        char text[4];
        *ColumnLettersPut(text, static_cast<uint32_t>(c)) = 0;
        TextDraw(x + w / 2, base, 0, kPaletteBlack, TA_CENTER | TA_BASELINE, w, text);
        x += w;
    };
    if (g_block.titleFirst >= 0 && !g_block.picture) {
        for (int c = g_block.titleFirst; c <= g_block.titleLast; ++c) letters(c);
    }
    for (int c = firstColumn; c <= lastColumn && c < kColumns; ++c) letters(c);
    return h;
}

namespace {
PrintObjectHooks g_objectHooks;
}  // namespace

void PrintObjectHooksSet(const PrintObjectHooks& hooks) { g_objectHooks = hooks; }
const PrintObjectHooks& PrintObjectHooksGet() { return g_objectHooks; }

int PrintObjectFlags(int optionBits) {
    // The region painter's flags as the print engine passes them: 1104 for
    // the one page of option 0x10 alone, 80 for every other job.
    return ((optionBits & kPrintOptObjects) == 0 || (optionBits & kPrintOptObjectsStored) != 0) ? 80 : 1104;
}

void PrintAreaObjects(int firstColumn, int firstRow, int lastColumn, int lastRow, int areaKind, int subject,
                      int optionBits) {
    SheetObjectHeader* list = SheetObjectList(g_block.sheet);
    if (g_objectHooks.draw == nullptr || list == nullptr || list->first == nullptr ||
        (list->flags & kObjHeaderHidden))
        return;
    if (lastColumn < firstColumn || lastRow < firstRow) return;
    GfxDeviceVector& dev = GfxDevice();
    const Block::Area& a = g_block.areas[std::clamp(areaKind, 0, 8)];
    if (subject == 1) {
        // The area's clip outlasts the save and restore each object is
        // drawn in: it is the device's viewport until the area is done.
        dev.save();
        dev.viewport(a.left, a.top, a.right, a.bottom, -1);
        dev.clipApply();
    }
    // A chart printed alone was placed by ChartPagePlace: its first cell
    // is the origin of the transform.
    PrintDrawObjectsInRange(g_block.sheet, firstRow, firstColumn, lastRow, lastColumn, subject == 1 ? a.left : 0,
                            subject == 1 ? a.top : 0, PrintObjectFlags(optionBits));
    if (subject == 1) dev.restore();
    dev.clipApply();
}

void PrintDrawObjectsInRange(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn, int x, int y,
                             int flags) {
    SheetObjectHeader* list = SheetObjectList(sheet);
    if (g_objectHooks.draw == nullptr || list == nullptr || list->first == nullptr) return;
    PrintObjectArea area;
    area.sheet = sheet;
    area.firstColumn = std::clamp(firstColumn, 0, kColumns - 1);
    area.lastColumn = std::clamp(lastColumn, 0, kColumns - 1);
    area.firstRow = std::clamp(firstRow, 0, int{kMaxRow});
    area.lastRow = std::clamp(lastRow, 0, int{kMaxRow});
    area.originColumn = area.firstColumn;
    area.originRow = area.firstRow;
    area.x = x;
    area.y = y;
    area.zoom = PrintJob().zoom != 0 ? PrintJob().zoom : 64;
    g_objectHooks.draw(list, area, flags);
}

int PrintBlockRender(int optionBits, int subject, int pageState, int firstRow, int firstColumn, int endRow,
                     int nextBandColumn) {
    if (!PageInRange()) return pageState;
    PrintJobState& job = PrintJob();
    // A chart printed alone stands on the transform ChartPagePlace left on
    // the page's units.
    if (subject != 2) PrintUnitsSet();
    Block& b = g_block;
    b.picture = job.destination == kPrintToPicture;
    if (b.picture && Dev().printState == 2) {
        // The journal's reader knows where one block ends and the next begins.
        const uint8_t separator[2] = {0x00, 0x80};
        JournalWrite(kJrPathBegin, sizeof separator, separator);
    }
    GfxDevice().textHeight(kTextHeight);
    b.sheet = std::max(0, FmtCurrentSheet());
    b.optionBits = optionBits;
    b.frame = (PageFlags() & FmtPage::kFlagFrame) != 0;
    b.grid = (PageFlags() & FmtPage::kFlagGrid) != 0;
    b.gridColour = job.gridColour != 0 ? job.gridColour : kPaletteBlack;
    b.titleFirst = b.titleLast = -1;
    if (!b.picture) TitleColumnsOf(&b.titleFirst, &b.titleLast);
    b.bandFirst = std::clamp(firstColumn, 0, kColumns);
    b.bandEnd = std::clamp(nextBandColumn, b.bandFirst, kColumns);
    RangeRect range = FmtPageRangeGet(Page(), FmtPage::kPrintRange);
    b.rangeFirstColumn = range.startColumn != 0xFF ? std::min(range.startColumn, range.endColumn) : b.bandFirst;
    b.cellsX = b.frame ? FrameWidth() : 0;
    b.open = false;

    int y = pageState < 0 ? 0 : pageState;
    if (b.frame && subject == 1) y += PrintFrameColumnRow(b.bandFirst, b.bandEnd - 1, y);
    const bool titleObjects = (optionBits & kPrintOptTitleGrid) != 0;
    int bandX = b.cellsX;
    if (b.titleFirst >= 0) bandX += ColumnsSpan(b.sheet, b.titleFirst, b.titleLast + 1);
    const int bandRight = bandX + ColumnsSpan(b.sheet, b.bandFirst, b.bandEnd);
    int tr0, tr1;
    if (!b.picture && subject == 1 && TitleRowsOf(&tr0, &tr1)) {
        BlockBegin(y, true);
        const int top = y;
        for (int r = tr0; r <= tr1; ++r) y += PrintRowRender(r, y, b.bandFirst, b.bandEnd, tr0, tr1);
        PrintRowRender(tr1 + 1, y, b.bandFirst, b.bandEnd, tr0, tr1);
        b.areas[kPrintAreaTitleRows] = Block::Area{bandX, top, bandRight, y};
        b.areas[kPrintAreaCorner] = Block::Area{b.cellsX, top, bandX, y};
        if (b.titleFirst >= 0 && !titleObjects)
            PrintAreaObjects(b.titleFirst, tr0, b.titleLast, tr1, kPrintAreaCorner, subject, optionBits);
        if (titleObjects)
            PrintAreaObjects(b.bandFirst, tr0, b.bandEnd - 1, tr1, kPrintAreaTitleRows, subject, optionBits);
    }
    const int last = std::min(endRow, kMaxRow + 1) - 1;
    int bodyTop = y;
    // The body's objects: over the area's columns and its rows drawn.
    auto bodyObjects = [&](int fromRow, int toRow, int top, int bottom) {
        b.areas[kPrintAreaBody] = Block::Area{bandX, top, bandRight, bottom};
        b.areas[kPrintAreaTitleColumns] = Block::Area{b.cellsX, top, bandX, bottom};
        if (b.titleFirst >= 0 && subject == 1 && !titleObjects)
            PrintAreaObjects(b.titleFirst, fromRow, b.titleLast, toRow, kPrintAreaTitleColumns, subject, optionBits);
        if (subject == 2 || titleObjects)
            PrintAreaObjects(b.bandFirst, fromRow, b.bandEnd - 1, toRow, kPrintAreaBody, subject, optionBits);
    };
    int stretchFirst = firstRow;
    if (subject == 1 && firstRow <= last) {
        BlockBegin(y, false);
        for (int r = firstRow; r <= last; ++r) {
            if (b.picture && y > kPrintPictureStretch && r > stretchFirst) {
                // A tall picture: positions are words, so the rows so far
                // are closed and their objects drawn, and the device moves
                // down under them; the next rows count from 0 again.
                PrintRowRender(r, y, b.bandFirst, b.bandEnd, stretchFirst, r - 1);
                bodyObjects(stretchFirst, r - 1, bodyTop, y);
                job.pictureDepth += y;
                GfxDevice().translate(0, y);
                y = bodyTop = 0;
                stretchFirst = r;
                BlockBegin(y, false);
            }
            if (b.picture && job.pictureDepth + y >= kPrintPictureLimit) {
                PrintRowRender(r, y, b.bandFirst, b.bandEnd, stretchFirst, r - 1);
                bodyObjects(stretchFirst, r - 1, bodyTop, y);
                return y;
            }
            y += PrintRowRender(r, y, b.bandFirst, b.bandEnd, stretchFirst, last);
        }
        PrintRowRender(last + 1, y, b.bandFirst, b.bandEnd, stretchFirst, last);
    }
    bodyObjects(stretchFirst, last, bodyTop, y);
    return y;
}

// ---- charts ----

namespace {

int16_t Fit16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, 1, 32767)); }
constexpr int kChartFrameAir = 1;   // page units around a chart's box

}  // namespace

bool PrintSelectedObjectsBox(int sheet, const RangeRect& cells, int* left, int* top, int* right, int* bottom) {
    SheetObjectHeader* list = SheetObjectList(sheet);
    if (list == nullptr || g_objectHooks.box == nullptr) return false;
    PrintObjectArea area;
    area.sheet = sheet;
    area.originColumn = area.firstColumn = cells.startColumn;
    area.originRow = area.firstRow = cells.startRow;
    area.lastColumn = cells.endColumn;
    area.lastRow = cells.endRow;
    area.zoom = PrintJob().zoom != 0 ? PrintJob().zoom : 64;
    // The box starts empty: 32000 for the least and -32000 for the greatest.
    int l = 32000, t = 32000, r = -32000, b = -32000;
    for (DrawObject* o = list->first; o != nullptr; o = o->next) {
        if ((o->state & 1) == 0) continue;   // selected
        int ol, ot, orr, ob;
        if (!g_objectHooks.box(list, o, area, &ol, &ot, &orr, &ob)) continue;
        l = std::min(l, ol);
        t = std::min(t, ot);
        r = std::max(r, orr);
        b = std::max(b, ob);
    }
    if (r <= l || b <= t) return false;
    *left = l;
    *top = t;
    *right = r;
    *bottom = b;
    return true;
}

void ChartPagePlace(int chartMode, int optionBits, int destination) {
    PrintJobState& job = PrintJob();
    const bool picture = destination == kPrintToPicture;
    const FmtLayerRecord* layer = FmtLayerCurrent();
    int header = 0, footer = 0;
    if (!picture && layer != nullptr) {
        if (layer->header[0] != 0) header = 3 * job.lineHeight;
        if (layer->footer[0] != 0) footer = 3 * job.lineHeight;
    }
    if ((optionBits & kPrintOptObjects) == 0) return;
    const int sheet = std::max(0, FmtCurrentSheet());
    // The chart's cells are the job's range; its box is measured from the
    // first of them.
    const RangeRect cells = FmtPageRangeGet(Page(), FmtPage::kPrintRange);
    int x0, y0, x1, y1;
    if (!PrintSelectedObjectsBox(sheet, cells, &x0, &y0, &x1, &y1)) return;
    // The frame's line lies on the box's edge: half of it is outside, and
    // a page filled to its edge would lose it.
    x0 -= kChartFrameAir;
    y0 -= kChartFrameAir;
    x1 += kChartFrameAir;
    y1 += kChartFrameAir;
    const int width = x1 - x0, height = y1 - y0;
    job.pictureWidth = static_cast<int16_t>(std::clamp(width, 1, 32767));
    job.pictureHeight = static_cast<int16_t>(std::clamp(height, 1, 32767));
    GfxDeviceVector& dev = GfxDevice();
    dev.translate(0, header);
    // Sizes in thousandths of an inch.
    const FmtPageLayout& page = Page();
    const int64_t chartW = int64_t{width} * 1000 / 80, chartH = int64_t{height} * 1000 / 72;
    const int64_t availW = int64_t{FmtPageWord(page, FmtPage::kPageWidth)} - FmtPageWord(page, FmtPage::kMarginLeft) -
                           FmtPageWord(page, FmtPage::kMarginRight) - 4;
    const int64_t availH = int64_t{FmtPageWord(page, FmtPage::kPageHeight)} - FmtPageWord(page, FmtPage::kMarginTop) -
                           FmtPageWord(page, FmtPage::kMarginBottom) - int64_t{header + footer} * 1000 / 72;
    auto halfAcross = [](int64_t spare) { return spare > 0 ? static_cast<int>(spare / 2 * 80 / 1000) : 0; };
    auto halfDown = [](int64_t spare) { return spare > 0 ? static_cast<int>(spare / 2 * 72 / 1000) : 0; };
    if (chartW > 0 && chartH > 0 && !picture) {
        switch (chartMode) {
            case 5: dev.translate(halfAcross(availW - chartW), halfDown(availH - chartH)); break;
            case 6:
                if (availW > 0 && availH > 0) dev.scale(DevPt(Fit16(availW), Fit16(availH)), Fit16(chartW), Fit16(chartH));
                break;
            case 7: {
                if (availW <= 0 || availH <= 0) break;
                // The smaller of the two ratios for both, the other way centred.
                const bool byWidth = availW * chartH <= availH * chartW;
                const int64_t n = byWidth ? availW : availH, d = byWidth ? chartW : chartH;
                if (byWidth) dev.translate(0, halfDown(availH - chartH * n / d));
                else dev.translate(halfAcross(availW - chartW * n / d), 0);
                dev.scale(DevPt(Fit16(n), Fit16(n)), Fit16(d), Fit16(d));
                break;
            }
            default: break;
        }
    }
    dev.translate(-x0, -y0);
}

// ---- colours ----

namespace {

struct ColourTables {
    uint8_t colour[256 * 4];
    uint8_t grey[256 * 4];
    uint32_t colourRefs[256];
    uint32_t greyRefs[256];
};

// The printer's tints where the screen's would print too dark or too pale.
struct Tint {
    uint8_t index, r, g, b;
};
const Tint kPrinterTints[] = {
    {0, 255, 255, 255},  {1, 255, 240, 240}, {2, 255, 255, 200}, {15, 255, 255, 255}, {18, 255, 255, 140},
    {31, 242, 242, 242}, {68, 126, 255, 0},  {248, 65, 150, 225}, {254, 125, 50, 150}, {255, 0, 0, 0},
};

const ColourTables& Tables() {
    static const ColourTables t = [] {
        ColourTables x{};
        const COLORREF* screen = DefaultColorTablePtr();
        for (int i = 0; i < 256; ++i) {
            COLORREF c = screen[i];
            x.colour[i * 4] = GetRValue(c);
            x.colour[i * 4 + 1] = GetGValue(c);
            x.colour[i * 4 + 2] = GetBValue(c);
            x.colour[i * 4 + 3] = 2;
        }
        for (const Tint& tint : kPrinterTints) {
            uint8_t* e = x.colour + tint.index * 4;
            e[0] = tint.r;
            e[1] = tint.g;
            e[2] = tint.b;
        }
        // Each colour's grey weighs green most, then red, then blue.
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = x.colour + i * 4;
            uint8_t grey = static_cast<uint8_t>((3 * e[0] + 6 * e[1] + e[2]) / 10);
            x.grey[i * 4] = x.grey[i * 4 + 1] = x.grey[i * 4 + 2] = grey;
            x.grey[i * 4 + 3] = 2;
            x.colourRefs[i] = PALETTERGB(e[0], e[1], e[2]);
            x.greyRefs[i] = PALETTERGB(grey, grey, grey);
        }
        return x;
    }();
    return t;
}

}  // namespace

const uint8_t* PrintColourTable() { return Tables().colour; }
const uint8_t* PrintGreyTable() { return Tables().grey; }
const uint32_t* PrintColourRefs() { return Tables().colourRefs; }
const uint32_t* PrintGreyRefs() { return Tables().greyRefs; }
