// The value-scale step, tick labels, tick marks and grid lines, and the
// 3-D area bands.
#include "charts/builder/axisdraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "charts/builder/axes.h"
#include "charts/builder/bounds.h"
#include "charts/builder/builder.h"
#include "charts/builder/elements.h"
#include "charts/builder/layout.h"
#include "charts/builder/scale.h"
#include "charts/builder/series.h"
#include "charts/builder/view.h"
#include "charts/model/record.h"
#include "charts/model/styles.h"
#include "charts/render/dlshapes.h"
#include "core/memory/farmem.h"

namespace {

constexpr uint16_t kCodeTickLabels = 5;
constexpr uint16_t kCodeMajorGrid = 8;
constexpr uint16_t kCodeMinorGrid = 11;
constexpr uint16_t kCodeMajorTicks = 14;
constexpr uint16_t kCodeMinorTicks = 17;
constexpr int kPartMajorTicks = 4, kPartMinorTicks = 36, kPartMajorGrid = 41, kPartMinorGrid = 42;
constexpr int kLayoutTickLabels = 12;
constexpr uint8_t kTickGroupHidden = 254;
constexpr uint8_t kWholePercent = 0x30;   // percent format, no decimals

uint16_t Intervals(const ChartBuildState* b, int axis) { return MemRd16(b->layout + kLayoutOffIntervals + 2 * axis); }

// The x axis carries values only on XY charts; elsewhere it is the
// category axis.
bool ValueAxis(const ChartBuildState* b, int axis) { return axis > 0 || b->placeMode == kPlaceXY; }

// Categories along the x axis: slots for bars and centred points, the
// steps between points for line-like drawing.
int CategorySteps(const ChartBuildState* b) {
    int n = MemRd16(b->layout + kLayoutOffLongest);
    if (b->placeMode == kPlaceBars || b->placeMode == kPlaceCentred) return n;
    return n > 1 ? n - 1 : n;
}

// The label interval of an axis: every n-th label shows (0 or 1: all).
int LabelInterval(const uint8_t* chart, int axis) {
    uint16_t n = axis == 0 ? ChartWordGet(chart, 0) : MemRd16(chart + kChartOffExtension + 2 * axis);
    return n == 0 ? 1 : n;
}

ChartDlStyle PartStyle(int part, int axis) {
    uint8_t buf[kChartStyleBufferBytes] = {};
    if (ChartPartStyleGet(part, axis, buf) == 1) return ChartLineStyleOfBytes(buf);
    return ChartDlStyle{};
}

uint16_t TickFont(const uint8_t* chart, int axis) { return ChartTextFontGet(chart, 1 + axis); }

// A line of the vertical layout, written through the orientation transform
// that the plot frame and the texts use, so that marks, grid lines and
// labels meet the frame's axis lines on horizontal charts too.
bool Line(uint8_t flags, int x0, int y0, int x1, int y1) {
    ChartOrient(ChartB().horizontal, x0, y0);
    ChartOrient(ChartB().horizontal, x1, y1);
    return ChartDlPutBox(kDlLine, static_cast<uint16_t>(ChartUnitClamp(x0)), static_cast<uint16_t>(ChartUnitClamp(y0)),
                         static_cast<uint16_t>(ChartUnitClamp(x1)), static_cast<uint16_t>(ChartUnitClamp(y1)), flags) == kErrOk;
}

// A grid line across the plot. On 3-D charts the plot area is the back
// wall once the frame is drawn: the line lies on it and first runs from the
// front edge along the floor (x) or the side wall (y).
bool GridLine(uint8_t flags, const ChartTickLine& t) {
    const ChartDl3d& d = ChartDlDepth();
    if (!d.on) return Line(flags, t.x0, t.y0, t.x1, t.y1);
    return Line(flags, t.x0 - d.dx, t.y0 - d.dy, t.x0, t.y0) && Line(flags, t.x0, t.y0, t.x1, t.y1);
}

// A tick mark: at the front edges on 3-D charts.
bool Mark(uint8_t flags, const ChartTickLine& t) {
    const ChartDl3d& d = ChartDlDepth();
    int dx = d.on ? d.dx : 0, dy = d.on ? d.dy : 0;
    return Line(flags, t.x0 - dx, t.y0 - dy, t.x1 - dx, t.y1 - dy);
}

void Quad(uint8_t flags, int ax, int ay, int bx, int by, int cx, int cy, int dx, int dy) {
    int p[8] = {ax, ay, bx, by, cx, cy, dx, dy};
    uint16_t xy[8];
    for (int i = 0; i < 4; ++i) {
        int x = p[2 * i], y = p[2 * i + 1];
        ChartOrient(ChartB().horizontal, x, y);
        xy[2 * i] = static_cast<uint16_t>(ChartUnitClamp(x));
        xy[2 * i + 1] = static_cast<uint16_t>(ChartUnitClamp(y));
    }
    ChartDlPutQuad(kDlPolygon4, flags, xy);
}

// Writes the tick labels of one value axis and takes their room.
void AxisLabels(ChartBuildState* b, int axis) {
    ChartBuilder& g = ChartB();
    uint16_t code = static_cast<uint16_t>(kCodeTickLabels + axis);
    ChartElementFree(code);
    g.axisLabelHeight[axis] = 0;
    if (!ChartAxisUsed(axis) || !ValueAxis(b, axis)) return;
    if (b->chart[kChartOffTextColour + 2] == kTickGroupHidden) return;
    int count = Intervals(b, axis);
    ChartEstimateInput in;
    in.count = static_cast<uint32_t>(count) + 1;
    if (!ChartElementBegin(code, 3, in)) return;

    uint16_t font = TickFont(b->chart, axis);
    uint32_t cw = 0, ch = 0;
    ChartTextCellSize(font, &cw, &ch);
    uint16_t height = static_cast<uint16_t>(std::min<uint32_t>(ch, 65535));
    uint16_t word = ChartTextLayoutWord(kLayoutTickLabels + axis);
    ChartDlTextAttrs attrs;
    attrs.font = font;
    attrs.align = static_cast<uint8_t>(word & 0x1F);
    attrs.angle = (word & 0x20) ? 900 : 0;
    ChartViewFontSet(font, attrs.angle != 0);
    g.textFont = font;
    int every = LabelInterval(b->chart, axis);

    const ChartPlotArea& p = g.plot;
    // Along the x axis a label may reach over its neighbours' places, since
    // crowded labels take two staggered rows; up a y axis it has the side's
    // room.
    uint32_t spacing = count > 0 ? p.width / count : p.width;
    uint16_t extent = axis == 0 ? static_cast<uint16_t>(std::min<uint32_t>(2 * spacing, 65535)) : g.roomH;
    // At most the axis's label width in digits (14 when unset), one more
    // except for whole per cents.
    uint32_t chars = ChartWordGet(b->chart, 1 + axis);
    if (chars == 0) chars = 14;
    if (b->chart[kChartOffNumberFormat + 4 * axis] != kWholePercent) ++chars;
    if (cw > 0 && chars * cw < extent) extent = static_cast<uint16_t>(chars * cw);
    uint16_t widest = 0;
    bool twoRows = false;
    int lastEnd = -1;
    // On 3-D charts the ticks lie on the back wall, which the plot area
    // becomes once the frame is drawn; the labels are at the front edges,
    // the depth offsets nearer.
    const ChartDl3d& d = ChartDlDepth();
    int shiftX = d.on ? d.dx : 0, shiftY = d.on ? d.dy : 0;
    ChartPlotArea saved = g.plot;
    struct Label {
        char text[64];
        int n, width, x, y;
    };
    std::vector<Label> labels(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) {
        Label& l = labels[static_cast<size_t>(i)];
        long double v = ChartAxisTickValue(axis, i);
        bool shown = ChartLabelFormat(v, axis, extent, l.text, sizeof l.text);
        l.n = shown ? static_cast<int>(std::strlen(l.text)) : 0;
        ChartViewFontSet(font, attrs.angle != 0);
        int32_t width = l.n > 0 ? ChartTextWidth(l.n, l.text) : 0;
        l.width = width < 0 ? extent : width;
        g.plot.left = static_cast<uint16_t>(saved.left + shiftX);
        g.plot.bottom = static_cast<uint16_t>(saved.bottom + shiftY);
        ChartPlotAreaDerive();
        ChartTickLine t = ChartAxisTickPos(axis, i, false);
        g.plot = saved;
        if (axis == 0) {
            l.x = t.x0 - shiftX;
            l.y = p.bottom - 256;
            // A label reaching into the one before puts the labels in two rows.
            if (i > 0 && l.x - l.width / 2 < lastEnd) twoRows = true;
            lastEnd = l.x + l.width / 2;
        } else {
            l.x = axis == 1 ? p.left - 256 : p.right + 256;
            l.y = t.y0 - shiftY;
        }
        widest = std::max<uint16_t>(widest, static_cast<uint16_t>(std::min(l.width, 65535)));
    }
    // Two rows count the height twice: the room rule reads a label height
    // of 0 so.
    g.axisLabelHeight[axis] = twoRows ? 0 : height;
    g.textHeight = height;
    g.textExtent = widest;
    // The labels stand in the room they take, just off the edge it leaves:
    // placed off the edge as it is now, they would reach into what the
    // axis title took before them, or past the chart's own border.
    int side = 0;
    const int room = static_cast<int>(ChartTextRoomOf(kLayoutTickLabels + axis, code, &side));
    const int intoX = side == 0 ? room : side == 2 ? -room : 0;
    const int intoY = side == 3 ? room : side == 1 ? -room : 0;
    for (int i = 0; i <= count; ++i) {
        Label& l = labels[static_cast<size_t>(i)];
        int x = l.x + intoX, y = l.y + intoY;
        if (twoRows && (i % 2) == 1) y -= height;
        ChartOrient(g.horizontal, x, y);
        uint8_t flags = (i % every) == 0 ? kDlFlagsVisible : 0;
        ChartDlPutText(i == 0 ? &attrs : nullptr, flags, static_cast<uint16_t>(ChartUnitClamp(x)),
                       static_cast<uint16_t>(ChartUnitClamp(y)), l.text, static_cast<uint16_t>(l.n));
    }
    if (g.horizontal && axis > 0) g.valueLabelHalf = std::max<uint16_t>(g.valueLabelHalf, widest / 2);
    ChartTextRoomTake(kLayoutTickLabels + axis, code);
}

}  // namespace

int ChartStepValueScales() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return kStepGoOn;
    ChartBuilder& g = ChartB();
    for (int a = 0; a < 3; ++a) {
        if (!g.scaleDone[a]) ChartAxisScaleSetup(a);
    }
    ChartDl3d& d = ChartDlDepth();
    d.on = b->threeD;
    d.horizontal = g.horizontal;
    if (b->threeD) {
        ChartDepthOffsets();
        d.dx = static_cast<int16_t>(g.depthH);
        d.dy = static_cast<int16_t>(g.depthV);
    }
    ChartAxisTickLabels();
    g.firstPass = false;
    return ChartDlW().failed ? kStepAbort : kStepGoOn;
}

int ChartAxisTickLabels() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return 0;
    for (int a = 2; a >= 0; --a) AxisLabels(b, a);
    return 0;
}

void ChartTickLabelsFollowAxes() {
    ChartBuilder& g = ChartB();
    const ChartDl3d& d = ChartDlDepth();
    const int shiftX = d.on ? d.dx : 0, shiftY = d.on ? d.dy : 0;
    const ChartPlotArea saved = g.plot;
    for (int axis = 0; axis < 3; ++axis) {
        uint8_t* p = ChartElementFind(static_cast<uint16_t>(kCodeTickLabels + axis));
        if (p == nullptr) continue;
        uint8_t* data = nullptr;
        const uint32_t n = ChartDlBlockData(p, &data);
        if (n == 0) continue;
        uint8_t* end = data + n;
        // The labels were written one per tick, in tick order.
        for (int i = 0; p < end;) {
            const uint32_t size = ChartDlRecordSize(p, static_cast<uint32_t>(end - p));
            if (size == 0 || p[0] == kDlOpEnd || p[0] == kDlLink) break;
            if (p[0] == kDlText) {
                g.plot.left = static_cast<uint16_t>(saved.left + shiftX);
                g.plot.bottom = static_cast<uint16_t>(saved.bottom + shiftY);
                ChartPlotAreaDerive();
                const ChartTickLine t = ChartAxisTickPos(axis, i++, false);
                g.plot = saved;
                // Along the axis only: x of the upright layout for the x
                // axis, y for the others, where the turn puts them.
                const int along = axis == 0 ? t.x0 - shiftX : t.y0 - shiftY;
                if (axis == 0 && !g.horizontal) MemWr16(p + 2, static_cast<uint16_t>(ChartUnitClamp(along)));
                else if (axis == 0) MemWr16(p + 4, static_cast<uint16_t>(ChartUnitClamp(65535 - along)));
                else if (!g.horizontal) MemWr16(p + 4, static_cast<uint16_t>(ChartUnitClamp(along)));
                else MemWr16(p + 2, static_cast<uint16_t>(ChartUnitClamp(along)));
            }
            p += size;
        }
    }
    g.plot = saved;
}

int ChartAxisTickCount(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return 0;
    if (!ValueAxis(b, axis)) return CategorySteps(b);
    return Intervals(b, axis);
}

ChartTickLine ChartAxisTickPos(int axis, int i, bool grid) {
    ChartTickLine t;
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return t;
    const ChartBuilder& g = ChartB();
    const ChartPlotArea& p = g.plot;
    // A mark starts outside the plot when its axis shows no labels.
    bool labels = ChartElementFind(static_cast<uint16_t>(kCodeTickLabels + (ValueAxis(b, axis) ? axis : 0))) != nullptr ||
                  (axis == 0 && ChartElementFind(195) != nullptr);
    int out = labels ? 0 : 256;
    if (axis == 0) {
        int count = ChartAxisTickCount(0);
        long slot;
        long offset = g.margin;
        if (b->placeMode == kPlaceXY) slot = count > 0 ? (static_cast<long>(p.width) - offset) / count : 0;
        else slot = g.slot;
        int x = ChartUnitClamp(p.left + offset + i * slot);
        t.x0 = t.x1 = x;
        t.y0 = grid ? p.bottom : p.bottom - out;
        t.y1 = grid ? p.top : p.bottom + (2 * g.s2) / 3;
        return t;
    }
    uint16_t count = Intervals(b, axis);
    int y = ChartAxisTickY(axis, i, p.bottom, p.height, 0, count);
    t.y0 = t.y1 = y;
    if (grid) {
        t.x0 = p.left;
        t.x1 = p.right;
    } else if (axis == 1) {
        t.x0 = p.left - out;
        t.x1 = p.left + (2 * g.s1) / 3;
    } else {
        t.x0 = p.right + out;
        t.x1 = p.right - (2 * g.s1) / 3;
    }
    return t;
}

int ChartAxisGrid() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return 0;
    const ChartBuilder& g = ChartB();
    const bool threeD = ChartDlDepth().on;
    for (int a = g.axisFirst; a < g.axisEnd && a < 3; ++a) {
        int gridFlags = ChartAxisTickGrid(a);
        bool majorTicks = (b->tickWord[a] & 2) != 0, minorTicks = (b->tickWord[a] & 1) != 0;
        bool majorGrid = (gridFlags & 2) != 0, minorGrid = (gridFlags & 1) != 0;
        if (!majorTicks && !minorTicks && !majorGrid && !minorGrid) continue;
        bool value = ValueAxis(b, a);
        if (a > 0 && !ChartAxisUsed(a)) continue;
        int count = ChartAxisTickCount(a);
        if (count <= 0) continue;
        int minor = value ? ChartAxisMinorCount(a) : 1;
        int every = value ? 1 : LabelInterval(b->chart, 0);
        ChartEstimateInput in;
        in.count = static_cast<uint32_t>(count) + 1;
        in.minorCount = static_cast<uint32_t>(minor);
        in.buildKind = b->kind;
        int markLength = (2 * (a == 0 ? g.s2 : g.s1)) / 3;
        int minorLength = (threeD || !majorGrid) ? markLength * 3 / 4 : markLength;

        auto major = [&](uint16_t code, int sizeClass, int part, bool gridLines) {
            if (!ChartElementBegin(static_cast<uint16_t>(code + a), sizeClass, in)) return;
            ChartDlPutStyle(kDlFlagsVisible, PartStyle(part, a));
            for (int i = 0; i <= count; ++i) {
                ChartTickLine t = ChartAxisTickPos(a, i, gridLines);
                uint8_t flags = kDlFlagsVisible;
                if (gridLines) {
                    // Category grid lines follow the shown labels.
                    if (!value && i % every != 0) flags = 0;
                    GridLine(flags, t);
                } else {
                    Mark(flags, t);
                }
            }
        };
        auto minors = [&](uint16_t code, int sizeClass, int part, bool gridLines) {
            if (minor < 1 || !value) return;
            if (!ChartElementBegin(static_cast<uint16_t>(code + a), sizeClass, in)) return;
            ChartDlPutStyle(kDlFlagsVisible, PartStyle(part, a));
            for (int i = 0; i < count; ++i) {
                ChartTickLine lo = ChartAxisTickPos(a, i, gridLines), hi = ChartAxisTickPos(a, i + 1, gridLines);
                for (int m = 1; m <= minor; ++m) {
                    ChartTickLine t = lo;
                    // Minor steps are even between two major ticks (on a
                    // logarithmic axis at the decade's multiples).
                    double f;
                    if (b->axisScale[a] == kChartAxisLog) f = std::log10(1.0 + 9.0 * m / (minor + 1));
                    else f = static_cast<double>(m) / (minor + 1);
                    int dxv = static_cast<int>(std::lround((hi.x0 - lo.x0) * f));
                    int dyv = static_cast<int>(std::lround((hi.y0 - lo.y0) * f));
                    t.x0 += dxv;
                    t.x1 += dxv;
                    t.y0 += dyv;
                    t.y1 += dyv;
                    uint8_t flags = kDlFlagsVisible;
                    if (gridLines) {
                        GridLine(flags, t);
                    } else {
                        int len = t.x1 - t.x0, lenY = t.y1 - t.y0;
                        if (len != 0) t.x1 = t.x0 + (len > 0 ? minorLength : -minorLength);
                        if (lenY != 0) t.y1 = t.y0 + (lenY > 0 ? minorLength : -minorLength);
                        // The last minor mark would lie on the frame.
                        bool onFrame = i == count - 1 && m == minor &&
                                       (a == 0 ? t.x0 >= g.plot.right : t.y0 >= g.plot.top);
                        if (onFrame) flags = 0;
                        Mark(flags, t);
                    }
                }
            }
        };
        if (majorTicks) major(kCodeMajorTicks, 4, kPartMajorTicks, false);
        if (minorTicks) minors(kCodeMinorTicks, 36, kPartMinorTicks, false);
        if (minorGrid) minors(kCodeMinorGrid, 42, kPartMinorGrid, true);
        if (majorGrid) major(kCodeMajorGrid, 41, kPartMajorGrid, true);
    }
    return ChartDlW().failed ? kStepAbort : 0;
}

long double ChartAxisRealLow(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return 0;
    return ChartRealGet(b->layout + kLayoutOffAxisLow + kChartRealBytes * axis);
}

long double ChartAxisRealHigh(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return 0;
    return ChartRealGet(b->layout + kLayoutOffAxisHigh + kChartRealBytes * axis);
}

long double ChartValueInterpolate(long double value, long double low, long double factor, long double pos0) {
    long double v = pos0 + (value - low) * factor;
    if (!(v >= 0)) return 0;     // also NaN
    if (v > 65535) return 65535;
    return roundl(v);
}

void ChartAxisResultStore(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return;
    const uint8_t* l = b->layout;
    uint8_t* computed = b->chart + kChartOffComputedScale;
    long double step = ChartRealGet(l + kLayoutOffMajorStep + kChartRealBytes * axis);
    if (b->drawMode == kBuildRadar) {
        // Radar rings lie at half steps.
        step /= 2;
        uint32_t count = 2u * Intervals(b, axis);
        MemWr16(b->layout + kLayoutOffIntervals + 2 * axis, static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF)));
    }
    std::memcpy(computed + kChartRealBytes * axis, l + kLayoutOffAxisLow + kChartRealBytes * axis, kChartRealBytes);
    std::memcpy(computed + kChartRealBytes * (3 + axis), l + kLayoutOffAxisHigh + kChartRealBytes * axis,
                kChartRealBytes);
    ChartRealSet(computed + kChartRealBytes * (6 + axis), step);
    std::memcpy(computed + kChartRealBytes * (9 + axis), l + kLayoutOffMinorStep + kChartRealBytes * axis,
                kChartRealBytes);
}

int ChartAreaBelow(int series) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || series <= 0 || series >= kChartMaxSeries) return -1;
    uint16_t need = MemRd16(b->layout + kLayoutOffSeriesValues + 2 * series);
    for (int s = series - 1; s >= 0; --s) {
        if (!b->range[s] || b->slotKind[s] != kSlotArea || b->plotKind[s] != b->plotKind[series]) continue;
        if (MemRd16(b->layout + kLayoutOffSeriesValues + 2 * s) >= need) return s;
    }
    return -1;
}

// The points of an area are those of the plot area, which on 3-D charts is
// the back wall: the front faces lie the depth offsets nearer.
int ChartDlAreaBand3d(int series, const uint16_t* upper, const uint16_t* lower, uint32_t n) {
    if (!upper || !lower || n < 2 || series < 0 || series >= kChartMaxSeries) return 0;
    const ChartDl3d& d = ChartDlDepth();
    const int dx = d.on ? d.dx : 0, dy = d.on ? d.dy : 0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        int ux0 = upper[2 * i], uy0 = upper[2 * i + 1], ux1 = upper[2 * i + 2], uy1 = upper[2 * i + 3];
        int lx0 = lower[2 * i], ly0 = lower[2 * i + 1], lx1 = lower[2 * i + 2], ly1 = lower[2 * i + 3];
        Quad(kDlFlagsVisible, ux0 - dx, uy0 - dy, ux1 - dx, uy1 - dy, lx1 - dx, ly1 - dy, lx0 - dx, ly0 - dy);
        if (!d.on) continue;
        // The band's end face from the front to the back, dimmed.
        ChartDlPutElement(static_cast<uint16_t>(24 + 3 * series), kDlFlagsVisible);
        ChartDlPutImmediate(kDlDim, kDlFlagsVisible, 1);
        Quad(kDlFlagsVisible, ux1 - dx, uy1 - dy, ux1, uy1, lx1, ly1, lx1 - dx, ly1 - dy);
        ChartDlPutImmediate(kDlDim, kDlFlagsVisible, 0);
    }
    return ChartDlW().failed ? kStepAbort : 0;
}

int ChartDlAreaTop3d(int series, const uint16_t* upper, uint32_t n) {
    if (!upper || n < 2 || series < 0 || series >= kChartMaxSeries) return 0;
    const ChartDl3d& d = ChartDlDepth();
    const int dx = d.on ? d.dx : 0, dy = d.on ? d.dy : 0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        int x0 = upper[2 * i], y0 = upper[2 * i + 1], x1 = upper[2 * i + 2], y1 = upper[2 * i + 3];
        Quad(kDlFlagsVisible, x0 - dx, y0 - dy, x1 - dx, y1 - dy, x1, y1, x0, y0);
    }
    return ChartDlW().failed ? kStepAbort : 0;
}
