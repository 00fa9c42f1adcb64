// The mathematical and special @functions on both numeric engines: the
// rounding family against its definitions, exact combinatorial counts, the
// trigonometric and hyperbolic identities, gamma, beta, the error function
// and the Bessel functions against independent long-double references, and
// the bad-argument exit.
#include <cmath>

#include "calc/functions/tests/math_fixture.h"

namespace {

using namespace fntest;

// Checks numeric functions by evaluating small coded formulas and comparing the results with exact
// values or with references computed here in long double. A table row goes through RunRows, which
// evaluates it on both engines, demands identical bits, compares the result with the expectation
// and checks that the value stack is empty again. Tables keyed by function number loop over Both
// and Check themselves, as their expectations are computed values with one shared tolerance.
// Tolerances are relative above magnitude 1 and absolute below it. The closing test evaluates
// nothing and inspects the dispatch table instead.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Adds nothing to FnTest but a suite name of its own. It inherits the fake cells, the engine start
// and a teardown that empties the value stack and selects the processor engine again.
class MathFnTest : public FnTest {};

TEST_F(MathFnTest, RoundingFamilyFollowsItsDirections) {
    // Exact means a tolerance of 0, so a result such as 2.01 must be the very long double that the
    // literal 2.01L gives. An error in the last bit from scaling by a power of ten fails the row.
    const Row rows[] = {
        {"TRUNC(-2.7)", Code().Num(-2.7L).Ext(252, 1).End(), Exact(-2)},
        {"TRUNC(2.789,2)", Code().Num(2.789L).Int(2).Ext(252, 2).End(), Exact(2.78L)},
        {"TRUNC(1234,-2)", Code().Int(1234).Int(-2).Ext(252, 2).End(), Exact(1200)},
        {"TRUNC with three arguments", Code().Int(1).Int(0).Int(0).Ext(252, 3).End(), kErr},
        {"ROUNDUP(-2.1)", Code().Num(-2.1L).Ext(172, 1).End(), Exact(-2)},
        {"ROUNDUP(-2.1,0,1) away from zero", Code().Num(-2.1L).Int(0).Int(1).Ext(172, 3).End(), Exact(-3)},
        {"ROUNDUP(2.001,2)", Code().Num(2.001L).Int(2).Ext(172, 2).End(), Exact(2.01L)},
        {"ROUNDUP of a whole number stays", Code().Int(7).Ext(172, 1).End(), Exact(7)},
        {"ROUNDUP(0.1+0.2 as typed, 1)", Code().Num(0.3L).Int(1).Ext(172, 2).End(), Exact(0.3L)},
        {"ROUNDUP mode 2", Code().Int(1).Int(0).Int(2).Ext(172, 3).End(), kErr},
        {"ROUNDDOWN(-2.1)", Code().Num(-2.1L).Ext(173, 1).End(), Exact(-3)},
        {"ROUNDDOWN(-2.1,0,1) toward zero", Code().Num(-2.1L).Int(0).Int(1).Ext(173, 3).End(), Exact(-2)},
        {"ROUNDDOWN(2.675,2)", Code().Num(2.675L).Int(2).Ext(173, 2).End(), Exact(2.67L)},
        {"places 101", Code().Int(5).Int(101).Ext(172, 2).End(), kErr},
        {"places -101 with x 0", Code().Int(0).Int(-101).Ext(173, 2).End(), kErr},
        {"places 100 with x 0", Code().Int(0).Int(100).Ext(173, 2).End(), Exact(0)},
        {"MROUND(7,3)", Code().Int(7).Int(3).Ext(174, 2).End(), Exact(6)},
        {"MROUND(7.5,3) nearest", Code().Num(7.5L).Int(3).Ext(174, 2).End(), Exact(9)},
        {"MROUND(-7,3) uses the magnitude", Code().Int(-7).Int(-3).Ext(174, 2).End(), Exact(-6)},
        {"MROUND(7,3,1) up", Code().Int(7).Int(3).Int(1).Ext(174, 3).End(), Exact(9)},
        {"MROUND(-7,3,1) toward +inf", Code().Int(-7).Int(3).Int(1).Ext(174, 3).End(), Exact(-6)},
        {"MROUND(-7,3,-1) toward -inf", Code().Int(-7).Int(3).Int(-1).Ext(174, 3).End(), Exact(-9)},
        {"MROUND(5,0)", Code().Int(5).Int(0).Ext(174, 2).End(), Exact(5)},
        {"MROUND direction 2", Code().Int(5).Int(2).Int(2).Ext(174, 3).End(), kErr},
        {"EVEN(0)", Code().Int(0).Ext(257, 1).End(), Exact(0)},
        {"EVEN(2.1)", Code().Num(2.1L).Ext(257, 1).End(), Exact(4)},
        {"EVEN(-2.1)", Code().Num(-2.1L).Ext(257, 1).End(), Exact(-4)},
        {"EVEN(3)", Code().Int(3).Ext(257, 1).End(), Exact(4)},
        {"ODD(0)", Code().Int(0).Ext(259, 1).End(), Exact(1)},
        {"ODD(2)", Code().Int(2).Ext(259, 1).End(), Exact(3)},
        {"ODD(-1.5)", Code().Num(-1.5L).Ext(259, 1).End(), Exact(-3)},
        {"QUOTIENT(-7,2)", Code().Int(-7).Int(2).Ext(260, 2).End(), Exact(-3)},
        {"QUOTIENT(1,0)", Code().Int(1).Int(0).Ext(260, 2).End(), kErr},
        {"SIGN(-0.5)", Code().Num(-0.5L).Ext(250, 1).End(), Exact(-1)},
        {"SIGN(0)", Code().Int(0).Ext(250, 1).End(), Exact(0)},
        {"SIGN of a string", Code().Str("x").Ext(250, 1).End(), kErr},
        {"SIGN of NA", Code().Fn(31, 0).Ext(250, 1).End(), kNa},
        {"SIGN without argument", Code().Ext(250, 0).End(), kErr},
    };
    RunRows(rows);
}

TEST_F(MathFnTest, ProductsAndSumsOfSquaresWalkNumbersOnly) {
    // A: 2, label, 3 on sheet 0; B: 4 on sheet 0 and 5 on sheet 1
    cells.SetNumber(At(0, 0), 2);
    // The label stands between the two numbers to show that the walk steps over it: the product
    // must be 2 * 3 = 6, not 0.
    cells.SetLabel(At(0, 1), "'x");
    cells.SetNumber(At(0, 2), 3);
    uint32_t a = cells.Node(At(0, 0), At(0, 2));
    cells.SetNumber(At(1, 0), 4);
    cells.SetNumber(At(1, 0, 1), 5);
    // One cell on each of two sheets, so a walk that stays on the first sheet would see the 4 and
    // miss the 5. The full walk gives 4 * 5 * 2 = 40 for the product and 16 + 25 = 41 for the
    // squares.
    uint32_t across = cells.Node(At(1, 0, 0), At(1, 0, 1));
    cells.SetLabel(At(2, 0), "'a");
    cells.SetLabel(At(2, 1), "'b");
    // With no number at all the product must be 0, not the 1 that an untouched running product
    // would leave.
    uint32_t labels = cells.Node(At(2, 0), At(2, 1));
    // ERR and NA get separate nodes so that their order can be chosen. The row with NA first and
    // ERR second shows that ERR wins even when it is met later.
    cells.SetSpecial(At(3, 0), kSpecialErr);
    uint32_t err = cells.Node(At(3, 0), At(3, 0));
    cells.SetSpecial(At(3, 1), kSpecialNa);
    uint32_t na = cells.Node(At(3, 1), At(3, 1));
    // Holds 2 and a label and is paired with the 4 and 5 of the two sheets. The pair with the
    // label drops out, leaving (2 - 4)^2 = 4. The ranges have different shapes but the same number
    // of cells, and that is enough to pair them.
    uint32_t twoCells = cells.Node(At(0, 0), At(0, 1));
    // In SERIESSUM the label uses up no power: x = 2 starts at power 1 with step 2, so the
    // coefficients 2 and 3 meet 2^1 and 2^3, giving 4 + 24 = 28. A single number in SUMXMY2 is set
    // against each cell of the range: (1 - 4)^2 + (1 - 5)^2 = 25.
    const Row rows[] = {
        {"PRODUCT(A1..A3)", Code().Range(a).Ext(233, 1).End(), Exact(6)},
        {"PRODUCT across sheets", Code().Range(across).Int(2).Ext(233, 2).End(), Exact(40)},
        {"PRODUCT of labels only", Code().Range(labels).Ext(233, 1).End(), Exact(0)},
        {"PRODUCT with an ERR cell", Code().Range(a).Range(err).Ext(233, 2).End(), kErr},
        {"PRODUCT with an NA cell", Code().Range(a).Range(na).Ext(233, 2).End(), kNa},
        {"PRODUCT with NA then ERR", Code().Range(na).Range(err).Ext(233, 2).End(), kErr},
        {"SUMSQ(A1..A3, 1)", Code().Range(a).Int(1).Ext(251, 2).End(), Exact(14)},
        {"SUMSQ across sheets", Code().Range(across).Ext(251, 1).End(), Exact(41)},
        {"SERIESSUM(2,1,2,{2,3})", Code().Int(2).Int(1).Int(2).Range(a).Ext(263, 4).End(), Exact(2 * 2 + 3 * 8)},
        {"SERIESSUM with a string x", Code().Str("x").Int(1).Int(2).Range(a).Ext(263, 4).End(), kErr},
        {"SUMXMY2 of numbers", Code().Int(5).Int(2).Ext(265, 2).End(), Exact(9)},
        {"SUMXMY2 number with range", Code().Int(1).Range(across).Ext(265, 2).End(), Exact(9 + 16)},
        {"SUMXMY2 of ranges of 3 and 2 cells", Code().Range(a).Range(across).Ext(265, 2).End(), kErr},
        {"SUMXMY2 of equal ranges", Code().Range(twoCells).Range(across).Ext(265, 2).End(), Exact(4)},
    };
    RunRows(rows);
}

TEST_F(MathFnTest, TrigonometricAndHyperbolicFunctionsMatchTheirDefinitions) {
    // One call with a single argument: the extended function number, the argument and the
    // reference value.
    struct Case {
        int number;
        long double x;
        long double expect;
    };
    // References come from the C math library, using identities where it lacks the function. The
    // inverse reciprocal functions are reached through 1/x: 236 at 2 is acos(0.5), and 186 at 0.5
    // is acosh(2). The argument -1.5 for 180 also checks that the hyperbolic cosine is even.
    const Case cases[] = {
        {220, 2, std::sqrt(2 * kPi)},
        {205, 0.5L, 2 / std::sqrt(kPi) * std::exp(-0.25L)},
        {206, 1.5L, std::exp(-2.25L)},
        {242, 180, kPi},
        {248, 1, 180 / kPi},
        {237, 1, 1 / std::tan(1.0L)},
        {238, 0.5L, 1 / std::sin(0.5L)},
        {249, 0.5L, 1 / std::cos(0.5L)},
        {234, 2, kPi / 2 - std::atan(2.0L)},
        {235, 2, std::asin(0.5L)},
        {236, 2, std::acos(0.5L)},
        {170, 1.5L, std::sinh(1.5L)},
        {180, -1.5L, std::cosh(1.5L)},
        {181, 0.7L, std::tanh(0.7L)},
        {182, 0.7L, 1 / std::cosh(0.7L)},
        {239, 0.7L, 1 / std::sinh(0.7L)},
        {183, 0.7L, 1 / std::tanh(0.7L)},
        {171, -2, std::asinh(-2.0L)},
        {184, 2, std::acosh(2.0L)},
        {185, 0.5L, std::atanh(0.5L)},
        {186, 0.5L, std::acosh(2.0L)},
        {187, -0.5L, std::asinh(-2.0L)},
        {188, 2, std::atanh(0.5L)},
    };
    for (const auto& c : cases) {
        // These cases carry no name, so the function number is what identifies a failing one.
        SCOPED_TRACE(c.number);
        // the conversion constants are written to 17 digits
        Check(Both(Code().Num(c.x).Ext(static_cast<uint16_t>(c.number), 1).End()), Near(c.expect, 1e-16L));
    }
    // Half of kPi is rounded, so its cotangent is a tiny number rather than a true zero, and the
    // row allows 1e-17 instead of asking for exactly 0. The remaining rows step just outside a
    // domain or onto a pole, where the answer must be ERR rather than an infinity or a NaN.
    const Row rows[] = {
        {"COT at the pole of the tangent", Code().Num(kPi / 2).Ext(237, 1).End(), Near(0, 1e-17L)},
        {"COT beyond the argument limit", Code().Num(1.4e10L).Ext(237, 1).End(), kErr},
        {"ACOSH below 1", Code().Num(0.5L).Ext(184, 1).End(), kErr},
        {"ATANH of 1", Code().Int(1).Ext(185, 1).End(), kErr},
        {"ACSC of 0.5", Code().Num(0.5L).Ext(235, 1).End(), kErr},
        {"CSCH of 0", Code().Int(0).Ext(239, 1).End(), kErr},
    };
    RunRows(rows);
}

// The exact count of C(n, k) by the multiplicative formula, in 128 bits.
long double ExactBinomial(unsigned n, unsigned k) {
    // The running value is multiplied before it is divided, so it needs more room than the result.
    // For C(100, 50), about 1e29, the product stays near 5e30, far below the 3.4e38 that 128 bits
    // hold.
    unsigned __int128 c = 1;
    // After step i the value is C(n, i + 1), a whole number, so the division leaves no remainder
    // as long as the multiplication comes first. For C(5, 2) it goes 1 * 5 / 1 = 5, then 5 * 4 / 2
    // = 10.
    for (unsigned i = 0; i < k; ++i) c = c * (n - i) / (i + 1);
    // The only rounding happens here. That makes an exact comparison fair even for C(100, 50),
    // which has more bits than a long double keeps.
    return static_cast<long double>(c);
}

TEST_F(MathFnTest, FactorialsAndCountsAreExactWhereTheyFit) {
    long double f20 = 1;
    // 20! is 2432902008176640000, below 2^63, so each product in the loop is held without rounding
    // and the rows may compare exactly.
    for (int i = 2; i <= 20; ++i) f20 *= i;
    // Exact rows stay where the count fits the 64-bit significand. C(68, 34) needs 65 bits but is
    // even, so it still fits; 30!/15! fits because of its many factors of two. Larger results go
    // through logarithms, where a small error in the logarithm becomes a relative error after the
    // exponential, hence the wider tolerances. 1754! is about 2e4930, and multiplying by 1755
    // passes the long double limit near 1.2e4932, so 1755 must give ERR.
    const Row rows[] = {
        {"FACT(8) from the table", Code().Int(8).Ext(167, 1).End(), Exact(40320)},
        {"FACT(0)", Code().Int(0).Ext(167, 1).End(), Exact(1)},
        {"FACT(20) by products", Code().Int(20).Ext(167, 1).End(), Exact(f20)},
        {"FACT(5.9) truncates", Code().Num(5.9L).Ext(167, 1).End(), Exact(120)},
        {"FACT(33) by the log-gamma", Code().Int(33).Ext(167, 1).End(), Near(std::tgamma(34.0L), 1e-9L)},
        {"FACT(1754) is finite", Code().Int(1754).Ext(167, 1).End(), Near(std::exp(std::lgamma(1755.0L)), 1e-6L)},
        {"FACT(1755)", Code().Int(1755).Ext(167, 1).End(), kErr},
        {"FACT(-1)", Code().Int(-1).Ext(167, 1).End(), kErr},
        {"FACTLN(10)", Code().Int(10).Ext(178, 1).End(), Near(std::lgamma(11.0L), 1e-17L)},
        {"FACTLN(100)", Code().Int(100).Ext(178, 1).End(), Near(std::lgamma(101.0L), 1e-11L)},
        {"COMBIN(60,30)", Code().Int(60).Int(30).Ext(177, 2).End(), Exact(ExactBinomial(60, 30))},
        {"COMBIN(67,33) fits 64 bits", Code().Int(67).Int(33).Ext(177, 2).End(), Exact(ExactBinomial(67, 33))},
        {"COMBIN(68,34) beyond 64 bits, held exactly", Code().Int(68).Int(34).Ext(177, 2).End(),
         Exact(28453041475240576740.0L)},
        {"COMBIN(100,50) rounded once from the count", Code().Int(100).Int(50).Ext(177, 2).End(),
         Exact(ExactBinomial(100, 50))},
        {"COMBIN(1000,500) by logarithms", Code().Int(1000).Int(500).Ext(177, 2).End(),
         Near(std::exp(std::lgamma(1001.0L) - 2 * std::lgamma(501.0L)), 1e-5L)},
        {"COMBIN(5.7,2.2) truncates", Code().Num(5.7L).Num(2.2L).Ext(177, 2).End(), Exact(10)},
        {"COMBIN(3,4)", Code().Int(3).Int(4).Ext(177, 2).End(), kErr},
        {"COMBIN(-3,1)", Code().Int(-3).Int(1).Ext(177, 2).End(), kErr},
        {"PERMUT(20,20)", Code().Int(20).Int(20).Ext(216, 2).End(), Exact(f20)},
        {"PERMUT(30,15) beyond 64 bits, held exactly", Code().Int(30).Int(15).Ext(216, 2).End(),
         Exact(202843204931727360000.0L)},
        {"PERMUT(10,3)", Code().Int(10).Int(3).Ext(216, 2).End(), Exact(720)},
        {"PERMUT(10,-1)", Code().Int(10).Int(-1).Ext(216, 2).End(), kErr},
        {"PERMUT(3,4)", Code().Int(3).Int(4).Ext(216, 2).End(), kErr},
    };
    RunRows(rows);
}

TEST_F(MathFnTest, GammaBetaAndErrorFunctionFollowTheirApproximations) {
    // the six-term log-gamma is good to about 2e-10; the incomplete gamma
    // stops at a relative step of 3e-7
    const Row rows[] = {
        {"GAMMALN(4.5)", Code().Num(4.5L).Ext(175, 1).End(), Near(std::lgamma(4.5L), 1e-9L)},
        {"GAMMALN(-2)", Code().Int(-2).Ext(175, 1).End(), kErr},
        {"GAMMALN(0)", Code().Int(0).Ext(175, 1).End(), kErr},
        {"GAMMA(5)", Code().Int(5).Ext(176, 1).End(), Near(24, 1e-9L)},
        {"GAMMA(-2.5) by reflection", Code().Num(-2.5L).Ext(176, 1).End(), Near(std::tgamma(-2.5L), 1e-9L)},
        {"GAMMA(-2)", Code().Int(-2).Ext(176, 1).End(), kErr},
        {"BETA(2.5,1.5)", Code().Num(2.5L).Num(1.5L).Ext(179, 2).End(),
         Near(std::tgamma(2.5L) * std::tgamma(1.5L) / std::tgamma(4.0L), 1e-9L)},
        {"BETA(-0.5,2) through the gammas", Code().Num(-0.5L).Int(2).Ext(179, 2).End(),
         Near(std::tgamma(-0.5L) * std::tgamma(2.0L) / std::tgamma(1.5L), 1e-9L)},
        {"BETA(1,-1)", Code().Int(1).Int(-1).Ext(179, 2).End(), kErr},
        // I_x(2, 3) = sum over j = 2..4 of C(4, j) x^j (1 - x)^(4 - j)
        {"BETAI(2,3,0.4)", Code().Int(2).Int(3).Num(0.4L).Ext(195, 3).End(), Near(0.5248L, 1e-9L)},
        {"BETAI(2,3,1)", Code().Int(2).Int(3).Int(1).Ext(195, 3).End(), Near(1, 1e-15L)},
        {"BETAI(2,3,1.5)", Code().Int(2).Int(3).Num(1.5L).Ext(195, 3).End(), kErr},
        {"ERF(0.5)", Code().Num(0.5L).Ext(203, 1).End(), Near(std::erf(0.5L), 1e-7L)},
        {"ERF(-1.2)", Code().Num(-1.2L).Ext(203, 1).End(), Near(std::erf(-1.2L), 1e-7L)},
        {"ERF(0.3,0.3)", Code().Num(0.3L).Num(0.3L).Ext(203, 2).End(), Exact(0)},
        {"ERF(0.2,1.1)", Code().Num(0.2L).Num(1.1L).Ext(203, 2).End(),
         Near(std::erf(1.1L) - std::erf(0.2L), 1e-7L)},
        {"ERFC(2)", Code().Int(2).Ext(204, 1).End(), Near(std::erfc(2.0L), 1e-7L)},
        {"ERFC(-1)", Code().Int(-1).Ext(204, 1).End(), Near(std::erfc(-1.0L), 1e-7L)},
        {"ERF of three arguments", Code().Int(1).Int(2).Int(3).Ext(203, 3).End(), kErr},
    };
    RunRows(rows);
}

// I_n(x) by its power series and K_n(x) by its integral
// K_n(x) = integral over t >= 0 of e^(-x cosh t) cosh(n t).
long double SeriesI(int n, long double x) {
    // The first term is (x/2)^n / n!, with n! written as gamma(n + 1).
    long double sum = 0, term = std::pow(x / 2, n) / std::tgamma(n + 1.0L);
    // Sixty terms are ample for the arguments used, at most 5 in size: there the ratio of
    // neighbouring terms is below 1 from the third step on and keeps shrinking.
    for (int k = 0; k < 60; ++k) {
        sum += term;
        // Each term follows from the one before, so no large factorial or power is formed. For n =
        // 0 and x = 1.5 the factor is 0.5625 / (k + 1)^2, giving terms 1, 0.5625, 0.0791 and so
        // on.
        term *= (x / 2) * (x / 2) / ((k + 1.0L) * (k + 1.0L + n));
    }
    return sum;
}
// Works by the trapezoid rule on t from 0 to 20. x must be above 0, since without the decaying
// exponential the integral has no finite value.
long double IntegralK(int n, long double x) {
    const int steps = 20000;
    // The step is 0.001. Cutting the infinite range at 20 loses nothing: cosh(20) is about 2.4e8,
    // so with x = 1.5 the exponential has long since underflowed to 0.
    const long double h = 20.0L / steps;
    long double sum = 0;
    for (int i = 0; i <= steps; ++i) {
        long double t = i * h;
        long double f = std::exp(-x * std::cosh(t)) * std::cosh(n * t);
        // The two end points count half, as the trapezoid rule requires. The end at t = 0 matters,
        // because the integrand there is e^-x and not small.
        sum += (i == 0 || i == steps) ? f / 2 : f;
    }
    // The common factor h is applied once, after the sum.
    return sum * h;
}

TEST_F(MathFnTest, BesselFunctionsMatchIndependentReferences) {
    // One call with two arguments: the function number, x, the whole-number order n and the
    // reference value.
    struct Case {
        int number;
        long double x;
        int n;
        long double expect;
    };
    const Case cases[] = {
        {192, 2.5L, 0, j0l(2.5L)},  {192, 2.5L, 1, j1l(2.5L)},   {192, 10, 0, j0l(10)},
        {192, -9, 1, j1l(-9)},      {192, 2.5L, 3, jnl(3, 2.5L)}, {192, 10, 3, jnl(3, 10)},
        {192, -3, 3, jnl(3, -3)},   {194, 2.5L, 0, y0l(2.5L)},   {194, 7, 1, y1l(7)},
        {194, 3, 1, y1l(3)},        {194, 9, 0, y0l(9)},         {194, 12, 1, y1l(12)},
        {194, 9, 2, ynl(2, 9)},     {194, 3, 4, ynl(4, 3)},      {191, 1.5L, 0, SeriesI(0, 1.5L)},
        {191, 5, 1, SeriesI(1, 5)}, {191, 1.5L, 2, SeriesI(2, 1.5L)}, {191, -2, 3, -SeriesI(3, 2)},
        {193, 1.5L, 0, IntegralK(0, 1.5L)}, {193, 3, 1, IntegralK(1, 3)}, {193, 1.5L, 2, IntegralK(2, 1.5L)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " x " << static_cast<double>(c.x) << " n " << c.n);
        // The formula pushes x first and the order second. Swapping them would still evaluate in
        // many cases, but with another meaning.
        Code code = Code().Num(c.x).Int(c.n).Ext(static_cast<uint16_t>(c.number), 2).End();
        // The tolerance of 2e-7 belongs to the comparison with the reference; the two engines must
        // still agree with each other bit for bit.
        Check(Both(code), Near(c.expect, 2e-7L));
    }
    // Y1(7) is -0.3027 with the numerator coefficient 8.511937935e3; the
    // tenfold coefficient gives +2.30
    EvalResult y17 = Both(Code().Int(7).Int(1).Ext(194, 2).End());
    // The value is written out as a number so that this check does not depend on the library's
    // y1l. The literal has four decimals, hence the margin of 1e-4, which is still far too narrow
    // for the +2.30 of the wrong coefficient.
    EXPECT_NEAR(static_cast<double>(y17.value), -0.3027, 1e-4);
    // At x = 0, J of order 2 is exactly 0, while K has a pole there and must give ERR. Text is not
    // turned into an order, even when it reads "2". The last two rows pass ERR and NA as arguments
    // and expect the same kind back, so NA must not turn into ERR.
    const Row rows[] = {
        {"J of x 0, order 2", Code().Int(0).Int(2).Ext(192, 2).End(), Exact(0)},
        {"K of x 0", Code().Int(0).Int(1).Ext(193, 2).End(), kErr},
        {"Y of x -1", Code().Int(-1).Int(0).Ext(194, 2).End(), kErr},
        {"negative order", Code().Int(1).Int(-1).Ext(191, 2).End(), kErr},
        {"order as text", Code().Int(1).Str("2").Ext(192, 2).End(), kErr},
        {"ERR argument stays", Code().Fn(32, 0).Int(1).Ext(192, 2).End(), kErr},
        {"NA argument stays", Code().Int(1).Fn(31, 0).Ext(192, 2).End(), kNa},
    };
    RunRows(rows);
}

}  // namespace

namespace {

// Every function number of the mathematical, date and statistical families
// has a handler of its own: none is left to the placeholder that answers
// ERR for lack of code.
TEST(FunctionFamiliesTest, EveryFunctionHasItsHandler) {
    // A plain TEST has no fixture to start the engine, so the table has to be filled here before
    // the placeholder is read from it.
    FnDispatchInit();
    // Opcodes and extended numbers are separate numberings with separate entry functions. 214
    // stands in both lists, so moving a number from one list to the other changes which entry is
    // checked.
    const int opcodes[] = {54, 55, 60, 61, 62, 64, 65, 66, 67, 77, 78, 131, 137, 141, 142, 143, 144, 145, 214};
    const int extended[] = {
        167, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188,
        190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209,
        210, 211, 212, 213, 214, 215, 216, 217, 219, 220, 221, 222, 223, 226, 230, 233, 234, 235, 236, 237,
        238, 239, 240, 242, 245, 248, 249, 250, 251, 252, 253, 254, 256, 257, 258, 259, 260, 262, 263, 264,
        265, 285, 286,
    };
    // Entry 0 supplies the handler that marks a function without code. The comparisons below mean
    // something only as long as that entry holds the placeholder, and the pointer must be read
    // after the table is filled.
    const FnHandler placeholder = FnDispatchTable[0];
    // EXPECT rather than ASSERT keeps the loop going, so a single run names each number still on
    // the placeholder.
    for (int op : opcodes) EXPECT_NE(FnDispatchTable[FnEntryOfOpcode(op)], placeholder) << "opcode " << op;
    for (int c : extended) EXPECT_NE(FnDispatchTable[FnEntryOfExtended(c)], placeholder) << "extended " << c;
}

}  // namespace
