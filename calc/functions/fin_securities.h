// Day counts and coupon dates of the securities @functions. Dates are
// serials 1..73050; basis 0 counts 30/360, 1 actual days, 2 actual days
// in years of 360 days, 3 actual days in years of 365 days.
#pragma once

#include <cstdint>

#include "calc/functions/fin_num.h"

// The 30/360 count with the end-of-month rules of the day-count function.
int32_t FnDays30360(int32_t a, int32_t b);
int32_t FnDaysByBasis(int32_t a, int32_t b, int basis);
bool FnIsMonthEnd(int32_t date, int basis);
long double FnYearFraction(FinCalc& f, int32_t a, int32_t b, int basis);
// Steps coupon dates: while end-of-month mode is on, stepped dates land on
// the end of their month (the 31st only when flag is set). -1 outside
// 1900..2099.
int32_t FnAddMonths(int32_t date, int months, int flag);
void FnSetMonthEndMode(bool on);
int FnCouponCount(int32_t settlement, int32_t maturity, int period, int basis);
// kind 1 days previous..next coupon, 2 settlement..next, 3 previous..
// settlement, 4 the next coupon date, 5 the previous; -1 when a stepped date
// leaves 1900..2099.
int32_t FnCouponDates(int32_t settlement, int32_t maturity, int period, int basis, int kind);
