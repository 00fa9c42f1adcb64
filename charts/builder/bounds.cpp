// The series pass: counts and data bounds of every axis.
#include "charts/builder/bounds.h"

#include <initializer_list>

#include "base/cellref.h"
#include "calc/engine/valstack.h"
#include "charts/builder/scale.h"
#include "charts/model/record.h"
#include "core/memory/farmem.h"

namespace {

// State shared by the whole pass: WorkInit rebuilds it at the start of ChartSeriesBounds, the
// walks count into it, and ChartStackCategory later relies on its axis, group and scale entries.
// ChartSeriesWorkCurrent hands out this very object, so its contents change with the next
// ChartSeriesBounds.
ChartSeriesWork g_work;

// A (low, high) pair being narrowed.
struct Pair {
    // While false, low and high are mere zeros. Without the flag, values 5 to 9 would give 0 to 9
    // instead of 5 to 9.
    bool have = false;
    long double low = 0, high = 0;
    void Merge(long double lo, long double hi) {
        if (!have) {
            have = true;
            low = lo;
            high = hi;
            return;
        }
        if (lo < low) low = lo;
        if (hi > high) high = hi;
    }
    // An empty pair is skipped, so a series with no usable value doesn't drag the bounds to 0.
    void Merge(const Pair& p) {
        if (p.have) Merge(p.low, p.high);
    }
};

// offset is that of axis 0's field; the reals of the other axes follow it, kChartRealBytes apart.
long double ManualValue(const uint8_t* chart, uint32_t offset, int axis) {
    return ChartRealGet(chart + offset + kChartRealBytes * axis);
}

bool Stacks(uint8_t group) { return (g_work.stacking & group) != 0; }

// Counts one more value of a slot; false once the series has its most.
bool CountUp(int slot) {
    if (g_work.count[slot] >= kChartSeriesValueMax) return false;
    ++g_work.count[slot];
    return true;
}

// Pies count only the values they draw.
bool PieCounts(int slot, const ChartBuildState* b) {
    // The x range counts anything but blanks, so its labels keep their places; a value series also
    // leaves out labels and negative numbers.
    if (b->valueCell == kCellBlank) return false;
    if (slot == kChartSlotXRange) return true;
    if (b->valueCell == kCellLabel) return false;
    return !(b->valueCell == kCellNumber && b->valueSign < 0);
}

// Decides whether a counted value may also move the bounds. On a logarithmic axis or in an area
// series 0 and below are left out: values -3, 0 and 4 leave only 4. The slot test comes before the
// group lookup because WorkInit assigns groups to series slots only.
bool Kept(const ChartBuildState* b, int slot, int axis, long double v) {
    if (b->valueCell == kCellBlank || b->valueCell == kCellErr || b->valueCell == kCellNa) return false;
    if (b->valueKind == kValueNothing) return false;
    bool positiveOnly = g_work.scaleType[axis] == kChartAxisLog ||
                        (slot != kChartSlotXRange && g_work.group[slot] == kStackAreas);
    return !(positiveOnly && v <= 0);
}

// Walks a slot's values: each is counted and, with accumulate, narrows the
// pair.
void Walk(int slot, int axis, Pair* pair) {
    // Reading advances the slot's iterator in the build state, so a slot can be walked just once
    // per pass, either here or in StackTotals.
    ChartBuildState* b = ChartBuildCurrent();
    if (!b->range[slot]) return;
    bool pie = b->kind == kBuildPie;
    for (;;) {
        if (!pie && g_work.count[slot] >= kChartSeriesValueMax) return;
        uint8_t kind = ChartSeriesNextValue(slot);
        // Popped before kind is looked at, because the value stack gets an entry even when the
        // range has run out; returning first would leave it there.
        long double v = ValPopLongDouble();
        if (kind == kValueExhausted || kind == kValueNoRange) return;
        if (pie) {
            if (PieCounts(slot, b)) CountUp(slot);
        } else {
            // Blanks and errors count here too, so the count stays a number of positions, not of
            // usable values.
            CountUp(slot);
        }
        if (pair && Kept(b, slot, axis, v)) pair->Merge(v, v);
    }
}

// Running values of one category of a stack.
struct Stack {
    bool used = false, first = true, positive = false, negative = false;
    long double posSum = 0, posFirst = 0, negSum = 0, negFirst = 0;

    // Adds one series' value to the category. first stays set until a value is accepted: for areas
    // -2, 3, 4 the -2 is dropped and 3 becomes posFirst. An accepted 0 does clear it, so 0 then 4
    // keeps posFirst at 0.
    void Add(const ChartBuildState* b, bool log, bool area, long double v) {
        if (b->valueCell == kCellBlank || b->valueCell == kCellErr || b->valueCell == kCellNa) return;
        if (b->valueKind == kValueNothing) return;
        if (v > 0) {
            posSum += v;
            if (first) posFirst = v;
            positive = true;
        } else if (v < 0) {
            if (log || area) return;
            negSum += v;
            if (first) negFirst = v;
            negative = true;
        } else if (log) {
            return;
        }
        first = false;
        used = true;
    }
    // The category's (low, high).
    void Bounds(long double* lo, long double* hi) const {
        // The low end of a one-signed stack is its first segment, not 0: 3, 4, 2 gives 3 to 9, and
        // -2, -5 gives -7 to -2. With both signs the two sums are the ends: 5, -3, 2 gives -3 to
        // 7.
        if (positive && negative) {
            *lo = negSum;
            *hi = posSum;
        } else if (positive) {
            *lo = posFirst;
            *hi = posSum;
        } else if (negative) {
            *lo = negSum;
            *hi = negFirst;
        } else {
            *lo = *hi = 0;
        }
    }
};

// s must be a series slot below kChartMaxSeries, not the x range.
bool InStack(int s, int axis, uint8_t group) {
    ChartBuildState* b = ChartBuildCurrent();
    return b->range[s] && g_work.axis[s] == axis && g_work.group[s] == group;
}

// Category by category, the stacks of the series of one axis and group.
Pair StackTotals(int axis, uint8_t group) {
    ChartBuildState* b = ChartBuildCurrent();
    bool log = g_work.scaleType[axis] == kChartAxisLog;
    bool done[kChartMaxSeries] = {};
    Pair total;
    // One round reads one value from each member series still running, which makes up one
    // category. Shorter series drop out through done, and the loop ends when a round reads
    // nothing.
    for (;;) {
        Stack stack;
        bool any = false;
        for (int s = 0; s < kChartMaxSeries; ++s) {
            if (done[s] || !InStack(s, axis, group)) continue;
            if (g_work.count[s] >= kChartSeriesValueMax) {
                done[s] = true;
                continue;
            }
            uint8_t kind = ChartSeriesNextValue(s);
            long double v = ValPopLongDouble();
            if (kind == kValueExhausted || kind == kValueNoRange) {
                done[s] = true;
                continue;
            }
            any = true;
            CountUp(s);
            stack.Add(b, log, group == kStackAreas, v);
        }
        if (!any) break;
        // A category holding only blanks or rejected values would come out as 0 to 0 and wrongly
        // pull the total to 0.
        if (!stack.used) continue;
        long double lo, hi;
        stack.Bounds(&lo, &hi);
        total.Merge(lo, hi);
    }
    return total;
}

// With no usable value both ends become 0.
void Store(int axis, const Pair& p) {
    ChartRealSet(g_work.low[axis], p.have ? p.low : 0);
    ChartRealSet(g_work.high[axis], p.have ? p.high : 0);
}

// Every series of the axis is read once: alone if its group doesn't stack or the axis is in
// percent, otherwise together with its group. Areas of 3 and 4 stacked beside a line at 9 give 3
// to 7 merged with 9, so 3 to 9.
void AxisDataBounds(int axis) {
    ChartBuildState* b = ChartBuildCurrent();
    bool countOnly = g_work.manual[axis] == 255 || b->kind == kBuildPie;
    bool percent = g_work.percent[axis] != 0;
    Pair all;
    for (int s = 0; s < kChartMaxSeries; ++s) {
        if (!b->range[s] || g_work.axis[s] != axis) continue;
        if (countOnly) {
            Walk(s, axis, nullptr);
        } else if (!Stacks(static_cast<uint8_t>(g_work.group[s])) || percent) {
            Pair p;
            Walk(s, axis, &p);
            all.Merge(p);
        }
    }
    // Leaves the bounds ChartSeriesBounds stored beforehand: the manual pair, or zeros for a pie.
    if (countOnly) return;
    if (!percent) {
        for (uint8_t group : {kStackOther, kStackAreas, kStackBars}) {
            if (!Stacks(group)) continue;
            bool present = false;
            for (int s = 0; s < kChartMaxSeries && !present; ++s) present = InStack(s, axis, group);
            if (present) all.Merge(StackTotals(axis, group));
        }
    }
    Store(axis, all);
}

void XDataBounds() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b->range[kChartSlotXRange]) return;
    // Only an XY chart has x values to measure; elsewhere the x range is just counted.
    if (g_work.manual[0] == 255 || b->kind != kBuildXY) {
        Walk(kChartSlotXRange, 0, nullptr);
        return;
    }
    Pair p;
    Walk(kChartSlotXRange, 0, &p);
    Store(0, p);
}

void WorkInit() {
    ChartBuildState* b = ChartBuildCurrent();
    g_work = ChartSeriesWork{};
    g_work.kind = b->kind;
    for (int a = 0; a < 3; ++a) {
        bool both = false;
        g_work.scaleType[a] = ChartAxisScaleType(a, &b->eitherManual[a], &both);
        b->axisScale[a] = static_cast<uint8_t>(g_work.scaleType[a]);
        g_work.percent[a] = g_work.scaleType[a] == kChartAxisPercent && b->kind != kBuildHlco;
        g_work.manual[a] = both ? 255 : 0;
        // low and high point into the layout record, so storing a bound writes the layout
        // directly, and they hold only while that record stays where it is.
        g_work.low[a] = b->layout + kLayoutOffDataLow + kChartRealBytes * a;
        g_work.high[a] = b->layout + kLayoutOffDataHigh + kChartRealBytes * a;
    }
    g_work.stacking = 0;
    // Stacked mode piles up all three groups. In other modes areas still stack, except in a 3-D
    // chart set in depth, where nothing does.
    if (b->groupMode == kGroupStacked) g_work.stacking = kStackBars | kStackAreas | kStackOther;
    else if (!(b->threeD && b->inDepth)) g_work.stacking = kStackAreas;
    for (int s = 0; s < kChartSeriesSlots; ++s) {
        g_work.axis[s] = s == kChartSlotXRange ? 0 : ChartSeriesPlotKind(s);
        b->range[s] = ChartSeriesRange(s, 0);
        g_work.iter[s] = &b->values[s];
        if (s < kChartMaxSeries) g_work.group[s] = ChartSeriesGroup(s);
        // A range whose iterator can't start is treated as absent; the walks test only b->range.
        if (b->range[s] && !ChartSeriesIterStart(b->range[s], &b->values[s])) b->range[s] = 0;
    }
}

// Per-category stack walks of the plotting steps, on iterators of their own.
RangeIter g_stackIters[kChartMaxSeries];
// Set once a series has no range, can't start or has run out; it stays so until category 0
// restarts the walk.
bool g_stackDone[kChartMaxSeries];

// Reads the next value of each member series, so one call moves the group on by one category. An
// empty category gives 0 and 0.
void StackCategoryPair(int axis, uint8_t group, long double* lo, long double* hi) {
    ChartBuildState* b = ChartBuildCurrent();
    bool log = g_work.scaleType[axis] == kChartAxisLog;
    Stack stack;
    for (int s = 0; s < kChartMaxSeries; ++s) {
        if (g_stackDone[s] || !InStack(s, axis, group)) continue;
        // Read through the stack's own iterator, keeping the series'.
        RangeIter saved = b->values[s];
        b->values[s] = g_stackIters[s];
        uint8_t kind = ChartSeriesNextValue(s);
        g_stackIters[s] = b->values[s];
        b->values[s] = saved;
        long double v = ValPopLongDouble();
        if (kind == kValueExhausted || kind == kValueNoRange) {
            g_stackDone[s] = true;
            continue;
        }
        stack.Add(b, log, group == kStackAreas, v);
    }
    stack.Bounds(lo, hi);
}

}  // namespace

ChartSeriesWork* ChartSeriesWorkCurrent() { return &g_work; }

// Tells whether one manual bound is in force; bound 0 is the low one, anything else the high one.
// The category axis takes manual bounds only on an XY chart.
bool ChartAxisManualBound(int axis, int bound) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 0 || axis > 2) return false;
    const uint8_t* chart = b->chart;
    uint8_t bit = bound == 0 ? kChartAxisManualLow : kChartAxisManualHigh;
    if (!(chart[kChartOffAxisFlags + axis] & bit)) return false;
    if (axis == 0 && b->kind != kBuildXY) return false;
    uint8_t eitherManual = 0;
    if (ChartAxisScaleType(axis, &eitherManual) != kChartAxisLog) return true;
    // A logarithmic axis has no place for a bound not above 0.
    return ManualValue(chart, bound == 0 ? kChartOffManualLow : kChartOffManualHigh, axis) > 0;
}

uint8_t ChartAxisScaleType(int axis, uint8_t* eitherManual, bool* bothManual) {
    ChartBuildState* b = ChartBuildCurrent();
    if (eitherManual) *eitherManual = 0;
    if (bothManual) *bothManual = false;
    if (!b || axis < 0 || axis > 2) return kChartAxisLinear;
    const uint8_t* chart = b->chart;
    // Later tests override earlier ones: an unknown type becomes linear, the percent flag wins on
    // the value axes, and pie and HLCO charts end up linear regardless.
    uint8_t type = chart[kChartOffScaleType + axis];
    if (type > kChartAxisPercent) type = kChartAxisLinear;
    if (axis != 0 && chart[kChartOffPercent]) type = kChartAxisPercent;
    if (b->kind == kBuildPie || b->kind == kBuildHlco) type = kChartAxisLinear;
    bool low = chart[kChartOffAxisFlags + axis] & kChartAxisManualLow;
    bool high = chart[kChartOffAxisFlags + axis] & kChartAxisManualHigh;
    if (type == kChartAxisLog) {
        // A bound not above 0 is dropped before the flags are reported. With -1 and 100 set on a
        // logarithmic axis, eitherManual can still be set but bothManual is false, so the data is
        // measured.
        low = low && ManualValue(chart, kChartOffManualLow, axis) > 0;
        high = high && ManualValue(chart, kChartOffManualHigh, axis) > 0;
    }
    if (eitherManual && (low || high) && (axis != 0 || b->kind == kBuildXY)) *eitherManual = 255;
    if (bothManual) *bothManual = low && high;
    return type;
}

int ChartSeriesGroupClass(int series) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || series < 0 || series >= kChartMaxSeries) return 0;
    switch (b->kind) {
    case kBuildBar:
    case 3:
    case 6:
    case kBuildHlco: return 1;
    case kBuildLine:
    case kBuildXY:
    case kBuildMixed:
    case kBuildRadar:
        if (b->slotKind[series] == kSlotBar) return 1;
        if (b->slotKind[series] == kSlotArea) return 10;
        return 0;
    default: return 0;
    }
}

uint8_t ChartSeriesGroup(int series) {
    int c = ChartSeriesGroupClass(series);
    return c == 1 ? kStackBars : c == 10 ? kStackAreas : kStackOther;
}

// Returns 1 if an axis with both bounds manual has its high below its low; the bounds are stored
// as given, not swapped.
int ChartSeriesBounds() {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b) return 0;
    WorkInit();
    const uint8_t* chart = b->chart;
    int reversed = 0;
    for (int a = 0; a < 3; ++a) {
        if (g_work.manual[a] == 255) {
            long double lo = ManualValue(chart, kChartOffManualLow, a);
            long double hi = ManualValue(chart, kChartOffManualHigh, a);
            // Must come before the walks: an axis that is only counted keeps what is stored here.
            ChartRealSet(g_work.low[a], lo);
            ChartRealSet(g_work.high[a], hi);
            if (hi < lo) reversed = 1;
        } else {
            ChartRealSet(g_work.low[a], 0);
            ChartRealSet(g_work.high[a], 0);
        }
        if (a == 0) XDataBounds();
        else AxisDataBounds(a);
    }

    uint16_t xCount = g_work.count[kChartSlotXRange];
    MemWr16(b->layout + kLayoutOffXCount, xCount);
    if (b->kind == kBuildXY) {
        for (int s = 0; s < kChartMaxSeries; ++s) {
            // A point needs both an x and a y: 10 values against 7 x values leave 7, and no x
            // range leaves none.
            if (g_work.count[s] > xCount) g_work.count[s] = xCount;
        }
    }
    if (b->kind == kBuildHlco) {
        // The first two series are used in pairs, so the shorter one sets the count: 12 and 9 give
        // 9. Without any pair the next two are dropped as well.
        uint16_t n = g_work.count[0] < g_work.count[1] ? g_work.count[0] : g_work.count[1];
        g_work.count[0] = g_work.count[1] = n;
        if (n == 0) g_work.count[2] = g_work.count[3] = 0;
    }
    uint16_t longest = 0;
    for (int s = 0; s < kChartMaxSeries; ++s) {
        MemWr16(b->layout + kLayoutOffSeriesValues + 2 * s, g_work.count[s]);
        if (g_work.count[s] > longest) longest = g_work.count[s];
    }
    MemWr16(b->layout + kLayoutOffLongest, longest);

    // Comes last because the walks store both ends. A single manual bound then replaces its own
    // side: data 3 to 9 with a manual low of 0 becomes 0 to 9.
    for (int a = 0; a < 3; ++a) {
        if (ChartAxisManualBound(a, 0)) ChartRealSet(g_work.low[a], ManualValue(chart, kChartOffManualLow, a));
        if (ChartAxisManualBound(a, 1)) ChartRealSet(g_work.high[a], ManualValue(chart, kChartOffManualHigh, a));
    }
    return reversed;
}

// Pushes four reals: low and high of the area stack, then of the bar or other stack; the caller
// pops them in reverse. Categories must be asked for in order from 0, since category only triggers
// the restart and other numbers just read on.
void ChartStackCategory(int axis, int category) {
    ChartBuildState* b = ChartBuildCurrent();
    if (!b || axis < 1 || axis > 2) {
        // The caller still finds four values to pop.
        for (int i = 0; i < 4; ++i) ValPushZero();
        return;
    }
    if (category == 0) {
        for (int s = 0; s < kChartMaxSeries; ++s) {
            // Only this axis's series restart, so a walk along the other value axis keeps its
            // place.
            if (g_work.axis[s] != axis) continue;
            g_stackDone[s] = !b->range[s] || !RangeIterInit(b->range[s], 0, 1, &g_stackIters[s]);
        }
    }
    long double lo, hi;
    StackCategoryPair(axis, kStackAreas, &lo, &hi);
    ValPushLongDouble(lo);
    ValPushLongDouble(hi);
    // Only the chosen group is read and moved on, so the choice has to stay the same throughout a
    // walk.
    bool other = g_work.group[0] == kStackOther || (b->kind == kBuildMixed && b->drawMode == kDrawBars);
    StackCategoryPair(axis, other ? kStackOther : kStackBars, &lo, &hi);
    ValPushLongDouble(lo);
    ValPushLongDouble(hi);
}
