// Annuity, depreciation and cash-flow @functions: payment, present and
// future value, rate, terms, the four depreciation methods, net present
// value and internal rate of return. Each is a fixed sequence of engine
// operations (fin_num.h), so an overflow, a division by zero or the
// logarithm of a non-positive number is ERR without a check of its own.
#include <cmath>
#include <vector>

#include "calc/engine/fndispatch.h"
#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "calc/functions/fin_annuity.h"
#include "calc/functions/fin_num.h"

namespace {

// Below this size of rate, 1 + r keeps too few of the rate's own digits for
// the closed forms: at a rate left over from a sum that should have been 0
// (2E-20 from 1.1-1-0.1) the payment came out as ERR and the present and
// future values as 0, or a few per cent off for a residue just below 0.
constexpr long double kTinyRate = 1e-6L;

// (1 + r)^n - 1, kept exact to the last digits for the smallest rates.
long double GrowthLessOne(FinCalc& f, long double r, long double n) {
    if (f.bad) return 0;
    if (std::fabs(r) < kTinyRate) return f.Check(std::expm1l(f.Check(n * std::log1pl(r))));
    return f.Check(f.Pow(1 + r, n) - 1);
}

}  // namespace

long double FinPayment(FinCalc& f, long double principal, long double r, long double n) {
    if (r < -1) f.bad = true;
    if (f.bad) return 0;
    if (r == 0) return f.Div(principal, n);
    long double t = GrowthLessOne(f, r, -n);
    return f.Div(f.Check(principal * r), -t);
}

long double FinPresentValue(FinCalc& f, long double payment, long double r, long double n) {
    if (r < -1) f.bad = true;
    if (f.bad) return 0;
    if (r == 0) return f.Check(payment * n);
    long double t = GrowthLessOne(f, r, -n);
    return f.Div(f.Check(payment * -t), r);
}

long double FinFutureValue(FinCalc& f, long double payment, long double r, long double n) {
    if (r < -1) f.bad = true;
    if (f.bad) return 0;
    if (r == 0) return f.Check(payment * n);
    long double t = GrowthLessOne(f, r, n);
    return f.Div(f.Check(payment * t), r);
}

long double FinTerm(FinCalc& f, long double payment, long double r, long double fv) {
    long double a = f.Ln(1 + f.Div(f.Check(fv * r), payment));
    long double b = f.Ln(1 + r);
    return f.Div(a, b);
}

long double FinCompoundTerm(FinCalc& f, long double r, long double fv, long double pv) {
    long double a = f.Ln(f.Div(fv, pv));
    long double b = f.Ln(1 + r);
    return f.Div(a, b);
}

long double FinNetPresentValue(FinCalc& f, long double r, ValPayload range, uint8_t* status) {
    std::vector<long double> values;
    if (!FinRangeValues(range, &values, status)) {
        *status = 3;
        return 0;
    }
    if (*status) return 0;
    long double x = 1 + r;
    if (x <= 0) f.bad = true;
    long double a = 0;
    for (long double v : values) a = f.Check((a + v) * x);
    return f.Div(a, f.Pow(x, static_cast<long double>(values.size() + 1)));
}

namespace {

long double Pmt(FinCalc& f, const long double* a) { return FinPayment(f, a[0], a[1], a[2]); }
long double Pv(FinCalc& f, const long double* a) { return FinPresentValue(f, a[0], a[1], a[2]); }
long double Fv(FinCalc& f, const long double* a) { return FinFutureValue(f, a[0], a[1], a[2]); }
long double Rate(FinCalc& f, const long double* a) {
    return f.Check(f.Pow(f.Div(a[0], a[1]), f.Div(1, a[2])) - 1);
}
long double Term(FinCalc& f, const long double* a) { return FinTerm(f, a[0], a[1], a[2]); }
long double CTerm(FinCalc& f, const long double* a) { return FinCompoundTerm(f, a[0], a[1], a[2]); }
long double Sln(FinCalc& f, const long double* a) { return f.Div(f.Check(a[0] - a[1]), a[2]); }
long double Syd(FinCalc& f, const long double* a) {
    long double cost = a[0], salvage = a[1], life = a[2], period = a[3];
    if (period < 1 || period > life) {
        f.bad = true;
        return 0;
    }
    long double digits = f.Check(life * (life + 1)) / 2;
    return f.Div(f.Check(f.Check(cost - salvage) * (life - period + 1)), digits);
}
long double Ddb(FinCalc& f, const long double* a) {
    long double cost = a[0], salvage = a[1], life = a[2], p = a[3];
    if (p > life || p < 1 || life <= 2 || cost < 0 || salvage > cost) {
        f.bad = true;
        return 0;
    }
    long double factor = 1 - f.Div(2, life);
    long double start = f.Check(cost * f.Pow(factor, p - 1));
    long double end = f.Check(start * factor);
    if (end >= salvage) return start - end;
    if (start <= salvage) return 0;
    return start - salvage;
}

// Variable-declining balance between two period boundaries.
long double VdbCompute(FinCalc& f, long double cost, long double salvage, long double life, long double start,
                       long double end, long double factor, long double noSwitch) {
    if (start > end || start < 0 || factor < 0 || (noSwitch != 0 && noSwitch != 1) || life <= start ||
        salvage > cost) {
        f.bad = true;
        return 0;
    }
    if (end > life) end = life;
    long double d = f.Div(factor, life);
    long double q;
    if (start != f.Trunc(start)) q = start - f.Trunc(start);
    else if (end != f.Trunc(end)) q = end - f.Trunc(end);
    else q = 1;
    long double book = cost, total = 0, p0 = 0, p1 = q, m = life, u = 0;
    bool switched = false;
    // Each period is one unit of life long: a life beyond the bound would
    // take too long to walk and is refused.
    constexpr int kPeriodsMax = 100000;
    if (life > kPeriodsMax) f.bad = true;
    for (int period = 0; period <= kPeriodsMax && !f.bad; ++period) {
        long double len = p1 - p0;
        if (len <= 0) break;
        long double declining = f.Check(f.Check(len * book) * d);
        long double straight = switched ? f.Check(len * u) : f.Div(f.Check(len * (book - salvage)), m);
        long double w;
        if (start <= p0) w = end <= p0 ? -1 : (p1 < end ? p1 : end) - p0;
        else w = p1 < start ? 0 : (p1 < end ? p1 : end) - start;
        if (w < 0) break;
        long double amount = declining;
        if (noSwitch == 0 && declining < straight) {
            amount = straight;
            if (!switched) {
                u = f.Div(book - salvage, m);
                switched = true;
            }
        }
        long double c;
        bool last = false;
        if (book - amount > salvage) {
            book -= amount;
            c = w == 0 ? 0 : f.Div(f.Check(amount * w), len);
            if (noSwitch == 1 && p1 >= life) {
                c += book - salvage;
                book = salvage;
                last = true;
            }
        } else {
            long double share = w == 0 ? 0 : f.Div(f.Check(amount * w), len);
            long double rest = book - salvage;
            c = rest < share ? rest : share;
            book = salvage;
            last = true;
        }
        total = f.Check(total + c);
        if (last) break;
        p0 = p1;
        p1 = p1 + 1 < life ? p1 + 1 : life;
        m = life - p0 > 0 ? life - p0 : 0;
    }
    return total;
}

void FnVdb(int n) {
    if (n < 5 || n > 7) {
        ValDropNPushErr(n);
        return;
    }
    long double a[7];
    if (!FinArgsNumeric(n, a)) return;
    FinCalc f;
    long double factor = n >= 6 ? a[5] : 2;
    long double noSwitch = n == 7 ? f.Trunc(a[6]) : 0;
    long double v = VdbCompute(f, a[0], a[1], a[2], a[3], a[4], factor, noSwitch);
    FinFinish(n, f, v);
}

// Net present value of a range's values, every cell counting.
void FnNpv(int n) {
    if (n != 2) {
        ValDropNPushErr(n);
        return;
    }
    static const uint8_t kMasks[2] = {kMaskRef, kMaskValue};  // from the last argument
    if (!FnArgsScreenEach(2, kMasks)) return;
    FinCalc f;
    long double r = (ValTagAt(1) & kTagNumber) ? ValNumberAt(1) : 0;
    uint8_t status = 0;
    long double v = FinNetPresentValue(f, r, ValPayloadAt(0), &status);
    if (status) {
        ValDropN(2);
        if (status & 2) ValPushErr();
        else ValPushNa();
        return;
    }
    FinFinish(2, f, v);
}

// Internal rate of return: Newton on x = 1 + r over the cash-flow polynomial.
void FnIrr(int n) {
    if (n != 2) {
        ValDropNPushErr(n);
        return;
    }
    uint8_t guessTag = ValTagAt(1);
    if (guessTag == kTagRef) {
        // a one-cell reference as guess stands for its value
        FnArgScreen(1, kMaskValue);
        guessTag = ValTagAt(1);
    }
    if (ValTagAt(0) != kTagRef || guessTag == kTagErr) {
        ValDropNPushErr(2);
        return;
    }
    if (guessTag == kTagNa) {
        ValDropN(2);
        ValPushNa();
        return;
    }
    long double guess = (guessTag & kTagNumber) ? ValNumberAt(1) : 0;
    std::vector<long double> flows;
    uint8_t status = 0;
    if (!FinRangeValues(ValPayloadAt(0), &flows, &status) || status & 2 || flows.size() < 2) {
        ValDropNPushErr(2);
        return;
    }
    if (status) {
        ValDropN(2);
        ValPushNa();
        return;
    }
    FinCalc f;
    const long double tolerance = NumPackedToLd(0x002B) * NumPackedToLd(0x0029);  // 0.0001 * 0.001
    long double x = 1 + guess;
    if (x < tolerance) x = 0.01L;
    for (int iteration = 0; iteration < 20; ++iteration) {
        long double p = 0, dp = 0;
        for (long double c : flows) {
            dp = f.Check(dp * x + p);
            p = f.Check(p * x + c);
        }
        long double step = f.Div(p, dp);
        if (f.bad) break;
        x -= step;
        if (fabsl(step) < tolerance) {
            FinFinish(2, f, x - 1);
            return;
        }
        if (x < tolerance) break;
    }
    ValDropNPushErr(2);
}

}  // namespace

void FnRegisterFinance() {
    FnRegisterOpcode(56, FinNumeric<3, Pmt>);
    FnRegisterOpcode(57, FinNumeric<3, Pv>);
    FnRegisterOpcode(58, FinNumeric<3, Fv>);
    FnRegisterOpcode(116, FinNumeric<3, Rate>);
    FnRegisterOpcode(117, FinNumeric<3, Term>);
    FnRegisterOpcode(118, FinNumeric<3, CTerm>);
    FnRegisterOpcode(119, FinNumeric<3, Sln>);
    FnRegisterOpcode(120, FinNumeric<4, Syd>);
    FnRegisterOpcode(121, FinNumeric<4, Ddb>);
    FnRegisterOpcode(132, FnVdb);
    FnRegisterOpcode(86, FnNpv);
    FnRegisterOpcode(89, FnIrr);
    FnRegisterSecurities();
}
