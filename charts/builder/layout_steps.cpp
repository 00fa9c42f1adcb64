// The layout steps that carve the plot area out of the chart's square:
// the title block from the top, the footnote block (and the value table's
// rows) from the bottom, the axis titles and scale indicators from their
// sides in both passes, and the category labels under the plot.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "charts/builder/axes.h"
#include "charts/builder/elements.h"
#include "charts/builder/layout.h"
#include "charts/builder/layout_internal.h"
#include "charts/builder/legend.h"
#include "charts/builder/series.h"
#include "charts/builder/view.h"
#include "charts/model/record.h"
#include "charts/render/dlist.h"
#include "core/memory/farmem.h"

namespace {

// Heights count upward from the chart's bottom. This top leaves 2049 units free under 65535, about
// the same as kMargin leaves below.
constexpr uint16_t kChartTop = 63486;
constexpr uint16_t kMargin = 2048;
// The five limits up to kTableLeftLeast bound what the side blocks may take. With a very tall
// title the plot's top still stays at 40960 or more, and a horizontal chart's left at 24576 or
// less.
constexpr uint16_t kPlotTopLeast = 0xA000;
constexpr uint16_t kHorizLeftMost = 0x6000;
constexpr uint16_t kFootBottomMost = 0x4000;
constexpr uint16_t kHorizRightLeast = 0xC000;
constexpr uint16_t kTableLeftLeast = 0x3000;
constexpr uint8_t kPlaceBit5 = 0x20;
constexpr uint8_t kHidden = 254;
constexpr uint16_t kHorizLabelWidth = 20480;

ChartBuilder& G() { return ChartB(); }
bool Horizontal() { return ChartB().horizontal; }

bool Failed() { return ChartDlW().failed; }

bool OwnStepKind(const ChartBuildState* b) {
    return b->familyMode == kFamilyPie || b->kind == kBuildRadar || b->kind == kBuildKind11;
}

// Places a title or footnote line and remembers its size (0 when it was
// not drawn).
void PlaceLine(uint16_t code, int kind, int index, int slot) {
    // A line that was not drawn must count as 0, because textHeight and textExtent would otherwise
    // still hold the sizes of an earlier text. Titles and footnotes share slots 0 and 1, so
    // ChartStepTitleBlock has to run before ChartStepFootnote overwrites the title sizes.
    ChartTextPlace(code, kind, index, kLineExtent, 0);
    bool drawn = ChartElementFind(code) != nullptr;
    G().lineHeight[slot] = drawn ? G().textHeight : 0;
    G().lineExtent[slot] = drawn ? G().textExtent : 0;
}

// The block of two lines: its x extent from the lines' anchor and
// alignment, widened by the gap.
struct LineBlock {
    bool has[2] = {};
    uint16_t gap = 0, height = 0;   // g and S
    uint16_t lo = 0, hi = 0;
};

// The codes must come in slot order: lineHeight[0] and lineExtent[0] have to belong to code1. With
// neither line present the result stays all zero, and callers test has[] before using it.
LineBlock Block(uint16_t code1, uint16_t code2) {
    LineBlock k;
    const uint16_t codes[2] = {code1, code2};
    uint16_t h[2], w = 0;
    int anchor = -1;
    uint8_t align = 0;
    for (int i = 0; i < 2; ++i) {
        uint16_t x, y;
        uint8_t a;
        k.has[i] = ChartTextRecord(codes[i], &x, &y, &a);
        h[i] = k.has[i] ? G().lineHeight[i] : 0;
        if (!k.has[i]) continue;
        if (G().lineExtent[i] > w) w = G().lineExtent[i];
        // The leftmost anchor and its own alignment speak for the whole block, while the width is
        // that of the wider line. On equal anchors the first line's alignment stays.
        if (anchor < 0 || x < anchor) {
            anchor = x;
            align = a;
        }
    }
    if (anchor < 0) return k;
    // The gap is an eighth of the taller line. Heights of 2400 and 1600 give a gap of 300 and a
    // block height of 2400 + 1600 + 300 = 4300; a single line has no gap inside its height.
    k.gap = static_cast<uint16_t>((h[1] > h[0] ? h[1] : h[0]) / 8);
    k.height = k.has[0] && k.has[1] ? static_cast<uint16_t>(h[0] + h[1] + k.gap) : (k.has[0] ? h[0] : h[1]);
    int lo, hi;
    // The anchor is the right end for 0x18, the left end for 0x08 and the middle otherwise. A
    // centred block at 32767 with width 20000 runs from 22767 to 42767, and the gap of 300 widens
    // that to 22467 to 43067.
    if ((align & 0x18) == 0x18) {
        lo = anchor - w;
        hi = anchor;
    } else if ((align & 0x18) == 0x08 || anchor < w / 2) {
        lo = anchor;
        hi = anchor + w;
    } else {
        lo = anchor - w / 2;
        hi = lo + w;
    }
    lo -= k.gap;
    hi += k.gap;
    k.lo = static_cast<uint16_t>(lo < 0 ? 0 : lo);
    k.hi = static_cast<uint16_t>(hi > 65534 ? 65534 : hi);
    return k;
}

// Fits a block into its group's rectangle: the automatic one (x extent
// shifted into the margins), or the stored one widened where it is too
// small, the lines moved so that their middle is its middle. Stores the
// rectangle, frames it and centres the lines in it.
struct Rect {
    uint16_t left = 0, top = 0, right = 0, bottom = 0;
};

// Here top is the larger height and bottom the smaller, which is why the vertical span is passed
// to ChartSpanWiden as bottom, top. In the automatic case k.lo and k.hi are changed in the
// caller's block as well.
Rect FitBlock(int group, LineBlock& k, uint16_t top, uint16_t bottom, uint16_t code1, uint16_t code2,
              uint16_t frameCode, int part) {
    Rect r;
    if (!ChartPlacedByHand(group)) {
        ChartSpanClamp(&k.lo, &k.hi, kMargin, kChartTop);
        r = Rect{k.lo, top, k.hi, bottom};
    } else {
        ChartPlacementGet(group, &r.left, &r.top, &r.right, &r.bottom);
        ChartSpanWiden(&r.left, &r.right, static_cast<uint16_t>(k.hi - k.lo));
        ChartSpanWiden(&r.bottom, &r.top, static_cast<uint16_t>(top - bottom));
        // The lines were placed for the automatic rectangle, so they move by the distance between
        // the two middles. A stored rectangle of 50000 to 54000 against an automatic one of 58000
        // to 62000 gives dy = -8000. A code without a line is passed to the move as well.
        int dy = (r.top + r.bottom) / 2 - (top + bottom) / 2;
        ChartTextMoveY(code1, dy);
        ChartTextMoveY(code2, dy);
    }
    // A rectangle placed by hand is stored back too, because it may have been widened to hold the
    // lines.
    ChartPlacementStore(group, r.left, r.top, r.right, r.bottom);
    ChartEstimateInput in;
    if (ChartElementBegin(frameCode, 22, in)) ChartFrameBox(part, kDlFlagsVisible, r.left, r.top, r.right, r.bottom);
    ChartTextCentreInFrame(code1, r.left, r.right);
    ChartTextCentreInFrame(code2, r.left, r.right);
    return r;
}

// Records an edge of the layout in the plot rectangle, or, with the plot
// placed by hand, takes the rectangle's edge instead. Layout edges of a
// horizontal chart land on the rectangle through the orientation
// transform: left as top, top as right, right as bottom, bottom as left.
enum LayoutEdge { kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom };

// Data flows one way per call: by hand, from the rectangle into the plot area, otherwise from the
// plot area into the rectangle. Steps therefore call this last, once their edge has its final
// value for the pass.
void RecordEdge(LayoutEdge edge) {
    ChartPlotArea& p = G().plot;
    uint16_t* field = edge == kEdgeLeft ? &p.left : edge == kEdgeTop ? &p.top : edge == kEdgeRight ? &p.right : &p.bottom;
    int rect;
    bool mirrored = false;
    if (!Horizontal()) {
        rect = edge == kEdgeLeft ? kPlotRectLeft : edge == kEdgeTop ? kPlotRectTop
             : edge == kEdgeRight ? kPlotRectRight : kPlotRectBottom;
    } else {
        rect = edge == kEdgeLeft ? kPlotRectTop : edge == kEdgeTop ? kPlotRectRight
             : edge == kEdgeRight ? kPlotRectBottom : kPlotRectLeft;
        // A horizontal chart's layout x becomes a height counted from the other end, so left and
        // right are mirrored. A layout left of 10000 is stored as a rectangle top of 55535, and
        // the same subtraction turns it back when read.
        mirrored = edge == kEdgeLeft || edge == kEdgeRight;
    }
    if (ChartPlacedByHand(3)) {
        uint16_t v = ChartPlotRectGet(rect);
        *field = mirrored ? static_cast<uint16_t>(65535 - v) : v;
        ChartPlotAreaDerive();
    } else {
        ChartPlotRectSet(rect, mirrored ? static_cast<uint16_t>(65535 - *field) : *field);
    }
}

int StepResult() { return Failed() ? kStepAbort : kStepGoOn; }

}  // namespace

// Each series slot has one 16-bit count in the layout, and a slot whose count is zero takes no row
// in the value table.
int ChartLayoutSeriesWithValues() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return 0;
    int n = 0;
    for (int s = 0; s < kChartMaxSeries; ++s)
        if (MemRd16(b->layout + kLayoutOffSeriesValues + 2 * s) != 0) ++n;
    return n;
}

int ChartLayoutCategories() {
    ChartBuildState* b = ChartBuildCurrent();
    return b ? MemRd16(b->layout + kLayoutOffLongest) : 0;
}

void ChartValueTableSetup() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    // The setup is made once per tableSet, by whichever step comes first, and later calls return
    // here. Without a current build the flag stays clear, so a later call can still do the work.
    if (g.tableSet || !b) return;
    g.tableSet = true;
    g.valueTable = b->valueTable;
    if (!b->valueTable) return;
    bool xTitle = ChartTextPresent(kTextAxisTitle, 0);
    bool labels = b->chart[kChartOffTextColour + 2] != kHidden && ChartTextPresent(kTextCategory, 0);
    bool legend = false;
    for (int s = 0; s < kChartMaxSeries && !legend; ++s)
        legend = MemRd16(b->layout + kLayoutOffSeriesValues + 2 * s) != 0 && ChartTextPresent(kTextLegend, s);
    // The first row holds the category labels or the axis title, the first column the legend
    // entries. ChartStepTitle, ChartStepXLabels and the legend read these flags and sizes later,
    // so they must not change between steps.
    g.tableFirstRow = xTitle || labels;
    g.tableFirstColumn = xTitle || legend;
    uint32_t row = 0;
    auto take = [&row, b](int element) {
        uint32_t w = 0, h = 0;
        ChartTextCellSize(ChartTextFontGet(b->chart, element), &w, &h);
        if (h > row) row = h;
    };
    if (labels) take(16);
    if (xTitle) take(9);
    if (legend) take(0);
    // A row must also hold a legend sample, unless the chart is drawn as lines. With a legend
    // entry size of 3000 the half is 1500: a row of 1800 is under 2012 and grows to 2524. The
    // entry size is the one the latest legend layout left in the builder.
    uint32_t half = g.legendEntrySize / 2;
    if (b->drawMode != kDrawLine && row < half + 512) row = half + 1024;
    g.tableRowHeight = static_cast<uint16_t>(row > 0xFFFF ? 0xFFFF : row);
    g.tableLeft = g.tableFirstColumn ? kMargin : 0;
}

int ChartStepTitle() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepAbort;
    ChartValueTableSetup();
    // The table's first column needs the plot to begin at 12288 or later. The shift is kept in
    // leftAdded, since ChartStepYAxisTitles sets the left edge anew and must add it again: a left
    // of 2048 gives 10240.
    if (b->valueTable && g.tableFirstColumn && g.plot.left < kTableLeftLeast) {
        g.leftAdded = static_cast<uint16_t>(kTableLeftLeast - g.plot.left);
        g.plot.left = kTableLeftLeast;
    }
    // The lines are placed against the plot's edges, so the top goes back to its highest position
    // first. Otherwise the titles would start below whatever an earlier layout had already taken.
    g.plot.top = kChartTop;
    if (!Horizontal()) g.plot.right = kChartTop;
    ChartPlotAreaDerive();
    PlaceLine(kElemTitle1, kTextTitle1, 0, 0);
    PlaceLine(kElemTitle2, kTextTitle2, 1, 1);
    return StepResult();
}

int ChartStepTitleBlock() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepAbort;
    LineBlock k = Block(kElemTitle1, kElemTitle2);
    if (k.has[0] || k.has[1]) {
        // The first line drops by one gap from the top and the second by two when it follows a
        // first line, which leaves the same gap above the block and between the lines.
        ChartTextMoveY(kElemTitle1, -(k.gap + 1));
        ChartTextMoveY(kElemTitle2, k.has[0] ? -(2 * k.gap + 1) : -(k.gap + 1));
        // With a gap of 300 and a height of 4300 the bottom is 63486 - 4900 = 58586. The automatic
        // plot top then becomes 56538, or the left of a horizontal chart 8997.
        int bottom = kChartTop - (2 * k.gap + k.height);
        if (bottom < 0) bottom = 0;
        Rect r = FitBlock(0, k, kChartTop, static_cast<uint16_t>(bottom), kElemTitle1, kElemTitle2, kElemTitleFrame,
                          23);
        int edge;
        // With this bit the room follows the height of the stored rectangle, otherwise that of the
        // lines. Both ways agree while the rectangle has the automatic height, and differ once it
        // is taller.
        if (b->chart[kChartOffPlacement] & kPlaceBit5) {
            int h = r.top - r.bottom;
            edge = Horizontal() ? h + 4097 : kChartTop - h - kMargin;
        } else {
            edge = Horizontal() ? 65535 - bottom + kMargin : bottom - kMargin;
        }
        if (Horizontal()) {
            if (edge > kHorizLeftMost) edge = kHorizLeftMost;
            g.plot.left = static_cast<uint16_t>(edge);
        } else {
            if (edge < kPlotTopLeast) edge = kPlotTopLeast;
            g.plot.top = static_cast<uint16_t>(edge);
        }
        ChartPlotAreaDerive();
    }
    // The edge is recorded even when there are no titles, since the rectangle needs it either way.
    // Pies are left out.
    if (b->familyMode != kFamilyPie) RecordEdge(Horizontal() ? kEdgeLeft : kEdgeTop);
    return StepResult();
}

int ChartStepFootnote() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepAbort;
    ChartValueTableSetup();
    uint16_t saved = g.plot.bottom;
    // The footnotes must start at the chart's lower margin whatever the plot's bottom is by now. A
    // horizontal chart gets its own bottom back afterwards, because there that edge is a side of
    // the picture; the other kinds keep the margin.
    if (Horizontal() || OwnStepKind(b)) {
        g.plot.bottom = kMargin;
        ChartPlotAreaDerive();
    }
    // The second footnote is the lower of the two, so it is placed first. Slots still go by line
    // number, as Block expects.
    PlaceLine(kElemFoot2, kTextFootnote2, 2, 1);
    PlaceLine(kElemFoot1, kTextFootnote1, 3, 0);
    if (Horizontal()) {
        g.plot.bottom = saved;
        ChartPlotAreaDerive();
    }
    return StepResult();
}

int ChartStepFootnoteBlock() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepAbort;
    ChartValueTableSetup();
    LineBlock k = Block(kElemFoot1, kElemFoot2);
    if (k.has[0] || k.has[1]) {
        ChartTextMoveY(kElemFoot2, k.gap);
        // The upper line moves by two gaps when there is a lower one, mirroring the title block:
        // one gap under the block and one between the lines.
        ChartTextMoveY(kElemFoot1, k.has[1] ? 2 * k.gap : k.gap);
        // For a gap of 300 and a height of 4300 the top is 2048 + 600 + 4300 = 6948, and an
        // upright plot then starts at 6948 + 1536 = 8484.
        int top = kMargin + 2 * k.gap + k.height;
        if (top > 65535) top = 65535;
        Rect r = FitBlock(1, k, static_cast<uint16_t>(top), kMargin, kElemFoot1, kElemFoot2, kElemFootFrame, 25);
        bool bit5 = (b->chart[kChartOffPlacement + 1] & kPlaceBit5) != 0;
        int h = r.top - r.bottom;
        if (Horizontal()) {
            int right = bit5 ? kChartTop - h - 1537 : 65535 - top - kMargin;
            if (right < kHorizRightLeast) right = kHorizRightLeast;
            g.plot.right = static_cast<uint16_t>(right);
        } else {
            int bottom = bit5 ? kMargin + h + 1536 : top + 1536;
            // Tall footnotes may push the plot up to 16384 at most. With a value table the limit
            // is lifted, and the rows added below start from the real top of the footnotes.
            if (bottom > kFootBottomMost && !b->valueTable) bottom = kFootBottomMost;
            g.plot.bottom = static_cast<uint16_t>(bottom > 65535 ? 65535 : bottom);
        }
        ChartPlotAreaDerive();
    }
    if (b->valueTable) {
        // The value table's series rows lie between the footnotes and the
        // plot area.
        uint16_t before = g.plot.bottom;
        // The sums are made in 32 bits and cut to 65535 only when stored. From a bottom of 8484,
        // three rows of 2000 give tableRowsBottom 8996 and a plot bottom of 14996.
        uint32_t bottom = before + 512u;
        g.tableRowsBottom = static_cast<uint16_t>(bottom > 65535 ? 65535 : bottom);
        bottom += static_cast<uint32_t>(g.tableRowHeight) * static_cast<uint32_t>(ChartLayoutSeriesWithValues());
        g.plot.bottom = static_cast<uint16_t>(bottom > 65535 ? 65535 : bottom);
        g.tableTop = g.plot.bottom;
        ChartPlotAreaDerive();
        // The bottom can fail to rise only when it already stood at 65535, and then there is no
        // room for a plot.
        if (g.plot.bottom <= before) return kStepAbort;
    }
    // Without a legend at the right, ChartStepLegend records the bottom later, after the legend
    // below the plot has taken its room.
    if (g.legendAtRight) RecordEdge(Horizontal() ? kEdgeRight : kEdgeBottom);
    return StepResult();
}

int ChartStepYAxisTitles() {
    ChartBuilder& g = G();
    if (!ChartBuildCurrent()) return kStepAbort;
    if (!Horizontal()) {
        // The left edge is computed from scratch in both passes, so that room taken in the first
        // does not count twice. overhangLeft is what ChartStepXLabels last measured, and leftAdded
        // brings back the shift for the table's column.
        uint16_t left = ChartPlacedByHand(3) ? ChartPlotRectGet(kPlotRectLeft)
                                             : static_cast<uint16_t>(kMargin + g.overhangLeft);
        g.plot.left = static_cast<uint16_t>(left + g.leftAdded);
        ChartPlotAreaDerive();
    }
    ChartTextPlace(kElemYTitle, kTextAxisTitle, 5, kLineExtent, 1);
    ChartTextPlace(kElemYIndicator, kTextIndicator, 10, kLineExtent, 1);
    if (!g.firstPass) RecordEdge(Horizontal() ? kEdgeTop : kEdgeLeft);
    return StepResult();
}

int ChartStepY2AxisTitles() {
    ChartBuilder& g = G();
    if (!ChartBuildCurrent()) return kStepAbort;
    if (!Horizontal()) {
        // Only the second pass resets the right edge, to 63487 less the overhang that
        // ChartStepXLabels found for the last label.
        if (!g.firstPass) {
            g.plot.right = ChartPlacedByHand(3) ? ChartPlotRectGet(kPlotRectRight)
                                                : static_cast<uint16_t>(63487 - g.overhangRight);
            ChartPlotAreaDerive();
        }
        // The legend takes its room before the second axis's texts are placed, so that they stand
        // between it and the plot.
        ChartLegendAtRight();
    }
    ChartTextPlace(kElemY2Title, kTextAxisTitle, 6, kLineExtent, 2);
    ChartTextPlace(kElemY2Indicator, kTextIndicator, 11, kLineExtent, 2);
    if (!g.firstPass) RecordEdge(Horizontal() ? kEdgeBottom : kEdgeRight);
    return StepResult();
}

int ChartStepXAxisTitles() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepAbort;
    if (Horizontal()) {
        // A horizontal chart's layout bottom is the picture's left side, so the room for
        // overhanging value labels is added here. Its picture's right side is the layout top,
        // which is why the legend at the right is also laid out in this step.
        if (!g.firstPass || OwnStepKind(b)) {
            g.plot.bottom = static_cast<uint16_t>(kMargin + g.valueLabelOverhang);
            ChartPlotAreaDerive();
        }
        ChartLegendAtRight();
    }
    ChartTextPlace(kElemXTitle, kTextAxisTitle, 4, kLineExtent, 0);
    ChartTextPlace(kElemXIndicator, kTextIndicator, 9, kLineExtent, 0);
    if (Horizontal() && !g.firstPass) {
        RecordEdge(kEdgeBottom);
        RecordEdge(kEdgeTop);
    }
    return StepResult();
}

namespace {

// Where the first category label stands: on the first point of a line
// chart, in the middle of the first slot otherwise.
uint16_t LabelBase(const ChartBuildState* b) {
    // With a left of 8192, no margin and slots of 4000, a line chart starts at 8192 and other
    // kinds at 10192. ChartStepXLabels and ChartXLabelsFollowSlots must use the same base, or
    // labels would drift from their slots.
    const ChartBuilder& g = G();
    int x = g.plot.left + g.margin + (b->kind == kBuildLine ? 0 : g.slot / 2);
    return static_cast<uint16_t>(std::clamp(x, 0, 65535));
}

}  // namespace

// Moves labels already in the display list to the slots the plot has now, without measuring or
// cutting them again. It relies on labelBase and labelStride describing the positions last
// written; a zero stride means nothing can be worked out, and would divide by zero.
void ChartXLabelsFollowSlots() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    uint8_t* p = ChartElementFind(kElemXLabels);
    if (!b || !p || g.labelStride == 0) return;
    const uint16_t every = std::max<uint16_t>(ChartWordGet(b->chart, 0), 1);
    const int base = LabelBase(b);
    const long stride = static_cast<long>(every) * g.slot;
    uint8_t* data = nullptr;
    uint32_t n = ChartDlBlockData(p, &data);
    if (n == 0) return;
    uint8_t* end = data + n;
    while (p < end) {
        uint32_t size = ChartDlRecordSize(p, static_cast<uint32_t>(end - p));
        if (size == 0 || p[0] == kDlOpEnd || p[0] == kDlLink) break;
        if (p[0] == kDlText) {
            // Back to the upright layout, the label's number from where it
            // was written, and on to its slot as the plot has it now.
            int x = MemRd16(p + 2), y = MemRd16(p + 4);
            if (Horizontal()) {
                const int fx = x;
                x = 65535 - y;
                y = fx;
            }
            // The number comes from the position and not from counting records, since empty labels
            // were never written. With an old base of 10192 and stride of 4000, x = 18192 is label
            // 2; a new base of 9000 and stride of 3800 puts it at 16600.
            const long k = std::lround(static_cast<double>(x - g.labelBase) / static_cast<double>(g.labelStride));
            x = static_cast<int>(std::clamp<long>(base + k * stride, 0, 65535));
            ChartOrient(Horizontal(), x, y);
            MemWr16(p + 2, static_cast<uint16_t>(x));
            MemWr16(p + 4, static_cast<uint16_t>(y));
        }
        p += size;
    }
    // The new base and stride are kept so that the next call can recover the numbers from the
    // moved positions.
    g.labelBase = static_cast<uint16_t>(base);
    g.labelStride = static_cast<uint32_t>(stride);
}

int ChartStepXLabels() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepAbort;
    g.twoLabelRows = false;
    if (b->chart[kChartOffTextColour + 2] == kHidden || !ChartTextPresent(kTextCategory, 0)) {
        // Labels written by an earlier pass must go when they are now hidden or absent.
        ChartElementFree(kElemXLabels);
        return kStepGoOn;
    }
    uint16_t every = ChartWordGet(b->chart, 0);
    if (every == 0) every = 1;
    int categories = ChartLayoutCategories();
    // The X count becomes the shown count; a second run of the step reads
    // the count it found the first time.
    uint16_t xCount = MemRd16(b->layout + kLayoutOffXCount);
    // With 12 categories and every third shown, the first run writes 4. A second run that still
    // finds 4 takes the 12 back; otherwise it would thin out the labels again, to 2.
    if (g.xCountSeen != 0 && xCount == g.xShownWritten) xCount = g.xCountSeen;
    g.xCountSeen = xCount;
    int fewer = xCount < categories ? xCount : categories;
    // Rounds up, so the first category is always shown: 10 categories with every = 3 show numbers
    // 0, 3, 6 and 9.
    int shown = (fewer + every - 1) / every;
    g.xShownWritten = static_cast<uint16_t>(shown);
    MemWr16(b->layout + kLayoutOffXCount, static_cast<uint16_t>(shown));

    uint16_t font = ChartTextFont(kTextCategory, 0);
    uint16_t direction = ChartTextDirection(8);
    g.textFont = font;
    ChartViewFontSet(font, direction != 0);
    uint32_t digit = 0, height = 0;
    ChartTextCellSize(font, &digit, &height);
    // Half a digit is taken from both ends of an upright plot. The slots depend on the plot's
    // width, so ChartCategorySlots must run after this and before the stride is computed.
    if (!Horizontal()) {
        g.halfDigit = static_cast<uint16_t>(digit / 2);
        g.plot.left = static_cast<uint16_t>(g.plot.left + g.halfDigit);
        g.plot.right = static_cast<uint16_t>(g.plot.right - g.halfDigit);
        ChartPlotAreaDerive();
    }
    ChartCategorySlots();
    uint32_t stride = static_cast<uint32_t>(every) * g.slot;
    // Labels of an upright chart share the axis, so each gets one stride. Those of a horizontal
    // chart stand beside the plot and get a fixed width.
    uint32_t allowed = Horizontal() ? kHorizLabelWidth : stride;
    if (allowed > 0xFFFF) allowed = 0xFFFF;

    std::vector<std::string> texts(static_cast<size_t>(shown));
    std::vector<uint16_t> widths(static_cast<size_t>(shown), 0);
    char* area = ChartLabelArea();
    uint32_t widest = 0;
    for (int k = 0; k < shown; ++k) {
        if (!ChartLabelText(kTextCategory, k * every, area, kLayoutLabelArea, static_cast<uint16_t>(allowed))) continue;
        // The text is copied because the next label is written into the same area.
        texts[k] = area;
        int32_t w = ChartTextWidth(static_cast<int>(texts[k].size()), area);
        widths[k] = static_cast<uint16_t>(w < 0 ? 0xFFFF : w);
        if (widths[k] > widest) widest = widths[k];
    }
    // On two rows a label's neighbours stand on the other row, so it may span two strides: with a
    // stride of 4000 and a widest label of 6000 the limit becomes 8000. A value table has only one
    // row for labels.
    if (!Horizontal() && !b->valueTable && widest > allowed) {
        g.twoLabelRows = true;
        allowed = allowed * 2 > 0xFFFF ? 0xFFFF : allowed * 2;
    }
    widest = 0;
    for (int k = 0; k < shown; ++k) {
        if (widths[k] > allowed) {
            int count = 0;
            int32_t w = ChartTextFit(static_cast<int>(texts[k].size()), texts[k].c_str(), allowed, &count);
            texts[k].resize(static_cast<size_t>(count));
            widths[k] = static_cast<uint16_t>(w < 0 ? 0 : w);
        }
        if (widths[k] > widest) widest = widths[k];
    }
    if (!Horizontal() && !ChartPlacedByHand(3)) {
        // Labels at the ends must not cross the chart's borders.
        int half = static_cast<int>(widest / 2) - g.margin;
        if (half < 0) half = 0;
        g.overhangLeft = static_cast<uint16_t>(half > g.plot.left ? half - g.plot.left : 0);
        g.overhangRight = static_cast<uint16_t>(g.plot.right + half > 65535 ? g.plot.right + half - 65535 : 0);
        g.plot.left = static_cast<uint16_t>(g.plot.left + g.overhangLeft);
        g.plot.right = static_cast<uint16_t>(g.plot.right - g.overhangRight);
        ChartPlotAreaDerive();
        ChartCategorySlots();
        stride = static_cast<uint32_t>(every) * g.slot;
    }

    ChartEstimateInput in;
    in.count = static_cast<uint32_t>(shown);
    in.buildKind = b->kind;
    if (!ChartElementBegin(kElemXLabels, 9, in)) return StepResult();
    uint8_t align = ChartTextAlignCode(8);
    int y = ChartTextAnchorY(8);
    // In a value table the labels stand in the middle of its first row, just above the present
    // plot bottom. The bottom is raised over that row only after the labels are written.
    if (b->valueTable) {
        align = 19;
        y = g.plot.bottom + g.tableRowHeight / 2;
    }
    uint16_t h = static_cast<uint16_t>(height > 0xFFFF ? 0xFFFF : height);
    bool first = true;
    g.labelBase = LabelBase(b);
    g.labelStride = stride;
    for (int k = 0; k < shown; ++k) {
        // An empty label writes no record but still uses up its number, so those after it keep
        // their places.
        if (texts[k].empty()) continue;
        int x = g.labelBase + static_cast<int>(k * stride);
        // Even-numbered labels, the first among them, go to the upper row.
        int yy = g.twoLabelRows && k % 2 == 0 ? y + h : y;
        ChartOrient(Horizontal(), x, yy);
        ChartDlTextAttrs attrs{font, align, direction};
        // Only the first record carries the font, alignment and direction, and the later ones
        // follow it. That is why first changes only after a label was really written.
        ChartDlPutText(first ? &attrs : nullptr, kDlFlagsVisible, static_cast<uint16_t>(x), static_cast<uint16_t>(yy),
                       texts[k].c_str(), static_cast<uint16_t>(texts[k].size()));
        first = false;
    }
    // All texts were empty, so the element begun above is given up again instead of staying
    // without text.
    if (first) {
        ChartElementFree(kElemXLabels);
        return StepResult();
    }
    if (b->valueTable) {
        // The table's first row now lies under the plot, and tableTop moves with it because the
        // legend counts its rows down from there. The scale indicator is then placed against the
        // raised bottom.
        uint32_t bottom = g.plot.bottom + static_cast<uint32_t>(g.tableRowHeight);
        g.plot.bottom = static_cast<uint16_t>(bottom > 65535 ? 65535 : bottom);
        g.tableTop = g.plot.bottom;
        ChartPlotAreaDerive();
        ChartTextPlace(kElemXIndicator, kTextIndicator, 9, kLineExtent, 0);
        RecordEdge(kEdgeBottom);
    } else {
        g.textHeight = h;
        g.textExtent = g.widestLabel = static_cast<uint16_t>(widest);
        ChartTextRoomTake(8, kElemXLabels);
    }
    return StepResult();
}
