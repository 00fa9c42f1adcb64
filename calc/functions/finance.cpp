// Annuity, depreciation and cash-flow @functions: payment, present and
// future value, rate, terms, the four depreciation methods, net present
// value and internal rate of return. Each is a fixed sequence of engine
// operations (fin_num.h), so an overflow, a division by zero or the
// logarithm of a non-positive number is ERR without a check of its own.
#include <cfloat>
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

namespace {

// Past this many halvings a discount factor is below the smallest normal
// number: the terms from there on add nothing to the sum.
constexpr long double kDiscountBits = 16380;
// A run of neighbouring cells takes its discount from the one before;
// every so many places it is taken afresh so roundings do not pile up.
constexpr uint32_t kDiscountRefresh = 4096;

// The sum of v_i / x^i over the range's nonzero values, i counted from 1
// at the range's first cell. Blanks only move the place of what follows, so
// they cost nothing; the discount of a place far down a large range is
// taken as one power rather than a product of every place before it.
struct NpvSum {
    FinCalc* f;
    long double x;
    long double inverse;
    long double log2x;
    long double discount = 1;  // x^-place
    uint64_t place = 0;
    long double sum = 0;
};

// The running values stay in registers through a stretch: this runs for
// every filled cell. An overflow stays in the sum as an infinity or NaN,
// which the result's own check turns into ERR.
void NpvAdd(void* ctx, uint32_t first, const long double* values, uint32_t count) {
    auto& s = *static_cast<NpvSum*>(ctx);
    FinCalc& f = *s.f;
    long double discount = s.discount, sum = s.sum;
    uint64_t place = s.place;
    for (uint32_t i = 0; i < count && !f.bad; ++i) {
        long double v = values[i];
        uint64_t want = uint64_t{first} + i + 1;
        // A zero next to the last place keeps the chain of discounts going;
        // any other zero moves nothing.
        if (v == 0 && want != place + 1) continue;
        if (want == place + 1 && want % kDiscountRefresh != 0) {
            discount *= s.inverse;
        } else if (static_cast<long double>(want) * s.log2x > kDiscountBits) {
            discount = 0;
        } else {
            discount = f.Pow(s.x, -static_cast<long double>(want));
        }
        place = want;
        if (discount != 0 && fabsl(discount) < LDBL_MIN) discount = 0;  // vanished
        if (discount == 0 || v == 0) continue;
        sum += v * discount;
    }
    s.discount = discount;
    s.sum = sum;
    s.place = place;
}

}  // namespace

long double FinNetPresentValue(FinCalc& f, long double r, ValPayload range, uint8_t* status) {
    long double x = 1 + r;
    if (x <= 0) f.bad = true;
    NpvSum s{&f, x, f.bad ? 0 : f.Div(1, x), f.bad ? 0 : log2l(x)};
    uint32_t cells = 0;
    if (!FinWalkRange(range, NpvAdd, &s, &cells, status)) {
        *status = 3;
        return 0;
    }
    if (*status) return 0;
    return f.Check(s.sum);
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

// g zero cash flows through Horner's rule for the polynomial and its
// derivative: p x^g and dp x^g + g p x^(g-1), one cell at a time as every
// other cell when g is 1.
void HornerZeros(FinCalc& f, long double x, uint32_t g, long double* p, long double* dp) {
    if (g == 0 || (*p == 0 && *dp == 0) || f.bad) return;
    if (g == 1) {
        *dp = f.Check(*dp * x + *p);
        *p = f.Check(*p * x + 0);
        return;
    }
    long double n = g;
    long double xg1 = f.Pow(x, n - 1);
    long double xg = f.Check(xg1 * x);
    *dp = f.Check(f.Check(*dp * xg) + f.Check(f.Check(n * *p) * xg1));
    *p = f.Check(*p * xg);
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
    FinFlows flows;
    if (!FinRangeFlows(ValPayloadAt(0), &flows) || flows.status & 2 || flows.cells < 2) {
        ValDropNPushErr(2);
        return;
    }
    if (flows.status) {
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
        // Horner over every cell; a run of zero cells is one step.
        uint32_t next = 0;
        for (const FinFlow& c : flows) {
            HornerZeros(f, x, c.index - next, &p, &dp);
            dp = f.Check(dp * x + p);
            p = f.Check(p * x + c.value);
            next = c.index + 1;
        }
        HornerZeros(f, x, flows.cells - next, &p, &dp);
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
