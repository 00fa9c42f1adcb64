// The series steps, the zero lines and the category loop. A step begins
// the chunks of its series, fixes each value axis's baseline (the bottom
// edge, the position of 0 when the axis crosses it, the top edge when the
// whole axis lies below 0) and walks the categories; within a category
// every series of the run hands its value to the point or bar writer.
#include "charts/builder/plot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/engine/valstack.h"
#include "charts/builder/axisdraw.h"
#include "charts/builder/bounds.h"
#include "charts/builder/elements.h"
#include "charts/builder/builder.h"
#include "charts/builder/axes.h"
#include "charts/builder/layout.h"
#include "charts/builder/pie.h"
#include "charts/builder/plotstate.h"
#include "charts/builder/scale.h"
#include "charts/model/record.h"
#include "charts/model/styles.h"
#include "charts/render/dlshapes.h"
#include "core/memory/farmem.h"

namespace plot {
namespace {

// State of the category loop, shared with the point and bar writers through S().
// ChartPlotCategories resets it on entry, so nothing in it carries over from one run to the next.
ChartPlotState g_state;
// Reset at the start of ChartStepSeries rather than by the loop. The baselines stay readable
// through ChartAxisBaseline after the step has returned, until the next series step begins.
Run g_run;

// Chunks begun by the step, per series and part (0 marks, 1 labels,
// 2 markers).
Cursor g_begun[23][3];
uint8_t g_lastMarker = 0;

ChartBuildState* B() { return ChartBuildCurrent(); }

uint16_t LayoutWord(uint32_t off) { return MemRd16(B()->layout + off); }

}  // namespace

ChartPlotState& S() { return g_state; }
Run& R() { return g_run; }

// Moves the one writer to a chunk. After writing, Leave must be called with the same cursor, or
// the next Enter would start again at the old position and write over the records just added.
bool Enter(const Cursor& c) {
    if (!c.data) return false;
    ChartDlWriteChunk(c.data, c.pos, c.owner);
    return true;
}

// The data pointer is taken back along with the position, because a chunk that grows may have
// moved. The owner stays as it was.
void Leave(Cursor& c) {
    ChartDlWriter& w = ChartDlW();
    c.data = w.data;
    c.pos = w.pos;
}

Cursor FromWriter() {
    ChartDlWriter& w = ChartDlW();
    return Cursor{w.data, w.pos, w.owner};
}

// On a logarithmic axis the bounds are exponents of ten, so 0 and 3 stand for 1 and 1000. Values
// must go through log10 before they are compared with them.
long double Low(int a) { return ChartRealGet(B()->layout + kLayoutOffAxisLow + kChartRealBytes * a); }
long double High(int a) { return ChartRealGet(B()->layout + kLayoutOffAxisHigh + kChartRealBytes * a); }
bool Log(int a) { return B()->axisScale[a] == kChartAxisLog; }
bool Percent(int a) { return a != 0 && B()->axisScale[a] == kChartAxisPercent; }
bool Manual(int a) { return B()->eitherManual[a] == 255; }
bool XY() { return B()->placeMode == kPlaceXY; }

// The answer depends on g_state.g, the stacking group of the value in hand: group 1 stacks in
// every group mode. It is valid once the loop or a writer has set g for that value.
bool Stacks() {
    ChartBuildState* b = B();
    return (b->groupMode == kGroupStacked && b->drawMode != kDrawHlcoBoxes) || g_state.g == 1;
}

// True where stacking must add up values rather than lengths. With a manual upper bound of 100, 60
// and 50 sum to 110 and the stack is cut at 100. On a logarithmic axis the lengths of 10 and 10
// would add up to the position of 100, not of 20.
bool StacksOnValues(int a) { return a != 0 && (Manual(a) || Log(a) || (XY() && Manual(0))) && Stacks(); }

void Orient(int* x, int* y) { ChartOrient(ChartB().horizontal, *x, *y); }

uint8_t LastMarker() { return g_lastMarker; }

// The style a series without an entry of its own would be given: the
// colour and pattern of its choices, else of its place in the palette.
void DefaultSeriesBytes(const uint8_t* chart, int s, uint8_t* buf) {
    // The choice arrays are read for the first kChartRecordSeries series; a later one counts as
    // having made no choice.
    int colourChoice = s < kChartRecordSeries ? chart[kChartOffSeriesColour + s] : 0;
    int patternChoice = s < kChartRecordSeries ? chart[kChartOffSeriesPattern + s] : 0;
    // Choices 1 to 8 take palette entries 0 to 7. Without one the series takes entry s + 1, so
    // series 0 gets entry 1; an index outside the 24 entries falls back to entry 0.
    int at = colourChoice >= 1 && colourChoice <= 8 ? colourChoice - 1 : s + 1;
    if (at < 0 || at >= 24) at = 0;
    uint8_t pattern = kChartSeriesPatterns[patternChoice >= 1 && patternChoice <= 8 ? patternChoice - 1 : 0];
    // The order is the one LookOf reads: line colour, style and width at 0 to 2, fill foreground,
    // background and pattern at 3 to 5, marker at 9.
    const uint8_t bytes[kChartStyleBufferBytes] = {kChartSeriesPalette[at], 1, 0, 0x0F, kChartSeriesPalette[at],
                                                   pattern, 0, 0, 0, static_cast<uint8_t>(s + 1)};
    std::memcpy(buf, bytes, sizeof bytes);
}

// Settles a series' look in three stages: its own style entry, else the defaults, then the colour
// and pattern of its current value if the series restyles. It also records the marker for
// LastMarker, so the order in which series are looked up matters to callers of that.
SeriesLook LookOf(int s) {
    SeriesLook look;
    uint8_t buf[kChartStyleBufferBytes] = {};
    uint8_t kind = ChartSeriesSlotKind(s);
    ChartBuildState* b = B();
    bool filled = kind == kSlotArea || kind == kSlotBar || b->drawMode != kDrawLine;
    // The styles read are those of the chart being built.
    uint8_t* current = ChartCurrent();
    // ChartPartStyleGet reads through the current chart, so the one being built is made current
    // for the call and the former one is put back at once.
    ChartCurrentSet(b->chart);
    bool own = ChartPartStyleGet(kChartPartSeries, s, buf) == 1;
    ChartCurrentSet(current);
    if (!own) {
        DefaultSeriesBytes(b->chart, s, buf);
        if (!filled) {
            uint8_t colour = buf[0];
            // A line keeps nothing but the default colour. The slot kind then decides whether it
            // has segments (byte 1) and markers (byte 9): kind 1 has no marker, kind 2 no line,
            // kind 3 neither. Otherwise series 2 gets marker 3.
            std::memset(buf, 0, sizeof buf);
            buf[0] = colour;
            buf[1] = kind == 2 || kind == 3 ? 0 : 1;
            bool hlco = b->familyMode == kFamilyHlco && s < 4;
            buf[9] = kind == 1 || kind == 3 || hlco ? 0 : static_cast<uint8_t>(s + 1);
        }
    }
    if (filled) {
        look.lineColour = buf[0];
        look.lineStyle = buf[1];
        look.lineWidth = buf[2];
        // Position 4 is the colour a solid fill shows: the fill background.
        look.fillFore = buf[3];
        look.fillBack = buf[4];
        look.pattern = buf[5];
    } else {
        // A line series has one colour: its segments and its markers.
        look.lineColour = look.fillBack = buf[0];
        look.lineStyle = buf[1];
        look.lineWidth = buf[2];
        look.marker = buf[9];
        look.pattern = 1;
    }
    g_lastMarker = look.marker;
    look.restyles = ChartSeriesRestyles(s);
    if (look.restyles) {
        uint8_t frame[kChartStyleBufferBytes] = {};
        ChartCurrentSet(b->chart);
        ChartPartStyleGet(kChartPartFrame, 0, frame);
        ChartCurrentSet(current);
        ChartValueStyle v = ChartSeriesValueStyle(s, look.fillBack, look.pattern, frame[4]);
        look.fillBack = v.colour;
        look.pattern = v.pattern;
    }
    return look;
}

}  // namespace plot

using namespace plot;

uint16_t ChartAxisBaseline(int axis) {
    if (axis < 0 || axis > 2) return ChartB().plot.bottom;
    return g_run.baseline[axis];
}

int ChartDlPutAxisLine(int x0, int y0, int x1, int y1, const uint8_t* style10) {
    ChartDlStyle style = ChartLineStyleOfBytes(style10);
    return ChartDlPutStyledLine(&style, kDlFlagsVisible, x0, y0, x1, y1);
}

// On a logarithmic axis low and high are already exponents and the value alone is converted. With
// bounds 0 and 3 drawn from 1000 to 4000, the value 100 has log10 2 and lands at 3000.
long double ChartValueBetween(long double value, long double low, long double high, long double p0, long double p1,
                              bool log) {
    long double factor = ChartValueToUnit(high, low, p0, p1);
    if (log) {
        // Written as a negation so that a NaN is sent to p0 as well as zero and negative values.
        if (!(value > 0)) return p0;
        value = log10l(value);
    }
    return ChartValueInterpolate(value, low, factor, p0);
}

// Fixes baseline, base value and sign for the axes of the run's range, and draws a line where 0
// lies on the axis. It needs the plot area derived first. The x axis of an XY chart runs from left
// to right, so its baseline is an x position and its zero line is vertical.
void ChartZeroLines() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return;
    ChartBuilder& cb = ChartB();
    const ChartPlotArea& p = cb.plot;
    for (int a = cb.axisFirst; a < cb.axisEnd && a < 3; ++a) {
        long double lo = Low(a), hi = High(a);
        bool log = Log(a);
        g_run.axisSign[a] = lo < 0 ? -1 : 1;
        int hs = hi > 0 ? 1 : hi < 0 ? -1 : 0;
        bool xAxisXY = a == 0 && b->kind == kBuildXY;
        long double p0 = xAxisXY ? p.left : p.bottom, p1 = xAxisXY ? p.right : p.top;
        g_run.baseValue[a] = 0;
        if (xAxisXY) g_run.baseline[a] = p.left;
        else if (hs >= 0 || log) g_run.baseline[a] = p.bottom;
        // A logarithmic axis stops here even with a low below 0, since that is an exponent: -2
        // means 0.01, not a negative value.
        if (!(lo < 0) || log) continue;
        // With bounds -50 and 100 drawn from 10000 to 40000, 0 lies at 20000. With bounds -100 and
        // -20 the base value is -20, which puts the baseline on the top edge.
        long double bv = hs < 0 ? hi : 0;
        g_run.baseValue[a] = bv;
        long double pos = ChartValueBetween(bv, lo, hi, p0, p1, false);
        g_run.baseline[a] = static_cast<uint16_t>(std::clamp<long double>(truncl(pos), 0, 65535));
        // The whole axis lies below 0, so there is a baseline but no zero to draw. A high of
        // exactly 0 still gets its line, along the top edge.
        if (hs < 0) continue;
        int base = g_run.baseline[a];
        int x0 = p.left, y0 = base, x1 = p.right, y1 = base;
        if (xAxisXY) x0 = base, y0 = p.bottom, x1 = base, y1 = p.top;
        uint8_t style[kChartStyleBufferBytes] = {};
        uint8_t* current = ChartCurrent();
        ChartCurrentSet(b->chart);
        ChartPartStyleGet(b->threeD ? 7 : 11, a, style);
        ChartCurrentSet(current);
        ChartEstimateInput in;
        // In 3-D the zero line becomes a plane: this element holds the edge moved by the depth and
        // the two sides joining it to the unmoved line, which is written below as an element of
        // its own.
        if (b->threeD && ChartElementBegin(static_cast<uint16_t>(184 + a), 7, in)) {
            int h = cb.depthH, v = cb.depthV;
            ChartDlPutAxisLine(x0 - h, y0 - v, x1 - h, y1 - v, style);
            ChartDlPutElement(1, 0xA2);
            ChartDlPutAxisLine(x1 - h, y1 - v, x1, y1, style);
            ChartDlPutAxisLine(x0 - h, y0 - v, x0, y0, style);
        }
        if (ChartElementBegin(static_cast<uint16_t>(20 + a), 11, in)) ChartDlPutAxisLine(x0, y0, x1, y1, style);
    }
}

int ChartStepSeries() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepDone;
    ChartBuilder& cb = ChartB();
    ChartSeriesOrder3d();
    ChartPlotAreaDerive();
    g_run = Run{};
    g_run.stacked3d = b->threeD && b->groupMode == kGroupStacked && b->drawMode == kDrawBars;
    // ChartZeroLines covers just the axes of the current range, so all three get a usable baseline
    // beforehand.
    for (int a = 0; a < 3; ++a) g_run.baseline[a] = cb.plot.bottom;
    ChartZeroLines();
    if (ChartDlW().failed) return kStepAbort;

    const uint16_t longest = LayoutWord(kLayoutOffLongest);
    // Markers: line-like drawing (modes 0, 7, 8) and the high-low groups.
    bool thirdPart = b->drawMode == kDrawLine || b->drawMode == 7 || b->drawMode == 8 || b->familyMode == kFamilyHlco;
    uint16_t withChunk = 0;
    // Cursors of an earlier step must not survive: ChartStepMixed runs this step twice, and a
    // series hidden in the second run would otherwise still have its old chunk.
    for (int s = 0; s < 23; ++s)
        for (Cursor& c : g_begun[s]) c = Cursor{};
    for (int s = cb.slotFirst; s < cb.slotEnd && s < 23; ++s) {
        uint16_t count = LayoutWord(kLayoutOffSeriesValues + 2 * s);
        // Stored before the empty series is skipped, so that its shown count becomes 0 instead of
        // keeping an earlier one.
        MemWr16(b->layout + kLayoutOffShown + 2 * s, std::min(count, longest));
        if (count == 0) continue;
        // Every run walks its series from their first cell.
        if (b->range[s]) ChartSeriesIterStart(b->range[s], &b->values[s]);
        ChartEstimateInput in;
        in.count = count;
        in.categories = longest;
        in.buildKind = b->kind;
        in.drawMode = b->drawMode;
        in.drawingCategory = g_run.stacked3d;
        in.oneStyle = !ChartSeriesRestyles(s);
        for (int part = 0; part < 3; ++part) {
            if (part == 2 && !thirdPart) continue;
            // Series 1 of a high-low group has no marks chunk of its own; ChartPlotCategories
            // lends it that of series 0. It therefore does not count towards withChunk either.
            if (part == 0 && s == 1 && b->familyMode == kFamilyHlco) continue;
            // An element may have no chunk without anything having failed; its cursor then stays
            // empty and Enter skips it. A real failure shows in the writer's flag, tested next.
            if (ChartElementBegin(ChartSeriesElementCode(s, part), part, in)) g_begun[s][part] = FromWriter();
            if (ChartDlW().failed) return kStepAbort;
        }
        if (g_begun[s][0]) ++withChunk;
    }
    if (b->placeMode == kPlaceXY && b->range[kChartSlotXRange])
        ChartSeriesIterStart(b->range[kChartSlotXRange], &b->values[kChartSlotXRange]);
    // ChartPlotCategories divides the depth by this count, and ChartStepMixed reads it to learn
    // whether any bars were drawn.
    MemWr16(b->layout + kLayoutOffSeriesWithValues, withChunk);
    if (withChunk == 0) return kStepDone;

    ChartCategorySlots();
    g_run.barStart = cb.barStart;
    g_run.barEnd = cb.barEnd;
    if (ChartPlotCategories() != 0) return kStepAbort;
    if (cb.gridPending) {
        cb.gridPending = false;
        ChartAxisGrid();
    }
    if (g_run.stacked3d) {
        ChartSeriesOverlap3d(1);
        ChartSeriesOverlap3d(2);
    }
    return ChartDlW().failed ? kStepAbort : kStepDone;
}

// Runs ChartStepSeries twice, bars first and the other series over them. A series is hidden from a
// pass by setting its value count to 0, so the true counts are kept here and put back for the
// second pass.
int ChartStepMixed() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepDone;
    ChartBuilder& cb = ChartB();
    uint16_t savedRow = cb.tableRow;
    bool savedFirstRow = cb.tableFirstRow;
    cb.tableRow = 0;
    uint16_t counts[23];
    bool barLike[23];
    for (int s = 0; s < 23; ++s) {
        counts[s] = LayoutWord(kLayoutOffSeriesValues + 2 * s);
        barLike[s] = ChartSeriesGroupClass(s) == 1;
        if (!barLike[s]) MemWr16(b->layout + kLayoutOffSeriesValues + 2 * s, 0);
    }
    b->placeMode = kPlaceBars;
    b->familyMode = 1;
    b->drawMode = kDrawBars;
    if (b->groupMode != kGroupStacked) b->groupMode = kGroupSideBySide;
    int r = ChartStepSeries();
    if (r == kStepAbort) return r;
    // Must be read before the second pass, which overwrites the count.
    bool barsDrawn = LayoutWord(kLayoutOffSeriesWithValues) != 0;
    for (int s = 0; s < 23; ++s) MemWr16(b->layout + kLayoutOffSeriesValues + 2 * s, barLike[s] ? 0 : counts[s]);

    b->placeMode = kPlaceCentred;
    b->familyMode = kPlaceCentred;
    b->drawMode = kDrawLine;
    if (b->groupMode != kGroupStacked) b->groupMode = 0;
    // Without bars the first pass returned before it laid out the category slots and drew the
    // grid, so both are done here, with the axis range widened to all three axes for the grid.
    if (!barsDrawn) {
        ChartCategorySlots();
        uint8_t first = cb.axisFirst, end = cb.axisEnd;
        cb.axisFirst = 0;
        cb.axisEnd = 3;
        ChartAxisGrid();
        cb.axisFirst = first;
        cb.axisEnd = end;
    }
    // The grid is drawn by now; left pending, it would be drawn a second time after the lines.
    cb.gridPending = false;
    cb.tableRow = savedRow;
    cb.tableFirstRow = savedFirstRow;
    r = ChartStepSeries();
    cb.slotFirst = 0;
    cb.slotEnd = 23;
    return r == kStepAbort ? r : kStepDone;
}

// Walks category by category rather than series by series, because stacked tops, percent totals
// and side-by-side places pass from one series to the next within a category. The cursors in the
// state keep each series' chunk position meanwhile.
int ChartPlotCategories() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return 0;
    ChartBuilder& cb = ChartB();
    const ChartPlotArea& p = cb.plot;
    ChartPlotState& st = g_state;
    ChartDl3d& depth = ChartDlDepth();
    const ChartDl3d savedDepth = depth;
    st = ChartPlotState{};
    for (int a = 0; a < 3; ++a) st.anyPercent = st.anyPercent || Percent(a);

    const int first = cb.slotFirst, end = std::min<int>(cb.slotEnd, 23);
    for (int s = first; s < end; ++s) {
        Series& se = st.s[s];
        se.count = LayoutWord(kLayoutOffSeriesValues + 2 * s);
        se.shown = LayoutWord(kLayoutOffShown + 2 * s);
        se.marks = g_begun[s][0];
        se.labels = g_begun[s][1];
        se.markers = g_begun[s][2];
        se.prevShown = b->familyMode == kFamilyHlco;
        se.isShown = true;
        if (ChartSeriesSlotKind(s) == kSlotArea) {
            st.ax[ChartSeriesPlotKind(s)].carriesArea = true;
            se.area.reserve(2u * se.count);
        }
    }
    if (b->familyMode == kFamilyHlco && first <= 1 && end > 1) {
        st.s[1].marks = st.s[0].marks;
        st.s[1].count = st.s[0].count;
    }
    st.x0 = st.x1 = g_run.barStart;
    uint16_t barStart = g_run.barStart, barEnd = g_run.barEnd;

    // Series in depth: each series gets two thirds of its share of the
    // depth, the rest spread as gaps between them.
    int ownH = 0, ownV = 0;
    // With a depth of 900 and 3 series a share is 300; each series is 200 deep and the step grows
    // to 300 + 100 / 2 = 350. The series then lie at 700, 350 and 0, with gaps of 150. A single
    // series keeps the whole depth, which also avoids dividing by n - 1 = 0.
    if (b->inDepth) {
        uint16_t n = LayoutWord(kLayoutOffSeriesWithValues);
        if (n == 0) n = 1;
        uint16_t H = cb.depthH, V = cb.depthV;
        uint16_t stepH = static_cast<uint16_t>(H / n), stepV = static_cast<uint16_t>(V / n);
        uint16_t oh = stepH, ov = stepV;
        if (n > 1) {
            oh = static_cast<uint16_t>(stepH / 3 * 2);
            ov = static_cast<uint16_t>(stepV / 3 * 2);
            stepH = static_cast<uint16_t>(stepH + (stepH - oh) / (n - 1));
            stepV = static_cast<uint16_t>(stepV + (stepV - ov) / (n - 1));
        }
        st.stepH = stepH;
        st.stepV = stepV;
        ownH = oh;
        ownV = ov;
        depth.dx = static_cast<int16_t>(ownH);
        depth.dy = static_cast<int16_t>(ownV);
    }

    const uint16_t longest = LayoutWord(kLayoutOffLongest);
    for (st.category = 0; st.category < longest && !ChartDlW().failed; ++st.category) {
        // Starts one step beyond the first series' place, because the series loop subtracts a step
        // before it draws.
        if (b->inDepth) {
            st.depthH = st.stepH + cb.depthH - ownH;
            st.depthV = st.stepV + cb.depthV - ownV;
        }
        if (b->placeMode == kPlaceBars) {
            st.x0 = barStart;
            st.x1 = barEnd;
        }
        for (int a = 0; a < 3; ++a) {
            Axis& ax = st.ax[a];
            if (st.anyPercent && a != 0) {
                // Leaves four totals on the value stack, popped in reverse: high before low, the
                // area group before the other.
                ChartStackCategory(a, st.category);
                // The area group's pair lies under the other group's.
                ax.stack[0][1] = ValPopLongDouble();
                ax.stack[0][0] = ValPopLongDouble();
                ax.stack[1][1] = ValPopLongDouble();
                ax.stack[1][0] = ValPopLongDouble();
            }
            bool stacks = b->groupMode == kGroupStacked || ax.carriesArea;
            // Running sums start anew in each category, on the axes where StacksOnValues can
            // apply.
            if (a != 0 && stacks && (Manual(a) || Log(a) || (XY() && Manual(0)))) {
                for (int g = 0; g < 2; ++g) ax.sumPos[g] = ax.sumNeg[g] = 0;
            }
            // The tops start at the baseline, so the first bar of either sign grows from there and
            // later ones from the top before them.
            for (auto& side : ax.prevTop)
                for (uint16_t& t : side) t = g_run.baseline[a];
            for (auto& side : ax.curTop)
                for (uint16_t& t : side) t = g_run.baseline[a];
        }
        st.toggle = false;
        if (b->placeMode == kPlaceXY) {
            // The x factor is the same for the whole run, so it is worked out once, before the
            // first x is placed.
            if (st.category == 0) st.ax[0].factor = ChartValueToUnit(High(0), Low(0), p.left, p.right);
            st.xKind = ChartSeriesNextValue(kChartSlotXRange);
            long double x = ValPopLongDouble();
            st.xPrev = st.category == 0 ? x : st.xCur;
            st.xCur = x;
            st.xClipPrev = st.xClipCur;
            // ChartValuePosition takes sign, group and kind from the state, not as arguments, so
            // they must describe the x value before the call.
            st.sign = b->valueSign;
            st.negative = x < 0;
            st.g = 0;
            st.valueKind = st.xKind;
            long double pos = 0;
            st.xClipCur = static_cast<uint8_t>(ChartValuePosition(0, p.left, p.right, x, &pos));
            int px = static_cast<int>(std::clamp<long double>(roundl(pos), 0, 65535));
            st.x1 = px == 0 ? p.left : px;
            // The first point has no predecessor; starting the segment at the point itself gives
            // it no length.
            if (st.category == 0) {
                st.x0 = st.x1;
                st.xClipPrev = st.xClipCur;
            }
        }
        for (int s = first; s < end; ++s) {
            Series& se = st.s[s];
            // Done before the test for a series that has run out of values, so that a short series
            // keeps its layer and those after it do not shift.
            if (se.count > 0 && b->inDepth) {
                st.depthH -= st.stepH;
                st.depthV -= st.stepV;
            }
            if (st.category >= se.count) continue;
            int a = ChartSeriesPlotKind(s);
            if (Percent(a)) {
                int g = ChartSeriesSlotKind(s) == kSlotArea && !b->inDepth ? 1 : 0;
                // ChartPercentFactor reads the totals from these two layout fields. They are set
                // again for each series because the area group and the other group have different
                // totals: with a bound of 100 and a total of 50, values are doubled.
                ChartRealSet(b->layout + kLayoutOffDataLow + kChartRealBytes * a, st.ax[a].stack[g][0]);
                ChartRealSet(b->layout + kLayoutOffDataHigh + kChartRealBytes * a, st.ax[a].stack[g][1]);
            }
            if (b->drawMode == kDrawLine) {
                ChartPlotPoint(s);
            } else {
                if (b->groupMode == kGroupStacked) ChartStackedBarShift(s);
                ChartPlotBar(s);
                // Side-by-side bars move on by one bar width. Stacked bars and series in depth
                // share the same place across the category.
                if (b->groupMode != kGroupStacked && !b->inDepth) {
                    st.x0 = st.x1;
                    st.x1 = st.x1 + cb.barWidth;
                }
            }
        }
        if (b->drawMode != kDrawLine) {
            barStart = static_cast<uint16_t>(barStart + cb.slot);
            barEnd = static_cast<uint16_t>(barStart + cb.barWidth);
        } else {
            // The end of this segment is the start of the next. On XY charts the new x1 is a
            // placeholder, replaced when the next x value is read.
            st.x0 = st.x1;
            st.x1 = st.x1 + cb.slot;
        }
    }
    // The loop also ends here after a failed write, so the depth set for single series never
    // outlasts the run.
    depth = savedDepth;
    return ChartDlW().failed ? kStepAbort : 0;
}
