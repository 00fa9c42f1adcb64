// Points of line, marker, area and high-low-close-open series, and the
// cuts of their segments at manual axis bounds. A value outside the bounds
// is clamped there; the segment into it ends where the line crosses the
// bound and the segment out of it starts where the line comes back, so
// that a cut line looks like the data line seen through the plot area.
// Crossings are found on the values, not on the clamped positions.
#include <algorithm>
#include <cmath>

#include "calc/engine/valstack.h"
#include "charts/builder/axes.h"
#include "charts/builder/builder.h"
#include "charts/builder/plot.h"
#include "charts/builder/plotstate.h"
#include "charts/render/dlshapes.h"

long double ValLog10If(long double v, bool flag) {
    if (!flag) return v;
    return v > 0 ? log10l(v) : 0;
}

long double ChartCrossPosition(long double x0, long double x1, long double previous, long double current,
                               long double bound) {
    if (current == previous) return 0;
    return roundl(x0 + (bound - previous) * (x1 - x0) / (current - previous));
}

long double ChartCrossInterpolate(long double a0, long double b0, long double a1, long double b1, long double bound,
                                  bool logA, bool logB) {
    a0 = ValLog10If(a0, logA);
    a1 = ValLog10If(a1, logA);
    bound = ValLog10If(bound, logA);
    b0 = ValLog10If(b0, logB);
    b1 = ValLog10If(b1, logB);
    long double b = a1 == a0 ? b0 : b0 + (bound - a0) * (b1 - b0) / (a1 - a0);
    return logB ? powl(10, b) : b;
}

int ChartDlPutMarker(uint8_t flags, bool withStyle, uint8_t colour, uint16_t y, uint16_t x, uint8_t symbol) {
    if (symbol == kMarkerOfSeries) symbol = plot::LastMarker();
    if (symbol == 0) flags = 0;
    if (withStyle) {
        if (ChartDlPutByte(kDlLineColour, kDlFlagsVisible, colour) != kErrOk ||
            ChartDlPutWord(kDlNothing, 460, kDlFlagsVisible) != kErrOk ||
            ChartDlPutImmediate(kDlSymbol, kDlFlagsVisible, symbol) != kErrOk ||
            ChartDlPutWord(kDlLineWidth, 0, 0) != kErrOk)
            return kErrMemFull;
    }
    int px = x, py = y;
    plot::Orient(&px, &py);
    return ChartDlPutWordPair(kDlMarkAt, static_cast<uint16_t>(px), static_cast<uint16_t>(py), flags);
}

namespace plot {
namespace {

ChartBuildState* B() { return ChartBuildCurrent(); }

// The value of a bound that a clip result names.
long double BoundValue(int axis, int clip) {
    long double e = clip == kClipBelow ? Low(axis) : High(axis);
    return Log(axis) ? powl(10, e) : e;
}

uint16_t PositionOn(int axis, long double value, long double edge) {
    long double lo = Low(axis), hi = High(axis);
    long double v = ValLog10If(value, Log(axis));
    v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
    long double pos = roundl(edge + (v - lo) * S().ax[axis].factor);
    return static_cast<uint16_t>(std::clamp<long double>(pos, 0, 65535));
}

// Cuts the segment of series s from (x0, previous y) to (x1, current top)
// at the bounds that its ends were clamped to: in y (xFlag false) or, on
// XY charts, in x.
void ChartSegmentClip(int s, int a, bool xFlag, int c, int d, uint8_t* marker, uint8_t* seg) {
    ChartBuilder& cb = ChartB();
    ChartPlotState& st = S();
    Series& se = st.s[s];
    const int neg = st.negative ? 1 : 0;
    const int g = st.g;
    const int axis = xFlag ? 0 : a;
    long double yPrev = se.rawPrev, yCur = se.rawCur;
    if (StacksOnValues(a)) {
        yCur = neg ? st.ax[a].sumNeg[g] : st.ax[a].sumPos[g];
        yPrev = se.cumPrev;
    }
    if (Percent(a)) {
        long double f = ChartPercentFactor(neg ? -1 : 1, a);
        yPrev *= f;
        yCur *= f;
    }
    if (c == kClipInside && d == kClipInside) return;
    long double prev = xFlag ? st.xPrev : yPrev, cur = xFlag ? st.xCur : yCur;
    const int x0 = st.x0, x1 = st.x1;

    // The crossing with a bound: a new x on category charts and for cuts in
    // y on XY charts; a new y for cuts in x.
    auto cross = [&](int clip, bool atEnd) {
        long double bound = BoundValue(axis, clip);
        if (!XY()) {
            int x = static_cast<int>(ChartCrossPosition(x0, x1, prev, cur, bound));
            (atEnd ? st.x1 : st.x0) = x;
            return;
        }
        if (!xFlag) {
            long double xv = ChartCrossInterpolate(yPrev, st.xPrev, yCur, st.xCur, bound, Log(a), Log(0));
            (atEnd ? st.x1 : st.x0) = PositionOn(0, xv, cb.plot.left);
        } else {
            long double yv = ChartCrossInterpolate(st.xPrev, yPrev, st.xCur, yCur, bound, Log(0), Log(a));
            uint16_t y = PositionOn(a, yv, cb.plot.bottom);
            if (atEnd) st.ax[a].curTop[neg][g] = y;
            else se.prevY[g] = y;
        }
    };

    if (c == kClipInside) {
        *marker = 0;
        if (st.category == 0) *seg = 0;
        else cross(d, true);
    } else {
        bool flat = xFlag ? x0 == x1 : se.prevY[g] == st.ax[a].curTop[neg][g];
        if (flat) *seg = 0;
        if (d != kClipInside) *marker = 0;
        if (c == d) {
            *seg = 0;
        } else {
            cross(c, false);
            if (d != kClipInside) cross(d, true);
        }
    }
    if (d != kClipInside && !xFlag) se.clampedPrev = st.ax[a].current;
}

}  // namespace

void ChartPlotPoint(int s) {
    ChartBuildState* b = B();
    ChartBuilder& cb = ChartB();
    ChartPlotState& st = S();
    Series& se = st.s[s];
    const int a = ChartSeriesPlotKind(s);
    const uint8_t k = ChartSeriesSlotKind(s);
    const bool hlco = b->familyMode == kFamilyHlco;
    const uint8_t op = k == kSlotArea ? kDlPolygon4 : kDlLine;
    const int g = k == kSlotArea && !b->inDepth ? 1 : 0;
    st.g = g;
    uint8_t colourFlag = kDlFlagsVisible, seg = 0, marker = 0;
    const int t = hlco && s == 1 ? 0 : s;
    Axis& ax = st.ax[a];
    // The low of a high-low pair writes over the high's segment: it follows
    // the high's chunk wherever that has moved.
    if (hlco && s == 1) {
        se.marks.data = st.s[0].marks.data;
        se.marks.owner = st.s[0].marks.owner;
    }
    if (st.category == 0) {
        ax.factor = ChartValueToUnit(High(a), Low(a), cb.plot.bottom, cb.plot.top);
        se.prevY[g] = ChartAxisBaseline(a);
        se.clipPrev = se.clipCur = 0;
    }
    st.valueKind = ChartSeriesNextValue(s);
    long double v = ValPopLongDouble();
    st.sign = b->valueSign;
    st.negative = v < 0;
    se.look = LookOf(t);
    if (se.look.fillBack == 0) {
        if (!b->threeD && k != kSlotArea) colourFlag = 0;
        else if (se.look.lineColour == 0) colourFlag = 0;
    }
    const bool clipAxis = Manual(a) || (XY() && Manual(0));
    if (clipAxis) {
        se.clipPrev = se.clipCur;
        if (st.category == 0) se.rawCur = se.clampedPrev = se.cumPrev = v;
        se.rawPrev = se.rawCur;
        se.rawCur = v;
    }
    if (k <= 2 || k == kSlotArea) {
        se.isShown = st.valueKind != kValueNothing && (!XY() || st.xKind != kValueNothing);
        marker = se.isShown ? kDlFlagsVisible : 0;
        seg = se.isShown && se.prevShown && k != 2 ? kDlFlagsVisible : 0;
        if (k == 1) marker = 0;
        se.prevShown = se.isShown;
    } else if (hlco) {
        se.isShown = st.valueKind != kValueNothing;
        se.prevShown = se.isShown;
    }
    se.clipCur = static_cast<uint8_t>(ChartValuePosition(a, cb.plot.bottom, cb.plot.top, v, nullptr));

    const int savedX0 = st.x0, savedX1 = st.x1;
    if (XY() && Manual(0)) {
        int c = st.xClipPrev, d = st.xClipCur;
        ChartSegmentClip(s, a, true, c, d, &marker, &seg);
    }
    if (Manual(a) && !hlco) ChartSegmentClip(s, a, false, se.clipPrev, se.clipCur, &marker, &seg);

    const int neg = st.negative ? 1 : 0;
    int y0 = se.prevY[g], y1 = ax.curTop[neg][g];
    if (hlco) {
        seg = st.s[t].isShown && se.isShown ? kDlFlagsVisible : 0;
        if (s == 2 || s == 3) {
            y0 = y1;
            st.x0 = st.x1;
            st.x1 = s == 2 ? st.x1 + cb.s1 : st.x1 - cb.s1;
            if (Manual(a) && se.clipCur != kClipInside) seg = 0;
        } else {
            st.x0 = st.x1;
            y0 = st.s[0].prevY[g];
        }
    }
    uint8_t flags = k == kSlotArea ? colourFlag : static_cast<uint8_t>(colourFlag & seg);
    ChartDlPutSeriesShape(s, &se.marks, flags, st.x0, y0, st.x1, y1, op);

    if (se.markers) {
        if (b->threeD && k == kSlotArea) {
            ChartDlPutSeriesShape(s, &se.markers, st.category == 0 ? 0 : colourFlag, st.x0, y0, st.x1, y1, kDlLine);
        } else if (Enter(se.markers)) {
            int mx = st.x1, my = y1;
            if (b->inDepth) mx -= st.depthH, my -= st.depthV;
            ChartDlPutMarker(static_cast<uint8_t>(colourFlag & marker), st.category == 0 || se.look.restyles,
                             se.look.fillBack, static_cast<uint16_t>(std::clamp(my, 0, 65535)),
                             static_cast<uint16_t>(std::clamp(mx, 0, 65535)), se.look.marker);
            Leave(se.markers);
        }
    }
    DataLabel(s, st.x1, y1);

    se.prevY[g] = static_cast<uint16_t>(y1);
    if (st.category == 0) {
        se.firstX = static_cast<uint16_t>(std::clamp(st.x1, 0, 65535));
        se.firstY = static_cast<uint16_t>(y1);
    }
    st.x0 = savedX0;
    st.x1 = savedX1;
    if (StacksOnValues(a)) se.cumPrev = neg ? ax.sumNeg[g] : ax.sumPos[g];
    if (k == kSlotArea && st.category + 1 == se.count) ChartAreaClose(s);
}

}  // namespace plot
