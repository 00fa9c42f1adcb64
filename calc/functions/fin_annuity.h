// The plain annuity computations, shared by the core financial @functions
// and the extended ones built on them (annuities due, loan schedules,
// securities). Each takes the computation state and marks it failed
// instead of answering a code.
#pragma once

#include <cstdint>

#include "calc/engine/valstack.h"
#include "calc/functions/fin_num.h"

long double FinPayment(FinCalc& f, long double principal, long double r, long double n);
long double FinPresentValue(FinCalc& f, long double payment, long double r, long double n);
long double FinFutureValue(FinCalc& f, long double payment, long double r, long double n);
long double FinTerm(FinCalc& f, long double payment, long double r, long double fv);
long double FinCompoundTerm(FinCalc& f, long double r, long double fv, long double pv);
// Net present value of a range's cells at rate r; *status as
// FinRangeValues (an unresolved reference counts as ERR).
long double FinNetPresentValue(FinCalc& f, long double r, ValPayload range, uint8_t* status);

// The securities and extended financial @functions.
void FnRegisterSecurities();
