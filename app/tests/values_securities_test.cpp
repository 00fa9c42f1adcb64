// Bond prices, yields, accrued interest, durations and the extended annuity
// @functions, typed as a user types them. The expected values are the
// closed forms of discounting worked out here: coupon dates that fall on
// settlement keep the sums plain, and the day counts of each basis are
// counted by hand.
#include <cmath>
#include <string>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

class ValuesSecurities : public ValuesTest {};

// Price per 100 of a bond that has `left` coupons to run, settled `w` of a
// period before the next coupon (w = 1 on a coupon date), with the accrued
// share `a` of a coupon taken off.
long double BondPrice(long double coupon, long double yield, int f, int left, long double w, long double a) {
    const long double k = 100 * coupon / f, v = 1 + yield / f;
    long double price = 100 / std::pow(v, left - 1 + w);
    for (int i = 0; i < left; ++i) price += k / std::pow(v, i + w);
    return price - k * a;
}

std::string Fmt(const char* pattern, long double x) {
    char buf[200];
    std::snprintf(buf, sizeof buf, pattern, static_cast<double>(x));
    return buf;
}

TEST_P(ValuesSecurities, PriceAndYieldOfACouponBond) {
    // Settled 15 February 2010, maturing 15 February 2015: ten half-year
    // coupons. Settled 15 May 2010 (90 of 180 days on a 30/360 count) the
    // next coupon is half a period away.
    const long double onDate = BondPrice(0.06L, 0.08L, 2, 10, 1, 0);
    const long double midway = BondPrice(0.06L, 0.08L, 2, 10, 0.5L, 0.5L);
    const long double yearly = BondPrice(0.05L, 0.04L, 1, 5, 1, 0);
    // Maturing on 30 April (a month end), settled 31 January 2014: the
    // coupons fall on the last days of April and October. Actual days: 92
    // of the 181 from 31 October to 30 April have run. On a 30/360 count
    // month-end coupons fall on the 30th: 90 of 180.
    const long double monthEndActual = BondPrice(0.06L, 0.08L, 2, 3, 89.0L / 181, 92.0L / 181);
    const long double monthEnd360 = BondPrice(0.06L, 0.08L, 2, 3, 0.5L, 0.5L);
    // One day before maturity, actual days: the last period has 184 days.
    const long double lastDay = 103 / (1 + 0.08L / 2 / 184) - 3 * 183.0L / 184;
    const std::string yieldOnDate = Fmt("@YIELD(@DATE(2010,2,15),@DATE(2015,2,15),0.06,%.17g)", onDate);
    const std::string yieldMidway = Fmt("@YIELD(@DATE(2010,5,15),@DATE(2015,2,15),0.06,%.17g,100,2,0)", midway);
    const std::string yieldLastDay = Fmt("@YIELD(@DATE(2015,2,14),@DATE(2015,2,15),0.06,%.17g,100,2,1)", lastDay);
    const Case cases[] = {
        {"@PRICE(@DATE(2010,2,15),@DATE(2015,2,15),0.06,0.08)", Num(onDate, 1e-12L)},
        {"@PRICE(@DATE(2010,2,15),@DATE(2015,2,15),0.06,0.08,100,2,1)", Num(onDate, 1e-12L)},
        {"@PRICE(@DATE(2010,5,15),@DATE(2015,2,15),0.06,0.08,100,2,0)", Num(midway, 1e-12L)},
        {"@PRICE(@DATE(2010,2,15),@DATE(2015,2,15),0.05,0.04,100,1)", Num(yearly, 1e-12L)},
        {"@PRICE(@DATE(2015,2,14),@DATE(2015,2,15),0.06,0.08,100,2,1)", Num(lastDay, 1e-12L)},
        {"@PRICE(@DATE(2014,1,31),@DATE(2015,4,30),0.06,0.08,100,2,1)", Num(monthEndActual, 1e-12L)},
        {"@PRICE(@DATE(2014,1,31),@DATE(2015,4,30),0.06,0.08,100,2,0)", Num(monthEnd360, 1e-12L)},
        {"@PRICE(@DATE(2010,2,15),@DATE(2015,2,15),0.06,0.08,100,3)", kErr},
        {"@PRICE(@DATE(2010,2,15),@DATE(2015,2,15),0.06,0.08,100,2,4)", kErr},
        {"@PRICE(@DATE(2015,2,15),@DATE(2015,2,15),0.06,0.08)", kErr},
        {"@PRICE(@DATE(2010,2,15),@DATE(2015,2,15),-0.06,0.08)", kErr},
        {yieldOnDate.c_str(), Num(0.08L, 1e-9L)},
        {yieldMidway.c_str(), Num(0.08L, 1e-9L)},
        {yieldLastDay.c_str(), Num(0.08L, 1e-9L)},
        {"@YIELD(@DATE(2010,2,15),@DATE(2015,2,15),0.06,100)", Num(0.06L, 1e-9L)},
    };
    CheckAll(cases);
}

TEST_P(ValuesSecurities, AccruedInterestCountsTheDaysOfEachBasis) {
    // Issued 1 January 2010, first interest 1 July 2010, 6 % on 1,000 paid
    // twice a year. 1 January to 1 April is 90 days on every count; the
    // first half year has 181 actual days.
    const Case cases[] = {
        {"@ACCRUED(@DATE(2010,4,1),@DATE(2010,1,1),@DATE(2010,7,1),0.06,1000,2,0)", Num(15)},
        {"@ACCRUED(@DATE(2010,4,1),@DATE(2010,1,1),@DATE(2010,7,1),0.06,1000,2,1)", Num(30 * 90.0L / 181)},
        {"@ACCRUED(@DATE(2010,4,1),@DATE(2010,1,1),@DATE(2010,7,1),0.06,1000,2,2)", Num(30 * 90.0L / 180)},
        {"@ACCRUED(@DATE(2010,4,1),@DATE(2010,1,1),@DATE(2010,7,1),0.06,1000,2,3)", Num(30 * 90.0L / 182.5L)},
        // After the first interest date only the running period counts:
        // 1 July to 1 September is 60 days of 180.
        {"@ACCRUED(@DATE(2010,9,1),@DATE(2010,1,1),@DATE(2010,7,1),0.06,1000,2,0)", Num(10)},
        {"@ACCRUED(@DATE(2011,1,1),@DATE(2010,1,1),@DATE(2010,7,1),0.06,1000,2,0)", Num(0)},
        {"@ACCRUED(@DATE(2010,1,1),@DATE(2010,1,1),@DATE(2010,7,1),0.06,1000,2,0)", Num(0)},
        // A yearly coupon, the default par of 100.
        {"@ACCRUED(@DATE(2010,4,1),@DATE(2010,1,1),@DATE(2011,1,1),0.06,100,1,0)", Num(1.5L)},
        {"@ACCRUED(@DATE(2009,12,1),@DATE(2010,1,1),@DATE(2010,7,1),0.06)", kErr},
        {"@ACCRUED(@DATE(2010,4,1),@DATE(2010,7,1),@DATE(2010,7,1),0.06)", kErr},
    };
    CheckAll(cases);
}

TEST_P(ValuesSecurities, DaysBetweenDatesByBasis) {
    const Case cases[] = {
        {"@DAYS(@DATE(2001,1,31),@DATE(2001,3,1),0)", Num(31)},
        {"@DAYS(@DATE(2001,1,31),@DATE(2001,3,1),1)", Num(29)},
        {"@DAYS(@DATE(2001,1,31),@DATE(2001,3,1))", Num(31)},
        {"@DAYS(@DATE(2000,3,1),@DATE(2002,3,5),2)", Num(724)},
        {"@DAYS(@DATE(2000,3,1),@DATE(2002,3,5),3)", Num(734)},
        {"@DAYS(@DATE(2000,3,1),@DATE(2002,3,5),1)", Num(DaySerial(2002, 3, 5) - DaySerial(2000, 3, 1))},
        {"@DAYS(@DATE(2004,5,6),@DATE(2004,5,6),1)", Num(0)},
        {"@DAYS(@DATE(2004,5,6),@DATE(2004,5,6),3)", Num(0)},
        {"@DAYS(@DATE(2004,5,6),@DATE(2004,5,6),0)", Num(0)},
        {"@DAYS(@DATE(2004,5,6),@DATE(2004,5,6),4)", kErr},
        {"@DAYS(0,5,1)", kErr},
    };
    CheckAll(cases);
}

TEST_P(ValuesSecurities, DurationOnACouponDate) {
    // Macaulay duration of ten half-year coupons of 3 at 4 % a half year.
    long double weighted = 0, plain = 0;
    for (int i = 1; i <= 10; ++i) {
        const long double d = std::pow(1.04L, -i);
        weighted += 3 * i * d;
        plain += 3 * d;
    }
    weighted += 100 * 10 * std::pow(1.04L, -10);
    plain += 100 * std::pow(1.04L, -10);
    const long double duration = weighted / (2 * plain);
    const Case cases[] = {
        {"@DURATION(@DATE(2010,2,15),@DATE(2015,2,15),0.06,0.08,2,0)", Num(duration, 1e-12L)},
        {"@MDURATION(@DATE(2010,2,15),@DATE(2015,2,15),0.06,0.08,2,0)", Num(duration / 1.04L, 1e-12L)},
        {"@DURATION(@DATE(2010,2,15),@DATE(2015,2,15),0,0.08,2,0)", Num(5, 1e-12L)},
        {"@DURATION(@DATE(2010,2,15),@DATE(2015,2,15),0.06,0.08,5,0)", kErr},
    };
    CheckAll(cases);
}

TEST_P(ValuesSecurities, SecuritiesThatPayAtMaturity) {
    // One year from 1 March to 1 March counts as exactly one year.
    const Case cases[] = {
        {"@PRICEMAT(@DATE(2010,3,1),@DATE(2011,3,1),0.05,0.06)", Num(105 / 1.06L)},
        {"@YIELDMAT(@DATE(2010,3,1),@DATE(2011,3,1),0.05,99)", Num(6.0L / 99)},
        {"@PRICEMAT(@DATE(2010,2,15),@DATE(2015,2,15),0.06,0.08,100,0)",
         Num(BondPrice(0.06L, 0.08L, 2, 10, 1, 0), 1e-12L)},
    };
    CheckAll(cases);
}

TEST_P(ValuesSecurities, ExtendedAnnuities) {
    const long double p = 1000 * 0.01L / (1 - std::pow(1.01L, -12));   // the plain payment
    const long double fv = 100 * (std::pow(1.05L, 10) - 1) / 0.05L;
    const long double pvDue = 100 * 1.05L * (1 - std::pow(1.05L, -10)) / 0.05L;
    const long double v = std::pow(1.025L, 1.0L / 6);
    const long double d = 1 - std::pow(0.1L, 0.2L);
    // F: 300, 400 and 500 carried forward at 12 %; V: 1,000 owed at once.
    const long double carried = 300 * 1.12L * 1.12L + 400 * 1.12L + 500;
    Put("A1", "-1000");
    Put("A2", "300");
    Put("A3", "400");
    Put("A4", "500");
    const long double npv = -1000 / 1.1L + 300 / 1.21L + 400 / std::pow(1.1L, 3) + 500 / std::pow(1.1L, 4);
    const std::string rate = Fmt("@RATEEX(10,100,0,0,%.17g)", fv);
    const Case cases[] = {
        {"@FVEX(100,0.05,10,0,1000)", Num(fv + 1000 * std::pow(1.05L, 10))},
        {"@FVEX(100,0.05,10,1)", Num(fv * 1.05L)},
        {"@FVEX(100,0.05,0)", kErr},
        {"@PVEX(100,0.05,10,1,1000)", Num(pvDue + 1000 / std::pow(1.05L, 10))},
        {"@PVEX(100,-1,10)", kErr},
        {"@PMTEX(1000,0.01,12)", Num(p)},
        {"@PMTEX(1000,0.01,12,1)", Num(p / 1.01L)},
        {"@PMTEX(1000,0.01,12,0,500)", Num(p - 500 * 0.01L / (1 - std::pow(1.01L, 12)))},
        {"@PMTEX(1000,0.01,12,2)", kErr},
        {"@NPER(100,0.05,1000)", Num(std::log(1 + 1000 * 0.05L / 100) / std::log(1.05L))},
        {"@NPER(100,0,1000,0,200)", Num(8)},
        {"@NPER(0,0.05,2000,0,1000)", Num(std::log(2.0L) / std::log(1.05L))},
        {"@NPER(0,0,1000)", kErr},
        {rate.c_str(), Num(0.05L, 1e-8L)},
        {"@RATEEX(0,100,0)", kErr},
        {"@CUMIPMT(1000,0.01,12,1,12)", Num(12 * p - 1000, 1e-10L)},
        {"@CUMIPMT(1000,0.01,12,1)", Num(10)},
        {"@CUMIPMT(1000,0.01,12,2,2)", Num(0.01L * (1010 - p), 1e-10L)},
        {"@CUMPRINC(1000,0.01,12,1,12)", Num(1000, 1e-10L)},
        {"@CUMPRINC(1000,0.01,12,1)", Num(p - 10, 1e-10L)},
        // Without interest every payment repays principal.
        {"@CUMPRINC(1200,0,12,1,12)", Num(1200)},
        {"@CUMPRINC(1200,0,12,4,6)", Num(300)},
        {"@CUMIPMT(1200,0,12,1,12)", Num(0)},
        {"@PMTEX(1200,0,12,0,120)", Num(110)},
        {"@CUMIPMT(1000,0.01,12,3,2)", kErr},
        {"@CUMIPMT(1000,0.01,12,1,13)", kErr},
        {"@MORTGAGE(100000,0.05,300)", Num(100000 * (v - 1) / (1 - std::pow(v, -300)))},
        {"@MORTGAGE(1200,0,12)", Num(100)},
        {"@MORTGAGE(1200,0.05,0)", kErr},
        {"@MIRR(A1..A4,0.1,0.12)", Num(std::pow(carried * 1.1L / 1000, 0.25L) - 1)},
        {"@MIRREX(A1..A4,0.1,0.12,1)", Num(std::cbrt(carried / 1000) - 1)},
        {"@MIRR(A1..A4,-1,0.12)", kErr},
        {"@NPVEX(0.1,A1..A4)", Num(npv)},
        {"@NPVEX(0.1,A1..A4,1)", Num(npv * 1.1L)},
        {"@NPVEX(0.1,A1..A4,2)", kErr},
        {"@DB(1000,100,5,1)", Num(1000 * d)},
        {"@DB(1000,100,5,3)", Num(1000 * d * (1 - d) * (1 - d))},
        {"@DB(1000,0,5,2)", Num(160)},
        {"@DB(1000,100,1,1)", Num(900)},
        {"@DB(0,0,5,1)", Num(0)},
        {"@DB(1000,100,5,6)", kErr},
        {"@IPMT(1000,0.01,12,1)", Num(p - p / std::pow(1.01L, 12))},
        {"@IPMT(1000,0.01,12,12)", Num(p - p / 1.01L)},
        {"@ISPMT(1000,0.1,10,0)", Num(100)},
        {"@ISPMT(1000,0.1,10,9)", Num(10)},
        {"@PMTDUE(1000,0.01,12)", Num(p / 1.01L)},
        {"@PVDUE(100,0.05,10)", Num(pvDue)},
        {"@FVDUE(100,0.05,10)", Num(fv * 1.05L)},
        {"@TERMDUE(100,0.05,1000)", Num(std::log(1 + 1000 / 1.05L * 0.05L / 100) / std::log(1.05L))},
    };
    CheckAll(cases);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesSecurities, ::testing::Bool(), EngineName);

}  // namespace
