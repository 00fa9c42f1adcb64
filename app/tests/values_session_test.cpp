// Special @functions typed with the keys into the running program: the
// cells show what the functions answer, as the user sees them on the sheet.
#include "app/tests/session_steps.h"

#include <cmath>

namespace {

struct ValuesSession : SessionSteps {
    static long double Number(const char* cell) {
        long double v = 0;
        EXPECT_TRUE(CellNumberAt(testsupport::CellAt(cell), &v)) << cell << " " << At(cell);
        return v;
    }
};

TEST_F(ValuesSession, TypedFunctionsShowTheirResults) {
    GoTo("A1");
    const char* typed[] = {
        "@HEXTONUM(\"ff\")",
        "@NUMTOHEX(-1)",
        "@COLLETTER(27)",
        "@BESSELJ(2.5,1)",
        "@TDIST(0.5,1,1)",
        "@CUMPRINC(1200,0,12,1,6)",
        "@PRICE(@DATE(2010,2,15),@DATE(2015,2,15),0.06,0.08)",
    };
    for (const char* t : typed) Entry(t, VK_DOWN);
    // Headings for a lookup typed in either case.
    GoTo("C1");
    Entry("'q1", VK_RIGHT);
    Entry("'q2", VK_RETURN);
    GoTo("B2");
    Entry("'north", VK_RIGHT);
    Entry("11", VK_RIGHT);
    Entry("12", VK_RETURN);
    GoTo("B9");
    Entry("@CROSSLOOKUP(B1..D2,\"Q2\",\"NORTH\")", VK_RETURN);
    GoTo("A1");
    Shot("values_session_functions.png");

    EXPECT_EQ(Number("A1"), 255);
    EXPECT_EQ(At("A2"), "F@NUMTOHEX(-1)='FFFFFFFF");
    EXPECT_EQ(At("A3"), "F@COLLETTER(27)='AA");
    EXPECT_NEAR(static_cast<double>(Number("A4")), static_cast<double>(std::cyl_bessel_j(1.0L, 2.5L)), 2e-7);
    EXPECT_NEAR(static_cast<double>(Number("A5")), 1, 1e-8);
    EXPECT_EQ(Number("A6"), 600);
    long double price = 100 / std::pow(1.04L, 10) + 3 * (1 - std::pow(1.04L, -10)) / 0.04L;
    EXPECT_NEAR(static_cast<double>(Number("A7")), static_cast<double>(price), 1e-9);
    EXPECT_EQ(Number("B9"), 12);
}

}  // namespace
