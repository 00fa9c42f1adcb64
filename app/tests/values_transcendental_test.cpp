// Trigonometric, hyperbolic, gamma, error and Bessel @functions and the
// sums and products over lists, entered as a user enters them and compared
// with the C++ library's own functions, so that no expected value comes
// from the program itself.
#include <cmath>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

// Checks the mathematical functions at ordinary points, at the edges of their domains and where
// intermediate results would overflow. Each test pairs typed formulas with expected answers and
// passes the table to CheckAll, once per engine. Only the list test fills cells first. Where a
// function is computed by approximation, the expected value carries a looser tolerance, so a new
// case needs one that fits its function rather than the default.
class ValuesTranscendental : public ValuesTest {};

// Worked out in long double, so that the expected angles are not limited to double precision.
const long double kPi = std::acos(-1.0L);

// The inverse functions have to pick a branch, and the negative arguments show which: @ACOT(-1) is
// 3 * pi / 4, not -pi / 4, so its results run from 0 to pi, and @ASEC(-1) is pi. Poles give ERR,
// as does a cotangent of a very large angle (2E10). @ERFD is the derivative of the error function,
// 2 / sqrt(pi) * e^(-x^2).
TEST_P(ValuesTranscendental, TrigonometryAtTheEdgesOfItsDomain) {
    const Case cases[] = {
        {"@ACOS(1)", Num(0)},                        {"@ACOS(-1)", Num(kPi)},
        {"@ACOS(1.0000001)", kErr},                  {"@ASIN(-1)", Num(-kPi / 2)},
        {"@ATAN(1E99)", Num(kPi / 2)},              {"@TAN(@PI/4)", Num(1)},
        {"@LOG(1)", Num(0)},                         {"@LN(@EXP(1))", Num(1)},
        {"@LOG(0)", kErr},                           {"@LN(-1)", kErr},
        {"@COT(@PI/4)", Num(1)},                     {"@COT(0)", kErr},
        {"@COT(2E10)", kErr},                        {"@CSC(@PI/2)", Num(1)},
        {"@CSC(0)", kErr},                           {"@SEC(0)", Num(1)},
        {"@SEC(@PI)", Num(-1)},                      {"@ACOT(0)", Num(kPi / 2)},
        {"@ACOT(-1)", Num(3 * kPi / 4)},             {"@ACSC(2)", Num(kPi / 6)},
        {"@ACSC(0.5)", kErr},                        {"@ASEC(2)", Num(kPi / 3)},
        {"@ASEC(-1)", Num(kPi)},                     {"@ASEC(0.5)", kErr},
        {"@RADIANS(180)", Num(kPi)},                 {"@DEGREES(@PI/2)", Num(90)},
        {"@RADIANS(-45)", Num(-kPi / 4)},            {"@SQRTPI(2)", Num(std::sqrt(2 * kPi))},
        {"@SQRTPI(-1)", kErr},                       {"@GAUSSEXP(2)", Num(std::exp(-4.0L))},
        {"@ERFD(1)", Num(2 / std::sqrt(kPi) * std::exp(-1.0L))},
    };
    CheckAll(cases);
}

// The inverses without a library counterpart are checked through identities: @ASECH(0.5) is
// acosh(2) = ln(2 + sqrt(3)), @ACSCH(-2) is -asinh(0.5), and @ACOTH(2) is half of ln 3. @ASECH
// accepts values above 0 up to and including 1, so both 0 and 2 give ERR. @SINH(12000) has no
// answer, being near 10^5211, but @TANH and @COTH must not form their ratio from two such
// overflowing terms. At 100, @SECH is 2 * e^-100 and must not collapse to zero.
TEST_P(ValuesTranscendental, HyperbolicFunctionsAndTheirInverses) {
    const Case cases[] = {
        {"@SINH(1)", Num(std::sinh(1.0L))},          {"@SINH(-2.5)", Num(std::sinh(-2.5L))},
        {"@COSH(-2)", Num(std::cosh(2.0L))},         {"@TANH(0.5)", Num(std::tanh(0.5L))},
        {"@TANH(-20)", Num(-1)},                     {"@SECH(1)", Num(1 / std::cosh(1.0L))},
        {"@CSCH(1)", Num(1 / std::sinh(1.0L))},      {"@CSCH(0)", kErr},
        {"@COTH(2)", Num(1 / std::tanh(2.0L))},      {"@COTH(0)", kErr},
        {"@ASINH(-2)", Num(std::asinh(-2.0L))},      {"@ASINH(0)", Num(0)},
        {"@ACOSH(2)", Num(std::acosh(2.0L))},        {"@ACOSH(1)", Num(0)},
        {"@ACOSH(0.5)", kErr},                       {"@ATANH(0.5)", Num(std::atanh(0.5L))},
        {"@ATANH(-0.5)", Num(std::atanh(-0.5L))},    {"@ATANH(1)", kErr},
        {"@ASECH(0.5)", Num(std::log(2 + std::sqrt(3.0L)))}, {"@ASECH(1)", Num(0)},
        {"@ASECH(0)", kErr},                         {"@ASECH(2)", kErr},
        {"@ACSCH(-2)", Num(-std::asinh(0.5L))},      {"@ACSCH(0)", kErr},
        {"@ACOTH(2)", Num(std::log(3.0L) / 2)},      {"@ACOTH(-2)", Num(-std::log(3.0L) / 2)},
        {"@ACOTH(1)", kErr},                         {"@SINH(12000)", kErr},
        // Far out the ratios are plain numbers though e^x overflows.
        {"@TANH(12000)", Num(1)},                    {"@TANH(-20000)", Num(-1)},
        {"@COTH(-12000)", Num(-1)},                  {"@TANH(41)", Num(1)},
        {"@SECH(100)", Num(2 * std::exp(-100.0L))},  {"@CSCH(-100)", Num(-2 * std::exp(-100.0L))},
        {"@SECH(39)", Num(1 / std::cosh(39.0L))},    {"@COTH(39)", Num(1 / std::tanh(39.0L))},
    };
    CheckAll(cases);
}

// The library's tgamma(n + 1) stands for n!, hence 33 for 32!. @FACT drops the fraction of its
// argument, so 5.9 gives 5! = 120. @BETA(2,3) is 1! * 2! / 4! = 1/12, and for @BETA(-0.5,2) the
// factor gamma(2) = 1 is left out of the expected quotient. @BETAI(2,3,x) integrates to 6x^2 -
// 8x^3 + 3x^4, which is 0.5248 at 0.4. @GAMMAI(2,x) is 1 - (1 + x) * e^-x, and a third argument of
// 1 asks for the upper part instead, so the two answers at 3 add up to 1.
TEST_P(ValuesTranscendental, FactorialsGammaAndBeta) {
    // Gamma values carry about ten correct digits; factorials up to 32!
    // are exact.
    const Case cases[] = {
        {"@FACT(9)", Num(362880)},                    {"@FACT(32)", Num(std::tgamma(33.0L), 1e-18L)},
        {"@FACT(33)", Num(std::tgamma(34.0L), 1e-9L)}, {"@FACT(5.9)", Num(120)},
        {"@FACTLN(100)", Num(std::lgamma(101.0L), 1e-10L)}, {"@FACTLN(10)", Num(std::log(3628800.0L))},
        {"@FACTLN(-1)", kErr},                        {"@GAMMALN(0.5)", Num(std::log(std::sqrt(kPi)), 1e-9L)},
        {"@GAMMALN(50)", Num(std::lgamma(50.0L), 1e-10L)}, {"@GAMMALN(0)", kErr},
        {"@GAMMALN(-2)", kErr},                       {"@GAMMA(0.5)", Num(std::sqrt(kPi), 1e-9L)},
        {"@GAMMA(7.5)", Num(std::tgamma(7.5L), 1e-9L)}, {"@GAMMA(-0.5)", Num(-2 * std::sqrt(kPi), 1e-9L)},
        {"@GAMMA(0)", kErr},                          {"@COMBIN(52,5)", Num(2598960)},
        {"@COMBIN(5,0)", Num(1)},                     {"@COMBIN(5,5)", Num(1)},
        {"@COMBIN(-1,0)", kErr},                      {"@COMBIN(50,25)", Num(126410606437752.0L, 1e-9L)},
        {"@PERMUT(5,0)", Num(1)},                     {"@PERMUT(40,3)", Num(59280)},
        {"@BETA(2,3)", Num(1.0L / 12, 1e-9L)},        {"@BETA(0.5,0.5)", Num(kPi, 1e-9L)},
        {"@BETA(0,1)", kErr},                         {"@BETA(-1,3)", kErr},
        {"@BETA(-0.5,2)", Num(std::tgamma(-0.5L) / std::tgamma(1.5L), 1e-8L)},
        {"@BETAI(2,3,0.4)", Num(0.5248L, 1e-6L)},     {"@BETAI(2,3,0)", Num(0)},
        {"@BETAI(2,3,1)", Num(1)},                    {"@BETAI(2,3,1.1)", kErr},
        {"@GAMMAI(2,3)", Num(1 - 4 * std::exp(-3.0L), 1e-6L)},
        {"@GAMMAI(2,3,1)", Num(4 * std::exp(-3.0L), 1e-6L)},
        {"@GAMMAI(2,0.5)", Num(1 - 1.5L * std::exp(-0.5L), 1e-6L)},
    };
    CheckAll(cases);
}

// With two arguments @ERF integrates from the first to the second, so equal bounds give 0. The
// complement of 3 is only about 2.2e-5, which is why that case has a tighter tolerance than its
// neighbours. @ERFC(-1) is above 1, because erf is negative there.
TEST_P(ValuesTranscendental, ErrorFunction) {
    const Case cases[] = {
        {"@ERF(0.5)", Num(std::erf(0.5L), 1e-6L)},   {"@ERF(2)", Num(std::erf(2.0L), 1e-6L)},
        {"@ERF(-1)", Num(std::erf(-1.0L), 1e-6L)},   {"@ERF(0)", Num(0)},
        {"@ERF(1,1)", Num(0)},                       {"@ERF(0.5,1.5)", Num(std::erf(1.5L) - std::erf(0.5L), 1e-6L)},
        {"@ERFC(1)", Num(std::erfc(1.0L), 1e-6L)},   {"@ERFC(-1)", Num(std::erfc(-1.0L), 1e-6L)},
        {"@ERFC(3)", Num(std::erfc(3.0L), 1e-8L)},   {"@ERFC(0)", Num(1)},
    };
    CheckAll(cases);
}

TEST_P(ValuesTranscendental, BesselFunctionsOfIntegerOrder) {
    // Bessel values carry about seven correct digits.
    const long double t = 2e-7L;
    // The library takes the order first, the @function takes it last. The library functions do not
    // accept a negative x, so those cases use the positive x and the parity of the order: odd
    // orders change sign, even ones do not. The orders lie both below x, as in (10,2), and above
    // it, as in (2,5), since a recurrence that is stable for one can lose all its digits for the
    // other. K and Y are singular at zero, so zero and negative arguments give ERR.
    const Case cases[] = {
        {"@BESSELI(1.5,0)", Num(std::cyl_bessel_i(0.0L, 1.5L), t)},
        {"@BESSELI(5,1)", Num(std::cyl_bessel_i(1.0L, 5.0L), t)},
        {"@BESSELI(5,3)", Num(std::cyl_bessel_i(3.0L, 5.0L), t)},
        {"@BESSELI(-2,3)", Num(-std::cyl_bessel_i(3.0L, 2.0L), t)},
        {"@BESSELI(-2,2)", Num(std::cyl_bessel_i(2.0L, 2.0L), t)},
        {"@BESSELJ(2.5,1)", Num(std::cyl_bessel_j(1.0L, 2.5L), t)},
        {"@BESSELJ(10,0)", Num(std::cyl_bessel_j(0.0L, 10.0L), t)},
        {"@BESSELJ(10,2)", Num(std::cyl_bessel_j(2.0L, 10.0L), t)},
        {"@BESSELJ(2,5)", Num(std::cyl_bessel_j(5.0L, 2.0L), t)},
        {"@BESSELJ(-3,1)", Num(-std::cyl_bessel_j(1.0L, 3.0L), t)},
        {"@BESSELJ(0,2)", Num(0)},
        {"@BESSELK(0.5,0)", Num(std::cyl_bessel_k(0.0L, 0.5L), t)},
        {"@BESSELK(3,1)", Num(std::cyl_bessel_k(1.0L, 3.0L), t)},
        {"@BESSELK(3,2)", Num(std::cyl_bessel_k(2.0L, 3.0L), t)},
        {"@BESSELY(1,0)", Num(std::cyl_neumann(0.0L, 1.0L), t)},
        {"@BESSELY(10,1)", Num(std::cyl_neumann(1.0L, 10.0L), t)},
        {"@BESSELY(2,3)", Num(std::cyl_neumann(3.0L, 2.0L), t)},
        {"@BESSELK(0,1)", kErr},
        {"@BESSELY(-1,0)", kErr},
        {"@BESSELJ(1,-1)", kErr},
    };
    CheckAll(cases);
}

TEST_P(ValuesTranscendental, SumsAndProductsOverLists) {
    // A1..A3: 1, 2, 3; B1..B3: 4, a label, 6; C1..C2 only labels.
    Put("A1", "1");
    // These cells must be in place before CheckAll runs the table, which refers to them by range.
    Put("A2", "2");
    Put("A3", "3");
    Put("B1", "4");
    Put("B2", "'x");
    Put("B3", "6");
    Put("C1", "'a");
    Put("C2", "'b");
    // Labels are skipped, so the first product is 1 * 2 * 3 * 4 * 6 = 144, and a list with no
    // numbers gives 0 rather than the empty product 1. @SERIESSUM(2,1,2,A1..A3) starts at power 1
    // and steps by 2: 1 * 2 + 2 * 8 + 3 * 32 = 114. @SUMXMY2 sets a single number against every
    // cell, 1 + 0 + 1 = 2, but two ranges of different length give ERR.
    const Case cases[] = {
        {"@PRODUCT(A1..A3,B1..B3)", Num(144)},  {"@PRODUCT(C1..C2)", Num(0)},
        {"@PRODUCT(-2,0.5)", Num(-1)},          {"@SUMSQ(A1..A3,-2)", Num(18)},
        {"@SUMSQ(C1..C2)", Num(0)},             {"@SERIESSUM(2,1,2,A1..A3)", Num(114)},
        {"@SERIESSUM(0.5,0,1,A1..A3)", Num(2.75L)},
        {"@SUMXMY2(A1..A3,2)", Num(2)},         {"@SUMXMY2(5,2)", Num(9)},
        {"@SUMXMY2(A1..A3,A1..A2)", kErr},
    };
    CheckAll(cases);
}

// Bool() yields false and true, so every table above is run twice, and a case is right only if
// both engines agree with it.
INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesTranscendental, ::testing::Bool(), EngineName);

}  // namespace
