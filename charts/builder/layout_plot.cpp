// The plot area once it is carved: its frame (flat or 3-D), the category
// slots and bar widths every plotting step reads, the 3-D depth offsets,
// the value table's grid under the plot, and the place of a data label
// beside its value.
#include <vector>

#include "charts/builder/axes.h"
#include "charts/builder/axisdraw.h"
#include "charts/builder/elements.h"
#include "charts/builder/layout.h"
#include "charts/builder/layout_internal.h"
#include "charts/builder/series.h"
#include "charts/builder/view.h"
#include "charts/model/record.h"
#include "charts/model/styles.h"
#include "charts/render/dlist.h"
#include "charts/render/dlshapes.h"
#include "core/memory/farmem.h"

namespace {

// Turns the carved plot area into coordinates the plotting steps share through ChartB(): slot, bar
// group, bar start and depth offsets. ChartStepPlotFrame drives it: it adjusts the edges, derives
// the area, computes the slots, moves the labels written earlier, then writes the frame and, if
// wanted, the value table. The order matters, since the depth offsets read the bar group and the
// table reads the slots. Everything is computed in the vertical layout's frame; flat frame edges
// and data labels are turned by ChartOrient just before they are written.
constexpr uint16_t kFloorCode = 260;
constexpr uint16_t kAxisLineCode = 256;
constexpr uint8_t kEdgeHidden[4] = {0x10, 0x20, 0x40, 0x80};   // left, right, top, bottom

ChartBuilder& G() { return ChartB(); }

// One edge of the flat plot frame, in page coordinates: its element code
// and style (an axis line, or the frame's own style) and its visibility.
ErrCode FrameEdge(int axis, bool used, uint8_t hidden, int x0, int y0, int x1, int y1) {
    ChartDlStyle style;
    uint16_t code = kFloorCode;
    if (axis >= 0 && used) {
        code = static_cast<uint16_t>(kAxisLineCode + axis);
        ChartPartDlStyle(kChartPartAxisLine, axis, &style);
    } else {
        ChartPartDlStyle(kChartPartFrame, 0, &style);
    }
    // A hidden edge is still written, with its element code and style, but its records lack the
    // visible flags.
    uint8_t flags = hidden ? 0 : kDlFlagsVisible;
    if (ChartDlPutElement(code, kDlFlagsVisible) != kErrOk || ChartDlPutStyle(flags, style) != kErrOk) return kErrMemFull;
    return ChartDlPutBox(kDlLine, static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), static_cast<uint16_t>(x1),
                         static_cast<uint16_t>(y1), flags);
}

ErrCode FlatFrame(const ChartBuildState* b, uint16_t bottom, uint16_t top) {
    const ChartPlotArea& p = G().plot;
    int x0 = p.left, y0 = bottom, x1 = p.right, y1 = top;
    ChartOrient(G().horizontal, x0, y0);
    ChartOrient(G().horizontal, x1, y1);
    // Turning the corners can change which one is lower or further left, so the edges are sorted
    // again before use.
    int l = x0 < x1 ? x0 : x1, r = x0 < x1 ? x1 : x0, bo = y0 < y1 ? y0 : y1, t = y0 < y1 ? y1 : y0;
    ChartDlStyle style;
    ChartPartDlStyle(kChartPartFrame, 0, &style);
    if (ChartDlPutElement(kFloorCode, kDlFlagsVisible) != kErrOk || ChartDlPutStyle(kDlFlagsVisible, style) != kErrOk ||
        ChartDlPutBox(kDlRect1b, static_cast<uint16_t>(l), static_cast<uint16_t>(bo), static_cast<uint16_t>(r),
                      static_cast<uint16_t>(t), kDlFlagsVisible) != kErrOk)
        return kErrMemFull;
    uint8_t frame = b->chart[kChartOffFrameFlags];
    // Axis 0 counts as used in every mode but XY, where it has to be asked for like the value
    // axes.
    bool used[3] = {b->placeMode != kPlaceXY || ChartAxisUsed(0), ChartAxisUsed(1), ChartAxisUsed(2)};
    // The axes the page edges carry: left, right, top, bottom.
    int axes[4];
    if (!G().horizontal) {
        axes[0] = 1, axes[1] = 2, axes[2] = -1, axes[3] = 0;
    } else {
        // On a turned chart the category axis runs up the left edge, and the two value axes take
        // the top and bottom edges. An entry of -1 gets the frame's own style.
        axes[0] = 0, axes[1] = -1, axes[2] = 1, axes[3] = 2;
    }
    const int edge[4][4] = {{l, bo, l, t}, {r, bo, r, t}, {l, t, r, t}, {l, bo, r, bo}};
    for (int e = 0; e < 4; ++e) {
        int a = axes[e];
        if (FrameEdge(a, a >= 0 && used[a], frame & kEdgeHidden[e], edge[e][0], edge[e][1], edge[e][2], edge[e][3]) !=
            kErrOk)
            return kErrMemFull;
    }
    return kErrOk;
}

}  // namespace

// Reads the plot's left and right edges and the build modes, so it must run again whenever either
// changes; ChartStepPlotFrame calls it twice on 3-D charts.
void ChartCategorySlots() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return;
    bool xy = b->placeMode == kPlaceXY;
    g.margin = xy ? 0 : static_cast<uint16_t>(g.s1 + 512);
    int width = static_cast<int>(g.plot.right) - g.plot.left - 2 * g.margin;
    if (width < 0) width = 0;
    int categories = ChartLayoutCategories();
    int divisor;
    // Bars and centred points need one slot per category. Other points stand on the slot borders,
    // so 5 categories span 4 slots: a width of 12000 gives 3000 each.
    if (b->placeMode == kPlaceBars || b->placeMode == kPlaceCentred) divisor = categories;
    else if (xy) divisor = MemRd16(b->layout + kLayoutOffIntervals);
    else divisor = categories - 1;
    // A divisor of 0 or 1 gives the whole width to one slot, which also keeps a chart without
    // categories from dividing by zero.
    g.slot = static_cast<uint16_t>(divisor <= 1 ? width : width / divisor);
    // The rest of the slot is split evenly as the inset on both sides. A slot of 3000 holds 375 +
    // 2250 + 375 when flat and 500 + 2000 + 500 in 3-D.
    g.barGroup = static_cast<uint16_t>(b->threeD ? g.slot / 3 * 2 : g.slot / 4 * 3);
    int bars = 1;
    // Series standing one behind another share the full group width; side by side they divide it,
    // so a group of 2250 with 3 series gives bars of 750.
    if (b->groupMode == kGroupSideBySide) bars = b->inDepth ? 1 : ChartLayoutSeriesWithValues();
    else if (b->groupMode == kGroupStacked) bars = ChartSeriesMix(0, kChartMaxSeries) == 2 ? 2 : 1;
    if (bars < 1) bars = 1;
    g.barWidth = static_cast<uint16_t>(g.barGroup / bars);
    int start = g.plot.left + g.margin;
    const int inset = b->threeD ? g.slot / 6 : g.slot / 8;
    // Centred points sit past the first bar's inset by half the bar group:
    // the middle of the slot, where the bars of the same category stand.
    if (b->placeMode == kPlaceBars) start += inset;
    else if (b->placeMode == kPlaceCentred) start += inset + g.barGroup / 2;
    int end = start + (b->placeMode == kPlaceBars ? g.barWidth : g.slot);
    g.barStart = static_cast<uint16_t>(start > 65535 ? 65535 : start);
    g.barEnd = static_cast<uint16_t>(end > 65535 ? 65535 : end);
}

// Needs the bar group from ChartCategorySlots and the derived plot width and height, so both must
// be up to date before the call.
void ChartDepthOffsets() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return;
    uint32_t h = g.barGroup / 3, v = g.plot.height / 24;
    int series = ChartLayoutSeriesWithValues();
    if (b->inDepth && series > 1) {
        // The depth grows with the number of series: a height of 24000 gives 1000, and 4 series
        // make that 3000. The horizontal offset is then at least half of it, 1500.
        v = (v * static_cast<uint32_t>(series)) / 4 * 3;
        if (h < v / 2) h = v / 2;
    } else if (h > g.plot.width / 10u) {
        // Without several series in depth, wide bars would push the offset too far, so it stops at
        // a tenth of the plot width.
        h = g.plot.width / 10u;
    }
    uint32_t least = (static_cast<uint32_t>(g.plot.right) - g.plot.left) / 48;
    if (h < least) h = least;
    // The offsets are capped here because the display list's depth record holds them as signed
    // 16-bit values.
    g.depthH = static_cast<uint16_t>(h > 0x7FFF ? 0x7FFF : h);
    g.depthV = static_cast<uint16_t>(v > 0x7FFF ? 0x7FFF : v);
    ChartDl3d& d = ChartDlDepth();
    d.on = b->threeD;
    d.horizontal = g.horizontal;
    d.dx = static_cast<int16_t>(g.depthH);
    d.dy = static_cast<int16_t>(g.depthV);
}

int ChartStepPlotFrame() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepAbort;
    ChartPlotArea& p = g.plot;
    if (g.horizontal) {
        // The value labels run along this direction on a turned chart, so half a label's extent is
        // kept free at each end.
        uint16_t half = g.valueLabelHalf;
        p.bottom = static_cast<uint16_t>(p.bottom + half);
        p.top = static_cast<uint16_t>(p.top - half);
        if (half == 0 && (ChartElementFind(kElemXLabels) || ChartElementFind(kElemXTicks)))
            p.bottom = static_cast<uint16_t>(p.bottom + 768);
    } else if (!g.firstPass) {
        p.left = static_cast<uint16_t>(p.left + g.halfDigit);
        p.right = static_cast<uint16_t>(p.right - g.halfDigit);
    }
    // The edges have just moved, so the derived values and then the slots are refreshed before
    // labels, depth and frame use them.
    ChartPlotAreaDerive();
    ChartCategorySlots();
    // The category labels were written before the later steps took their
    // room (a legend at the right takes its room only now): they move to
    // the slots the points and bars will take.
    ChartXLabelsFollowSlots();
    if (b->threeD) ChartDepthOffsets();
    // So do the tick labels: a turned chart's legend takes its room after
    // the value scales were laid out.
    ChartTickLabelsFollowAxes();
    ChartEstimateInput in;
    in.buildKind = b->kind;
    // A high-low-close-open chart with the value table frames its volume
    // series apart, in the lower third.
    bool split = b->familyMode == kFamilyHlco && b->valueTable;
    // The cut is taken before the 3-D shift below: with bottom 3000 and height 9000 it lies at
    // 6000, leaving the upper two thirds to the prices.
    uint16_t cut = static_cast<uint16_t>(p.bottom + p.height / 3);
    // A null answer need not be an error, so the frame is just skipped; running out of room is
    // caught by the failed test after both frames.
    if (ChartElementBegin(kElemFrame, 10, in)) {
        if (b->threeD)
            ChartDlFrame3d(kDlFlagsVisible, p.left, p.bottom, p.right, p.top,
                           static_cast<uint8_t>(b->chart[kChartOffFrameFlags] & 0xF0));
        else
            FlatFrame(b, split ? cut : p.bottom, p.top);
    }
    if (split && ChartElementBegin(kElemFrameLower, 10, in)) FlatFrame(b, p.bottom, cut);
    if (ChartDlW().failed) return kStepAbort;
    // The 3-D frame was given the full area; from here the plot gives up the depth at left and
    // bottom. The slots are computed again to fit the narrower width, while the depth offsets stay
    // as the frame used them.
    if (b->threeD) {
        p.left = static_cast<uint16_t>(p.left + g.depthH);
        p.bottom = static_cast<uint16_t>(p.bottom + g.depthV);
        ChartPlotAreaDerive();
        ChartCategorySlots();
    }
    if (b->valueTable) {
        // A plot that reaches below the table's top would overlap it, so the step gives up, unless
        // the plot was placed by hand.
        if (!ChartPlacedByHand(3) && p.bottom < g.tableTop) return kStepAbort;
        ChartValueTable();
    }
    return ChartDlW().failed ? kStepAbort : kStepGoOn;
}

int ChartValueTable() {
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || !b->valueTable) return 0;
    // Must come before the estimate and the grid, which read the table's rows, columns and row
    // height.
    ChartValueTableSetup();
    int series = ChartLayoutSeriesWithValues();
    int categories = ChartLayoutCategories();
    ChartEstimateInput in;
    in.buildKind = b->kind;
    in.seriesCount = static_cast<uint32_t>(series);
    in.categories = static_cast<uint32_t>(categories);
    in.categoryLabels = g.tableFirstRow;
    in.legendTexts = g.tableFirstColumn;
    in.drawMode = b->drawMode;
    // No chunk without a failure means there is no grid to write, which counts as success.
    if (!ChartElementBegin(kElemValueTable, 19, in)) return ChartDlW().failed ? kErrMemFull : 0;
    const ChartPlotArea& p = g.plot;
    // ChartStepPlotFrame has already moved the plot's left edge by the depth; taking it off again
    // lines the outer edges up with the front of the 3-D frame.
    int depth = b->threeD ? g.depthH : 0;
    int left = (g.tableFirstColumn ? 2048 : p.left) - depth;
    int right = p.right - depth;
    if (left < 0) left = 0;
    g.tableLeft = static_cast<uint16_t>(left);
    int top = g.tableTop, bottom = g.tableRowsBottom;
    std::vector<int> xs;
    xs.push_back(left);
    if (g.tableFirstColumn) xs.push_back(p.left);
    for (int k = 1; k < categories; ++k) {
        // Line points stand on slot borders, so the dividers go halfway between them: with a slot
        // of 3000 the first is 1500 past the margin. In the other modes the dividers are the slot
        // borders themselves.
        if (b->drawMode == kDrawLine) xs.push_back(p.left + g.margin + (k - 1) * g.slot + g.slot / 2);
        else xs.push_back(p.left + g.margin + k * g.slot);
    }
    xs.push_back(right);
    ChartDlStyle style;
    style.lineColour = 255;
    style.lineStyle = 1;
    style.lineWidth = 0;
    if (ChartDlPutStyle(kDlFlagsVisible, style) != kErrOk) return kErrMemFull;
    for (int x : xs)
        ChartDlPutBox(kDlLine, static_cast<uint16_t>(x), static_cast<uint16_t>(bottom), static_cast<uint16_t>(x),
                      static_cast<uint16_t>(top), kDlFlagsVisible);
    int rows = (g.tableFirstRow ? 1 : 0) + series;
    for (int i = 0; i < rows; ++i) {
        int y = top - i * g.tableRowHeight;
        // Rows that would fall below the table are dropped; the closing line at the bottom is
        // written separately after the loop.
        if (y < bottom) break;
        ChartDlPutBox(kDlLine, static_cast<uint16_t>(left), static_cast<uint16_t>(y), static_cast<uint16_t>(right),
                      static_cast<uint16_t>(y), kDlFlagsVisible);
    }
    ChartDlPutBox(kDlLine, static_cast<uint16_t>(left), static_cast<uint16_t>(bottom), static_cast<uint16_t>(right),
                  static_cast<uint16_t>(bottom), kDlFlagsVisible);
    // The results of the single line calls are not looked at; a failure among them shows up here.
    return ChartDlW().failed ? kErrMemFull : 0;
}

// Place 0 puts the label on the value, 1 to 4 move it 1024 units right, below, left or above on a
// vertical chart. The second pair of tables holds the same moves for turned charts, in the
// layout's frame before ChartOrient.
int ChartDataLabelPut(int series, uint16_t x, uint16_t y, bool belowAxis, const char* text, int n) {
    static constexpr int kDxV[5] = {0, 1024, 0, -1024, 0}, kDyV[5] = {0, 0, -1024, 0, 1024};
    static constexpr int kDxH[5] = {0, 0, 1024, 0, -1024}, kDyH[5] = {0, 1024, 0, -1024, 0};
    static constexpr uint8_t kAlign[5] = {19, 11, 17, 27, 21}, kAlignBelow[5] = {19, 11, 21, 27, 17};
    ChartBuilder& g = G();
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || series < 0 || series >= kChartMaxSeries || !text || n <= 0) return 0;
    int place = ChartSeriesAttr(b->chart, series, 55);
    if (place < 0 || place > 4) place = 0;
    // Only bars mirror their labels below the axis: on a vertical chart place 4 then goes under
    // the bar end, with the alignment codes of places 2 and 4 exchanged to match.
    bool below = belowAxis && b->slotKind[series] == kSlotBar;
    int dx = g.horizontal ? kDxH[place] : kDxV[place];
    int dy = g.horizontal ? kDyH[place] : kDyV[place];
    if (below) dy = -dy;
    uint8_t align = below ? kAlignBelow[place] : kAlign[place];
    int ax = x + dx, ay = y + dy;
    uint16_t font = ChartTextFontGet(b->chart, 17 + series);
    g.textFont = font;
    // The font is selected before measuring, since the fit test depends on the width in this
    // series' font.
    ChartViewFontSet(font, false);
    int32_t w = ChartTextWidth(n, text);
    const ChartPlotArea& p = g.plot;
    // The label's extent along x (in the layout's frame the text runs
    // along y on horizontal charts).
    int lo = g.horizontal ? ay : ax;
    // Bits 3 and 4 of the code hold the horizontal alignment: 11 gives 1 (left), 19 gives 2
    // (centre), 27 gives 3 (right). A centred text of width 3000 at 10000 runs from 8500 to 11500.
    int hAlign = (align >> 3) & 3;
    int start = hAlign == 3 ? lo - w : hAlign == 2 ? lo - w / 2 : lo;
    int end = start + (w < 0 ? 65535 : w);
    // Tested before clamping and turning, because the plot edges are in the layout's frame and a
    // clamped position could look as if it fitted. A label that fails is still written, but
    // without the visible flags.
    bool inside = ax >= p.left && ax <= p.right && ay >= p.bottom && ay <= p.top;
    if (g.horizontal) inside = inside && start >= p.bottom && end <= p.top;
    else inside = inside && start >= p.left && end <= p.right;
    if (ax < 0) ax = 0;
    if (ay < 0) ay = 0;
    if (ax > 65535) ax = 65535;
    if (ay > 65535) ay = 65535;
    ChartOrient(g.horizontal, ax, ay);
    ChartDlTextAttrs attrs{font, align, 0};
    return ChartDlPutText(&attrs, inside ? kDlFlagsVisible : 0, static_cast<uint16_t>(ax), static_cast<uint16_t>(ay),
                          text, static_cast<uint16_t>(n));
}
