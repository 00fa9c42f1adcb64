// Order-statistic, distribution and test @functions: moments and means of
// lists, median, percentiles, ranks and n-th values over a sorted copy of
// the numbers, the distributions and their inverses, the tests on one or
// two ranges, and the subtotal and grand-total pair.
#include <algorithm>
#include <vector>

#include "base/bytecode.h"
#include "calc/engine/fndispatch.h"
#include "calc/engine/valstack.h"
#include "calc/functions/math_args.h"
#include "calc/functions/math_kernels.h"
#include "calc/functions/stat_dist.h"
#include "calc/functions/stat_walk.h"

namespace {

// Optional integer argument at pos (when present) within lo..hi.
bool OptionalInt(int n, int index, int pos, int lo, int hi, int fallback, int* out) {
    *out = fallback;
    // index counts arguments from the first, pos counts places down from the top. An absent
    // argument returns here, before pos is used, because that place then holds a different
    // argument.
    if (n <= index) return true;
    // The screen reports through this shared state, so it is cleared first; otherwise an earlier
    // failure would be taken for this one.
    g_fnScreenState = 0;
    FnArgScreen(pos, kTagNumber);
    if (g_fnScreenState != 0) return false;
    Real v = FnIntArg(pos);
    // Comparisons look at the number alone and a bad value carries 0, which may lie within lo..hi,
    // so bad() needs its own test.
    if (v.bad() || v < Real(lo) || v > Real(hi)) return false;
    *out = static_cast<int>(RInt(v));
    return true;
}

// ---- list moments ----

struct Moments {
    Real n, mean, sum;
};
// The sum runs through the engine in list order, rounding at each addition. An empty list gets
// mean 0 instead of a division by its count.
Moments MomentsOf(const std::vector<long double>& v) {
    Moments m{Real(static_cast<long double>(v.size())), Real(0), Real(0)};
    for (long double x : v) m.sum = m.sum + Real(x);
    m.mean = v.empty() ? Real(0) : m.sum / m.n;
    return m;
}
// Sum of (x - mean)^power.
Real CentralSum(const std::vector<long double>& v, Real mean, int power) {
    // Expects power of at least 1, since p starts as the deviation itself. For 1, 2, 6 with mean
    // 3, power 2 gives 4 + 1 + 9 = 14 and power 3 gives -8 - 1 + 27 = 18.
    Real s(0);
    for (long double x : v) {
        Real d = Real(x) - mean;
        Real p = d;
        for (int i = 1; i < power; ++i) p = p * d;
        s = s + p;
    }
    return s;
}

// Taking F as a template argument gives each list function a plain void(int) form that can be
// registered, with counting, collecting and answering written once.
template <Real (*F)(const std::vector<long double>&)>
void ListFunction(int n) {
    if (n < 1) {
        FnBadArgExit();
        return;
    }
    NumberList list;
    // When this is false the ERR or NA is already on the stack in place of the arguments, so no
    // answer may follow.
    if (!CollectOrAnswer(n, &list)) return;
    FnAnswer(n, F(list.values));
}

Real DevSq(const std::vector<long double>& v) { return CentralSum(v, MomentsOf(v).mean, 2); }

// Mean absolute distance from the mean: 1, 2, 6 has mean 3 and gives (2 + 1 + 3) / 3 = 2.
Real AveDev(const std::vector<long double>& v) {
    if (v.empty()) return Real(0);
    Moments m = MomentsOf(v);
    Real s(0);
    for (long double x : v) s = s + RAbs(Real(x) - m.mean);
    return s / m.n;
}

// Averages logarithms and raises the result back, so a long list cannot overflow a running
// product: 2 and 8 give 4. A logarithm that the engine answers with ERR makes the whole result
// bad.
Real GeoMean(const std::vector<long double>& v) {
    if (v.empty()) return Real(0);
    Real s(0);
    for (long double x : v) s = s + RLn(Real(x));
    return RExp(s / Real(static_cast<long double>(v.size())));
}

Real HarMean(const std::vector<long double>& v) {
    if (v.empty()) return Real(0);
    Real s(0);
    for (long double x : v) {
        // Tested here because the reciprocal of a negative number is an ordinary value and would
        // slip into the sum unnoticed. For valid input such as 2 and 6 the result is 2 / (1/2 +
        // 1/6) = 3.
        if (!(x > 0)) return Real::Bad();
        s = s + Real(1) / Real(x);
    }
    return Real(static_cast<long double>(v.size())) / s;
}

// The sample standard deviation over the root of n, written with raw sums so that no mean is
// needed. For 1, 2, 6 the sums are 9 and 41, giving the root of (3 * 41 - 81) / (9 * 2), about
// 1.53.
Real StdErrMean(const std::vector<long double>& v) {
    Real n(static_cast<long double>(v.size())), sx(0), sxx(0);
    for (long double x : v) {
        sx = sx + Real(x);
        sxx = sxx + Real(x) * Real(x);
    }
    return RSqrt((n * sxx - sx * sx) / (n * n * (n - Real(1))));
}

// Kurtosis (power 4) and skewness (power 3) of the first argument.
void Shape(int n, int power) {
    // The list is the deepest argument and the optional type lies on top. Both are handled before
    // any arithmetic, so a refused type wins over an ERR in the list.
    if (!FnCountIn(n, 1, 2)) return;
    int type = 0;
    if (!OptionalInt(n, 1, 0, 0, 1, 0, &type)) {
        FnBadArgExit();
        return;
    }
    NumberList list;
    CollectArg(n - 1, &list);
    if (!ListAnswerFault(n, list)) return;
    const std::vector<long double>& v = list.values;
    size_t count = v.size();
    if (count == 0) {
        FnAnswer(n, Real(0));
        return;
    }
    // Skewness needs at least 3 numbers and kurtosis 4, because the sample forms below divide by n
    // - 2 and n - 3. The same limit applies to the population form.
    if (count <= static_cast<size_t>(power - 1)) {
        FnAnswer(n, Real::Bad());
        return;
    }
    Moments m = MomentsOf(v);
    Real s2 = CentralSum(v, m.mean, 2);
    Real sp = CentralSum(v, m.mean, power);
    Real nn = m.n;
    Real r;
    // Type 0 treats the numbers as the whole population and divides by n. For 1, 2, 6 the skewness
    // is 18 / (3 * 2.16^3), about 0.595.
    if (type == 0) {
        Real sigma = RSqrt(s2 / nn);
        Real sigmaP = RPow(sigma, Real(power));
        r = sp / (nn * sigmaP);
        if (power == 4) r = r - Real(3);
    } else {
        // Type 1 treats them as a sample: the deviation divides by n - 1 and the factors below
        // correct for the count. The skewness of 1, 2, 6 becomes 3 / (2 * 1) * 18 / 18.52, about
        // 1.458.
        Real s = RSqrt(s2 / (nn - Real(1)));
        Real sP = RPow(s, Real(power));
        if (power == 4) {
            Real n1 = nn - Real(1), n2 = nn - Real(2), n3 = nn - Real(3);
            r = nn * (nn + Real(1)) / (n1 * n2 * n3) * (sp / sP) - Real(3) * n1 * n1 / (n2 * n3);
        } else {
            r = nn / ((nn - Real(1)) * (nn - Real(2))) * (sp / sP);
        }
    }
    FnAnswer(n, r);
}
void FnKurtosis(int n) { Shape(n, 4); }
void FnSkewness(int n) { Shape(n, 3); }

// Weighted average: the sum of products of the two ranges over the sum
// (type 0) or the count (type 1) of the weights.
void FnWeightedAverage(int n) {
    if (!FnCountIn(n, 2, 3)) return;
    int type = 0;
    if (!OptionalInt(n, 2, 0, 0, 1, 0, &type)) {
        FnBadArgExit();
        return;
    }
    NumberList weights;
    // Gathers just the numbers among the weights. ERR and NA are not noted here; a products step
    // that does not yield a number ends the function further down.
    if (!WalkArgValues(n - 2, [](void* ctx, uint8_t tag, long double v) {
            auto* l = static_cast<NumberList*>(ctx);
            if (tag & kTagNumber) l->values.push_back(v);
        }, &weights)) {
        FnAnswer(n, Real::Bad());
        return;
    }
    // The same depth twice is intended: the first copy pushes everything one place down, so n - 1
    // then reaches the second argument. The copies feed the call and leave the originals for
    // FnAnswer to replace.
    ValPick(n - 1);
    ValPick(n - 1);
    FnCallOpcode(125, 2);
    if (ValTopTag() != kTagNumber) {
        ValCollapse(n);
        return;
    }
    Real products = ValRealAt(0);
    ValDrop();
    Real divisor(static_cast<long double>(weights.values.size()));
    // Values 10 and 20 with weights 1 and 3 have products 70. Type 0 divides by the weights' sum,
    // 70 / 4 = 17.5; type 1 divides by their count, 70 / 2 = 35.
    if (type == 0) {
        divisor = Real(0);
        for (long double w : weights.values) divisor = divisor + Real(w);
    }
    FnAnswer(n, products / divisor);
}

void FnSubtotal(int n) { FnCallOpcode(80, n); }

// The sum of the formula cells in the ranges whose code calls the subtotal.
bool CallsSubtotal(CellRef ref) {
    // Looks at the stored formula code of a cell and not at its value. Without access to cell
    // data, or for a cell that is not a formula, the answer is no.
    if (!g_calcModel.cellTypeData) return false;
    uint8_t* data = nullptr;
    if (g_calcModel.cellTypeData(ref, &data) != kCellTypeFormula || !data) return false;
    // The length is stored low byte first, and only its lower 12 bits count here.
    size_t length = static_cast<size_t>(data[kFormulaLengthOffset] | (data[kFormulaLengthOffset + 1] << 8)) & 0x0FFF;
    const uint8_t* code = data + kFormulaRecordBytes;
    const uint8_t* end = code + length;
    // The scan moves token by token, never byte by byte, because operand bytes inside a token
    // could equal an opcode and give a false match.
    for (const uint8_t* p = code; p < end && *p != kOpEnd;) {
        // The function word sits in the two bytes before the opcode, low byte first, so bytes 0
        // and 2 read as 512. The distance test keeps the read from starting before the code.
        if (*p == kOpExtended && p - code >= 2) {
            uint16_t word = static_cast<uint16_t>(p[-2] | (p[-1] << 8));
            if (word == 512 || word == 513) return true;
        }
        int len = FormulaTokenLength(p, end);
        // A length of zero or less would keep the scan in place or send it backwards, so it ends
        // the search.
        if (len <= 0) return false;
        p += len;
    }
    return false;
}

// Running state shared by the cells of all the arguments; faults are only noted, so that their
// precedence is settled once at the end.
struct GrandTotal {
    Real sum;
    bool err = false, na = false;
};
int GrandTotalCell(void* ctx, CellAddr, CellRef ref) {
    auto* g = static_cast<GrandTotal*>(ctx);
    // The code is examined before the value is pushed, so cells that do not count cost no trip
    // over the stack and their ERR or NA has no effect.
    if (CellRefIsEmpty(ref) || !CallsSubtotal(ref)) return 0;
    int depth = ValDepth();
    ValPushCellRef(ref);
    if (ValDepth() != depth + 1) return 1;
    uint8_t tag = ValTopTag();
    long double v = ValNumberAt(0);
    ValDrop();
    // A subtotal cell whose value is neither a number, ERR nor NA adds nothing to the sum.
    if (tag & kTagNumber) g->sum = g->sum + Real(v);
    else if (tag == kTagErr) g->err = true;
    else if (tag == kTagNa) g->na = true;
    return 0;
}

void FnGrandTotal(int n) {
    if (n < 1) {
        FnBadArgExit();
        return;
    }
    GrandTotal g;
    for (int i = n - 1; i >= 0; --i) {
        RangeRecord r;
        // Direct values are refused, because only a cell has formula code to search.
        if (ValTagAt(i) != kTagRef || ValRefToRange(ValPayloadAt(i), &r) != kErrOk) {
            FnBadArgExit();
            return;
        }
        if (g_calcModel.forEachStored) {
            g_calcModel.forEachStored(r, GrandTotalCell, &g);
        } else if (g_calcModel.cellRefAt) {
            uint32_t count = RangeCellCount(r);
            for (uint32_t k = 0; k < count; ++k) {
                CellAddr a = RangeCellAt(r, k);
                GrandTotalCell(&g, a, ValCellRefIn(r, a));
            }
        }
    }
    // The arguments stay on the stack until all ranges are walked, as the loop finds them by
    // position. ERR then wins over NA, and a sum that went bad is itself pushed as ERR.
    ValDropN(n);
    if (g.err) ValPushErr();
    else if (g.na) ValPushNa();
    else ValPushRealValue(g.sum);
}

// ---- order statistics ----

// The numbers of the arguments pos..pos - count + 1, sorted ascending;
// false when the function has answered.
bool SortedNumbers(int n, int pos, int count, std::vector<long double>* out) {
    // n is the function's whole argument count, so a fault replaces all of its arguments even when
    // the list comes from one of them. After false, a caller must simply return.
    NumberList list;
    for (int i = pos; i > pos - count; --i) CollectArg(i, &list);
    if (!ListAnswerFault(n, list)) return false;
    std::sort(list.values.begin(), list.values.end());
    *out = std::move(list.values);
    return true;
}

void FnMedian(int n) {
    if (n < 1) {
        FnBadArgExit();
        return;
    }
    std::vector<long double> v;
    if (!SortedNumbers(n, n - 1, n, &v)) return;
    if (v.empty()) {
        FnAnswer(n, Real::Bad());
        return;
    }
    // With an odd count, h is the middle: 3 numbers give index 1. With an even count the two
    // around the middle are averaged, so 1, 3, 5, 9 gives (3 + 5) / 2 = 4. The empty list is
    // refused above because h - 1 and h would have no element.
    size_t h = v.size() / 2;
    Real r = v.size() % 2 ? Real(v[h]) : (Real(v[h - 1]) + Real(v[h])) / Real(2);
    FnAnswer(n, r);
}

void FnPercentile(int n) {
    if (!FnCountIn(n, 2, 2)) return;
    g_fnScreenState = 0;
    FnArgScreen(1, kTagNumber);
    // Read before SortedNumbers, which may replace the arguments.
    Real x = ValRealAt(1);
    if (g_fnScreenState != 0 || x < Real(0) || x > Real(1)) {
        FnBadArgExit();
        return;
    }
    std::vector<long double> v;
    if (!SortedNumbers(n, 0, 1, &v)) return;
    if (v.empty()) {
        FnAnswer(n, Real::Bad());
        return;
    }
    Real r;
    // The two ends take the stored value directly, with no interpolation and so no rounding.
    if (x == Real(0)) {
        r = Real(v.front());
    } else if (x == Real(1)) {
        r = Real(v.back());
    } else {
        // The fraction is laid over the gaps between the numbers. For 10, 20, 30, 40 and x = 0.25,
        // h is 0.75, k is 0, and the result is 10 + 0.75 * (20 - 10) = 17.5.
        Real h = Real(static_cast<long double>(v.size() - 1)) * x;
        Real k = RTrunc(h);
        size_t i = static_cast<size_t>(RInt(k));
        // Covers a list of one number, and an h that rounding or the nudge in RTrunc carries to
        // the last index, where v[i + 1] would run past the end.
        if (i + 1 >= v.size()) r = Real(v.back());
        else r = Real(v[i]) + (h - k) * (Real(v[i + 1]) - Real(v[i]));
    }
    FnAnswer(n, r);
}

void FnPercentRank(int n) {
    if (!FnCountIn(n, 2, 3)) return;
    int places = 2;
    if (!OptionalInt(n, 2, 0, 0, 100, 2, &places)) {
        FnBadArgExit();
        return;
    }
    g_fnScreenState = 0;
    FnArgScreen(n - 1, kTagNumber);
    if (g_fnScreenState != 0) {
        FnBadArgExit();
        return;
    }
    Real x = ValRealAt(n - 1);
    std::vector<long double> v;
    if (!SortedNumbers(n, n - 2, 1, &v)) return;
    size_t count = v.size();
    // s ends as the 1-based place of the first number not below x, or count + 1 when all are below
    // it. An x at or below the smallest number gives 0, and one above the largest gives 1.
    size_t s = 1;
    while (s - 1 < count && Real(v[s - 1]) < x) ++s;
    Real r;
    if (count == 0) r = Real::Bad();
    else if (s == 1) r = Real(0);
    else if (s > count) r = Real(1);
    else {
        // Here lo < x <= hi, so the gap is not zero, and count is at least 2, so neither is count
        // - 1. For 10, 20, 30, 40 and x = 25, s is 3 and the rank is (1 + 5 / 10) / 3 = 0.5.
        Real lo(v[s - 2]), hi(v[s - 1]);
        r = (Real(static_cast<long double>(s - 2)) + (x - lo) / (hi - lo)) / Real(static_cast<long double>(count - 1));
        r = RRound(r, places);
    }
    FnAnswer(n, r);
}

void NthValue(int n, bool largest) {
    if (!FnCountIn(n, 2, 2)) return;
    g_fnScreenState = 0;
    FnArgScreen(0, kTagNumber);
    if (g_fnScreenState != 0) {
        FnBadArgExit();
        return;
    }
    // Taken off the stack before the list is collected, but judged only afterwards, so an ERR or
    // NA in the list wins over an unusable k.
    Real k = FnIntArg(0);
    std::vector<long double> v;
    if (!SortedNumbers(n, 1, 1, &v)) return;
    // The upper limit also covers an empty list, where no k passes.
    if (k.bad() || k < Real(1) || k > Real(static_cast<long double>(v.size()))) {
        FnAnswer(n, Real::Bad());
        return;
    }
    // k counts from 1 and the index from 0. For 4, 7, 9 and k = 1, i is 0 and the answer is 9 from
    // the top or 4 from the bottom.
    size_t i = static_cast<size_t>(RInt(k)) - 1;
    FnAnswer(n, Real(largest ? v[v.size() - 1 - i] : v[i]));
}
void FnLarge(int n) { NthValue(n, true); }
void FnSmall(int n) { NthValue(n, false); }

// Rank (an opcode, not an extended function: it screens its arguments
// itself).
void FnRank(int n) {
    // Faults are answered here with ERR directly, where the extended functions go through
    // FnBadArgExit.
    if (n < 2 || n > 3) {
        ValDropNPushErr(n);
        return;
    }
    int order = 0;
    if (n == 3) {
        g_fnScreenState = 0;
        FnArgScreen(0, kTagNumber);
        Real o = FnIntArg(0);
        if (g_fnScreenState != 0 || !(o == Real(0) || o == Real(1))) {
            ValDropNPushErr(n);
            return;
        }
        order = static_cast<int>(RInt(o));
    }
    g_fnScreenState = 0;
    FnArgScreen(n - 1, kTagNumber);
    if (g_fnScreenState != 0) {
        // The tag is saved before the arguments are dropped, so an NA item is answered with NA and
        // other unsuitable items with ERR.
        uint8_t tag = ValTagAt(n - 1);
        ValDropN(n);
        if (tag == kTagNa) ValPushNa();
        else ValPushErr();
        return;
    }
    Real item = ValRealAt(n - 1);
    std::vector<long double> v;
    if (!SortedNumbers(n, n - 2, 1, &v)) return;
    // The rank is one more than the count of numbers ahead of the item, so equal numbers share a
    // rank: in 10, 20, 20, 30 the item 20 ranks 2 in either order. Order 0 ranks from the largest.
    // An item that is not in the list has no rank.
    int64_t less = 0, greater = 0;
    bool found = false;
    for (long double x : v) {
        if (Real(x) < item) ++less;
        else if (Real(x) > item) ++greater;
        else found = true;
    }
    FnAnswer(n, found ? Real(static_cast<long double>(1 + (order == 0 ? greater : less))) : Real::Bad());
}

// ---- distributions ----

bool NumbersIn(int n, int lo, int hi) {
    // Shared entry check of the distributions, which take plain numbers and no lists. On false the
    // error exit has been taken, so the caller just returns.
    if (n < lo || n > hi || !FnArgsOk(n, kTagNumber)) {
        FnBadArgExit();
        return false;
    }
    return true;
}
// An optional integer argument at the argument index (0 = first).
bool IntOption(int n, int index, int lo, int hi, int fallback, int* out) {
    *out = fallback;
    // Unlike OptionalInt this does no screening of its own, so the arguments must have been
    // screened already, by NumbersIn or by the caller.
    if (n <= index) return true;
    Real v = FnIntArg(n - 1 - index);
    if (v.bad() || v < Real(lo) || v > Real(hi)) return false;
    *out = static_cast<int>(RInt(v));
    return true;
}
// Turns an index from the first argument into a place from the top: with n = 3, index 0 is place
// 2.
Real Arg(int n, int index) { return ValRealAt(n - 1 - index); }

void FnNormal(int n) {
    if (!NumbersIn(n, 1, 4)) return;
    int type = 0;
    Real mean = n > 1 ? Arg(n, 1) : Real(0);
    Real sd = n > 2 ? Arg(n, 2) : Real(1);
    // Written as not greater than 0 so that zero is refused along with negatives; sd divides
    // below.
    if (!IntOption(n, 3, 0, 2, 0, &type) || !(sd > Real(0))) {
        FnBadArgExit();
        return;
    }
    Real x = Arg(n, 0);
    Real r;
    // Type 0 is the cumulative probability, type 1 takes x as a probability and scales its z back
    // by sd and mean, and type 2 is the height of the density. With mean 0 and sd 1, x = 0 gives
    // 0.5, 0 is the inverse of 0.5, and the density is about 0.399.
    if (type == 0) {
        r = FnNormalCdfAny((x - mean) / sd);
    } else if (type == 1) {
        r = StatNormalInverse(x) * sd + mean;
    } else {
        Real d = x - mean;
        r = RExp(-(d * d) / (Real(2) * sd * sd)) / (sd * Real(2.50662827465L));
    }
    FnAnswer(n, r);
}

void FnChiDist(int n) {
    if (!NumbersIn(n, 2, 3)) return;
    int type = 0;
    // Truncated before the test, so 0.5 degrees become 0 and are refused. A bad value carries 0
    // and is refused the same way.
    Real df = RTrunc(Arg(n, 1));
    if (!IntOption(n, 2, 0, 1, 0, &type) || !(df > Real(0))) {
        FnBadArgExit();
        return;
    }
    Real x = Arg(n, 0);
    // Type 0 takes x as the statistic, which cannot be negative. In the other branch x is a
    // probability, and the inverse makes its own range check.
    if (type == 0) FnAnswer(n, x < Real(0) ? Real::Bad() : StatChiTail(x, df));
    else FnAnswer(n, StatChiInverse(x, df));
}

void FnFDist(int n) {
    if (!NumbersIn(n, 3, 4)) return;
    int type = 0;
    // df1 belongs to the numerator and df2 to the denominator; swapping them changes the tail.
    Real df1 = RTrunc(Arg(n, 1)), df2 = RTrunc(Arg(n, 2));
    if (!IntOption(n, 3, 0, 1, 0, &type) || !(df1 > Real(0)) || !(df2 > Real(0))) {
        FnBadArgExit();
        return;
    }
    Real x = Arg(n, 0);
    if (type == 0) FnAnswer(n, x < Real(0) ? Real::Bad() : StatFTail(x, df1, df2));
    else FnAnswer(n, StatFInverse(x, df1, df2));
}

void FnTDist(int n) {
    if (!NumbersIn(n, 2, 4)) return;
    int type = 0, tails = 2;
    Real df = RTrunc(Arg(n, 1));
    if (!IntOption(n, 2, 0, 2, 0, &type) || !IntOption(n, 3, 1, 2, 2, &tails) || !(df > Real(0))) {
        FnBadArgExit();
        return;
    }
    Real x = Arg(n, 0);
    Real r;
    if (type == 0) {
        // StatTTail squares t, so the sign of x has no effect and the one-tailed answer is half
        // the two-tailed one for negative x as well.
        r = StatTTail(x, df);
        if (tails == 1) r = r / Real(2);
    } else {
        // The inverse expects a two-tailed probability, so a one-tailed 0.05 is looked up as 0.10.
        // A one-tailed value above 0.5 doubles past 1 and gives a bad result.
        r = StatTInverse(tails == 1 ? x * Real(2) : x, df);
    }
    FnAnswer(n, r);
}

void FnBinomialDist(int n) {
    if (!NumbersIn(n, 3, 4)) return;
    int type = 0;
    Real trials = RTrunc(Arg(n, 0)), k = RTrunc(Arg(n, 1)), p = Arg(n, 2);
    // After this test 0 <= k <= trials and p lies in 0..1, the range the binomial helpers expect.
    if (!IntOption(n, 3, 0, 2, 0, &type) || k < Real(0) || k > trials || p < Real(0) || p > Real(1)) {
        FnBadArgExit();
        return;
    }
    Real r;
    // Type 0 is exactly k, type 2 is k or more, and type 1 is k or fewer. For 3 trials, k = 1 and
    // p = 0.5 these are 0.375, 0.875 and 0.5.
    if (type == 0) r = StatBinomialExact(trials, k, p);
    else if (type == 2) r = StatBinomialAtLeast(trials, k, p);
    else r = StatBinomialAtMost(trials, k, p);
    FnAnswer(n, r);
}

void FnCritBinom(int n) {
    if (!NumbersIn(n, 3, 3)) return;
    Real trials = RTrunc(Arg(n, 0)), p = Arg(n, 1), alpha = Arg(n, 2);
    if (trials < Real(0) || p < Real(0) || p > Real(1) || alpha < Real(0) || alpha > Real(1)) {
        FnBadArgExit();
        return;
    }
    // Finds the smallest k whose cumulative probability reaches alpha. For 3 trials, p = 0.5 and
    // alpha = 0.6 the steps are 0.125, 0.5 and 0.875, so k = 2. The loop ends at trials without
    // computing it, since the whole distribution adds up to 1 there.
    Real k(0);
    for (; k < trials; k = k + Real(1)) {
        Real c = StatBinomialAtMost(trials, k, p);
        if (c.bad()) {
            FnAnswer(n, c);
            return;
        }
        if (c >= alpha) break;
    }
    FnAnswer(n, k);
}

void FnPoisson(int n) {
    if (!NumbersIn(n, 2, 3)) return;
    int cumulative = 0;
    Real k = RTrunc(Arg(n, 0)), lambda = Arg(n, 1);
    if (!IntOption(n, 2, 0, 1, 0, &cumulative) || k < Real(0) || !(lambda > Real(0))) {
        FnBadArgExit();
        return;
    }
    // The single term is built from logarithms so that neither lambda^k nor k! can overflow on its
    // own. The cumulative sum of terms 0..k equals Q(k + 1, lambda): for lambda = 2 and k = 1 the
    // two answers are about 0.271 and 0.406.
    if (cumulative == 0) FnAnswer(n, RExp(-lambda + k * RLn(lambda) - FnLnFactorial(k)));
    else FnAnswer(n, FnGammaQ(k + Real(1), lambda));
}

void FnGammaIncomplete(int n) {
    if (!NumbersIn(n, 2, 3)) return;
    int complement = 0;
    Real a = Arg(n, 0), x = Arg(n, 1);
    if (!IntOption(n, 2, 0, 1, 0, &complement) || !(a > Real(0)) || x < Real(0)) {
        FnBadArgExit();
        return;
    }
    // The two choices add up to 1: for a = 1 and x = 1, P is about 0.632 and Q about 0.368.
    FnAnswer(n, complement ? FnGammaQ(a, x) : FnGammaP(a, x));
}

// ---- tests on ranges ----

struct Paired {
    // Count of pairs used, the mean of each side, and the sums of products and squares of the
    // deviations from those means, not yet divided by anything.
    Real n, mx, my, sxy, sxx, syy;
};

// Pairs the cells of the two ranges at pos1 and pos2 (algorithm of the
// paired sums); false with ERR or NA pushed in place of the n arguments.
bool PairedSums(int n, int pos1, int pos2, Paired* out) {
    RangeRecord r1, r2;
    // Only the cell counts must match, not the shapes: cells pair up by their index in range
    // order, so a column of 6 can go with a block of 3 by 2.
    if (ValTagAt(pos1) != kTagRef || ValTagAt(pos2) != kTagRef || ValRefToRange(ValPayloadAt(pos1), &r1) != kErrOk ||
        ValRefToRange(ValPayloadAt(pos2), &r2) != kErrOk || RangeCellCount(r1) != RangeCellCount(r2)) {
        FnAnswer(n, Real::Bad());
        return false;
    }
    uint32_t cells = RangeCellCount(r1);
    std::vector<std::pair<long double, long double>> pairs;
    bool na = false;
    for (uint32_t i = 0; i < cells; ++i) {
        uint8_t tx, ty;
        long double x, y;
        CellValue(RangeCellAt(r1, i), &tx, &x);
        CellValue(RangeCellAt(r2, i), &ty, &y);
        if (tx == kTagErr || ty == kTagErr) {
            FnAnswer(n, Real::Bad());
            return false;
        }
        // NA is only noted, while ERR answers at once, so an ERR in a later pair still wins.
        if (tx == kTagNa || ty == kTagNa) na = true;
        // A pair counts only when both cells hold numbers; dropping both sides together keeps the
        // two lists aligned.
        if (!(tx & kTagNumber) || !(ty & kTagNumber)) continue;
        pairs.emplace_back(x, y);
    }
    if (na) {
        ValDropN(n);
        ValPushNa();
        return false;
    }
    // Two passes are needed, as the deviations cannot be formed before both means are known.
    Real sx(0), sy(0);
    for (auto& p : pairs) {
        sx = sx + Real(p.first);
        sy = sy + Real(p.second);
    }
    out->n = Real(static_cast<long double>(pairs.size()));
    out->mx = sx / out->n;
    out->my = sy / out->n;
    out->sxy = out->sxx = out->syy = Real(0);
    for (auto& p : pairs) {
        Real dx = Real(p.first) - out->mx, dy = Real(p.second) - out->my;
        out->sxy = out->sxy + dx * dy;
        out->sxx = out->sxx + dx * dx;
        out->syy = out->syy + dy * dy;
    }
    return true;
}

void FnCorrelation(int n) {
    if (!FnCountIn(n, 2, 2)) return;
    Paired s;
    if (!PairedSums(n, 1, 0, &s)) return;
    // The covariance over the product of the two population deviations; n = 2 with pairs (1, 2)
    // and (3, 6) gives 4 / (2 * 1 * 2) = 1.
    FnAnswer(n, s.sxy / (s.n * RSqrt(s.sxx / s.n) * RSqrt(s.syy / s.n)));
}

void FnCovariance(int n) {
    if (!FnCountIn(n, 2, 3)) return;
    int type = 0;
    if (!OptionalInt(n, 2, 0, 0, 1, 0, &type)) {
        FnBadArgExit();
        return;
    }
    Paired s;
    if (!PairedSums(n, n - 1, n - 2, &s)) return;
    // Type 0 divides by n and type 1 by n - 1. The test below refuses a divisor of 0, which arises
    // with no pairs, or with one pair and type 1.
    Real d = s.n - Real(type);
    FnAnswer(n, d > Real(0) ? s.sxy / d : Real::Bad());
}

// Numbers, mean and sample variance of one argument.
struct Sample {
    Real n, mean, var;
};
// n and pos say where the argument lies, while out->n is the count of numbers found in it. The
// variance divides by that count less 1, so at least two numbers are needed for it to mean
// anything.
bool SampleOf(int n, int pos, Sample* out) {
    std::vector<long double> v;
    if (!SortedNumbers(n, pos, 1, &v)) return false;
    Moments m = MomentsOf(v);
    out->n = m.n;
    out->mean = m.mean;
    out->var = CentralSum(v, m.mean, 2) / (m.n - Real(1));
    return true;
}

void FnFTest(int n) {
    if (!FnCountIn(n, 2, 2)) return;
    Sample a, b;
    if (!SampleOf(n, 1, &a) || !SampleOf(n, 0, &b)) return;
    // The larger variance goes on top, so f is at least 1 and its upper tail is the small one. The
    // degrees of freedom must follow the same swap, which is why whole samples are chosen and not
    // just variances.
    bool aLarger = a.var >= b.var;
    const Sample& big = aLarger ? a : b;
    const Sample& small = aLarger ? b : a;
    Real f = big.var / small.var;
    Real p = Real(2) * StatFTail(f, big.n - Real(1), small.n - Real(1));
    // Doubling the one-sided tail can pass 1; the result is then mirrored back, so 1.2 becomes
    // 0.8.
    if (p > Real(1)) p = Real(2) - p;
    FnAnswer(n, p);
}

void FnTTest(int n) {
    if (!FnCountIn(n, 2, 4)) return;
    int type = 0, tails = 2;
    g_fnScreenState = 0;
    // Only the places above the two lists are screened as numbers, since the lists are normally
    // references.
    for (int i = 0; i < n - 2; ++i) FnArgScreen(i, kTagNumber);
    if (g_fnScreenState != 0 || !IntOption(n, 2, 0, 2, 0, &type) || !IntOption(n, 3, 1, 2, 2, &tails)) {
        FnBadArgExit();
        return;
    }
    Real t, df;
    // Type 2 pairs the cells, type 1 allows unequal variances and type 0 pools them. Only type 2
    // needs ranges of equal size.
    if (type == 2) {
        Paired s;
        if (!PairedSums(n, n - 1, n - 2, &s)) return;
        // The variance of the pairwise differences, taken from the sums already at hand: the
        // squares of both sides less twice the cross products.
        Real s2 = (s.sxx + s.syy - Real(2) * s.sxy) / (s.n - Real(1));
        t = (s.mx - s.my) / RSqrt(s2 / s.n);
        df = s.n - Real(1);
    } else {
        Sample a, b;
        if (!SampleOf(n, n - 1, &a) || !SampleOf(n, n - 2, &b)) return;
        if (type == 0) {
            df = a.n + b.n - Real(2);
            // The two variances are weighted by their degrees of freedom, so the larger sample
            // counts for more.
            Real sp = ((a.n - Real(1)) * a.var + (b.n - Real(1)) * b.var) / df;
            t = (a.mean - b.mean) / RSqrt(sp * (Real(1) / a.n + Real(1) / b.n));
        } else {
            Real qa = a.var / a.n, qb = b.var / b.n;
            t = (a.mean - b.mean) / RSqrt(qa + qb);
            // These degrees of freedom are usually not whole and are passed on unrounded. Two
            // samples of 5 with equal variances give (2q)^2 / (2q^2 / 4) = 8, the same as pooling.
            df = (qa + qb) * (qa + qb) / (qa * qa / (a.n - Real(1)) + qb * qb / (b.n - Real(1)));
        }
    }
    Real p = StatTTail(t, df);
    if (tails == 1) p = p / Real(2);
    FnAnswer(n, p);
}

void FnZTest(int n) {
    if (!FnCountIn(n, 3, 7)) return;
    g_fnScreenState = 0;
    // Index 4 is skipped because it is the second list; index 0, the first list, is outside the
    // loop.
    for (int index = 1; index < n; ++index)
        if (index != 4) FnArgScreen(n - 1 - index, kTagNumber);
    int tails = 2;
    // These are read before the screen is judged, but nothing is computed from them unless the
    // test below passes. Without a sixth and seventh argument the second mean is 0 and its
    // deviation 1.
    Real mean1 = Arg(n, 1), sd1 = Arg(n, 2);
    Real mean2 = n > 5 ? Arg(n, 5) : Real(0), sd2 = n > 6 ? Arg(n, 6) : Real(1);
    if (g_fnScreenState != 0 || !IntOption(n, 3, 1, 2, 2, &tails) || !(sd1 > Real(0)) || !(sd2 > Real(0))) {
        FnBadArgExit();
        return;
    }
    Sample a;
    if (!SampleOf(n, n - 1, &a)) return;
    Real z;
    // Five arguments or more means two samples, and the difference of the means is compared with
    // the expected difference.
    if (n >= 5) {
        Sample b;
        if (!SampleOf(n, n - 5, &b)) return;
        z = ((a.mean - b.mean) - (mean1 - mean2)) / RSqrt(sd1 * sd1 / a.n + sd2 * sd2 / b.n);
    } else {
        // A sample of 25 with mean 52 against mean 50 and deviation 10 gives 2 / (10 / 5) = 1, and
        // a two-tailed answer of about 0.317.
        z = (a.mean - mean1) / (sd1 / RSqrt(a.n));
    }
    // The magnitude is taken because FnNormalCdf is meant for z of 0 and above.
    Real p = Real(1) - FnNormalCdf(RAbs(z));
    if (tails == 2) p = p * Real(2);
    FnAnswer(n, p);
}

// Chi-square test: against an expected range, or against the expectation
// of independent rows and columns.
void FnChiTest(int n) {
    if (!FnCountIn(n, 1, 2)) return;
    RangeRecord obs, exp;
    int pos = n - 1;
    if (ValTagAt(pos) != kTagRef || ValRefToRange(ValPayloadAt(pos), &obs) != kErrOk ||
        (n == 2 && (ValTagAt(0) != kTagRef || ValRefToRange(ValPayloadAt(0), &exp) != kErrOk))) {
        FnBadArgExit();
        return;
    }
    uint32_t cells = RangeCellCount(obs);
    bool err = false, na = false;
    // Notes ERR and NA in the outer flags and returns 0 for whatever is not a number, so the sums
    // can run on and the fault is settled after them.
    auto value = [&](CellAddr a) {
        uint8_t tag;
        long double v;
        CellValue(a, &tag, &v);
        if (tag == kTagErr) err = true;
        else if (tag == kTagNa) na = true;
        return (tag & kTagNumber) ? Real(v) : Real(0);
    };
    Real chi(0);
    Real df;
    if (n == 2) {
        if (RangeCellCount(exp) != cells) {
            FnAnswer(n, Real::Bad());
            return;
        }
        // Observed and expected cells pair up by range order, so equal counts are enough and the
        // shapes may differ.
        for (uint32_t i = 0; i < cells; ++i) {
            Real o = value(RangeCellAt(obs, i)), e = value(RangeCellAt(exp, i));
            Real d = o - e;
            chi = chi + d * d / e;
        }
        df = Real(static_cast<long double>(cells) - 1);
    } else {
        int rows = AddrRow(obs.end) - AddrRow(obs.start) + 1;
        int cols = AddrColumn(obs.end) - AddrColumn(obs.start) + 1;
        int sheets = AddrSheet(obs.end) - AddrSheet(obs.start) + 1;
        std::vector<Real> rowTotal(static_cast<size_t>(rows * sheets)), colTotal(static_cast<size_t>(cols * sheets));
        Real grand(0);
        // The first pass builds the totals, since no expectation can be formed before all of them
        // are complete.
        for (uint32_t i = 0; i < cells; ++i) {
            CellAddr a = RangeCellAt(obs, i);
            int r = AddrRow(a) - AddrRow(obs.start), c = AddrColumn(a) - AddrColumn(obs.start);
            int s = AddrSheet(a) - AddrSheet(obs.start);
            Real v = value(a);
            rowTotal[static_cast<size_t>(s * rows + r)] += v;
            colTotal[static_cast<size_t>(s * cols + c)] += v;
            grand = grand + v;
        }
        // Skipped when the first pass met a fault, because the totals are then of no use. For rows
        // 10, 20 and 30, 40 the first cell expects 30 * 40 / 100 = 12, so it adds (10 - 12)^2 /
        // 12.
        for (uint32_t i = 0; i < cells && !err && !na; ++i) {
            CellAddr a = RangeCellAt(obs, i);
            int r = AddrRow(a) - AddrRow(obs.start), c = AddrColumn(a) - AddrColumn(obs.start);
            int s = AddrSheet(a) - AddrSheet(obs.start);
            Real e = rowTotal[static_cast<size_t>(s * rows + r)] * colTotal[static_cast<size_t>(s * cols + c)] / grand;
            Real d = value(a) - e;
            chi = chi + d * d / e;
        }
        df = Real(static_cast<long double>(rows * sheets - 1)) * Real(static_cast<long double>(cols * sheets - 1));
    }
    // Checked before the answer, as chi would otherwise be computed from the zeros that stood in
    // for the faults.
    if (err || na) {
        ValDropN(n);
        if (err) ValPushErr();
        else ValPushNa();
        return;
    }
    // A single cell, row or column can leave no degrees of freedom, and there is then nothing to
    // test.
    FnAnswer(n, df == Real(0) ? Real::Bad() : StatChiTail(chi, df));
}

}  // namespace

// Must run before a formula can reach these functions through the dispatcher. FnRank alone goes
// into the opcode table, which is why it screens and answers for itself; the number in each call
// ties a function to its code in formulas.
void FnRegisterStatistics() {
    FnRegisterExtended(202, ListFunction<DevSq>);
    FnRegisterExtended(190, ListFunction<AveDev>);
    FnRegisterExtended(210, ListFunction<GeoMean>);
    FnRegisterExtended(211, ListFunction<HarMean>);
    FnRegisterExtended(262, ListFunction<StdErrMean>);
    FnRegisterExtended(212, FnKurtosis);
    FnRegisterExtended(219, FnSkewness);
    FnRegisterExtended(253, FnWeightedAverage);
    FnRegisterExtended(256, FnSubtotal);
    FnRegisterExtended(245, FnGrandTotal);
    FnRegisterExtended(226, FnMedian);
    FnRegisterExtended(215, FnPercentile);
    FnRegisterExtended(217, FnPercentRank);
    FnRegisterExtended(258, FnLarge);
    FnRegisterExtended(264, FnSmall);
    FnRegisterOpcode(143, FnRank);
    FnRegisterExtended(213, FnNormal);
    FnRegisterExtended(197, FnChiDist);
    FnRegisterExtended(207, FnFDist);
    FnRegisterExtended(221, FnTDist);
    FnRegisterExtended(196, FnBinomialDist);
    FnRegisterExtended(201, FnCritBinom);
    FnRegisterExtended(230, FnPoisson);
    FnRegisterExtended(209, FnGammaIncomplete);
    FnRegisterExtended(199, FnCorrelation);
    FnRegisterExtended(200, FnCovariance);
    FnRegisterExtended(198, FnChiTest);
    FnRegisterExtended(208, FnFTest);
    FnRegisterExtended(222, FnTTest);
    FnRegisterExtended(223, FnZTest);
}
