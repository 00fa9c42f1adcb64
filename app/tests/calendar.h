// Dates counted apart from the program, for the sessions that check its
// day numbers.
#pragma once

#include <cstdint>

namespace calendar {

// Days from 1 January 1970 in the proleptic Gregorian calendar.
inline int64_t CivilDays(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The sheet's day number of a date after February 1900: day 1 is
// 1 January 1900 and the sheet counts a 29 February 1900, so later days
// are counted from 30 December 1899.
inline int64_t SheetDay(int y, int m, int d) { return CivilDays(y, m, d) - CivilDays(1899, 12, 30); }

}  // namespace calendar
