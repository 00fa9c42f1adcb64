// Cash-flow @functions over a whole workbook, typed as a user types them:
// A:A1..IV:IV8192 holds 2^29 cells, of which only the stored ones may cost
// memory or time.
#include <sys/resource.h>

#include "app/tests/values_fixture.h"
#include "model/structure/structure.h"

namespace {

using namespace values;

// Peak memory of the process so far, in kilobytes.
long PeakKilobytes() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

class ValuesWideRange : public ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(SheetsInsert(0, 255, true), kErrOk);  // sheets A to IV
        for (const char* c : {"A1", "A2", "A3"}) Put(c, "100");
        Put("B1", "7");
        // far down the range: discounted to nothing at 10%
        Put("B:A1", "11");
        Put("IV:IV8191", "5");
    }
};

TEST_P(ValuesWideRange, NetPresentValueOfAWholeWorkbookCountsItsFewValues) {
    const long double npv3 = 100 / 1.1L + 100 / (1.1L * 1.1L) + 100 / (1.1L * 1.1L * 1.1L);
    long double withB1 = npv3 + 7 / std::pow(1.1L, 8193);
    long before = PeakKilobytes();
    const Case cases[] = {
        {"@NPV(0.1,A:A1..IV:IV8192)", Num(withB1)},
        {"@NPV(0.1,A:A1..A:IV8192)", Num(withB1)},
        {"@NPV(0.1,B:A1..IV:IV8192)", Num(11 / 1.1L)},
        {"@NPV(0.1,A:A1..A:A3)", Num(npv3)},
        {"@NPV(-0.5,A:A1..IV:IV8192)", kErr},
    };
    CheckAll(cases);
    // The old way kept a number for every cell: 8 GB for this range.
    EXPECT_LT(PeakKilobytes() - before, 256L * 1024) << "peak memory grew with the range, not its cells";
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ValuesWideRange, ::testing::Bool(), EngineName);

}  // namespace
