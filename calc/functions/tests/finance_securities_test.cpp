// Securities and the extended financial @functions on both engines, each
// against a computation written out here: bond prices from the coupon
// schedule, loan schedules period by period, and published figures of the
// standard textbook examples.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/functions/fin_securities.h"
#include "calc/functions/tests/finance_engines.h"

namespace {

// Date serial of a date from March 1900 on (day 1 = 1 January 1900, with
// the 29 February 1900 that the serials count).
int32_t Serial(int y, int m, int d) {
    // days from the civil calendar's epoch
    y -= m <= 2;
    // January and February already belong to the previous year here, so the leap day is the last
    // day of the shifted year. An era is a 400-year cycle; the -399 makes the division round down
    // for negative years too. 15 February 2008 becomes year 2007, era 5.
    const int era = (y >= 0 ? y : y - 399) / 400;
    // Year within the era, 0 to 399; 7 for the shifted year 2007.
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the shifted year, counted from 0 at 1 March. The month index runs from 0 (March) to
    // 11 (February), and (153 * index + 2) / 5 gives the days in the months before it. 15
    // February: 1685 / 5 = 337, plus 14 is 351.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    // One extra day per fourth year, less one per hundredth. The 400-year leap day needs no term
    // because it closes the era. For 15 February 2008: 2555 + 1 - 0 + 351 = 2907.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years. The example gives 730485 + 2907 - 719468 = 13924.
    const int32_t days = era * 146097 + static_cast<int32_t>(doe) - 719468;  // days since 1970-01-01
    // The offset already contains the counted 29 February 1900, which is why results hold only
    // from 1 March 1900 (serial 61). 15 February 2008 ends as 39493.
    return days + 25569;                                                      // 1970-01-01 is serial 25569
}

// Zero-based, column first, always on sheet 0: At(1, 2) is B3.
CellAddr At(int col, int row) { return AddrMake(static_cast<uint32_t>(col), static_cast<uint32_t>(row), 0); }

// Fixture with two stored ranges: the investment flows in A1..A6 and three flows of 100 in B1..B3.
// Cases that take a range pass the node handles made in SetUp, so the cells must be stored before
// the expressions run.
class SecuritiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCells::Get().Install();
        // A fatal failure here also keeps the test body from running, so no case is evaluated on
        // an engine that did not start.
        ASSERT_EQ(CalcEngineInit(false), kErrOk);
        // The expected MIRR values in AnnuitiesDueAndLoans repeat these amounts as literals; a
        // change here has to be made there as well.
        const long double flows[] = {-120000, 39000, 30000, 21000, 37000, 46000};
        for (int r = 0; r < 6; ++r) cells.SetNumber(At(0, r), flows[r]);
        investment = cells.Node(At(0, 0), At(0, 5));
        for (int r = 0; r < 3; ++r) cells.SetNumber(At(1, r), 100);
        hundreds = cells.Node(At(1, 0), At(1, 2));
    }
    // Brings the value stack back to depth 0, so that a value left by a failed case cannot upset
    // the depth checks of the next test.
    void TearDown() override { ValStackReset(0); }
    FakeCells& cells = FakeCells::Get();
    uint32_t investment = 0, hundreds = 0;
};

// Price of a bond settled mid-period on the 30/360 count: a days since
// the last coupon of e, n coupons left.
long double BondPrice(long double coupon, long double yield, long double redemption, int f, int n, long double a,
                      long double e) {
    // k is the coupon of one period, v the growth over one period, and w the part of a period left
    // until the next coupon. At 5.75%, yield 6.5%, f = 2, a = 90, e = 180: k = 2.875, v = 1.0325,
    // w = 0.5.
    long double k = 100 * coupon / f, v = 1 + yield / f, w = (e - a) / e;
    // The redemption comes with the last coupon, n - 1 whole periods after the next one: 19.5
    // periods away for n = 20 and w = 0.5.
    long double p = redemption / powl(v, n - 1 + w);
    // Coupon i = 0 is the next one, w periods away, so the exponents run 0.5, 1.5, ... 19.5 in the
    // example.
    for (int i = 0; i < n; ++i) p += k / powl(v, i + w);
    // Takes off the interest accrued since the last coupon, 2.875 * 90 / 180 = 1.4375, which
    // leaves the clean price.
    return p - k * a / e;
}

// Bases 2 and 3 of DAYS count whole years as 360 or 365 days and only the rest by the calendar. 15
// January 2000 to 20 March 2001 is one year and 64 days: 424 and 429, against 430 actual days. On
// 30/360 both the 31st and the end of February count as the 30th.
TEST_F(SecuritiesTest, DayCountsAndBonds) {
    const int32_t s2008 = Serial(2008, 2, 15), m2017 = Serial(2017, 11, 15);
    // 15 Nov 2007 to 15 Feb 2008: 90 of 180 days (30/360), 20 coupons left
    const long double price = BondPrice(0.0575L, 0.065L, 100, 2, 20, 90, 180);
    // With one coupon left, PRICE and YIELD use simple interest, so those expectations divide by 1
    // + fraction * yield / 2 instead of taking a power. ACCRUED takes settlement, issue and first
    // coupon in that order; 31 August to 30 October 2008 is 60 days of 180, and a settlement on a
    // coupon date gives 0. MDURATION is DURATION over 1 + 0.09 / 2. A sixth argument makes
    // PRICEMAT and YIELDMAT price a bond with two coupons a year; their four-argument form is
    // tested in InterestAtMaturity.
    const NumberCase cases[] = {
        {"DAYS 30/360 from the 31st", Code().Num(Serial(2001, 1, 31)).Num(Serial(2001, 3, 31)).Ext(241, 2).End(),
         Exactly(60)},
        {"DAYS 30/360 from the end of February",
         Code().Num(Serial(2001, 2, 28)).Num(Serial(2001, 3, 31)).Int(0).Ext(241, 3).End(), Exactly(30)},
        {"DAYS actual", Code().Num(Serial(2000, 1, 15)).Num(Serial(2001, 3, 20)).Int(1).Ext(241, 3).End(),
         Exactly(Serial(2001, 3, 20) - Serial(2000, 1, 15))},
        {"DAYS actual/360", Code().Num(Serial(2000, 1, 15)).Num(Serial(2001, 3, 20)).Int(2).Ext(241, 3).End(),
         Exactly(360 + 64)},
        {"DAYS actual/365", Code().Num(Serial(2000, 1, 15)).Num(Serial(2001, 3, 20)).Int(3).Ext(241, 3).End(),
         Exactly(365 + 64)},
        {"DAYS of equal dates", Code().Num(Serial(2000, 1, 15)).Num(Serial(2000, 1, 15)).Int(3).Ext(241, 3).End(),
         Exactly(0)},
        {"DAYS of an invalid date", Code().Int(0).Num(Serial(2000, 1, 15)).Ext(241, 2).End(), kErrResult},
        {"DAYS basis 4", Code().Num(Serial(2000, 1, 15)).Num(Serial(2000, 1, 16)).Int(4).Ext(241, 3).End(),
         kErrResult},
        {"PRICE", Code().Num(s2008).Num(m2017).Num(0.0575L).Num(0.065L).Int(100).Int(2).Int(0).Ext(231, 7).End(),
         Near(price)},
        {"PRICE with the defaults", Code().Num(s2008).Num(m2017).Num(0.0575L).Num(0.065L).Ext(231, 4).End(),
         Near(price)},
        {"PRICE agrees with the published figure",
         Code().Num(s2008).Num(m2017).Num(0.0575L).Num(0.065L).Ext(231, 4).End(), Near(94.634361621L, 1e-10L)},
        {"PRICE one day before maturity",
         Code().Num(Serial(2017, 11, 14)).Num(m2017).Num(0.0575L).Num(0.065L).Ext(231, 4).End(),
         Near((2.875L + 100) / (1 + (1.0L / 180) * 0.065L / 2) - 2.875L * 179 / 180)},
        {"PRICE frequency 3", Code().Num(s2008).Num(m2017).Num(0.0575L).Num(0.065L).Int(100).Int(3).Ext(231, 6).End(),
         kErrResult},
        {"PRICE basis 4",
         Code().Num(s2008).Num(m2017).Num(0.0575L).Num(0.065L).Int(100).Int(2).Int(4).Ext(231, 7).End(), kErrResult},
        {"PRICE settled at maturity", Code().Num(m2017).Num(m2017).Num(0.0575L).Num(0.065L).Ext(231, 4).End(),
         kErrResult},
        {"PRICE of a text argument", Code().Str("x").Num(m2017).Num(0.0575L).Num(0.065L).Ext(231, 4).End(),
         kErrResult},
        {"YIELD inverts PRICE", Code().Num(s2008).Num(m2017).Num(0.0575L).Num(price).Ext(232, 4).End(),
         Near(0.065L, 1e-9L)},
        {"YIELD in the last period",
         Code().Num(Serial(2017, 8, 15)).Num(m2017).Num(0.0575L).Num(99).Ext(232, 4).End(),
         Near(((1 + 0.0575L / 2) - (0.99L + 0.5L * 0.0575L / 2)) / (0.99L + 0.5L * 0.0575L / 2) * 2 * 180 / 90)},
        {"ACCRUED from the issue", Code().Num(Serial(2008, 3, 1)).Num(Serial(2008, 3, 1)).Num(Serial(2008, 8, 31))
                                       .Num(0.1L).Int(1000).Ext(189, 5).End(),
         Exactly(0)},
        {"ACCRUED in the first period", Code().Num(Serial(2008, 5, 1)).Num(Serial(2008, 3, 1)).Num(Serial(2008, 8, 31))
                                            .Num(0.1L).Int(1000).Int(2).Int(0).Ext(189, 7).End(),
         Near(1000 * 0.05L * 60 / 180)},
        {"ACCRUED on a later coupon date", Code().Num(Serial(2009, 2, 28)).Num(Serial(2008, 3, 1))
                                               .Num(Serial(2008, 8, 31)).Num(0.1L).Int(1000).Ext(189, 5).End(),
         Exactly(0)},
        {"ACCRUED after the first coupon", Code().Num(Serial(2008, 10, 30)).Num(Serial(2008, 3, 1))
                                               .Num(Serial(2008, 8, 31)).Num(0.1L).Int(1000).Ext(189, 5).End(),
         Near(1000 * 0.05L * 60 / 180)},
        {"ACCRUED with the issue after the first coupon",
         Code().Num(Serial(2008, 10, 1)).Num(Serial(2008, 9, 1)).Num(Serial(2008, 8, 31)).Num(0.1L).Ext(189, 4).End(),
         kErrResult},
        {"DURATION", Code().Num(Serial(2008, 1, 1)).Num(Serial(2016, 1, 1)).Num(0.08L).Num(0.09L).Int(2).Int(1)
                         .Ext(280, 6).End(),
         Near(5.99377495554519L, 1e-10L)},
        {"MDURATION", Code().Num(Serial(2008, 1, 1)).Num(Serial(2016, 1, 1)).Num(0.08L).Num(0.09L).Int(2).Int(1)
                          .Ext(283, 6).End(),
         Near(5.99377495554519L / 1.045L, 1e-10L)},
        {"PRICEMAT with a basis is PRICE at two coupons",
         Code().Num(s2008).Num(m2017).Num(0.0575L).Num(0.065L).Int(100).Int(0).Ext(277, 6).End(), Near(price)},
        {"YIELDMAT with a basis is YIELD",
         Code().Num(s2008).Num(m2017).Num(0.0575L).Num(price).Int(100).Int(0).Ext(278, 6).End(), Near(0.065L, 1e-9L)},
    };
    RunNumberCases(cases, std::size(cases));
}

// Calls the date helpers directly on serials, so it needs neither the fixture nor an engine. The
// month-end mode is set by a separate call and stays in force for the calls after it, so the order
// of the FnAddMonths checks matters.
TEST(CouponDates, MonthEndsAndSteps) {
    struct MonthEnd {
        int y, m, d, basis;
        bool monthEnd;
    };
    const MonthEnd ends[] = {
        {2001, 4, 30, 1, true},   // the next day is 1 May, whatever the basis
        {2001, 4, 30, 0, true},
        {2001, 3, 30, 0, true},   // the 30th counts only for 30/360
        {2001, 3, 30, 1, false},
        {2000, 2, 29, 3, true},
        {2001, 2, 28, 2, true},
        {2099, 12, 31, 1, true},  // the last serial
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(testing::Message() << e.y << "-" << e.m << "-" << e.d << " basis " << e.basis);
        EXPECT_EQ(FnIsMonthEnd(Serial(e.y, e.m, e.d), e.basis), e.monthEnd);
    }
    // stepping back from a month-end maturity lands on month ends
    FnSetMonthEndMode(true);
    // With the mode on, the day follows the end of the target month: 30 April goes back to 28
    // February.
    EXPECT_EQ(FnAddMonths(Serial(2001, 4, 30), -2, 1), Serial(2001, 2, 28));
    EXPECT_EQ(FnAddMonths(Serial(2001, 4, 30), -1, 1), Serial(2001, 3, 31));
    // The last argument is the basis. On 30/360 the 30th is already the month end, so March
    // answers the 30th where basis 1 answers the 31st.
    EXPECT_EQ(FnAddMonths(Serial(2001, 4, 30), -1, 0), Serial(2001, 3, 30));
    FnSetMonthEndMode(false);
    // With the mode off the day of the month is kept, and cut only where the target month is
    // shorter: 31 March becomes 30 April.
    EXPECT_EQ(FnAddMonths(Serial(2001, 3, 31), 1, 1), Serial(2001, 4, 30));
    // 13 months back passes two year ends, from January 2001 to December 1999.
    EXPECT_EQ(FnAddMonths(Serial(2001, 1, 15), -13, 1), Serial(1999, 12, 15));
    EXPECT_EQ(FnAddMonths(1, -1, 0), -1);  // before 1900
    // six-monthly coupons of a bond maturing 15 November 2017, settled 15 February 2008
    EXPECT_EQ(FnCouponCount(Serial(2008, 2, 15), Serial(2017, 11, 15), 6, 0), 20);
    // The last argument selects the answer: 5 is the coupon date before settlement, 4 the one
    // after it, and 1 the length of that coupon period in days, 182 on the actual basis.
    EXPECT_EQ(FnCouponDates(Serial(2008, 2, 15), Serial(2017, 11, 15), 6, 0, 5), Serial(2007, 11, 15));
    EXPECT_EQ(FnCouponDates(Serial(2008, 2, 15), Serial(2017, 11, 15), 6, 0, 4), Serial(2008, 5, 15));
    EXPECT_EQ(FnCouponDates(Serial(2008, 2, 15), Serial(2017, 11, 15), 6, 1, 1),
              Serial(2008, 5, 15) - Serial(2007, 11, 15));
    // Settlement on the maturity date leaves no coupon, the same dates for which PRICE is expected
    // to answer ERR.
    EXPECT_EQ(FnCouponCount(Serial(2017, 11, 15), Serial(2017, 11, 15), 6, 0), 0);
}

// Time to maturity comes from month numbers, not from serials: 30.6 times the month plus one, cut
// to a whole number. March gives 122 and September 306, so t is 184 / 365.
TEST_F(SecuritiesTest, InterestAtMaturity) {
    // 15 March 2008 to 15 September 2008: months 4 and 9 give 122 and 306.
    const long double t = (306.0L - 122) / 365;
    const int32_t s = Serial(2008, 3, 15), m = Serial(2008, 9, 15);
    // January counts in the previous year: 397.8 + 30.6 = 428.4 -> 428
    const long double tJan = 1 + (122.0L - 428 + 0) / 365;
    // From 15 January to 15 March 2008 the month formula gives 365 + 122 - 428 = 59 days, so the
    // leap day is not counted. COUPONINT covers the 91 days from 15 December 2007: 8 * 91 / 365 is
    // rounded to 1.9945205 per 100, scaled to 199.45 for 10,000, then truncated to 199.
    const NumberCase cases[] = {
        {"PRICEMAT", Code().Num(s).Num(m).Num(0.05L).Num(0.06L).Ext(277, 4).End(),
         Near((100 + 100 * 0.05L * t) / (1 + 0.06L * t))},
        {"YIELDMAT", Code().Num(s).Num(m).Num(0.05L).Int(99).Ext(278, 4).End(),
         Near((100 + 100 * 0.05L * t - 99) / (99 * t))},
        {"PRICEMAT across a January", Code().Num(Serial(2008, 1, 15)).Num(s).Num(0.05L).Num(0.06L).Ext(277, 4).End(),
         Near((100 + 100 * 0.05L * tJan) / (1 + 0.06L * tJan))},
        {"PRICEMAT settled after maturity", Code().Num(m).Num(s).Num(0.05L).Num(0.06L).Ext(277, 4).End(), kErrResult},
        // 90 days since the coupon of 15 December 2007, per 1,000,000
        {"COUPONINT", Code().Num(s).Num(Serial(2008, 6, 15)).Num(0.08L).Int(10000).Ext(276, 4).End(),
         Exactly(truncl(roundl(100 * 0.08L * 91 / 365 * 1e7L) / 1e7L * 10000 / 100))},
        {"COUPONINT frequency 4", Code().Num(s).Num(m).Num(0.08L).Int(100).Int(4).Ext(276, 5).End(), kErrResult},
    };
    RunNumberCases(cases, std::size(cases));
}

// In the extended functions the optional arguments after the term are the type (0 for payments at
// the end of a period, 1 at the start) and then a present or future value. A type of 2 is ERR.
TEST_F(SecuritiesTest, AnnuitiesDueAndLoans) {
    const long double r = 0.01L;
    // Level payment that repays 10,000 in twelve periods, about 888.49. The PMTDUE, IPMT, RATEEX
    // and CUMPRINC expectations build on it.
    const long double pmt = 10000 * r / (1 - powl(1 + r, -12));
    // interest of periods 3..5 of a 10,000 loan at 1% over 12, period by period
    long double balance = 10000, interest35 = 0;
    // Starts at period 1 although only 3 to 5 are summed, because the interest of period 3 depends
    // on the balance left by the first two payments.
    for (int k = 1; k <= 5; ++k) {
        long double i = balance * r;
        if (k >= 3) interest35 += i;
        // Only the part of the payment above the interest repays the loan: 888.49 - 100 = 788.49
        // in period 1.
        balance -= pmt - i;
    }
    // Six flows at the ends of periods 1 to 6: the outlay is discounted one period at 10%, and the
    // receipt of period 2 grows four periods at 12%. The type 1 case below puts the outlay at time
    // 0, so it is not discounted and the root is the fifth.
    const long double mirr = powl((39000 * powl(1.12L, 4) + 30000 * powl(1.12L, 3) + 21000 * powl(1.12L, 2) +
                                   37000 * 1.12L + 46000) /
                                      (120000 / 1.1L),
                                  1.0L / 6) -
                             1;
    const long double npv3 = 100 / 1.1L + 100 / (1.1L * 1.1L) + 100 / (1.1L * 1.1L * 1.1L);
    // The due functions shift payments by one period, hence the factor 1 + r. DB writes off 1 -
    // (salvage / cost)^(1 / life) of the remaining value; with salvage 0 it takes 1 / life, so
    // period 2 is 1000 * 0.75 * 0.25 = 187.5. At rate 0 a future value is added to the principal:
    // (1200 + 120) / 12 = 110. MORTGAGE compounds twice a year, so the monthly rate at 6% is the
    // sixth root of 1.03, less 1.
    const NumberCase cases[] = {
        {"PMTDUE", Code().Int(10000).Num(r).Int(12).Fn(161, 3).End(), Near(pmt / (1 + r))},
        {"PVDUE", Code().Int(100).Num(r).Int(12).Fn(162, 3).End(), Near(100 * (1 + r) * (1 - powl(1 + r, -12)) / r)},
        {"FVDUE", Code().Int(100).Num(r).Int(12).Fn(163, 3).End(), Near(100 * (1 + r) * (powl(1 + r, 12) - 1) / r)},
        {"TERMDUE", Code().Int(100).Num(r).Int(2000).Fn(164, 3).End(),
         Near(logl(1 + 2000 / (1 + r) * r / 100) / logl(1 + r))},
        {"IPMT period 1", Code().Int(10000).Num(r).Int(12).Int(1).Fn(149, 4).End(),
         Near(pmt - pmt / powl(1 + r, 12))},
        {"ISPMT", Code().Int(1000).Num(0.1L).Int(4).Int(1).Fn(150, 4).End(), Near(75)},
        {"DB period 1", Code().Num(1000000).Num(100000).Int(6).Int(1).Fn(148, 4).End(),
         Near(1000000 * (1 - powl(0.1L, 1.0L / 6)))},
        {"DB period 3", Code().Num(1000000).Num(100000).Int(6).Int(3).Fn(148, 4).End(),
         Near(1000000 * (1 - powl(0.1L, 1.0L / 6)) * powl(0.1L, 2.0L / 6))},
        {"DB salvage 0 uses 1/life", Code().Int(1000).Int(0).Int(4).Int(2).Fn(148, 4).End(), Near(187.5L)},
        {"DB life 1", Code().Int(1000).Int(100).Int(1).Int(1).Fn(148, 4).End(), Near(900)},
        {"DB cost 0", Code().Int(0).Int(0).Int(4).Int(2).Fn(148, 4).End(), Exactly(0)},
        {"DB period after life", Code().Int(1000).Int(0).Int(4).Int(5).Fn(148, 4).End(), kErrResult},
        {"FVEX with a present value", Code().Int(100).Num(r).Int(12).Int(0).Int(500).Ext(168, 5).End(),
         Near(100 * (powl(1 + r, 12) - 1) / r + 500 * powl(1 + r, 12))},
        {"FVEX type 2", Code().Int(100).Num(r).Int(12).Int(2).Ext(168, 4).End(), kErrResult},
        {"FVEX term 0", Code().Int(100).Num(r).Int(0).Ext(168, 3).End(), kErrResult},
        {"PVEX due with a future value", Code().Int(100).Num(r).Int(12).Int(1).Int(500).Ext(169, 5).End(),
         Near(100 * (1 + r) * (1 - powl(1 + r, -12)) / r + 500 / powl(1 + r, 12))},
        {"PMTEX", Code().Int(10000).Num(r).Int(12).Ext(247, 3).End(), Near(pmt)},
        {"PMTEX with a future value", Code().Int(10000).Num(r).Int(12).Int(0).Int(1000).Ext(247, 5).End(),
         Near(pmt - 1000 * r / (1 - powl(1 + r, 12)))},
        {"NPER at rate 0", Code().Int(100).Int(0).Int(1000).Ext(228, 3).End(), Near(10)},
        {"NPER without payments", Code().Int(0).Num(0.05L).Int(200).Int(0).Int(100).Ext(228, 5).End(),
         Near(logl(2) / logl(1.05L))},
        {"NPER", Code().Int(100).Num(0.05L).Int(1000).Ext(228, 3).End(),
         Near(logl(1 + 1000 * 0.05L / 100) / logl(1.05L))},
        {"RATEEX finds the loan's rate", Code().Int(12).Num(pmt).Int(10000).Ext(225, 3).End(), Near(r, 1e-9L)},
        {"RATEEX term 0", Code().Int(0).Num(pmt).Int(10000).Ext(225, 3).End(), kErrResult},
        {"CUMIPMT periods 3..5", Code().Int(10000).Num(r).Int(12).Int(3).Int(5).Ext(224, 5).End(),
         Near(interest35, 1e-10L)},
        {"CUMPRINC periods 3..5", Code().Int(10000).Num(r).Int(12).Int(3).Int(5).Ext(229, 5).End(),
         Near(3 * pmt - interest35, 1e-10L)},
        {"CUMIPMT at rate 0", Code().Int(10000).Int(0).Int(12).Int(1).Int(5).Ext(224, 5).End(), Exactly(0)},
        // Without interest every payment repays principal: five of twelve.
        {"CUMPRINC at rate 0", Code().Int(10000).Int(0).Int(12).Int(1).Int(5).Ext(229, 5).End(),
         Near(10000 * 5 / 12.0L)},
        {"CUMPRINC at rate 0 with a future value",
         Code().Int(1200).Int(0).Int(12).Int(1).Int(12).Int(0).Int(120).Ext(229, 7).End(), Near(1320)},
        {"PMTEX at rate 0 with a future value", Code().Int(1200).Int(0).Int(12).Int(0).Int(120).Ext(247, 5).End(),
         Near(110)},
        {"CUMIPMT end beyond the term", Code().Int(10000).Num(r).Int(12).Int(3).Int(13).Ext(224, 5).End(),
         kErrResult},
        {"MIRR", Code().Range(investment).Num(0.1L).Num(0.12L).Ext(227, 3).End(), Near(mirr)},
        {"MIRR type 1", Code().Range(investment).Num(0.1L).Num(0.12L).Int(1).Ext(291, 4).End(),
         Near(powl((39000 * powl(1.12L, 4) + 30000 * powl(1.12L, 3) + 21000 * powl(1.12L, 2) + 37000 * 1.12L + 46000) /
                       120000,
                   1.0L / 5) -
              1)},
        {"MIRR with a finance rate of -1", Code().Range(investment).Int(-1).Num(0.12L).Ext(227, 3).End(), kErrResult},
        {"MIRR of a value", Code().Int(3).Num(0.1L).Num(0.12L).Ext(227, 3).End(), kErrResult},
        {"NPVEX", Code().Num(0.1L).Range(hundreds).Ext(290, 2).End(), Near(npv3)},
        {"NPVEX type 1", Code().Num(0.1L).Range(hundreds).Int(1).Ext(290, 3).End(), Near(npv3 * 1.1L)},
        {"NPVEX type 2", Code().Num(0.1L).Range(hundreds).Int(2).Ext(290, 3).End(), kErrResult},
        {"MORTGAGE at rate 0", Code().Int(1200).Int(0).Int(12).Ext(268, 3).End(), Near(100)},
        {"MORTGAGE", Code().Num(100000).Num(0.06L).Int(300).Ext(268, 3).End(),
         Near(100000 * (powl(1.03L, 1.0L / 6) - 1) / (1 - powl(powl(1.03L, 1.0L / 6), -300)))},
    };
    RunNumberCases(cases, std::size(cases));
}

}  // namespace
