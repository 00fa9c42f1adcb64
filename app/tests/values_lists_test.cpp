// List and database @functions over ranges that mix numbers, labels,
// blanks, ERR and NA, typed as a user types them.
#include <cmath>

#include "app/tests/values_fixture.h"

namespace {

using namespace values;

// Types one fixed set of inputs before each test, then runs tables of formulas over them, each
// formula evaluated in a spare cell and compared with a hand-worked result. SetUp fills columns A
// to E, column F stays blank for the empty-range cases, and a test that needs other shapes types
// its own cells from G on.
class ValuesLists : public ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        // A skip or failed assertion in the base SetUp returns only from that function, so without
        // this check the cells would be typed although the start had not completed.
        if (IsSkipped() || HasFatalFailure()) return;
        // A1..A4: 1, a label, 2, a blank. B1..B8: the textbook sample with
        // a population deviation of 2. C1..C3: 5, ERR, NA. D1..D2: -3, 4.
        Put("A1", "1");
        Put("A2", "'x");
        Put("A3", "2");
        const char* sample[] = {"2", "4", "4", "4", "5", "5", "7", "9"};
        for (int i = 0; i < 8; ++i) Put(("B" + std::to_string(i + 1)).c_str(), sample[i]);
        Put("C1", "5");
        Put("C2", "@ERR");
        Put("C3", "@NA");
        Put("D1", "-3");
        Put("D2", "4");
        Put("E1", "@NA");
        Put("E2", "7");
    }
};

// The label in A2 counts as 0 and the blank A4 is passed over, so @AVG is (1+0+2)/3 = 1 while
// @NAVG is 3/2. A blank given as an argument of its own does count: @COUNT(A1,A4,5) is 3.
TEST_P(ValuesLists, LabelsCountUnlessTheFunctionTakesNumbersOnly) {
    const Case cases[] = {
        {"@SUM(A1..A4)", Num(3)},       {"@AVG(A1..A4)", Num(1)},     {"@NAVG(A1..A4)", Num(1.5L)},
        {"@COUNT(A1..A4)", Num(3)},     {"@NCOUNT(A1..A4)", Num(2)},  {"@MIN(A1..A4)", Num(0)},
        {"@NMIN(A1..A4)", Num(1)},      {"@MAX(A1..A4)", Num(2)},     {"@NMAX(A2..A2)", kErr},
        {"@MAX(F1..F9)", kErr},         {"@MIN(F1..F9)", kErr},       {"@AVG(F1..F9)", kErr},
        {"@COUNT(F1..F9)", Num(0)},     {"@SUM(F1..F9)", Num(0)},     {"@SUM(A1..A4,10,\"s\")", Num(13)},
        {"@COUNT(A1,A4,5)", Num(3)},    {"@SUMPOS(D1..D2,A1)", Num(5)}, {"@SUMNEG(D1..D2,A1)", Num(-3)},
        {"@NCOUNT(A1..A4,\"s\",5)", Num(3)},
    };
    CheckAll(cases);
}

// The squared deviations of B1..B8 from their mean 5 add up to 32; dividing by 8 gives 4, and the
// sample forms divide by 7. A single value leaves them a divisor of 0, hence ERR.
TEST_P(ValuesLists, SpreadOfASample) {
    const Case cases[] = {
        {"@STD(B1..B8)", Num(2)},
        {"@VAR(B1..B8)", Num(4)},
        {"@VARS(B1..B8)", Num(32.0L / 7)},
        {"@STDS(B1..B8)", Num(std::sqrt(32.0L / 7))},
        {"@VAR(5)", Num(0)},
        {"@VARS(5)", kErr},
        {"@STDS(A2)", kErr},
        {"@NVAR(A1..A4)", Num(0.25L)},
        {"@VAR(A1..A4)", Num(2.0L / 3)},  // the label counts as 0
        {"@NSTDS(A1..A4)", Num(std::sqrt(0.5L))},
    };
    CheckAll(cases);
}

// @SUM(C3,C2) meets NA first and still gives ERR, so the order of the cells must not matter.
TEST_P(ValuesLists, ErrWinsOverNaInEveryReduction) {
    const Case cases[] = {
        {"@SUM(C1..C3)", kErr},    {"@SUM(C1,C3)", kNa},       {"@SUM(E1..E2)", kNa},
        {"@AVG(E1..E2)", kNa},     {"@MAX(C1..C3)", kErr},     {"@MIN(E1..E2)", kNa},
        {"@COUNT(C1..C3)", Num(3)}, {"@STD(E1..E2)", kNa},     {"@SUM(C3,C2)", kErr},
        {"@NAVG(E1..E2)", kNa},
    };
    CheckAll(cases);
}

// The products are 1*3 + 2*4 = 11. An equal number of cells is not enough: a column of two against
// a row of two gives ERR.
TEST_P(ValuesLists, SumOfProductsWantsRangesOfOneShape) {
    Put("G1", "1");
    Put("G2", "2");
    Put("H1", "3");
    Put("H2", "4");
    Put("I1", "5");
    Put("J1", "6");
    const Case cases[] = {
        {"@SUMPRODUCT(G1..G2,H1..H2)", Num(11)},
        {"@SUMPRODUCT(G1..H2,G1..H2)", Num(30)},
        {"@SUMPRODUCT(G1..G2,I1..J1)", kErr},
        {"@SUMPRODUCT(G1..G2,5)", kErr},
        {"@SUMPRODUCT(G1..G2,@NA)", kNa},
    };
    CheckAll(cases);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesLists, ::testing::Bool(), EngineName);

}  // namespace
