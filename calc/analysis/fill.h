// The sequence of the range fill command: a start, a step and a stop, where
// the step may carry a time unit. Days, weeks, hours, minutes and seconds
// are arithmetic steps counted in days; years, quarters and months step
// the calendar, keeping the start's day where the month has it and the
// month's last day (not below the 28th) where it does not.
#pragma once

#include <cstdint>

#include "calc/functions/date_serial.h"

// Step units (bit values of the unit word).
constexpr uint16_t kFillPlain = 1;
constexpr uint16_t kFillYears = 2;
constexpr uint16_t kFillQuarters = 4;
constexpr uint16_t kFillMonths = 8;
constexpr uint16_t kFillWeeks = 16;
constexpr uint16_t kFillDays = 32;
constexpr uint16_t kFillHours = 64;
constexpr uint16_t kFillMinutes = 128;
constexpr uint16_t kFillSeconds = 256;

inline bool FillUnitIsCalendar(uint16_t unit) { return (unit & (kFillYears | kFillQuarters | kFillMonths)) != 0; }
inline bool FillUnitIsDate(uint16_t unit) {
    return (unit & (kFillYears | kFillQuarters | kFillMonths | kFillWeeks | kFillDays)) != 0;
}
inline bool FillUnitIsTime(uint16_t unit) { return (unit & (kFillHours | kFillMinutes | kFillSeconds)) != 0; }

struct FillSeries {
    long double start = 0;
    long double step = 0;   // in days for the arithmetic units; whole months for the calendar ones
    long double stop = 0;
    uint16_t unit = kFillPlain;
    int k = 0;              // values given so far
    bool ended = false;
    // Calendar units.
    DateParts date;         // the date of value k before the month's end is applied
    long double timeOfDay = 0;
    int addYears = 0;
    int addMonths = 0;
};

// Starts a series. A calendar step from a start that is no valid date
// gives a series without values.
void FillSeriesBegin(FillSeries* s, long double start, long double step, long double stop, uint16_t unit);
// The next value: true with *v, false when the series has passed the stop
// or left the supported years.
bool FillSeriesNext(FillSeries* s, long double* v);
