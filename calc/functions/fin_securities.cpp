// Securities and the extended financial @functions: price, yield, accrued
// interest and duration of coupon securities with their day counts and
// coupon-date stepping; annuities due, loan schedules, rate search,
// modified internal rate of return, mortgage payment and fixed declining
// balance. Coupon dates are always stepped from the anchor date (maturity
// or the first interest date) by whole multiples of the period, so the
// day adjustment of one step never carries into the next.
#include <cmath>
#include <vector>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "calc/functions/date_serial.h"
#include "calc/functions/fin_annuity.h"
#include "calc/functions/fin_num.h"
#include "calc/functions/fin_securities.h"

namespace {

// End-of-month mode of the evaluation in progress: set from the maturity
// (or the first interest date) before any coupon date is stepped.
bool g_monthEndMode = false;

// The serial of a date, -1 when it does not exist.

bool IsLeapYear(int year) { return DateMonthLength(year, 2) == 29; }

// 1900 counts as a leap year for the serials, but not for the 30/360 count.
bool IsLastOfFebruary30360(const DateParts& d) {
    if (d.month != 2) return false;
    // The year counts from 1900, so year 0 is 1900 and is treated here as a 28-day February: 28
    // February 1900 is the last day, and the extra serial for the 29th is not.
    bool leap = d.year != 0 && IsLeapYear(d.year);
    return d.day == (leap ? 29 : 28);
}



// Years between two dates (start <= end), with a month-end end date
// counting as reaching the anniversary.
int WholeYears(int32_t e, const DateParts& a, const DateParts& b) {
    // The parameter e is the serial of b, needed for the month-end test. From 29 February 2000 to
    // 28 February 2001 the day is lower, but the end date closes its month, so this is one whole
    // year and not zero.
    bool short_ = b.month < a.month || (b.month == a.month && b.day < a.day && !DateIsMonthEnd(e));
    return b.year - a.year - (short_ ? 1 : 0);
}

}  // namespace

// Each month counts as 30 days and each year as 360. The result is negative when b precedes a, and
// 0 when either serial cannot be split. From 31 January to 31 March both days become 30, giving 2
// * 30 + 0 = 60.
int32_t FnDays30360(int32_t a, int32_t b) {
    DateParts s, e;
    if (!DateSplit(a, &s) || !DateSplit(b, &e)) return 0;
    int d1 = s.day, d2 = e.day;
    if (IsLastOfFebruary30360(s) || d1 == 31) d1 = 30;
    // This must follow the adjustment of d1, because an end on the 31st is lowered only when the
    // start counts as the 30th. From 15 to 31 January is therefore 16 days, while from 30 to 31
    // January is 0.
    if (d2 == 31 && d1 == 30) d2 = 30;
    return (e.year - s.year) * 360 + (e.month - s.month) * 30 + (d2 - d1);
}

// Basis 0 is the 30/360 count and basis 1 the difference of the serials. Bases 2 and 3 take whole
// years at 360 or 365 days plus the actual days left over: from 1 January 2001 to 11 January 2002
// they give 370 and 375. Swapping the dates flips the sign.
int32_t FnDaysByBasis(int32_t a, int32_t b, int basis) {
    if (a == b) return 0;
    if (basis == 0) return FnDays30360(a, b);
    if (basis == 1) return b - a;
    // Whole years and the days ignoring years, counted from the earlier date.
    int sign = 1;
    int32_t s = a, e = b;
    if (s > e) {
        std::swap(s, e);
        sign = -1;
    }
    DateParts sd, ed;
    if (!DateSplit(s, &sd) || !DateSplit(e, &ed)) return 0;
    int years = WholeYears(e, sd, ed);
    int32_t anniversary = DateSerialLowering(sd.year + years, sd.month, sd.day);
    // An anniversary without a serial adds no leftover days, so the count falls back to the whole
    // years alone.
    int32_t days = anniversary < 0 ? 0 : e - anniversary;
    return sign * (years * (basis == 2 ? 360 : 365) + days);
}

// Under basis 0 the 30th closes any month, so a maturity on 30 January also turns month-end
// stepping on.
bool FnIsMonthEnd(int32_t date, int basis) {
    if (DateIsMonthEnd(date)) return true;
    DateParts d;
    return basis == 0 && DateSplit(date, &d) && d.day == 30;
}

// Whole years plus the part since the last anniversary of a, which is counted by the basis and
// divided by that basis's year length. Under basis 0, 1 March 2001 to 1 September 2002 is 1 +
// 180/360 = 1.5. A date or anniversary that cannot be formed sets f.bad.
long double FnYearFraction(FinCalc& f, int32_t a, int32_t b, int basis) {
    DateParts s, e;
    if (!DateSplit(a, &s) || !DateSplit(b, &e)) {
        f.bad = true;
        return 0;
    }
    int years;
    int anniversaryYear;
    if (s.month < e.month || (s.month == e.month && s.day <= e.day)) {
        years = e.year - s.year;
        // On the anniversary itself the answer is a whole number, so no day count is needed.
        if (s.month == e.month && s.day == e.day) return years;
        anniversaryYear = e.year;
    } else {
        years = e.year - s.year - 1;
        anniversaryYear = e.year - 1;
    }
    int32_t anniversary = DateSerialLowering(anniversaryYear, s.month, s.day);
    if (anniversary < 0) {
        f.bad = true;
        return 0;
    }
    int length = 360;
    // Under basis 1 the year length follows the year of the end date, even when the last
    // anniversary falls in the year before.
    if (basis == 1) length = IsLeapYear(e.year) ? 366 : 365;
    else if (basis == 3) length = 365;
    return years + static_cast<long double>(FnDaysByBasis(anniversary, b, basis)) / length;
}

// Moves a date by months, backwards when negative, and returns -1 if the result leaves the years
// 1900 to 2099. The day is fitted to the target month. In month-end mode the flag chooses the day
// used in 31-day months: 30 for zero, 31 otherwise. Coupon code passes the basis as the flag, so
// 30/360 dates stay on the 30th.
int32_t FnAddMonths(int32_t date, int months, int flag) {
    DateParts d;
    if (!DateSplit(date, &d)) return -1;
    int index = d.month - 1 + months;
    // Integer division truncates toward zero, so negative indexes need their own rounding down.
    // February less 6 months has index 1 - 6 = -5: the year drops by (11 + 5) / 12 = 1 and the
    // next line gives month 7 + 1 = 8, August of the year before.
    int year = d.year + (index >= 0 ? index / 12 : -((11 - index) / 12));
    int month = ((index % 12) + 12) % 12 + 1;
    if (year < 0 || year > 199) return -1;
    int day = d.day;
    if (month == 2) {
        int last = IsLeapYear(year) ? 29 : 28;
        // Any day past the 28th becomes the last of February. Outside month-end mode nothing
        // restores it later, which is why callers step from the anchor date and never from a
        // previous result.
        if (g_monthEndMode || day > 28) day = last;
    } else if (month == 4 || month == 6 || month == 9 || month == 11) {
        if (g_monthEndMode || day > 30) day = 30;
    } else if (g_monthEndMode) {
        day = flag ? 31 : 30;
    }
    return DateSerialFrom(year, month, day);
}

// The mode stays in force until the next call, so code that steps dates must set it first or it
// inherits the choice of whichever function ran before.
void FnSetMonthEndMode(bool on) { g_monthEndMode = on; }

// Counts the coupons after settlement up to and including maturity, stepping back from maturity.
// With maturity 15 November 2003, settlement 15 February 2002 and a period of 6 months, the steps
// reach May 2003, November 2002, May 2002 and then November 2001, which ends the loop with a count
// of 4. The month-end mode must be set beforehand.
int FnCouponCount(int32_t settlement, int32_t maturity, int period, int basis) {
    if (settlement >= maturity) return 0;
    int count = 0;
    for (int k = 1; k < 2400; ++k) {
        ++count;
        // A step before 1900 ends the count without an error; FnCouponDates reports that same case
        // as -1.
        int32_t d = FnAddMonths(maturity, -period * k, basis);
        if (d < 0 || d <= settlement) break;
    }
    return count;
}

// Finds the coupon dates on either side of settlement and returns what kind asks for: 1 the days
// in the period, 2 the days from settlement to the next coupon, 3 the days since the previous one,
// 4 the next date, and any other value the previous date. A settlement on a coupon date takes that
// date as the previous one. It depends on the month-end mode like FnCouponCount.
int32_t FnCouponDates(int32_t settlement, int32_t maturity, int period, int basis, int kind) {
    int32_t next = maturity, prev = maturity;
    for (int k = 1; k < 2400; ++k) {
        int32_t d = FnAddMonths(maturity, -period * k, basis);
        if (d < 0) return -1;
        if (d <= settlement) {
            prev = d;
            break;
        }
        next = d;
    }
    switch (kind) {
        case 1: return FnDaysByBasis(prev, next, basis);
        case 2: return FnDaysByBasis(settlement, next, basis);
        case 3: return FnDaysByBasis(prev, settlement, basis);
        case 4: return next;
        default: return prev;
    }
}

namespace {

// ---- argument checks ----

// Argument counts outside Min..Max go through the bad-argument exit.
template <int Min, int Max>
bool Count(int n) {
    if (n < Min || n > Max) {
        FnBadArgExit();
        return false;
    }
    return true;
}

// The count and the kinds of the arguments of an extended function; a[]
// gets them in argument order.
template <int Min, int Max>
bool ExtendedArgs(int n, long double* a) {
    // The count is checked first, so no more than Max values are written; callers must size a[] to
    // at least Max.
    return Count<Min, Max>(n) && FinArgsExtended(n, a);
}

// The comparison is made before any cast, so a fractional basis such as 1.5 is refused instead of
// being truncated to 1.
bool BasisOk(long double basis) { return basis == 0 || basis == 1 || basis == 2 || basis == 3; }

// A date argument: truncated, 1..73050.
bool DateArg(FinCalc& f, long double v, int32_t* out) {
    long double t = f.Trunc(v);
    // The range is tested while the value is still a long double, so the cast below cannot
    // overflow.
    if (f.bad || t < 1 || t > kDateSerialLast) return false;
    *out = static_cast<int32_t>(t);
    return true;
}

// Months between coupons for a yearly frequency. Zero marks an unsupported frequency, and callers
// must reject it before stepping, since a period of 0 would never move the date.
int PeriodOfFrequency(long double freq) {
    if (freq == 1) return 12;
    if (freq == 2) return 6;
    if (freq == 4) return 3;
    if (freq == 12) return 1;
    return 0;
}

// Pushes ERR in place of the arguments.
void Err(int n) { ValDropNPushErr(n); }

// The common checks of price, yield and duration; false when the result is
// already on the stack.
struct Bond {
    int32_t settlement, maturity;
    // The coupon is a yearly rate as a fraction and the redemption is per 100 of face value.
    // yieldOrPrice holds the price when the yield is sought, and the yield for price and duration.
    long double coupon, yieldOrPrice, redemption, freq;
    int period, basis;
};
// Reads settlement, maturity, coupon and yield or price, then the optional redemption, frequency
// and basis, with defaults 100, 2 and 0. Without hasRedemption the frequency moves up to argument
// 4. A bad basis leaves through the bad-argument exit, while other invalid values push ERR.
bool BondArgs(int n, const long double* a, bool hasRedemption, Bond* b, FinCalc& f) {
    b->coupon = a[2];
    b->yieldOrPrice = a[3];
    int next = 4;
    b->redemption = 100;
    if (hasRedemption && n > next) b->redemption = a[next++];
    b->freq = n > next ? a[next++] : 2;
    long double basis = n > next ? a[next] : 0;
    if (!BasisOk(basis)) {
        FnBadArgExit();
        return false;
    }
    b->basis = static_cast<int>(basis);
    b->period = PeriodOfFrequency(b->freq);
    if (!DateArg(f, a[0], &b->settlement) || !DateArg(f, a[1], &b->maturity) || b->settlement >= b->maturity ||
        b->coupon < 0 || b->yieldOrPrice < 0 || b->redemption < 0 || b->period == 0) {
        Err(n);
        return false;
    }
    return true;
}

// The coupon quantities of a bond at its settlement.
struct Coupons {
    int count;
    // Here a is the days from the previous coupon to settlement, e the days in the coupon period,
    // and dsc the days from settlement to the next coupon.
    long double a, e, dsc;
};
bool CouponsOf(const Bond& b, Coupons* c) {
    // The mode has to be set before the count and both dates are found, or they would be stepped
    // with the setting left by an earlier evaluation.
    FnSetMonthEndMode(FnIsMonthEnd(b.maturity, b.basis));
    c->count = FnCouponCount(b.settlement, b.maturity, b.period, b.basis);
    int32_t prev = FnCouponDates(b.settlement, b.maturity, b.period, b.basis, 5);
    int32_t next = FnCouponDates(b.settlement, b.maturity, b.period, b.basis, 4);
    if (prev < 0 || next < 0) return false;
    c->a = FnDaysByBasis(prev, b.settlement, b.basis);
    c->e = FnDaysByBasis(prev, next, b.basis);
    // Taken as a difference and not counted separately, so the elapsed and remaining parts add up
    // to the period under every basis.
    c->dsc = c->e - c->a;
    return c->e != 0;
}

// Price per 100 of face value without the accrued interest: the coupons and redemption discounted
// at y, less the coupon share earned by the seller. With two coupons left, settlement on a coupon
// date and coupon and yield both 0.08 at frequency 2, this is 4/1.04 + 104/1.0816 = 100.
long double BondPrice(FinCalc& f, const Bond& b, const Coupons& c, long double y) {
    long double fq = b.freq, k = f.Check(100 * b.coupon / fq), r = b.redemption;
    long double w = f.Div(c.dsc, c.e);
    long double accrued = f.Div(f.Check(k * c.a), c.e);
    // In the last coupon period the discount is simple interest over the fraction w, not a power.
    if (c.count <= 1) {
        return f.Check(f.Div(k + r, 1 + f.Check(w * y / fq)) - accrued);
    }
    long double v = 1 + y / fq;
    long double sum = f.Div(r, f.Pow(v, c.count - 1 + w));
    // The first coupon is w periods away and each later one a full period more, so the last
    // exponent, count - 1 + w, is the one used for the redemption.
    for (int i = 0; i < c.count && !f.bad; ++i) sum = f.Check(sum + f.Div(k, f.Pow(v, i + w)));
    return f.Check(sum - accrued);
}

void FnPrice(int n) {
    long double a[7];
    if (!ExtendedArgs<4, 7>(n, a)) return;
    FinCalc f;
    Bond b;
    if (!BondArgs(n, a, true, &b, f)) return;
    Coupons c;
    if (!CouponsOf(b, &c)) {
        Err(n);
        return;
    }
    FinFinish(n, f, BondPrice(f, b, c, b.yieldOrPrice));
}

// The last coupon period has a closed form, the inverse of the simple-interest price. Otherwise
// Newton's method adjusts y until BondPrice returns the given price. f.bad is set if 99 steps do
// not converge.
long double BondYield(FinCalc& f, const Bond& b, const Coupons& c) {
    long double fq = b.freq, p = b.yieldOrPrice, r = b.redemption, cp = b.coupon;
    if (c.count <= 1) {
        // Both amounts are per unit of face value: paid is the price plus accrued interest, due
        // the redemption plus the final coupon.
        long double paid = p / 100 + f.Div(c.a, c.e) * cp / fq;
        long double due = r / 100 + cp / fq;
        return f.Check(f.Div(due - paid, paid) * fq * f.Div(c.e, c.dsc));
    }
    long double t = FnYearFraction(f, b.settlement, b.maturity, b.basis);
    // A starting yield that spreads the premium or discount over the remaining years t. At a price
    // of 100 it reduces to 100 * cp * t / (100 * t), the coupon rate itself.
    long double y = f.Div(100 * cp * t - (p - 100), 100 * t + t * (p - 100) / 2 + (p - 100) / 4);
    long double k = 100 * cp / fq, w = f.Div(c.dsc, c.e);
    for (int step = 0; step < 99 && !f.bad; ++step) {
        long double v = 1 + y / fq;
        long double price = BondPrice(f, b, c, y);
        long double slope = 0;
        // The derivative of the price by y. A coupon k / v^(i-1+w) contributes -k * (i-1+w) / (fq
        // * v^(i+w)). Accrued interest does not depend on y and drops out.
        for (int i = 1; i <= c.count && !f.bad; ++i)
            slope = f.Check(slope - f.Div(k * (i - 1 + w), fq * f.Pow(v, i + w)));
        slope = f.Check(slope - f.Div(r * (c.count - 1 + w), fq * f.Pow(v, c.count + w)));
        long double delta = f.Div(p - price, slope);
        if (f.bad) break;
        // Convergence is judged by the size of the next correction, not by the price error, and y
        // is returned without that last correction.
        if (fabsl(delta) < 1e-10L) return y;
        y = f.Check(y + delta);
    }
    f.bad = true;
    return 0;
}

void FnYield(int n) {
    long double a[7];
    if (!ExtendedArgs<4, 7>(n, a)) return;
    FinCalc f;
    Bond b;
    if (!BondArgs(n, a, true, &b, f)) return;
    Coupons c;
    // BondYield divides by the remaining days in the last coupon period, so a zero there is turned
    // into ERR first.
    if (!CouponsOf(b, &c) || c.dsc == 0) {
        Err(n);
        return;
    }
    FinFinish(n, f, BondYield(f, b, c));
}

// Duration and modified duration.
void Duration(int n, bool modified) {
    long double a[6];
    if (!ExtendedArgs<4, 6>(n, a)) return;
    FinCalc f;
    Bond b;
    if (!BondArgs(n, a, false, &b, f)) return;
    Coupons c;
    if (!CouponsOf(b, &c)) {
        Err(n);
        return;
    }
    long double fq = b.freq, e = c.e;
    // Except under basis 1 the period has its nominal length, for example 180 or 182.5 days at two
    // coupons a year, not the length counted between the coupon dates.
    if (b.basis == 0 || b.basis == 2) e = 360 / fq;
    else if (b.basis == 3) e = 365 / fq;
    long double w = f.Div(e - c.a, e), v = 1 + b.yieldOrPrice / fq, k = 100 * b.coupon / fq;
    long double weighted = 0, plain = 0;
    for (int i = 1; i <= c.count && !f.bad; ++i) {
        // Numerator and denominator are both multiplied by v to the power count - 1 + w. That
        // cancels the fractional exponent and leaves the redemption as a plain 100.
        long double vp = f.Pow(v, c.count - i);
        weighted = f.Check(weighted + k * (i - 1 + w) * vp);
        plain = f.Check(plain + k * vp);
    }
    long double tn = c.count - 1 + w;
    long double d = f.Div(weighted + 100 * tn, fq * (plain + 100));
    if (modified) d = f.Div(d, v);
    FinFinish(n, f, d);
}
void FnDuration(int n) { Duration(n, false); }
void FnModifiedDuration(int n) { Duration(n, true); }

// Accrued interest of a security with periodic coupons.
void FnAccrued(int n) {
    long double a[7];
    if (!ExtendedArgs<4, 7>(n, a)) return;
    FinCalc f;
    long double coupon = a[3], par = n > 4 ? a[4] : 100, freq = n > 5 ? a[5] : 2, basisArg = n > 6 ? a[6] : 0;
    if (!BasisOk(basisArg)) {
        FnBadArgExit();
        return;
    }
    int basis = static_cast<int>(basisArg), period = PeriodOfFrequency(freq);
    int32_t settlement, issue, first;
    if (!DateArg(f, a[0], &settlement) || !DateArg(f, a[1], &issue) || !DateArg(f, a[2], &first) ||
        issue >= first || settlement < issue || coupon < 0 || par <= 0 || period == 0) {
        Err(n);
        return;
    }
    if (settlement == issue) {
        FinFinish(n, f, 0);
        return;
    }
    FnSetMonthEndMode(FnIsMonthEnd(first, basis));
    // Basis 1 divides by the actual days of the period, the others by a nominal length such as 360
    // / 2 = 180.
    auto length = [&](int32_t from, int32_t to) -> long double {
        if (basis == 1) return FnDaysByBasis(from, to, 1);
        return (basis == 3 ? 365 : 360) / freq;
    };
    long double sum = 0;
    if (settlement > first) {
        int32_t start = first, end = first;
        // Ends with start < settlement <= end, the period that contains settlement. start must
        // take the old end before end is stepped.
        for (int k = 1; end < settlement; ++k) {
            start = end;
            end = FnAddMonths(first, period * k, basis);
            if (end < 0 || k > 2400) {
                Err(n);
                return;
            }
        }
        // A settlement exactly on a later coupon date has nothing accrued, so sum stays 0.
        if (end != settlement) sum = f.Div(FnDaysByBasis(start, settlement, basis), length(start, end));
    } else {
        int32_t end = first;
        // Walks back from the first interest date over regular periods until the issue is covered,
        // cutting each to the span from issue to settlement. With issue 1 January, first date 1
        // October, settlement 1 July, frequency 2 and basis 0, the pieces are 90/180 + 90/180 = 1
        // period. This handles long and short first periods alike.
        for (int k = 1; end > issue; ++k) {
            int32_t start = FnAddMonths(first, -period * k, basis);
            if (start < 0 || k > 2400) {
                Err(n);
                return;
            }
            int32_t from = start > issue ? start : issue;
            int32_t to = end < settlement ? end : settlement;
            if (from < to) sum = f.Check(sum + f.Div(FnDaysByBasis(from, to, basis), length(start, end)));
            end = start;
        }
    }
    FinFinish(n, f, f.Check(sum * coupon / freq * par));
}

// Days between two dates by a day-count basis.
void FnDaysBasis(int n) {
    long double a[3];
    if (!ExtendedArgs<2, 3>(n, a)) return;
    FinCalc f;
    long double basis = n == 3 ? a[2] : 0;
    if (!BasisOk(basis)) {
        FnBadArgExit();
        return;
    }
    int32_t s, e;
    if (!DateArg(f, a[0], &s) || !DateArg(f, a[1], &e)) {
        Err(n);
        return;
    }
    FinFinish(n, f, FnDaysByBasis(s, e, static_cast<int>(basis)));
}

// Years between settlement and maturity for the interest-at-maturity forms,
// months counted from March so that February ends the year.
long double MaturityYears(FinCalc& f, int32_t settlement, int32_t maturity) {
    DateParts s, m;
    DateSplit(settlement, &s);
    DateSplit(maturity, &m);
    auto monthTerm = [&f](const DateParts& d, int* year) {
        // January and February belong to the year before. The truncated month terms then differ by
        // the days between months: March gives 122 and May 183, 61 days apart, and December to
        // January is 397 to 428, 31 days.
        if (d.month <= 2) {
            --*year;
            return f.Trunc(30.6L * d.month + 397.8L);
        }
        return f.Trunc(30.6L * (d.month + 1));
    };
    int y1 = s.year, y2 = m.year;
    long double m1 = monthTerm(s, &y1), m2 = monthTerm(m, &y2);
    return (y2 - y1) + ((m2 - m1) + (m.day - s.day)) / 365.0L;
}

void AtMaturity(int n, bool yield) {
    long double a[6];
    if (!ExtendedArgs<4, 6>(n, a)) return;
    if (n == 6) {
        // With a basis, the periodic form at two coupons a year.
        ValDropN(n);
        // The values are pushed back with a frequency inserted before the basis, making the seven
        // arguments that FnPrice and FnYield read from the stack. Those handlers repeat the checks
        // and leave the result.
        for (int i = 0; i < 5; ++i) ValPushLongDouble(a[i]);
        ValPushInt(2);
        ValPushLongDouble(a[5]);
        if (yield) FnYield(7);
        else FnPrice(7);
        return;
    }
    FinCalc f;
    int32_t settlement, maturity;
    long double coupon = a[2], yp = a[3], r = n == 5 ? a[4] : 100;
    if (!DateArg(f, a[0], &settlement) || !DateArg(f, a[1], &maturity) || settlement >= maturity || coupon < 0 ||
        yp < 0 || r < 0) {
        Err(n);
        return;
    }
    long double t = MaturityYears(f, settlement, maturity);
    long double v;
    // Simple interest over t years. A coupon of 0.08 with redemption 100 and t = 1 pays 108 at the
    // end; at a yield of 0.06 the price is 108 / 1.06, about 101.89, and this line turns that
    // price back into 0.06.
    if (yield) v = f.Div(r + 100 * coupon * t - yp, f.Check(yp * t));
    else v = f.Div(r + 100 * coupon * t, 1 + f.Check(yp * t));
    FinFinish(n, f, v);
}
void FnPriceMat(int n) { AtMaturity(n, false); }
void FnYieldMat(int n) { AtMaturity(n, true); }

// Interest accrued since the last coupon date or the issue.
void FnCouponInterest(int n) {
    long double a[8];
    if (!ExtendedArgs<3, 8>(n, a)) return;
    FinCalc f;
    long double rate = a[2], par = n > 3 ? a[3] : 100, freq = n > 4 ? a[4] : 2;
    long double dayFlag = n > 7 ? a[7] : 0;
    // Monthly and quarterly coupons are not supported here, unlike in PeriodOfFrequency.
    int period = freq == 1 ? 12 : (freq == 2 ? 6 : 0);
    if (period == 0 || par <= 0 || (dayFlag != 0 && dayFlag != 1)) {
        FnBadArgExit();
        return;
    }
    int32_t settlement, maturity, issue = 0, first = 0;
    if (!DateArg(f, a[0], &settlement) || !DateArg(f, a[1], &maturity) ||
        (n > 5 && a[5] != 0 && !DateArg(f, a[5], &issue)) || (n > 6 && a[6] != 0 && !DateArg(f, a[6], &first))) {
        Err(n);
        return;
    }
    if ((first && first > maturity) || (first && issue >= first) ||
        (issue && (settlement < issue || maturity < issue))) {
        Err(n);
        return;
    }
    // Clears any mode left by an earlier function. With it off, the flag passed to FnAddMonths has
    // no effect.
    FnSetMonthEndMode(false);
    long double d, k = 0;
    // Counts from the latest coupon date when settlement has reached the first coupon, or when
    // neither issue nor first coupon is given. Otherwise interest runs from the issue.
    if ((first && settlement >= first) || (!issue && !first)) {
        int32_t c = -1;
        if (first) {
            for (int step = 0; step < 2400; ++step) {
                int32_t next = FnAddMonths(first, period * step, 0);
                if (next < 0 || next > settlement) break;
                c = next;
            }
        } else {
            for (int step = 0; step < 2400; ++step) {
                int32_t back = FnAddMonths(maturity, -period * step, 0);
                if (back < 0) break;
                if (back <= settlement) {
                    c = back;
                    break;
                }
            }
        }
        if (c < 0) {
            Err(n);
            return;
        }
        d = settlement - c;
    } else {
        int32_t s1 = FnAddMonths(settlement, -period, 0);
        int32_t twoPeriods = FnAddMonths(issue, 2 * period, 0);
        // Interest from the issue needs an issue date, and a first coupon two or more periods
        // after it is refused.
        if (!issue || s1 < 0 || (first && twoPeriods >= 0 && twoPeriods <= first)) {
            Err(n);
            return;
        }
        // When the issue lies more than one period back, that full period is added as k years and
        // d holds only the odd days before it. With frequency 2, issue 1 January and settlement 1
        // August, s1 is 1 February, so d = 31 and k = 0.5.
        if (issue < s1) {
            d = s1 - issue;
            k = freq == 2 ? 0.5L : 1;
        } else {
            d = settlement - issue;
        }
        // The default flag counts one extra day, but only for interest that runs from the issue.
        if (dayFlag == 0) d += 1;
    }
    // A half-year period can have up to 184 days; the cap at 182.5 keeps its interest from
    // exceeding 182.5 / 365 = half a year.
    long double days = (freq == 2 && d > 182) ? 182.5L : d;
    // The interest per 100 is rounded to 7 places before it is scaled by par. Truncation follows,
    // so changing this order can change the result.
    long double interest = f.Round(f.Check(100 * rate * (days / 365 + k)), 7);
    FinFinish(n, f, f.Trunc(f.Check(interest * par / 100)));
}

// ---- annuities with type and the loan schedule ----

// Optional type argument: 0 or 1.
bool TypeArg(long double v, int* out) {
    if (v != 0 && v != 1) return false;
    *out = static_cast<int>(v);
    return true;
}

// Payments at the start of a period earn one more period of interest, so each due form corrects
// one input by 1 + r and uses the ordinary formula. Here the principal is divided by it: 110 at a
// rate of 0.1 is paid off like 100.
long double PaymentDue(FinCalc& f, long double principal, long double r, long double n) {
    return FinPayment(f, f.Div(principal, 1 + r), r, n);
}
long double PresentValueDue(FinCalc& f, long double payment, long double r, long double n) {
    return FinPresentValue(f, f.Check(payment * (1 + r)), r, n);
}
long double FutureValueDue(FinCalc& f, long double payment, long double r, long double n) {
    return FinFutureValue(f, f.Check(payment * (1 + r)), r, n);
}
long double TermDue(FinCalc& f, long double payment, long double r, long double fv) {
    return FinTerm(f, payment, r, f.Div(fv, 1 + r));
}

// The future value of the payments plus that of a starting amount pv, which compounds over the
// full term whatever the type.
long double FutureValueEx(FinCalc& f, long double payment, long double r, long double term, int type,
                          long double pv) {
    if (term <= 0) f.bad = true;
    long double v = type ? FutureValueDue(f, payment, r, term) : FinFutureValue(f, payment, r, term);
    if (pv != 0) v = f.Check(v + f.Check(pv * f.Pow(1 + r, term)));
    return v;
}

long double PaymentEx(FinCalc& f, long double principal, long double r, long double term, int type, long double fv) {
    long double p = type ? PaymentDue(f, principal, r, term) : FinPayment(f, principal, r, term);
    if (fv != 0) {
        // Without interest the correction is its limit: the future value
        // spread evenly over the term.
        long double correction = r == 0 ? f.Div(-fv, term) : f.Div(f.Check(fv * r), 1 - f.Pow(1 + r, term));
        if (type) correction = f.Div(correction, 1 + r);
        // For a positive rate the correction is negative, so subtracting it raises the payment.
        // Without interest, a future value of 120 over 12 periods adds 10 to each payment.
        p = f.Check(p - correction);
    }
    return p;
}

// Reads the optional type (argument index typeAt) and the value after it.
bool TypeAndExtra(int n, const long double* a, int typeAt, int* type, long double* extra) {
    *type = 0;
    *extra = 0;
    if (n > typeAt && !TypeArg(a[typeAt], type)) return false;
    if (n > typeAt + 1) *extra = a[typeAt + 1];
    return true;
}

// The arguments of the annuity forms with an optional type (argument 3)
// and a value after it; false when the result is already on the stack.
template <int Max>
bool TypedAnnuityArgs(int n, long double* a, int* type, long double* extra) {
    if (!ExtendedArgs<3, Max>(n, a)) return false;
    if (!TypeAndExtra(n, a, 3, type, extra)) {
        FnBadArgExit();
        return false;
    }
    return true;
}

void FnFutureValueEx(int n) {
    long double a[5];
    int type;
    long double pv;
    if (!TypedAnnuityArgs<5>(n, a, &type, &pv)) return;
    FinCalc f;
    FinFinish(n, f, FutureValueEx(f, a[0], a[1], a[2], type, pv));
}

void FnPresentValueEx(int n) {
    long double a[5];
    int type;
    long double fv;
    if (!TypedAnnuityArgs<5>(n, a, &type, &fv)) return;
    FinCalc f;
    long double r = a[1], term = a[2];
    if (term <= 0 || 1 + r <= 0) f.bad = true;
    long double v = type ? PresentValueDue(f, a[0], r, term) : FinPresentValue(f, a[0], r, term);
    if (fv != 0) v = f.Check(v + f.Div(fv, f.Pow(1 + r, term)));
    FinFinish(n, f, v);
}

void FnPaymentEx(int n) {
    long double a[5];
    int type;
    long double fv;
    if (!TypedAnnuityArgs<5>(n, a, &type, &fv)) return;
    FinCalc f;
    FinFinish(n, f, PaymentEx(f, a[0], a[1], a[2], type, fv));
}

void FnPeriods(int n) {
    long double a[5];
    int type;
    long double pv;
    if (!TypedAnnuityArgs<5>(n, a, &type, &pv)) return;
    FinCalc f;
    long double payment = a[0], r = a[1], fv = a[2], v;
    if (r == 0) {
        v = f.Div(fv - pv, payment);
    } else if (payment == 0) {
        v = FinCompoundTerm(f, r, fv, pv);
    } else {
        auto term = [&](long double x) { return type ? TermDue(f, payment, r, x) : FinTerm(f, payment, r, x); };
        v = term(fv);
        // The time to grow from pv to fv equals the time to reach fv from nothing less the time to
        // reach pv.
        if (pv != 0) v = f.Check(v - term(pv));
    }
    FinFinish(n, f, v);
}

// Periodic rate: a bracket is sought around the guess, then halved.
void FnRateEx(int n) {
    long double a[6];
    int type;
    long double fv;
    if (!TypedAnnuityArgs<6>(n, a, &type, &fv)) return;
    long double term = a[0], payment = a[1], pv = a[2], guess = n > 5 ? a[5] : 0.1L;
    FinCalc f;
    if (term <= 0) {
        Err(n);
        return;
    }
    auto g = [&](long double r, bool* ok) {
        // Each trial rate has its own FinCalc, so a failure at one rate does not spoil f or the
        // rest of the search.
        FinCalc h;
        long double v = h.Check(FutureValueEx(h, payment, r, term, type, -pv) - fv);
        *ok = !h.bad;
        return v;
    };
    const long double kRoot = 1e-10L;
    bool ok;
    long double gGuess = g(guess, &ok);
    if (ok && fabsl(gGuess) < kRoot) {
        FinFinish(n, f, guess);
        return;
    }
    if (!ok) {
        Err(n);
        return;
    }
    long double step = 1e-4L, u = guess + step, l = guess - step, lo = 0, hi = 0;
    bool bracketed = false;
    for (int attempt = 1; attempt <= 100 && !bracketed; ++attempt) {
        long double gu = g(u, &ok);
        if (ok && fabsl(gu) < kRoot) {
            FinFinish(n, f, u);
            return;
        }
        if (ok && (gu < 0) != (gGuess < 0)) {
            // The step is widened before u moves, so u - step is the rate of the previous probe
            // and the sign change lies between the two. The lower side below works the same way.
            lo = u - step;
            hi = u;
            bracketed = true;
            break;
        }
        // Rates of -100 percent or less are not tried; the search then continues upwards alone.
        if (l > -1) {
            long double gl = g(l, &ok);
            if (ok && fabsl(gl) < kRoot) {
                FinFinish(n, f, l);
                return;
            }
            if (ok && (gl < 0) != (gGuess < 0)) {
                lo = l;
                hi = l + step;
                bracketed = true;
                break;
            }
        }
        // The wider steps take the search from fine to coarse: 25 probes of 0.0001, 25 of 0.001
        // and 50 of 0.01 reach 0.5275 on each side of the guess. From the default guess that is
        // -0.4275 to 0.6275.
        if (attempt == 25 || attempt == 50 || attempt == 100) step *= 10;
        u += step;
        l -= step;
    }
    if (!bracketed) {
        Err(n);
        return;
    }
    long double glo = g(lo, &ok);
    for (int halving = 0; halving < 100; ++halving) {
        long double m = lo + (hi - lo) / 2;
        long double gm = g(m, &ok);
        if (!ok) break;
        if (fabsl(gm) < kRoot) {
            FinFinish(n, f, m);
            return;
        }
        // Keeps the sign of g at lo unchanged, so the root stays between lo and hi.
        if ((gm < 0) == (glo < 0)) {
            lo = m;
            glo = gm;
        } else {
            hi = m;
        }
    }
    Err(n);
}

// Cumulative interest of the periods start..end.
long double CumulativeInterest(FinCalc& f, long double principal, long double i, long double term, long double start,
                               long double end, int type, long double fv, long double* payment) {
    *payment = 0;
    if (start < 1 || end < start || term <= 0 || term < end || i <= -1) {
        f.bad = true;
        return 0;
    }
    long double p = PaymentEx(f, principal, i, term, type, fv);
    *payment = p;
    // This leaves before the division by i below, with the payment already stored.
    if (i == 0) return 0;
    long double i1 = type ? 0 : f.Check(i * principal);
    // The balance after the first payment. With type 1 that payment falls at the start, so the
    // first period bears no interest. Later balances follow (b1 - pi) * (1 + i)^j + pi, with pi =
    // p / i.
    long double b1 = principal - p + i1;
    long double result = start == 1 ? i1 : 0;
    if (end != 1) {
        // Period 1 is handled by i1, so the sum covers periods from 2 on. Start 1 and start 2
        // therefore both begin at exponent 0, and a start of 5 begins at 3.
        long double s = start == 1 ? 0 : start - 2;
        long double pi = f.Div(p, i);
        long double growth = f.Pow(1 + i, end - 1) - f.Pow(1 + i, s);
        long double bracket = f.Div(f.Check((b1 - pi) * growth), i) + f.Check(pi * (end - 1 - s));
        result = f.Check(result + f.Check(i * bracket));
    }
    return result;
}

void Cumulative(int n, bool principalPart) {
    long double a[7];
    if (!ExtendedArgs<4, 7>(n, a)) return;
    long double end = n > 4 ? a[4] : a[3];
    int type;
    long double fv;
    if (!TypeAndExtra(n, a, 5, &type, &fv)) {
        FnBadArgExit();
        return;
    }
    FinCalc f;
    long double payment;
    long double interest = CumulativeInterest(f, a[0], a[1], a[2], a[3], end, type, fv, &payment);
    // Without interest every payment repays principal.
    if (principalPart) interest = f.Check(f.Check(payment * (end - a[3] + 1)) - interest);
    FinFinish(n, f, interest);
}
void FnCumInterest(int n) { Cumulative(n, false); }
void FnCumPrincipal(int n) { Cumulative(n, true); }

// v carried over g zero cells: v x^g, one cell at a time as every other
// cell when g is 1.
long double Carried(FinCalc& f, long double v, long double x, uint32_t g) {
    if (g == 0 || v == 0 || f.bad) return v;
    if (g == 1) return f.Check(v * x + 0);
    return f.Check(v * f.Pow(x, static_cast<long double>(g)));
}
// v discounted over g zero cells: v / x^g.
long double Discounted(FinCalc& f, long double v, long double x, uint32_t g) {
    if (g == 0 || v == 0 || f.bad) return v;
    if (g == 1) return f.Div(v + 0, x);
    return f.Div(v, f.Pow(x, static_cast<long double>(g)));
}

// Modified internal rate of return.
void Mirr(int n, bool typed) {
    int want = typed ? 4 : 3;
    if (n != want) {
        FnBadArgExit();
        return;
    }
    if (ValTagAt(n - 1) != kTagRef) {
        FnBadArgExit();
        return;
    }
    long double a[4];
    // The range is the deepest argument and the numbers lie above it, so n - 1 values are read
    // into a[1] onwards.
    if (!FinArgsExtended(n - 1, a + 1)) return;
    ValPayload range = ValPayloadAt(n - 1);
    FinCalc f;
    long double finance = a[1], reinvest = a[2];
    int type = 0;
    if (typed && !TypeArg(a[3], &type)) {
        FnBadArgExit();
        return;
    }
    FinFlows flows;
    if (!FinRangeFlows(range, &flows) || finance <= -1 || reinvest <= -1) {
        ValDropNPushErr(n);
        return;
    }
    if (flows.status) {
        ValDropN(n);
        // Bit 2 of the status gives ERR and takes precedence; any other status gives NA.
        if (flows.status & 2) ValPushErr();
        else ValPushNa();
        return;
    }
    long double pos = 0, neg = 0;
    long double fx = 1 + finance, rx = 1 + reinvest;
    uint32_t count = flows.cells;
    // Horner over every cell; a run of zero cells is one power.
    uint32_t next = 0;
    // Here next is the first cell not yet folded in, and the gap up to c.index is cells without a
    // flow. At a rate of 0.1 the cells 100, 0, 50 give 100, then 110 over the gap, then 110 * 1.1
    // + 50 = 171.
    for (const FinFlow& c : flows) {
        pos = Carried(f, pos, rx, c.index - next);
        pos = f.Check(pos * rx + (c.value >= 0 ? c.value : 0));
        next = c.index + 1;
    }
    pos = Carried(f, pos, rx, count - next);
    // Horner from the last value: neg = sum v_i / fx^i (i from 1, or 0 for type 1)
    next = count;
    // Goes backwards, with next now the index of the cell last folded in. Each cell is divided
    // after it is added, so the first cell ends up discounted by one period, which type 1 undoes
    // below.
    for (size_t i = flows.size(); i-- > 0;) {
        const FinFlow& c = flows[i];
        neg = Discounted(f, neg, fx, next - c.index - 1);
        neg = f.Div(neg + (c.value < 0 ? c.value : 0), fx);
        next = c.index;
    }
    neg = Discounted(f, neg, fx, next);
    if (type == 1) neg = f.Check(neg * fx);
    // Type 1 spans one period less. For cells -100 and 121 at rates of 0.1 it gives 121 / 100 - 1
    // = 0.21 over one period, while type 0 gives (121 / 90.91)^(1/2) - 1, about 0.154.
    long double m = type ? static_cast<long double>(count) - 1 : static_cast<long double>(count);
    long double v = f.Check(f.Pow(f.Div(pos, -neg), f.Div(1, m)) - 1);
    FinFinish(n, f, v);
}
void FnMirr(int n) { Mirr(n, false); }
void FnMirrTyped(int n) { Mirr(n, true); }

void FnNpvEx(int n) {
    if (n < 2 || n > 3 || ValTagAt(n - 2) != kTagRef) {
        FnBadArgExit();
        return;
    }
    int type = 0;
    if (n == 3) {
        if (!FnArgsOk(1, kTagNumber) || !TypeArg(ValNumberAt(0), &type)) {
            FnBadArgExit();
            return;
        }
    }
    // The rate is the deepest argument and the range sits just above it, so their positions depend
    // on whether a type was given.
    int rateAt = n - 1;
    FnArgScreen(rateAt, kMaskValue);
    if (!(ValTagAt(rateAt) & kTagNumber)) {
        FnBadArgExit();
        return;
    }
    long double r = ValNumberAt(rateAt);
    FinCalc f;
    uint8_t status = 0;
    long double v = FinNetPresentValue(f, r, ValPayloadAt(n - 2), &status);
    if (status) {
        ValDropN(n);
        if (status & 2) ValPushErr();
        else ValPushNa();
        return;
    }
    // Type 1 puts the first flow at the start, so each flow is discounted one period less.
    if (type == 1) v = f.Check(v * (1 + r));
    FinFinish(n, f, v);
}

// Payment of a mortgage compounded twice a year.
void FnMortgage(int n) {
    if (n != 3) {
        FnBadArgExit();
        return;
    }
    long double a[3];
    if (!FinArgsExtended(3, a)) return;
    FinCalc f;
    long double principal = a[0], r = a[1], term = a[2];
    if (term <= 0 || r <= -1) {
        Err(3);
        return;
    }
    // Without interest the formula below would be 0 / 0, so the principal is spread evenly.
    if (r == 0) {
        FinFinish(3, f, f.Div(principal, term));
        return;
    }
    // Half the yearly rate compounds over six months, and the sixth root gives the monthly factor:
    // a rate of 0.08 gives 1.04^(1/6), about 1.00656. The term is therefore in months.
    long double v = f.Pow(1 + r / 2, f.Div(1, 6));
    FinFinish(3, f, f.Div(f.Check(principal * (v - 1)), 1 - f.Pow(v, -term)));
}

// ---- opcodes with numeric arguments ----

long double DecliningBalance(FinCalc& f, const long double* a) {
    // Each period writes off the same fraction d of the remaining value, chosen so that the
    // salvage value is left after the full life. Cost 10000, salvage 1250 and life 3 give d = 1 -
    // 0.125^(1/3) = 0.5 and charges of 5000, 2500 and 1250.
    long double cost = a[0], salvage = a[1], life = a[2], period = a[3];
    if (cost < 0 || salvage < 0 || life < period || period < 1) {
        f.bad = true;
        return 0;
    }
    if (cost == 0) return 0;
    // A salvage of 0 would make d equal to 1 and charge everything in the first period, so 1 /
    // life is used instead.
    long double d = salvage == 0 ? f.Div(1, life) : 1 - f.Pow(f.Div(salvage, cost), f.Div(1, life));
    if (period == 1) return life == 1 ? cost - salvage : f.Check(cost * d);
    return f.Check(f.Check(cost * d) * f.Pow(1 - d, period - 1));
}
// The interest within one level payment: the payment less its principal part, p / (1 + r)^(term -
// period + 1). In the last period that is p - p / (1 + r).
long double InterestPart(FinCalc& f, const long double* a) {
    long double p = FinPayment(f, a[0], a[1], a[2]);
    return f.Check(p - f.Div(p, f.Pow(1 + a[1], a[2] - a[3] + 1)));
}
// Interest on what remains after a[3] equal repayments: 1200 at 0.01 over 12 periods with a[3] = 3
// gives 12 * 9 / 12 = 9.
long double EvenPrincipalInterest(FinCalc& f, const long double* a) {
    return f.Div(f.Check(f.Check(a[0] * a[1]) * (a[2] - a[3])), a[2]);
}
long double PmtDue(FinCalc& f, const long double* a) { return PaymentDue(f, a[0], a[1], a[2]); }
long double PvDue(FinCalc& f, const long double* a) { return PresentValueDue(f, a[0], a[1], a[2]); }
long double FvDue(FinCalc& f, const long double* a) { return FutureValueDue(f, a[0], a[1], a[2]); }
long double TermDueOf(FinCalc& f, const long double* a) { return TermDue(f, a[0], a[1], a[2]); }

}  // namespace

void FnRegisterSecurities() {
    FnRegisterExtended(231, FnPrice);
    FnRegisterExtended(232, FnYield);
    FnRegisterExtended(189, FnAccrued);
    FnRegisterExtended(280, FnDuration);
    FnRegisterExtended(283, FnModifiedDuration);
    FnRegisterExtended(241, FnDaysBasis);
    FnRegisterExtended(277, FnPriceMat);
    FnRegisterExtended(278, FnYieldMat);
    FnRegisterExtended(276, FnCouponInterest);
    FnRegisterExtended(168, FnFutureValueEx);
    FnRegisterExtended(169, FnPresentValueEx);
    FnRegisterExtended(247, FnPaymentEx);
    FnRegisterExtended(228, FnPeriods);
    FnRegisterExtended(225, FnRateEx);
    FnRegisterExtended(224, FnCumInterest);
    FnRegisterExtended(229, FnCumPrincipal);
    FnRegisterExtended(227, FnMirr);
    FnRegisterExtended(291, FnMirrTyped);
    FnRegisterExtended(290, FnNpvEx);
    FnRegisterExtended(268, FnMortgage);
    // The number given to FinNumeric must cover every element the function reads; these read a[0]
    // to a[3]. The handlers registered above check their own argument counts.
    FnRegisterOpcode(148, FinNumeric<4, DecliningBalance>);
    FnRegisterOpcode(149, FinNumeric<4, InterestPart>);
    FnRegisterOpcode(150, FinNumeric<4, EvenPrincipalInterest>);
    FnRegisterOpcode(161, FinNumeric<3, PmtDue>);
    FnRegisterOpcode(162, FinNumeric<3, PvDue>);
    FnRegisterOpcode(163, FinNumeric<3, FvDue>);
    FnRegisterOpcode(164, FinNumeric<3, TermDueOf>);
}
