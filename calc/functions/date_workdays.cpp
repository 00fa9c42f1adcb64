// Weekday, date-difference, date information and work-day @functions.
// Weekdays are numbered (serial + 5) mod 7: 0 is Monday and 6 Sunday for
// every date after February 1900. A weekend is a set of seven bits, the
// day of serial s being tested with the bit 64 >> (s mod 7).
#include "calc/functions/date_workdays.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "calc/engine/fndispatch.h"
#include "calc/engine/valstack.h"
#include "calc/functions/date_serial.h"
#include "calc/functions/math_args.h"
#include "calc/functions/math_kernels.h"
#include "calc/functions/stat_walk.h"
#include "core/app/restext.h"
#include "core/text/country.h"
#include "core/text/tmbcs.h"

namespace {

// Unit keywords of the date difference, in the order they are tried (the
// two-letter units first, so that a one-letter unit never takes their
// first letter).
constexpr ResTextId kUnitDays = 7108;
constexpr ResTextId kUnitMonths = 7109;
constexpr ResTextId kUnitYears = 7110;
constexpr ResTextId kUnitDaysInMonth = 7111;
constexpr ResTextId kUnitMonthsInYear = 7112;
constexpr ResTextId kUnitDaysInYear = 7113;
constexpr ResTextId kUnitOrder[6] = {kUnitDaysInMonth, kUnitMonthsInYear, kUnitDaysInYear,
                                     kUnitDays,        kUnitMonths,       kUnitYears};
// Both weekday bases name weekday 0 directly, while the month bases sit one id below January
// because months count from 1: long names run 1847 to 1853, and January's long name is 1791 + 1 =
// 1792.
constexpr ResTextId kWeekdayLong = 1847;
constexpr ResTextId kWeekdayShort = 1840;
constexpr ResTextId kMonthLong = 1791;
constexpr ResTextId kMonthShort = 1827;

// 96 is 64 | 32: serials with remainder 0 mod 7 are weekday 5 and those with remainder 1 are
// weekday 6.
constexpr uint8_t kDefaultWeekend = 96;  // weekdays 5 and 6
constexpr int kNumberTextStyleBase = 4;
constexpr uint16_t kNumberTextLimit = 512;
constexpr int kDigitsMax = 100;

int Weekday(int32_t serial) { return static_cast<int>((serial + 5) % 7); }
uint8_t WeekendBit(int32_t serial) { return static_cast<uint8_t>(64 >> (serial % 7)); }
bool IsWorkingDay(int32_t serial, uint8_t weekend) {
    // serials outside the calendar are never reached as working days
    return serial >= 0 && (WeekendBit(serial) & weekend) == 0;
}




// A date argument of these functions is good when its integer part is a
// day of the range: a time of day on 31 December 2099 is that day.
bool DayOfValue(Real v, DateParts* out, int32_t* serial = nullptr) {
    // The fraction goes before the range test, so any time on the last day still counts as that
    // day. A bad value is passed on untruncated for DateOfValue to judge.
    return DateOfValue(v.bad() ? v : RTrunc(v), out, serial);
}

// ---- weekday ----

void FnWeekday(int n) {
    Real v;
    if (!FnOpcodeNumber(n, &v)) return;
    // The upper bound is the day after the last one, so a fraction on the last day passes.
    // Anything below 1 is ERR, 0.5 included.
    if (v < Real(1) || !(v < Real(kDateSerialLast + 1))) {
        ValPushErr();
        return;
    }
    ValPushLong(Weekday(static_cast<int32_t>(RInt(RTrunc(v)))));
}

// ---- date difference ----

int MatchUnit(const char* text) {
    // The first keyword found at the start of the text decides. If characters remain after it the
    // answer is -1 at once, without trying the later units, so the order of kUnitOrder matters.
    for (ResTextId id : kUnitOrder) {
        const char* word = ResTextById(id);
        if (!*word) continue;  // no texts loaded: no unit
        const char* cursor = text;
        if (TmbcsMatchNoCase(word, cursor) == 0) return *cursor ? -1 : id;
    }
    return -1;
}


// The difference in a unit; false when a date cannot be made.
bool DateDifference(int unit, int32_t s, int32_t e, int32_t* out) {
    DateParts sd, ed;
    if (!DateSplit(s, &sd) || !DateSplit(e, &ed)) return false;
    // An end date on the last day of its month completes the month even when its day number is
    // lower: 31 January to 28 February 1901 is one full month.
    bool monthEnd = DateIsMonthEnd(e);
    // 1 when the last month is not yet complete. From 15 January to 10 March the months differ by
    // 2, but day 10 is before day 15, so the answer is 1.
    int aMonths = (ed.day < sd.day && !monthEnd) ? 1 : 0;
    // 1 when the end date has not reached the start's anniversary in its own year, with the same
    // month-end exception.
    int aYears = (ed.month < sd.month || (ed.month == sd.month && ed.day < sd.day && !monthEnd)) ? 1 : 0;
    switch (unit) {
        case kUnitDays:
            *out = e - s;
            return true;
        case kUnitMonths:
            *out = (ed.year - sd.year) * 12 + ed.month - sd.month - aMonths;
            return true;
        case kUnitYears:
            *out = ed.year - sd.year - aYears;
            return true;
        // Adding 12 keeps the dividend from going negative: the lowest case, December to January
        // with an incomplete month, is 1 - 1 - 12 + 12 = 0. From 15 November to 10 February it is
        // 2 - 1 - 11 + 12 = 2.
        case kUnitMonthsInYear:
            *out = (ed.month - aMonths - sd.month + 12) % 12;
            return true;
        case kUnitDaysInMonth: {
            if (ed.day >= sd.day) {
                *out = ed.day - sd.day;
                return true;
            }
            if (monthEnd) {
                *out = 0;
                return true;
            }
            // The end day lies before the start day, so counting begins at the start's day in the
            // month before the end date; January steps back to December of the previous year. From
            // 20 January to 10 March 1999 the count starts at 20 February and gives 18.
            int year = ed.month == 1 ? ed.year - 1 : ed.year;
            int month = ed.month == 1 ? 12 : ed.month - 1;
            int32_t d = DateSerialLowering(year, month, sd.day);
            if (d < 0) return false;
            *out = e - d;
            return true;
        }
        default: {  // days ignoring years
            // Counts from the latest anniversary of the start. From 20 November to 10 February
            // 1999 aYears is 1, so the count starts at 20 November 1998 and gives 82.
            int32_t d = DateSerialLowering(ed.year - aYears, sd.month, sd.day);
            if (d < 0) return false;
            *out = e - d;
            return true;
        }
    }
}

void FnDateDif(int n) {
    if (n != 3) {
        ValDropNPushErr(n);
        return;
    }
    // Position 0 is the top of the stack, the last argument: the unit is there, the end date at 1
    // and the start date at 2.
    static const uint8_t kMasks[3] = {kMaskString, kTagNumber, kTagNumber};
    if (!FnArgsScreenEach(3, kMasks)) return;
    int unit = MatchUnit(ValStringAt(0));
    Real sv = ValRealAt(2), ev = ValRealAt(1);
    ValDropN(3);
    DateParts sd, ed;
    int32_t s = 0, e = 0, r = 0;
    if (unit < 0 || !DayOfValue(sv, &sd, &s) || !DayOfValue(ev, &ed, &e)) {
        ValPushErr();
        return;
    }
    // DateDifference expects the earlier date first, so reversed dates are exchanged and the sign
    // is restored at the end. The month-end exception therefore applies to the later date,
    // whichever argument gave it.
    bool swapped = s > e;
    if (swapped) std::swap(s, e);
    if (!DateDifference(unit, s, e, &r)) {
        ValPushErr();
        return;
    }
    ValPushLong(swapped ? -r : r);
}

// ---- the date as text, national number text ----

void FnDateText(int n) {
    Real v;
    if (!FnOpcodeNumber(n, &v)) return;
    DateParts d;
    bool ok = DayOfValue(v, &d);
    char buffer[kNumberTextLimit] = {};
    // Without a good date or an installed dateToText hook the length is 0, which ends in ERR like
    // a hook that answers nothing.
    int length = ok && g_dateFnHooks.dateToText ? g_dateFnHooks.dateToText(d.year, d.month, d.day, buffer) : 0;
    if (length <= 0) {
        ValPushErr();
        return;
    }
    buffer[std::min<int>(length, kNumberTextLimit - 1)] = 0;
    ValPushString(buffer);
}

// Plain decimal digits of a number: no exponent, at most 18 significant
// digits, no trailing zeros after the point.
bool PlainDigits(long double x, char* out, int size) {
    long double ax = x < 0 ? -x : x;
    // Below 1e99 there are at most 99 integer digits, so with a minus sign the text still fits
    // kDigitsMax.
    if (ax >= 1e99L) return false;
    int intDigits = 1;
    // Counts the integer digits to share out the 18: 12345.6 has 5 and is printed with 13
    // decimals, and 0.5 counts as having 1 and gets 17.
    for (long double p = 10; p <= ax && intDigits < 100; p *= 10) ++intDigits;
    int decimals = 18 - intDigits;
    if (decimals < 0) decimals = 0;
    int len = std::snprintf(out, static_cast<size_t>(size), "%.*Lf", decimals, x);
    if (len <= 0 || len >= size) return false;
    // Zeros are cut only when there is a point. Large numbers are printed without decimals, and
    // cutting there would turn their integer zeros away and change the value.
    if (std::strchr(out, '.')) {
        while (len > 0 && out[len - 1] == '0') out[--len] = 0;
        if (len > 0 && out[len - 1] == '.') out[--len] = 0;
    }
    // A tiny negative number such as -1e-20 prints as minus zero with 17 decimals, which the
    // trimming leaves as "-0".
    if (std::strcmp(out, "-0") == 0) std::strcpy(out, "0");
    return len <= kDigitsMax;
}

void FnNumberText(int n) {
    if (n != 2) {
        ValDropNPushErr(n);
        return;
    }
    if (!ValOperandsToNumbers(2)) return;
    Real style = RTrunc(ValRealAt(0));
    Real x = ValRealAt(1);
    ValDropN(2);
    char digits[kDigitsMax + 32];
    char text[kNumberTextLimit] = {};
    if (style < Real(1) || style > Real(3) || !PlainDigits(x.v(), digits, sizeof digits)) {
        ValPushErr();
        return;
    }
    // Styles 1 to 3 are passed on as 5 to 7. The buffer starts zeroed, so a call that writes
    // nothing leaves an empty text, which becomes ERR below.
    CtyNumberText(digits, static_cast<uint16_t>(RInt(style) + kNumberTextStyleBase), text, kNumberTextLimit);
    text[kNumberTextLimit - 1] = 0;
    if (!text[0]) ValPushErr();
    else ValPushString(text);
}

// ---- date information ----

void FnDateInfo(int n) {
    if (n != 2 || !FnArgsOk(2, kTagNumber)) {
        FnBadArgExit();
        return;
    }
    Real code = RTrunc(ValRealAt(0));
    // A code outside 1 to 13 takes the bad-argument exit, whereas a date outside the calendar
    // answers ERR.
    if (code < Real(1) || code > Real(13)) {
        FnBadArgExit();
        return;
    }
    DateParts d;
    int32_t s = 0;
    if (!DayOfValue(ValRealAt(1), &d, &s)) {
        FnAnswer(2, Real::Bad());
        return;
    }
    ValDropN(2);
    int32_t jan1 = DateSerialFrom(d.year, 1, 1);
    int length = DateMonthLength(d.year, d.month);
    switch (RInt(code)) {
        case 1: ValPushString(ResTextById(static_cast<ResTextId>(kWeekdayLong + Weekday(s)))); break;
        case 2: ValPushString(ResTextById(static_cast<ResTextId>(kWeekdayShort + Weekday(s)))); break;
        case 3: ValPushLong(Weekday(s)); break;
        // Weeks begin on Monday and week 1 is the one holding 1 January, however short. If 1
        // January is a Wednesday (2), 5 January gives (4 + 2) / 7 + 1 = 1 and 6 January gives (5 +
        // 2) / 7 + 1 = 2.
        case 4: ValPushLong((s - jan1 + Weekday(jan1)) / 7 + 1); break;
        case 5: ValPushString(ResTextById(static_cast<ResTextId>(kMonthLong + d.month))); break;
        case 6: ValPushString(ResTextById(static_cast<ResTextId>(kMonthShort + d.month))); break;
        case 7: ValPushLong(length); break;
        case 8: ValPushLong(length - d.day); break;
        case 9: ValPushLong(DateSerialFrom(d.year, d.month, length)); break;
        case 10: ValPushRealValue(FnRoundKernel(Real(d.month) / Real(3), 1, 0)); break;
        // The year is an offset from 1900, itself a multiple of 4, so the offset can be tested
        // directly: 2000 is offset 100 and answers 1.
        case 11: ValPushLong(d.year % 4 == 0 ? 1 : 0); break;
        case 12: ValPushLong(s - jan1 + 1); break;
        default: ValPushLong(DateSerialFrom(d.year, 12, 31) - s); break;
    }
}

// ---- work days ----

// How an argument of the work-day functions came out.
enum class ArgCheck { Ok, Bad, Err, Na };

// Reads a whole-day serial from 1 to kDateSerialLast. Truncation comes first, so 0.9 becomes 0 and
// is Bad, and *out is written only on Ok.
ArgCheck DateArg(int pos, int32_t* out) {
    Real v = RTrunc(ValRealAt(pos));
    if (v.bad() || v < Real(1) || v > Real(kDateSerialLast)) return ArgCheck::Bad;
    *out = static_cast<int32_t>(RInt(v));
    return ArgCheck::Ok;
}

// State of one pass over a holiday range: the list being filled, which the caller owns, and the
// worst finding so far.
struct HolidayWalk {
    std::vector<int32_t>* list;
    ArgCheck check = ArgCheck::Ok;
};
// Takes one value of the holiday range. ERR replaces NA but not an earlier bad date, while a bad
// date or NA is recorded only if nothing was found before it. Values with other tags, such as
// labels, are passed over.
void HolidayValue(void* ctx, uint8_t tag, long double v) {
    auto* w = static_cast<HolidayWalk*>(ctx);
    if (tag & kTagNumber) {
        Real t = RTrunc(Real(v));
        if (t.bad() || t < Real(1) || t > Real(kDateSerialLast)) {
            if (w->check == ArgCheck::Ok) w->check = ArgCheck::Bad;
            return;
        }
        w->list->push_back(static_cast<int32_t>(RInt(t)));
    } else if (tag == kTagErr) {
        if (w->check != ArgCheck::Bad) w->check = ArgCheck::Err;
    } else if (tag == kTagNa) {
        if (w->check == ArgCheck::Ok) w->check = ArgCheck::Na;
    }
}

// Holidays come from a range or as a single number, and are appended unsorted with duplicates
// kept; both callers sort them. A range that cannot be walked counts as ERR.
ArgCheck HolidaysArg(int pos, std::vector<int32_t>* list) {
    uint8_t tag = ValTagAt(pos);
    if (tag == kTagRef) {
        HolidayWalk w{list};
        if (!WalkArgValues(pos, HolidayValue, &w)) return ArgCheck::Err;
        return w.check;
    }
    if (tag & kTagNumber) {
        int32_t s = 0;
        if (DateArg(pos, &s) != ArgCheck::Ok) return ArgCheck::Bad;
        list->push_back(s);
    }
    return ArgCheck::Ok;  // a label, string or blank: no holidays
}

// Builds the weekend set from digits naming weekdays 0 to 6. Since a serial's remainder mod 7 is
// its weekday plus 2, "5" sets 64 and "6" sets 32, together the default 96. A 7 anywhere means no
// weekend and overrides the other digits, though an invalid character is still Bad. A blank or
// empty text also gives no weekend, unlike an omitted argument, which keeps the default. Naming
// all seven days without a 7 is refused because no working day would remain.
ArgCheck WeekendArg(int pos, uint8_t* weekend) {
    g_fnScreenState = 0;
    FnArgScreen(pos, kMaskString | kTagBlank);
    if (g_fnScreenState != 0) return ArgCheck::Bad;
    *weekend = 0;
    if (ValTagAt(pos) == kTagBlank) return ArgCheck::Ok;
    const char* text = ValStringAt(pos);
    bool none = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '7') none = true;
        else if (*p >= '0' && *p <= '6') *weekend |= static_cast<uint8_t>(64 >> ((*p - '0' + 2) % 7));
        else return ArgCheck::Bad;
    }
    if (none) *weekend = 0;
    return *weekend == 0x7F ? ArgCheck::Bad : ArgCheck::Ok;
}

// Reads the holidays and weekend arguments (positions below the two
// leading ones); false when the function has answered.
bool WorkdayOptions(int n, std::vector<int32_t>* holidays, uint8_t* weekend) {
    *weekend = kDefaultWeekend;
    // The weekend is the fourth argument, at position 0; the holidays are the third, at position 0
    // of three or 1 of four. A bad weekend answers before the holidays are read.
    ArgCheck check = ArgCheck::Ok;
    if (n == 4) check = WeekendArg(0, weekend);
    if (check == ArgCheck::Ok && n >= 3) check = HolidaysArg(n - 3, holidays);
    switch (check) {
        case ArgCheck::Ok: return true;
        case ArgCheck::Err: FnAnswer(n, Real::Bad()); return false;
        case ArgCheck::Na:
            ValDropN(n);
            ValPushNa();
            return false;
        default: FnBadArgExit(); return false;
    }
}

// Checks the arguments both work-day functions share: a start date, then a whole number that is a
// signed day count in one and a date in the other. Hence the second is limited only in size here,
// and FnWorkdays tests it again as a date.
bool LeadingArgs(int n, int32_t* first, Real* second) {
    if (n < 2 || n > 4) {
        FnBadArgExit();
        return false;
    }
    // The screen state is cleared once and read after both screens, so a failure of either
    // argument is seen.
    g_fnScreenState = 0;
    FnArgScreen(n - 1, kTagNumber);
    FnArgScreen(n - 2, kTagNumber);
    if (g_fnScreenState != 0 || DateArg(n - 1, first) != ArgCheck::Ok) {
        FnBadArgExit();
        return false;
    }
    *second = RTrunc(ValRealAt(n - 2));
    if (second->bad() || RAbs(*second) > Real(2147483647)) {
        FnBadArgExit();
        return false;
    }
    return true;
}

// Finds the date a number of working days away in two passes: the first counts off days outside
// the weekend, and the second moves the result on by one working day for each holiday met. The
// start date itself is never counted, and a count of 0 returns it even if it is a weekend day or
// holiday.
void FnWorkday(int n) {
    int32_t start = 0;
    Real daysArg;
    if (!LeadingArgs(n, &start, &daysArg)) return;
    std::vector<int32_t> holidays;
    uint8_t weekend = 0;
    if (!WorkdayOptions(n, &holidays, &weekend)) return;
    int64_t days = RInt(daysArg);
    ValDropN(n);
    if (days == 0) {
        ValPushLong(start);
        return;
    }
    int step = days > 0 ? 1 : -1;
    int64_t left = days > 0 ? days : -days;
    int64_t end = start;
    // Once the walk leaves the calendar it cannot come back: ERR.
    auto outside = [](int64_t s) { return s < 1 || s > kDateSerialLast; };
    while (left > 0 && !outside(end)) {
        end += step;
        if (!outside(end) && IsWorkingDay(static_cast<int32_t>(end), weekend)) --left;
    }
    // Holidays must be in walking order, because each one can extend the stretch and bring the
    // next inside. Going forward from a Friday by 1 gives Monday; if Monday and Tuesday are
    // holidays, the end moves to Tuesday and then Wednesday.
    if (step > 0) std::sort(holidays.begin(), holidays.end());
    else std::sort(holidays.begin(), holidays.end(), [](int32_t a, int32_t b) { return a > b; });
    for (size_t i = 0; i < holidays.size() && !outside(end); ++i) {
        int32_t h = holidays[i];
        bool inside = step > 0 ? (h >= start + 1 && h <= end) : (h >= end && h <= start - 1);
        bool repeated = i > 0 && holidays[i - 1] == h;
        // A holiday on the weekend cost nothing in the first pass, and a repeated one has already
        // been paid for, so neither moves the end.
        if (!inside || repeated || !IsWorkingDay(h, weekend)) continue;
        // Stops at the next day outside the weekend without asking whether it is a holiday; the
        // following turns of the loop do that.
        do {
            end += step;
        } while (!outside(end) && !IsWorkingDay(static_cast<int32_t>(end), weekend));
    }
    if (outside(end)) ValPushErr();
    else ValPushLong(static_cast<int32_t>(end));
}

// Counts the working days from start to end with both ends included, so a single working day gives
// 1. Reversed dates give the same count negated.
void FnWorkdays(int n) {
    int32_t start = 0, end = 0;
    Real endArg;
    if (!LeadingArgs(n, &start, &endArg)) return;
    if (DateArg(n - 2, &end) != ArgCheck::Ok) {
        FnBadArgExit();
        return;
    }
    std::vector<int32_t> holidays;
    uint8_t weekend = 0;
    if (!WorkdayOptions(n, &holidays, &weekend)) return;
    ValDropN(n);
    bool swapped = start > end;
    if (swapped) std::swap(start, end);
    std::sort(holidays.begin(), holidays.end());
    size_t h = 0;
    int32_t count = 0;
    // Dates and sorted holidays advance together, so the list is passed over once. Repeated
    // holidays do no harm, and a holiday on a weekend is not subtracted twice because a day is
    // counted only if it is neither.
    for (int32_t s = start; s <= end; ++s) {
        while (h < holidays.size() && holidays[h] < s) ++h;
        bool holiday = h < holidays.size() && holidays[h] == s;
        if (!holiday && IsWorkingDay(s, weekend)) ++count;
    }
    ValPushLong(swapped ? -count : count);
}

}  // namespace

// The handlers registered as opcodes drop their arguments and push ERR on a wrong argument count,
// while the extended ones leave through FnBadArgExit.
void FnRegisterDateWorkdays() {
    FnRegisterOpcode(141, FnWeekday);
    FnRegisterOpcode(142, FnDateDif);
    FnRegisterOpcode(144, FnNumberText);
    FnRegisterOpcode(145, FnDateText);
    FnRegisterExtended(240, FnDateInfo);
    FnRegisterExtended(254, FnWorkday);
    FnRegisterExtended(285, FnWorkdays);
}
