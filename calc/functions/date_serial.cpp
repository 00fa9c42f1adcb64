// Date serials.
#include "calc/functions/date_serial.h"

// Converts between day serials and year, month and day by pretending every year has 366 days, then
// correcting for each 29 February that does not exist. Splitting and building are inverses, and
// the other date helpers rest on these two.
DateFnHooks g_dateFnHooks;

const int kDateMonthStart[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

int DateMonthLength(int year, int month) {
    static const int kLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 != 0) return 28;
    return kLength[month - 1];
}

bool DateSplit(int32_t t, DateParts* out) {
    if (t < 1 || t > kDateSerialLast) return false;
    // Counting the skipped 29 Februaries maps every year onto 366 days.
    int32_t c = (t - 1) % 1461;
    // k counts the missing leap days passed so far: three per 1461-day cycle, plus one at each 1
    // March of a common year. Serial 426 gives c = 425, k = 1, d = 426, so year 1, index 60: 1
    // March.
    int32_t k = (t - 1) / 1461 * 3 + (c <= 60 ? 0 : (c - 60) / 365);
    int32_t d = t - 1 + k;
    out->year = d / 366;
    int e = d % 366;
    int m = 12;
    while (kDateMonthStart[m - 1] > e) --m;
    out->month = m;
    out->day = e - kDateMonthStart[m - 1] + 1;
    return true;
}

bool DateSerialOf(const DateParts& d, int32_t* serial) {
    if (d.year < 0 || d.year > kDateYearLast || d.month < 1 || d.month > 12 || d.day < 1) return false;
    if (d.day > DateMonthLength(d.year, d.month)) return false;
    // In a common year, January and February precede that year's gap, so one fewer day is
    // subtracted.
    int q = d.year / 4, r = d.year % 4;
    *serial = 366 * d.year + d.day + kDateMonthStart[d.month - 1] - (r - ((r != 0 && d.month < 3) ? 1 : 0)) - 3 * q;
    return true;
}

bool DateOfValue(Real v, DateParts* out, int32_t* serial) {
    if (v.bad() || v < Real(1) || v > Real(kDateSerialLast)) return false;
    int32_t t = static_cast<int32_t>(RInt(RTrunc(v)));
    if (serial) *serial = t;
    return DateSplit(t, out);
}

int32_t DateSerialFrom(int year, int month, int day) {
    int32_t serial = -1;
    return DateSerialOf(DateParts{year, month, day}, &serial) ? serial : -1;
}

int32_t DateSerialLowering(int year, int month, int day) {
    // Must precede DateMonthLength, which indexes its table by month unchecked.
    if (year < 0 || year > kDateYearLast || month < 1 || month > 12) return -1;
    int last = DateMonthLength(year, month);
    return DateSerialFrom(year, month, day > last ? last : day);
}

bool DateIsMonthEnd(int32_t serial) {
    DateParts d;
    if (serial == kDateSerialLast) return true;
    return DateSplit(serial, &d) && d.day == DateMonthLength(d.year, d.month);
}
