// Value positions, bars and the shape writer. A value becomes a position
// on its axis: stacked (running sums of values where the axis clamps or is
// logarithmic, so that a stack is cut at the bound where its total crosses
// it; stacked lengths elsewhere), turned into a percentage of its
// category's total on percent axes, and clamped to manual bounds with a
// clip result the line cuts use. Bars grow from the previous top of their
// sign; areas collect their upper edge and are written whole when the
// series ends, split into strips when one polygon record cannot hold them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cellref.h"
#include "calc/engine/valstack.h"
#include "charts/builder/axes.h"
#include "charts/builder/axisdraw.h"
#include "charts/builder/builder.h"
#include "charts/builder/layout.h"
#include "charts/builder/plot.h"
#include "charts/builder/plotstate.h"
#include "charts/builder/scale.h"
#include "charts/model/record.h"
#include "charts/render/dlshapes.h"
#include "model/attrs/attrs.h"
#include "model/cells/store.h"
#include "model/numbers/numfmt.h"

namespace {

ChartBuildState* B() { return ChartBuildCurrent(); }

// The most one stacked 3-D bar writes: its style, fill pattern, the two
// element records, the front box, the top and side faces and a value-table
// text. A chunk with less room left than this counts as full.
constexpr uint32_t kBar3dBytes = 18 + 3 + 4 + 10 + 4 + 2 * 20 + 12;

uint16_t ToUnit(long double v) { return static_cast<uint16_t>(std::clamp<long double>(truncl(v), 0, 65535)); }

ChartDlStyle StyleOf(const plot::SeriesLook& look, uint8_t lineColour) {
    ChartDlStyle st;
    st.lineColour = lineColour;
    st.lineWidth = look.lineWidth;
    st.lineStyle = look.lineStyle;
    st.fillBack = look.fillBack;
    st.fillFore = look.fillFore;
    st.fillPattern = look.pattern;
    return st;
}

// The cell a series read last as the value table shows it: a number in the
// cell's own format; nothing for any other cell.
bool ValueText(int s, char* text, int size) {
    ChartBuildState* b = B();
    CellAddr at = b->values[s].current;
    if (at == kAddrNone) return false;
    uint8_t kind = CellKind(CellRefGet(at));
    if (kind != kCellNumber && kind != kCellFormula) return false;
    AttrWord word = 0;
    int currency = 0;
    CellAttrResolve(at, &word, &currency);
    ValPushCellAt(at);
    if (ValTopTag() != kTagNumber) {
        ValDrop();
        return false;
    }
    char buf[kNumTextMax + 1] = {};
    NumberFormatText(nullptr, 9, buf, true, currency, word);
    size_t n = std::min(std::strlen(buf), static_cast<size_t>(size) - 1);
    std::memcpy(text, buf, n);
    text[n] = 0;
    return n != 0;
}

// The value's text in the value table: the series' row, the category's
// column. The text follows its shape in the marks chunk, so that a chunk
// the writer has to move keeps every text it holds.
void ValueTableText(int s, plot::Cursor* c) {
    ChartBuildState* b = B();
    ChartBuilder& cb = ChartB();
    plot::ChartPlotState& st = plot::S();
    plot::Series& se = st.s[s];
    if (!b->valueTable || !*c) return;
    if (st.category == 0) se.tableRow = cb.tableRow++;
    char text[32];
    if (!ValueText(s, text, sizeof text)) return;
    int x = b->drawMode == kDrawLine ? st.x1 : cb.plot.left + cb.margin + st.category * cb.slot + cb.slot / 2;
    int rows = se.tableRow + (cb.tableFirstRow ? 1 : 0);
    int y = cb.tableTop - rows * cb.tableRowHeight - cb.tableRowHeight / 2;
    x = std::clamp(x, 0, 65535);
    y = std::clamp(y, 0, 65535);
    plot::Orient(&x, &y);
    if (!plot::Enter(*c)) return;
    ChartDlPutText(nullptr, kDlFlagsVisible, static_cast<uint16_t>(x), static_cast<uint16_t>(y), text,
                   static_cast<uint16_t>(std::strlen(text)));
    plot::Leave(*c);
}

}  // namespace

int ChartValueClamp(int axis, bool log, long double* value) {
    long double lo = plot::Low(axis), hi = plot::High(axis);
    if (log) {
        long double v = *value;
        long double e = v == 0 ? lo : v < 0 ? 0 : log10l(v);
        if (e < lo) {
            *value = powl(10, lo);
            return kClipBelow;
        }
        if (e > hi) {
            *value = powl(10, hi);
            return kClipAbove;
        }
        return kClipInside;
    }
    if (*value < lo) {
        *value = lo;
        return kClipBelow;
    }
    if (*value > hi) {
        *value = hi;
        return kClipAbove;
    }
    return kClipInside;
}

long double ChartPercentFactor(int sign, int axis) {
    ChartBuildState* b = B();
    if (!b || axis < 0 || axis > 2) return 0;
    long double bound = sign < 0 ? plot::Low(axis) : plot::High(axis);
    long double data = ChartRealGet(b->layout + (sign < 0 ? kLayoutOffDataLow : kLayoutOffDataHigh) +
                                    kChartRealBytes * axis);
    return data != 0 ? bound / data : 0;
}

namespace plot {

int ChartValuePosition(int a, long double p0, long double p1, long double v, long double* posOut) {
    ChartBuildState* b = B();
    ChartPlotState& st = S();
    Axis& ax = st.ax[a];
    const bool manual = Manual(a), log = Log(a), pct = Percent(a);
    const bool onValues = StacksOnValues(a);
    const int g = st.g;
    const int neg = st.negative ? 1 : 0;
    if (onValues) {
        long double& sum = neg ? ax.sumNeg[g] : ax.sumPos[g];
        sum += v;
        v = sum;
    }
    int clip = kClipInside;
    if ((manual || st.valueKind != kValueNumber) && !pct) {
        int c = ChartValueClamp(a, log, &v);
        if (manual) clip = c;
    }
    if (pct) {
        v *= ChartPercentFactor(neg ? -1 : 1, a);
        if (manual) clip = ChartValueClamp(a, log, &v);
    }
    ax.current = v;
    long double lv = v;
    if (log) lv = v > 0 ? log10l(v) : Low(a);
    long double pos = ChartValueInterpolate(lv, Low(a), ax.factor, p0);
    (void)p1;
    if (a == 0) {
        if (posOut) *posOut = pos;
        return clip;
    }
    const bool boxes = b->drawMode == kDrawHlcoBoxes;
    if (b->groupMode == kGroupStacked || g == 1) {
        ax.prevTop[neg][g] = ax.curTop[neg][g];
        if (boxes) ax.prevTop[1 - neg][g] = ax.curTop[1 - neg][g];
    }
    uint16_t top = ToUnit(pos);
    if (top == 0) top = ChartB().plot.bottom;
    ax.curTop[neg][g] = top;
    if (boxes) ax.curTop[1 - neg][g] = top;
    if (Stacks() && !onValues) {
        int stacked = ax.curTop[neg][g] + ax.prevTop[neg][g] - R().baseline[a];
        ax.curTop[neg][g] = static_cast<uint16_t>(std::clamp(stacked, 0, 65535));
    }
    if (posOut) *posOut = pos;
    return clip;
}

void DataLabel(int s, int x, int y) {
    ChartPlotState& st = S();
    Series& se = st.s[s];
    if (!se.labels || st.category >= se.shown) return;
    char text[64];
    if (!ChartSeriesNextLabel(s, text, sizeof text, 20)) return;
    Enter(se.labels);
    ChartDataLabelPut(s, static_cast<uint16_t>(std::clamp(x, 0, 65535)), static_cast<uint16_t>(std::clamp(y, 0, 65535)),
                      st.negative, text, static_cast<int>(std::strlen(text)));
    Leave(se.labels);
}

void ChartDlPutSeriesShape(int s, Cursor* c, uint8_t flags, int x0, int y0, int x1, int y1, uint8_t op) {
    ChartBuildState* b = B();
    ChartPlotState& st = S();
    if (b->inDepth) {
        x0 -= st.depthH;
        x1 -= st.depthH;
        y0 -= st.depthV;
        y1 -= st.depthV;
    }
    const bool boxes = b->drawMode == kDrawHlcoBoxes && b->hlcoVariant;
    SeriesLook look = st.s[s].look;
    // An open below the close files the box as the close's.
    if (boxes && s == 3 && y1 < y0) {
        c = &st.s[2].marks;
        look = st.s[2].look;
    }
    bool withStyle = (s == 1 && b->familyMode == kFamilyHlco ? st.s[0].look.restyles : look.restyles) ||
                     R().stacked3d || st.category == 0;
    uint8_t lineColour = op == kDlLine && !b->threeD ? look.fillBack : look.lineColour;
    ChartDlStyle style = StyleOf(look, lineColour);
    if (boxes && s == 2) return;
    if (op == kDlPolygon4) {
        Series& se = st.s[s];
        if (st.category == 0) {
            se.areaFlags = flags;
            if (Enter(*c)) {
                ChartDlPutStyle(kDlFlagsVisible, style);
                Leave(*c);
            }
        }
        se.area.push_back(static_cast<uint16_t>(std::clamp(x1, 0, 65535)));
        se.area.push_back(static_cast<uint16_t>(std::clamp(y1, 0, 65535)));
        ValueTableText(s, c);
        return;
    }
    if (!Enter(*c)) return;
    // The style block holds even when its first shape is not shown (the
    // first segment of a line never is).
    if (withStyle) {
        ChartDlPutStyle(kDlFlagsVisible, style);
        if (b->threeD && op != kDlLine) ChartDlPutByte(kDlFillPattern, kDlFlagsVisible, style.fillPattern);
    }
    ChartDlPutStyledShape(nullptr, op, flags, s, x0, y0, x1, y1);
    Leave(*c);
    ValueTableText(s, c);
}

void ChartAreaClose(int s) {
    ChartBuildState* b = B();
    ChartPlotState& st = S();
    Series& se = st.s[s];
    const uint32_t n = static_cast<uint32_t>(se.area.size() / 2);
    if (n == 0 || !se.marks) return;
    const int a = ChartSeriesPlotKind(s);
    const int below = ChartAreaBelow(s);
    const std::vector<uint16_t>* under = below >= 0 && below < 23 ? &st.s[below].area : nullptr;
    std::vector<uint16_t> lower(se.area.size());
    for (uint32_t i = 0; i < n; ++i) {
        lower[2 * i] = se.area[2 * i];
        lower[2 * i + 1] = under && 2 * i + 1 < under->size() ? (*under)[2 * i + 1] : R().baseline[a];
    }
    // The polygon is written as the front face: on 3-D charts moved by the
    // depth in use, oriented like every other shape.
    std::vector<uint16_t> up(se.area), low(lower);
    const ChartDl3d& d = ChartDlDepth();
    for (std::vector<uint16_t>* v : {&up, &low}) {
        for (uint32_t i = 0; i < n; ++i) {
            int x = (*v)[2 * i], y = (*v)[2 * i + 1];
            if (b->threeD) x -= d.dx, y -= d.dy;
            Orient(&x, &y);
            (*v)[2 * i] = static_cast<uint16_t>(std::clamp(x, 0, 65535));
            (*v)[2 * i + 1] = static_cast<uint16_t>(std::clamp(y, 0, 65535));
        }
    }
    if (!Enter(se.marks)) return;
    ChartDlPutBand(kDlPolygon4, se.areaFlags, up.data(), low.data(), n);
    Leave(se.marks);
    if (b->threeD) {
        if (under) ChartDlAreaTop3d(s, se.area.data(), n);
        else ChartDlAreaBand3d(s, se.area.data(), lower.data(), n);
    }
}

void ChartStackedBarShift(int s) {
    ChartBuilder& cb = ChartB();
    ChartPlotState& st = S();
    int prev = -1;
    bool firstOnAxis = true;
    const int axis = ChartSeriesPlotKind(s);
    for (int t = s - 1; t >= cb.slotFirst; --t) {
        if (!st.s[t].marks) continue;
        if (prev < 0) prev = t;
        if (ChartSeriesPlotKind(t) == axis) firstOnAxis = false;
    }
    if (prev < 0 || ChartSeriesPlotKind(prev) == axis) return;
    if (firstOnAxis || !st.toggle) st.x0 = st.x1;
    else st.x0 = st.x0 - cb.barWidth;
    st.toggle = !st.toggle;
    st.x1 = st.x0 + cb.barWidth;
}

void ChartPlotBar(int s) {
    ChartBuildState* b = B();
    ChartBuilder& cb = ChartB();
    ChartPlotState& st = S();
    Run& run = R();
    Series& se = st.s[s];
    const int a = ChartSeriesPlotKind(s);
    Axis& ax = st.ax[a];
    st.g = 0;
    if (st.category == 0) {
        ax.factor = ChartValueToUnit(High(a), Low(a), cb.plot.bottom, cb.plot.top);
        if (run.firstBar[a] < 0) run.firstBar[a] = s;
    }
    Cursor* c = &se.marks;
    if (run.stacked3d && run.firstBar[a] >= 0) {
        // One category's stack follows itself across the chunks: a full
        // chunk hands on to the next series on the axis.
        int fb = run.firstBar[a];
        Cursor* w = &st.s[fb].marks;
        if (w->data && w->pos + kDlLinkBytes + kBar3dBytes > ChartDlBlockData(w->data, nullptr)) {
            for (int t = fb + 1; t < std::min<int>(cb.slotEnd, 23); ++t) {
                if (st.s[t].marks && ChartSeriesPlotKind(t) == a) {
                    run.firstBar[a] = t;
                    w = &st.s[t].marks;
                    break;
                }
            }
        }
        c = w;
    }
    st.valueKind = ChartSeriesNextValue(s);
    long double v = ValPopLongDouble();
    st.sign = b->valueSign;
    st.negative = v < 0;
    int clip = ChartValuePosition(a, cb.plot.bottom, cb.plot.top, v, nullptr);
    se.look = LookOf(s);
    uint8_t flags = kDlFlagsVisible;
    if (st.valueKind != kValueNumber || (se.look.fillBack == 0 && se.look.lineColour == 0)) flags = 0;
    const int neg = st.negative ? 1 : 0;
    int base = ax.prevTop[neg][0], top = ax.curTop[neg][0];
    if (Manual(a) && clip != kClipInside && base == top) flags = 0;
    ChartDlPutSeriesShape(s, c, flags, st.x0, base, st.x1, top, kDlRect5);
    DataLabel(s, (st.x0 + st.x1) / 2, top);
    if (b->chart[kChartOffType] == kChartBarVariant) {
        uint8_t lineFlags = st.category == 0 || flags == 0 ? 0 : kDlFlagsVisible;
        if (Enter(se.marks)) {
            ChartDlPutStyledLine(nullptr, lineFlags, st.x0 + cb.barWidth - cb.slot, se.prevY[0], st.x0, top);
            Leave(se.marks);
        }
        se.prevY[0] = static_cast<uint16_t>(top);
    }
}

}  // namespace plot
