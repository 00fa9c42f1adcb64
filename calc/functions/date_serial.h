// Date serials: day 1 is 1 January 1900, day 60 the 29 February that 1900
// is counted to have, day 73050 is 31 December 2099. Years are offsets
// 0..199 from 1900, and every offset divisible by 4 is a leap year.
#pragma once

#include <cstdint>

#include "calc/functions/math_real.h"

constexpr int32_t kDateSerialLast = 73050;
constexpr int kDateYearLast = 199;

struct DateParts {
    int year = 0;   // offset from 1900
    int month = 1;
    int day = 1;
};

// The first day-of-year index of each month in a 366-day year.
extern const int kDateMonthStart[12];
int DateMonthLength(int year, int month);
// Splits a serial 1..73050; false for any other.
bool DateSplit(int32_t serial, DateParts* out);
// The serial of a date; false when a field is out of range or the day lies
// beyond the end of its month.
bool DateSerialOf(const DateParts& d, int32_t* serial);
// The serial of a year, month and day; -1 when they make no date.
int32_t DateSerialFrom(int year, int month, int day);
// The same with the day lowered until the date exists (the 31st of a
// 30-day month becomes the 30th); -1 for a year or month out of range.
int32_t DateSerialLowering(int year, int month, int day);
// The last day of its month (the last serial counts as one).
bool DateIsMonthEnd(int32_t serial);
// A value as a date: it must lie in 1..73050 before truncation.
bool DateOfValue(Real v, DateParts* out, int32_t* serial = nullptr);

// Services of the worksheet model the date @functions use; the model fills
// them at start-up. Unset entries make the functions answer ERR.
struct DateFnHooks {
    // Parse a date or a time at the start of a text: the bytes used (0
    // when nothing fits); the value is pushed on the value stack.
    int (*parseDate)(int length, const char* text) = nullptr;
    int (*parseTime)(const char* text, int length) = nullptr;
    // A date in the default date form; answers the length written.
    int (*dateToText)(int year, int month, int day, char* buffer) = nullptr;
};
extern DateFnHooks g_dateFnHooks;
