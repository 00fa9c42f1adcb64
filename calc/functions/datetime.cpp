// Date serials and the basic date and time @functions: date from parts,
// today and now, day, month and year, time from parts and its parts, the
// date and time values of texts, the two 30/360 day counts and month
// arithmetic.
#include <cstring>

#include "calc/engine/fndispatch.h"
#include "calc/engine/valstack.h"
#include "calc/functions/date_serial.h"
#include "calc/functions/date_workdays.h"
#include "calc/functions/math_args.h"
#include "core/app/mainloop.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;

// The date of the top value, popped; false (nothing pushed) when it does
// not split.
bool PopDate(DateParts* d) {
    Real v = ValRealAt(0);
    ValDrop();
    return DateOfValue(v, d);
}

void PushSerial(const DateParts& d) {
    int32_t s = 0;
    if (DateSerialOf(d, &s)) ValPushLong(s);
    else ValPushErr();
}

void FnDate(int n) {
    if (n != 3) {
        ValDropNPushErr(n);
        return;
    }
    if (!ValOperandsToNumbers(3)) return;
    DateParts d;
    d.day = FnArgIntClamped();
    d.month = FnArgIntClamped();
    d.year = FnArgIntClamped();
    if (d.year >= 1900) d.year -= 1900;
    PushSerial(d);
}

// The current date serial.
int32_t Today() {
    DosDateRecord r{};
    DosGetDate(&r);
    DateParts d;
    d.year = r.year;
    d.month = r.month;
    d.day = r.day;
    int32_t s = 0;
    DateSerialOf(d, &s);
    return s;
}

void FnToday(int n) {
    ValDropN(n);
    ValPushLong(Today());
}

void FnNow(int n) {
    ValDropN(n);
    DosTimeRecord t{};
    DosGetTime(&t);
    int32_t s = Today();
    Real frac = Real(t.hour * 3600 + t.minute * 60 + t.second) / Real(kSecondsPerDay);
    ValPushRealValue(Real(s) + frac);
}

// Day, month and year offset of a serial.
template <int kField>
void DatePart(int n) {
    Real v;
    if (!FnOpcodeNumber(n, &v)) return;
    DateParts d;
    if (!DateOfValue(v, &d)) {
        ValPushErr();
        return;
    }
    ValPushLong(kField == 0 ? d.day : (kField == 1 ? d.month : d.year));
}

void FnTime(int n) {
    if (n != 3) {
        ValDropNPushErr(n);
        return;
    }
    if (!ValOperandsToNumbers(3)) return;
    int s = FnArgIntClamped();
    int m = FnArgIntClamped();
    int h = FnArgIntClamped();
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) {
        ValPushErr();
        return;
    }
    ValPushRealValue(Real(3600 * h + 60 * m + s) / Real(kSecondsPerDay));
}

// Hour, minute and second of the fractional part, in whole seconds.
template <int kField>
void TimePart(int n) {
    Real v;
    if (!FnOpcodeNumber(n, &v)) return;
    Real whole = RTrunc(v);
    if (v < Real(0) && !(whole == v)) whole = whole - Real(1);
    Real secs = RRound((v - whole) * Real(kSecondsPerDay), 0);
    if (secs.bad()) {
        ValPushErr();
        return;
    }
    int32_t t = static_cast<int32_t>(RInt(secs));
    if (t >= kSecondsPerDay) t -= kSecondsPerDay;
    if (t < 0) t = 0;
    ValPushLong(kField == 0 ? t / 3600 : (kField == 1 ? t / 60 % 60 : t % 60));
}

// Date and time values of a text: the parser must take a prefix of it and
// only blanks may follow.
void TextValue(int n, bool time) {
    if (n != 1) {
        ValDropNPushErr(n);
        return;
    }
    if (!FnArgsScreen(1, kMaskNotRef)) return;
    if (!(ValTopTag() & kTagStringMask)) return;  // anything else stays as it is
    const char* text = ValStringAt(0);
    while (*text == ' ') ++text;
    int length = static_cast<int>(std::strlen(text));
    int used = 0;
    int depth = ValDepth();
    if (length > 0) {
        if (time && g_dateFnHooks.parseTime) used = g_dateFnHooks.parseTime(text, length);
        if (!time && g_dateFnHooks.parseDate) used = g_dateFnHooks.parseDate(length, text);
    }
    bool ok = used > 0 && ValDepth() == depth + 1;
    for (int i = used; ok && i < length; ++i) ok = text[i] == ' ';
    if (!ok) {
        ValStackReset(depth);  // a value the parser pushed for a prefix
        ValDrop();
        ValPushErr();
        return;
    }
    ValCollapse(1);
}
void FnDateValue(int n) { TextValue(n, false); }
void FnTimeValue(int n) { TextValue(n, true); }

// Both dates of a 30/360 count; false with ERR pushed in their place.
bool TwoDates(int n, DateParts* s, DateParts* e) {
    if (n != 2) {
        ValDropNPushErr(n);
        return false;
    }
    if (!ValOperandsToNumbers(2)) return false;
    bool endOk = PopDate(e);
    bool startOk = PopDate(s);
    if (!endOk || !startOk) {
        ValPushErr();
        return false;
    }
    return true;
}

int32_t Days360(const DateParts& s, const DateParts& e, int d1, int d2) {
    return (e.year - s.year) * 360 + (e.month - s.month) * 30 + (d2 - d1);
}

void FnDays360Capped(int n) {
    DateParts s, e;
    if (!TwoDates(n, &s, &e)) return;
    ValPushLong(Days360(s, e, s.day < 30 ? s.day : 30, e.day < 30 ? e.day : 30));
}

void FnDays360(int n) {
    DateParts s, e;
    if (!TwoDates(n, &s, &e)) return;
    int d1 = s.day, d2 = e.day;
    auto lastOfFebruary = [](const DateParts& d) {
        bool leap = d.year % 4 == 0;
        return d.month == 2 && ((d.day == 29 && leap && d.year != 0) || (d.day == 28 && !leap));
    };
    const bool startLast = lastOfFebruary(s);
    if (startLast || d1 == 31) d1 = 30;
    if (d2 == 31 && d1 == 30) d2 = 30;
    // From the end of one February to the end of another is whole months:
    // left at 28 or 29 against the start's 30, a date counted to itself
    // would come out as -2 days.
    if (startLast && lastOfFebruary(e)) d2 = 30;
    ValPushLong(Days360(s, e, d1, d2));
}

void FnAddMonths(int n) {
    if (n < 2 || n > 4 || !FnArgsOk(n, kTagNumber)) {
        FnBadArgExit();
        return;
    }
    int rule = 0, keep31 = 1;
    if (n >= 3) {
        Real r = FnIntArg(n - 3);
        if (r < Real(0) || r > Real(2)) {
            FnBadArgExit();
            return;
        }
        rule = static_cast<int>(RInt(r));
    }
    if (n == 4) {
        Real k = FnIntArg(0);
        if (k < Real(0) || k > Real(3)) {
            FnBadArgExit();
            return;
        }
        keep31 = static_cast<int>(RInt(k));
    }
    Real count = FnIntArg(n - 2);
    DateParts d;
    if (!DateOfValue(ValRealAt(n - 1), &d) || count.bad() || RAbs(count) > Real(1e6L)) {
        FnAnswer(n, Real::Bad());
        return;
    }
    int64_t index = static_cast<int64_t>(d.month) - 1 + RInt(count);
    int64_t years = index / 12, month = index % 12;
    if (month < 0) {
        month += 12;
        --years;
    }
    int64_t year = d.year + years;
    if (year < 0 || year > kDateYearLast) {
        FnAnswer(n, Real::Bad());
        return;
    }
    d.year = static_cast<int>(year);
    d.month = static_cast<int>(month) + 1;
    if (rule == 1) d.day = 1;
    if (rule == 2) d.day = 31;
    int cap = DateMonthLength(d.year, d.month);
    if (cap == 31 && keep31 == 0) cap = 30;
    if (d.day > cap) d.day = cap;
    ValDropN(n);
    PushSerial(d);
}

}  // namespace

void FnRegisterDateTime() {
    FnRegisterOpcode(54, FnDate);
    FnRegisterOpcode(55, FnNow);
    FnRegisterOpcode(131, FnToday);
    FnRegisterOpcode(60, DatePart<0>);
    FnRegisterOpcode(61, DatePart<1>);
    FnRegisterOpcode(62, DatePart<2>);
    FnRegisterOpcode(64, FnTime);
    FnRegisterOpcode(65, TimePart<0>);
    FnRegisterOpcode(66, TimePart<1>);
    FnRegisterOpcode(67, TimePart<2>);
    FnRegisterOpcode(77, FnDateValue);
    FnRegisterOpcode(78, FnTimeValue);
    FnRegisterOpcode(137, FnDays360Capped);
    FnRegisterOpcode(214, FnDays360);
    FnRegisterExtended(214, FnDays360);
    FnRegisterExtended(286, FnAddMonths);
    FnRegisterDateWorkdays();
}
