// Scale set-up, scale indicators and tick positions of the value axes.
#include "charts/builder/axes.h"

#include <cmath>
#include <cstring>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "charts/builder/axisdraw.h"
#include "charts/builder/bounds.h"
#include "charts/builder/builder.h"
#include "charts/builder/scale.h"
#include "charts/builder/series.h"
#include "charts/model/record.h"
#include "core/memory/farmem.h"

namespace {

// Each kind of real in the layout record is stored as a row of three, one for each axis, so the
// axis number selects the entry behind the offset.
uint8_t* Real(ChartBuildState* b, uint32_t offset, int axis) { return b->layout + offset + kChartRealBytes * axis; }

// Goes through the engine's value stack and leaves it as deep as it was, as Log10 does.
long double Pow10(long double x) {
    ValPushLongDouble(10);
    ValPushLongDouble(x);
    NumPrimTable.pow();
    return ValPopLongDouble();
}

long double Log10(long double x) {
    ValPushLongDouble(x);
    NumPrimTable.log10();
    return ValPopLongDouble();
}

// Major intervals between the axis's low and high, rounded down (on a
// logarithmic axis the bounds are decade exponents already).
uint32_t Intervals(long double low, long double high, long double step) {
    // Written as a negation so that a NaN step also answers 0; the test of n below does the same
    // for NaN bounds.
    if (!(step > 0)) return 0;
    long double n = floorl(fabsl(high - low) / step);
    if (!(n >= 0)) return 0;
    // Capped before the cast, since converting a value beyond 32 bits would be undefined.
    return n > 0xFFFFFFFEL ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

// Date and time formats label the axis by themselves: no indicator.
bool DateOrTimeFormat(uint8_t code) { return (code >= 114 && code <= 116) || (code >= 119 && code <= 124); }

}  // namespace

bool ChartAxisUsed(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return false;
    // The x axis depends on the x range alone; a y axis is used as soon as one series with a range
    // is plotted on it.
    if (axis == 0) return b->placeMode == kPlaceXY && b->range[kChartSlotXRange] != 0;
    for (int s = 0; s < kChartMaxSeries; ++s) {
        if (b->range[s] && b->plotKind[s] == axis) return true;
    }
    return false;
}

bool ChartAxisOrigin(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis <= 0 || axis > 2) return false;
    if (b->groupMode == kGroupStacked || b->drawMode == kDrawBars || b->drawMode == kPlaceCentred) return true;
    if (axis == 2 && b->drawMode == kDrawHlcoBoxes) return true;
    for (int s = 0; s < kChartMaxSeries; ++s) {
        if (b->range[s] && b->plotKind[s] == axis && b->slotKind[s] == kSlotArea) return true;
    }
    return false;
}

// Needs the axis's data bounds in the layout record. The request points straight into that record,
// so ChartScaleCompute leaves bounds and steps where the tick functions read them.
void ChartAxisScaleSetup(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return;
    uint8_t* low = Real(b, kLayoutOffAxisLow, axis);
    uint8_t* high = Real(b, kLayoutOffAxisHigh, axis);
    uint8_t* major = Real(b, kLayoutOffMajorStep, axis);
    uint8_t* minor = Real(b, kLayoutOffMinorStep, axis);
    uint8_t* dataLow = Real(b, kLayoutOffDataLow, axis);
    uint8_t* dataHigh = Real(b, kLayoutOffDataHigh, axis);
    uint8_t* chart = b->chart;
    if (!ChartAxisUsed(axis)) {
        MemWr16(b->layout + kLayoutOffIntervals + 2 * axis, 0);
        ChartRealSet(low, 0);
        ChartRealSet(high, 0);
        b->indicatorKind[axis] = kIndicatorNone;
        b->indicatorPower[axis] = 0;
        // An unused axis is marked done too, with zero bounds and no intervals, so that
        // ChartStepValueScales does not set it up again.
        ChartB().scaleDone[axis] = true;
        return;
    }
    bool log = b->axisScale[axis] == kChartAxisLog;
    uint8_t flags = chart[kChartOffAxisFlags + axis];
    ChartScaleRequest rq;
    rq.lowOut = low;
    rq.highOut = high;
    rq.majorStep = major;
    rq.minorStep = minor;
    rq.manualLow = ChartAxisManualBound(axis, 0);
    rq.manualHigh = ChartAxisManualBound(axis, 1);
    // Manual steps count only on axes that are not logarithmic; the manual bounds are asked for in
    // either case.
    rq.manualStep = !log && (flags & kChartAxisManualMajor);
    rq.manualMinor = !log && (flags & kChartAxisManualMinor);
    rq.scaleType = b->axisScale[axis];
    // The chart's own steps go into the output fields beforehand, because that is where the scale
    // finds a manual step.
    std::memcpy(major, chart + kChartOffManualMajor + kChartRealBytes * axis, kChartRealBytes);
    std::memcpy(minor, chart + kChartOffManualMinor + kChartRealBytes * axis, kChartRealBytes);
    int16_t requested = 0;
    if (b->kind == kBuildHlco && (chart[kChartOffFrameFlags] & kChartFrameValueTable)) requested = axis == 1 ? 4 : 2;
    uint16_t origin = ChartAxisOrigin(axis) ? 1 : 0;

    // The scale rewrites the data bounds; a second try starts from them.
    uint8_t savedLow[kChartRealBytes], savedHigh[kChartRealBytes];
    std::memcpy(savedLow, dataLow, kChartRealBytes);
    std::memcpy(savedHigh, dataHigh, kChartRealBytes);
    ChartScaleCompute(origin, requested, dataLow, dataHigh, &rq);
    uint32_t count = Intervals(ChartRealGet(low), ChartRealGet(high), ChartRealGet(major));
    uint32_t minorCount = Intervals(ChartRealGet(low), ChartRealGet(high), ChartRealGet(minor));
    // Too many intervals for a manual step: the scale chooses instead.
    if ((rq.manualStep && count > 100) || (rq.manualMinor && minorCount > 100)) {
        std::memcpy(dataLow, savedLow, kChartRealBytes);
        std::memcpy(dataHigh, savedHigh, kChartRealBytes);
        rq.manualStep = rq.manualMinor = 0;
        ChartScaleCompute(origin, requested, dataLow, dataHigh, &rq);
        count = Intervals(ChartRealGet(low), ChartRealGet(high), ChartRealGet(major));
    }
    if (count > 0xFFFF) count = 0xFFFF;
    // The count must be stored before ChartAxisResultStore runs, which reads it back and doubles
    // it for radar charts.
    MemWr16(b->layout + kLayoutOffIntervals + 2 * axis, static_cast<uint16_t>(count));

    ChartAxisIndicator(axis);

    ChartAxisResultStore(axis);
    ChartB().scaleDone[axis] = true;
}

uint8_t ChartAxisIndicatorKind(int n, bool manual, int* power) {
    // The remainder has the sign of n, so this rounds toward zero to a multiple of 3: 7 gives 6
    // and -5 gives -3.
    int e = n - n % 3;
    if (power) *power = e;
    if (manual && n % 3 != 0) return kIndicatorPower;
    int k = e / 3;
    if (k == 0) {
        if (power) *power = 0;
        return kIndicatorNone;
    }
    // Exponents -9, -6 and -3 become kinds 0, 1 and 2, and 3 and 6 become kinds 3 and 4. The rest,
    // such as 9, has no kind of its own and is shown as a power of ten.
    if (k >= -3 && k <= -1) return static_cast<uint8_t>(k + 3);
    if (k >= 1 && k <= 2) return static_cast<uint8_t>(k + 2);
    return kIndicatorPower;
}

void ChartAxisIndicator(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return;
    b->indicatorKind[axis] = kIndicatorNone;
    b->indicatorPower[axis] = 0;
    // Leaving here keeps the power at 0, so ChartAxisTickValue does not divide the ticks of a
    // logarithmic axis.
    if (b->axisScale[axis] != kChartAxisLinear) return;
    uint8_t format = b->chart[kChartOffNumberFormat + 4 * axis];
    if (DateOrTimeFormat(format)) return;
    long double step = ChartRealGet(b->layout + kLayoutOffMajorStep + kChartRealBytes * axis);
    int n = 0;
    if (step > 0) {
        // A step of 25000 has the logarithm 4.39, so n is 4 and the power 3, and a tick at 50000
        // reads 50. A step of 0.5 truncates to 0 and gets no indicator.
        ValPushLongDouble(Log10(step));
        n = ValPopTrunc();
    }
    int power = 0;
    b->indicatorKind[axis] = ChartAxisIndicatorKind(n, false, &power);
    b->indicatorPower[axis] = static_cast<int16_t>(power);
}

long double ChartAxisTickValue(int axis, int i) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return 0;
    long double low = ChartRealGet(b->layout + kLayoutOffAxisLow + kChartRealBytes * axis);
    long double high = ChartRealGet(b->layout + kLayoutOffAxisHigh + kChartRealBytes * axis);
    long double step = ChartRealGet(b->layout + kLayoutOffMajorStep + kChartRealBytes * axis);
    uint16_t count = MemRd16(b->layout + kLayoutOffIntervals + 2 * axis);
    // The last tick takes the stored high, since low + i * step can miss it by rounding or when
    // the step does not divide the range evenly.
    long double v = i == count ? high : low + i * step;
    // Turns the decade exponent into the value: low 0 and step 1 give 100 for tick 2.
    if (b->axisScale[axis] == kChartAxisLog) v = Pow10(v);
    int power = b->indicatorPower[axis];
    if (power > 0) v /= Pow10(power);
    else if (power < 0) v *= Pow10(-power);
    return v;
}

// Gives the number of marks between two major ticks, which ChartAxisGrid spaces evenly on a linear
// axis: step 10 with minor step 2 has the ratio 5 and so 4 marks.
int ChartAxisMinorCount(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return 1;
    long double step = ChartRealGet(b->layout + kLayoutOffMajorStep + kChartRealBytes * axis);
    long double minor = ChartRealGet(b->layout + kLayoutOffMinorStep + kChartRealBytes * axis);
    if (!(minor > 0)) return 1;
    long double ratio = b->axisScale[axis] == kChartAxisLog ? Pow10(step) / minor : step / minor;
    // The small addend keeps a ratio just under a whole number, such as 4.9999999999, from losing
    // an interval.
    long double n = truncl(ratio + 1e-9L) - 1;
    if (!(n >= 1)) return 1;
    return n > 1000 ? 1000 : static_cast<int>(n);
}

long double ChartValueToUnit(long double high, long double low, long double edgeLow, long double edgeHigh) {
    // Avoids the division by zero on an axis without extent. Note the order of the parameters:
    // high comes before low, but edgeLow before edgeHigh.
    if (high == low) return 0;
    return (edgeHigh - edgeLow) / (high - low);
}

uint16_t ChartAxisTickY(int axis, int i, uint16_t bottom, uint16_t height, uint16_t offset, uint16_t count) {
    if (count == 0) return bottom;
    // Whole units only, so the remainder is lost and the last tick can lie a little below the top:
    // height 1000 with 3 intervals gives a spacing of 333 and puts tick 3 at 999.
    uint16_t spacing = static_cast<uint16_t>(static_cast<uint16_t>(height - offset) / count);
    // The offset shortens the room on either y axis but raises the first tick only on the second
    // one.
    uint16_t base = axis == 2 ? static_cast<uint16_t>(bottom + offset) : bottom;
    return static_cast<uint16_t>(base + i * spacing);
}
