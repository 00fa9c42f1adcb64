/*
 * Turns a start, a step and a stop into values, one per call. FillSeriesBegin resets the state and
 * converts the step to days or whole months; FillSeriesNext then works out a value, tests it
 * against the stop and counts it. Once `ended` is set, no more values come until the series is
 * begun again.
 */
#include "calc/analysis/fill.h"

#include <cmath>

namespace {

long double StepInDays(long double step, uint16_t unit) {
    if (unit & kFillWeeks) return step * 7;
    if (unit & kFillHours) return step / 24;
    if (unit & kFillMinutes) return step / 1440;
    if (unit & kFillSeconds) return step / 86400;
    return step;
}

}  // namespace

void FillSeriesBegin(FillSeries* s, long double start, long double step, long double stop, uint16_t unit) {
    *s = FillSeries{};
    s->start = start;
    s->stop = stop;
    s->unit = unit;
    if (!FillUnitIsCalendar(unit)) {
        s->step = StepInDays(step, unit);
        return;
    }
    long double day = std::floor(start);
    if (!DateOfValue(Real(start), &s->date)) {
        s->ended = true;
        return;
    }
    s->timeOfDay = start - day;
    // Rounding comes before the unit factor: 1.5 quarters become 2, thus 6 months.
    long long months = std::llround(step);
    if (unit & kFillQuarters) months *= 3;
    if (unit & kFillYears) months *= 12;
    s->step = static_cast<long double>(months);
    s->addYears = static_cast<int>(months / 12);   // keeps the sign
    s->addMonths = static_cast<int>(months % 12);
}

bool FillSeriesNext(FillSeries* s, long double* v) {
    if (s->ended) return false;
    long double value;
    if (!FillUnitIsCalendar(s->unit)) {
        // Multiplying from the start keeps rounding errors from adding up over a long series.
        value = s->start + s->step * s->k;
    } else {
        // A day the month lacks is lowered for this value only; the next
        // month starts again from the start's day.
        DateParts d = s->date;
        int32_t serial = 0;
        bool ok = false;
        // From 31 January, one month on tries 31, 30, 29, then 28 February; a day below 28 gets a
        // single try.
        for (; d.day >= 28 || d.day == s->date.day; --d.day) {
            if (DateSerialOf(d, &serial)) {
                ok = true;
                break;
            }
            if (d.day <= 28) break;
        }
        if (!ok) {
            s->ended = true;
            return false;
        }
        value = serial + s->timeOfDay;
        // addMonths lies within -11 to 11, so one correction is enough.
        s->date.month += s->addMonths;
        if (s->date.month > 12) {
            s->date.month -= 12;
            ++s->date.year;
        } else if (s->date.month < 1) {
            s->date.month += 12;
            --s->date.year;
        }
        s->date.year += s->addYears;
    }
    // A value equal to the stop is still given; a step of 0 meets neither test.
    if (s->step > 0 && value > s->stop) s->ended = true;
    if (s->step < 0 && value < s->stop) s->ended = true;
    if (s->ended) return false;
    ++s->k;
    *v = value;
    return true;
}
