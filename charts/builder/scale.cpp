// Axis scales. The numbers are the value stack's 10-byte reals: sums and
// products in the extended format (long double is that format here),
// logarithms, powers and truncation by the calculation engine's own
// routines, so that a power of ten has a whole logarithm and a truncation
// takes the engine's nudge past a last-digit shortfall.
#include "charts/builder/scale.h"

#include <cmath>
#include <utility>

#include "calc/engine/numeric.h"
#include "calc/engine/real80.h"
#include "calc/engine/valstack.h"

namespace {

using Real = long double;

// High nibble: the interval count for a span whose two leading digits are
// the index (10..100); low nibble: the step in units of the leading digit,
// kept with the table but not read. Entries 0..9 repeat 10..19.
constexpr uint8_t kSpanTable[101] = {
    0x52, 0x62, 0x62, 0x35, 0x35, 0x35, 0x45, 0x45, 0x45, 0x45,  // 0-9
    0x52, 0x62, 0x62, 0x35, 0x35, 0x35, 0x45, 0x45, 0x45, 0x45,  // 10-19
    0x45, 0x55, 0x55, 0x55, 0x55, 0x55, 0x3A, 0x3A, 0x3A, 0x3A,  // 20-29
    0x3A, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A,  // 30-39
    0x4A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A,  // 40-49
    0x5A, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,  // 50-59
    0x32, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,  // 60-69
    0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,  // 70-79
    0x42, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33,  // 80-89
    0x33, 0x52, 0x52, 0x52, 0x52, 0x52, 0x52, 0x52, 0x52, 0x52,  // 90-99
    0x52,                                                        // 100
};

constexpr Real kMargin = 0.05L;

Real Trunc(Real x) {
    ValPushLongDouble(x);
    NumPrimTable.trunc();
    return ValPopLongDouble();
}
Real Log10(Real x) {
    ValPushLongDouble(x);
    NumPrimTable.log10();
    return ValPopLongDouble();
}
Real Pow10(Real x) {
    ValPushLongDouble(10);
    ValPushLongDouble(x);
    NumPrimTable.pow();
    return ValPopLongDouble();
}
Real RoundHalfUp(Real x) { return Trunc(x + 0.5L); }
// Floor for fractions; a whole negative number goes one lower.
Real FloorStep(Real x) { return x < 0 ? Trunc(x - 1) : Trunc(x); }
// Ceiling for fractions; a whole positive number goes one higher.
Real CeilStep(Real x) { return x > 0 ? Trunc(x + 1) : Trunc(x); }
Real SafeLog10(Real x) { return x > 0 ? Log10(x) : 0; }

// A manual bound of a logarithmic axis goes to the power of ten below (the
// low) or above (the high), unless it is one already.
Real RoundPow10(Real bound, bool up) {
    Real l = SafeLog10(bound);
    if (l - Trunc(l) == 0) return bound;
    return Pow10(up ? CeilStep(l) : FloorStep(l));
}

// The decade exponent of a bound of a logarithmic axis.
Real LogDecade(Real v, bool high) {
    if (v == 1) return 0;
    Real l = Log10(v);
    Real r = RoundHalfUp(l);
    if (l - r == 0) return r;
    return high ? CeilStep(l) : FloorStep(l);
}

void LinearStep(int count, Real* step, Real* hi, Real* lo) {
    const Real tolerance = 2.0L / 100000.0L;
    Real r = (*hi - *lo) / count;
    Real e = Trunc(Log10(r));
    if (r < 1) e -= 1;
    Real p = Pow10(e);
    Real m = r / p;
    Real s;
    if (m < sqrtl(2.0L)) s = p;
    else if (m < sqrtl(10.0L)) s = p * 2;
    else if (m < sqrtl(50.0L)) s = p * 5;
    else s = p * 10;
    *step = s;

    Real q = *lo / s;
    Real k = Trunc(q);
    if (q < 0) k -= 1;
    if (fabsl(q - (k + 1)) < tolerance) k += 1;
    if (k * s < *lo) *lo = k * s;

    q = *hi / s;
    k = Trunc(q + 1);
    if (q < -1) k -= 1;
    if (fabsl(q + 1 - k) < tolerance) k -= 1;
    if (k * s > *hi) *hi = k * s;
}

// Widens a span of more than nine decades until a divisor from 5 to 9
// divides it; the step is then the span over that divisor, in decades.
Real LogWiden(Real* eLow, Real* eHigh) {
    bool highNext = true;
    for (;;) {
        Real n = *eHigh - *eLow;
        for (int d = 5; d <= 9; ++d) {
            if (fmodl(n, d) == 0) return n / d;
        }
        bool widenHigh = highNext ? *eHigh != -1 : *eLow == 0;
        if (widenHigh) *eHigh += 1;
        else *eLow -= 1;
        highNext = !highNext;
    }
}

void LogStep(Real* lo, Real* hi, Real* step, bool manualLow, bool manualHigh) {
    Real eLow = LogDecade(*lo, false);
    Real eHigh = LogDecade(*hi, true);
    Real n = eHigh - eLow;
    if (n < 1) n = 1;
    Real s = 1;
    if (n > 9) s = LogWiden(&eLow, &eHigh);
    Real move = n > 9 ? s : 1;
    if (manualLow && *lo > Pow10(eLow)) eLow += move;
    if (manualHigh && *hi < Pow10(eHigh)) eHigh -= move;
    if (!manualLow && *lo > Pow10(eLow)) *lo = Pow10(eLow);
    if (!manualHigh && *hi < Pow10(eHigh)) *hi = Pow10(eHigh);
    *step = s;
}

}  // namespace

long double ChartRealGet(const uint8_t* p10) { return X80ToLd(X80FromBytes(p10)); }
void ChartRealSet(uint8_t* p10, long double v) { X80ToBytes(X80FromLd(v), p10); }

uint16_t ChartScaleTickCount(long double lo, long double hi) {
    Real d = fabsl(hi - lo);
    Real e = (d < 1 ? 2 : 1) - Trunc(SafeLog10(d));
    Real k = Trunc(d * Pow10(e));
    int index = 0;
    if (k >= 100) index = 100;
    else if (k > 0) index = static_cast<int>(k);
    return static_cast<uint16_t>(kSpanTable[index] >> 4);
}

uint16_t ChartScaleCompute(uint16_t includeOrigin, int16_t requested, uint8_t* dataLow, uint8_t* dataHigh,
                           ChartScaleRequest* rq) {
    const bool isLog = rq->scaleType == kChartScaleLog;
    const bool isPercent = rq->scaleType == kChartScalePercent;
    bool origin = includeOrigin != 0;
    bool manualLow = rq->manualLow != 0;
    bool manualHigh = rq->manualHigh != 0;
    bool manualStep = rq->manualStep != 0;
    bool manualMinor = rq->manualMinor != 0;
    Real lo = ChartRealGet(dataLow);
    Real hi = ChartRealGet(dataHigh);
    Real step = manualStep ? fabsl(ChartRealGet(rq->majorStep)) : 0;
    Real minor = manualMinor ? ChartRealGet(rq->minorStep) : 0;
    Real lowOut = 0, highOut = 0, allowed = 0;

    // A manual step of 0 would divide by zero below; it leaves the choice
    // to the scale.
    if (manualStep && !(step > 0 && std::isfinite(step))) {
        manualStep = false;
        step = 0;
    }

    if (isLog) {
        // Bounds not above 0 have no logarithm: they count as automatic,
        // and an axis without a positive value spans 1 to 10.
        if (manualLow && !(lo > 0)) manualLow = false;
        if (manualHigh && !(hi > 0)) manualHigh = false;
        if (manualLow) lo = RoundPow10(lo, false);
        if (manualHigh) hi = RoundPow10(hi, true);
        if (!(lo > 0) && !(hi > 0)) {
            lo = 1;
            hi = 10;
            manualLow = manualHigh = true;
        } else if (!(lo > 0)) {
            lo = hi;
        } else if (!(hi > 0)) {
            hi = lo;
        }
    }

    if (isPercent) {
        lowOut = lo < 0 ? -100 : 0;
        highOut = hi < 0 ? 0 : 100;
        allowed = (lowOut != 0 ? 100 : 0) + (highOut != 0 ? 100 : 0);
        manualLow = manualHigh = true;
        if (manualStep) {
            if (step > 100) step = 100;
        } else {
            step = lo < 0 ? 20 : 10;
            manualStep = true;
        }
    }

    const Real origin10 = isLog ? 1 : 0;
    Real wideLo = lo, wideHi = hi;
    if (!(manualLow && manualHigh)) {
        if (!manualLow && !manualHigh && lo > hi) std::swap(lo, hi);
        if (lo == hi) origin = true;
        if (lo > origin10 && origin && !manualLow) lo = origin10;
        if (hi < origin10 && origin && !manualHigh) hi = origin10;
        Real span = isLog ? Log10(hi) - Log10(lo) : hi - lo;
        if (span == 0) span = 1;
        Real m = kMargin * span;
        if (isLog) {
            wideLo = Pow10(Log10(lo) - m);
            wideHi = Pow10(Log10(hi) + m);
        } else {
            wideLo = lo - m;
            wideHi = hi + m;
        }
    }

    if (!manualLow) {
        if (lo >= origin10) {
            if (!origin) lo = wideLo > origin10 ? wideLo : origin10;
        } else {
            lo = wideLo;
        }
        if (manualStep && !isLog) lo = FloorStep(lo / step) * step;
    } else if (!isPercent) {
        lowOut = lo;
    }

    if (!manualHigh) {
        if (hi <= origin10) {
            if (!origin) hi = wideHi < origin10 ? wideHi : origin10;
        } else {
            hi = wideHi;
        }
        if (manualStep && !isLog) hi = CeilStep(hi / step) * step;
    } else if (!isPercent) {
        highOut = hi;
    }

    if (lo > hi) {
        if (manualLow && manualHigh) std::swap(lo, hi);
        else if (manualLow) hi = lo + 0.5L * fabsl(lo);
        else lo = hi - 0.5L * fabsl(hi);
    }
    if (lo == hi) hi += 1;

    if (!manualStep) {
        int count = requested;
        if (count < 1) count = ChartScaleTickCount(lo, hi);
        if (isLog) LogStep(&lo, &hi, &step, manualLow, manualHigh);
        else LinearStep(count, &step, &hi, &lo);
        rq->result = 0;
    }

    if (!manualLow) lowOut = lo;
    if (!manualHigh) highOut = hi;
    if (lowOut > highOut) std::swap(lowOut, highOut);
    else if (lowOut == highOut) highOut += 1;

    if (!manualMinor) minor = isLog ? fabsl(Pow10(step)) / 10 : fabsl(step) / 2;

    if (isLog) {
        lowOut = SafeLog10(lowOut);
        highOut = SafeLog10(highOut);
    }

    Real diff = fabsl(highOut - lowOut);
    if (isLog && diff < 1) diff = 1;
    Real n = step > 0 ? RoundHalfUp(diff / step) : 0;
    if (isPercent && n != 0 && n * step > allowed) n -= 1;
    if (manualLow || manualHigh || manualStep) highOut = lowOut + n * step;

    if (minor < 0) minor = -minor;
    if (minor == 0 || minor > step) minor = step;

    ChartRealSet(dataLow, lo);
    ChartRealSet(dataHigh, hi);
    ChartRealSet(rq->lowOut, lowOut);
    ChartRealSet(rq->highOut, highOut);
    ChartRealSet(rq->majorStep, step);
    ChartRealSet(rq->minorStep, minor);
    if (!(n > 0)) return 0;
    if (n >= 65535) return 65535;
    return static_cast<uint16_t>(n);
}
