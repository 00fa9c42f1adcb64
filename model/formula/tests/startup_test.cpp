/*
 * Checks that model start-up sets its constants and edit-line characters and drops an earlier
 * query, and that a database refresh waits for its request.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/formula/startup.h"

namespace {

long double Real(const uint8_t* p) {
    long double v = 0;
    // Copies the ten bytes of an x87 extended value; a wider long double holds only padding beyond
    // them.
    std::memcpy(&v, p, 10);
    return v;
}

int g_refreshes = 0;

TEST(ModelStartUp, ConstantsCharactersAndQueryState) {
    ASSERT_EQ(QueryStringSet("left over"), kErrOk);
    QueryTableSet(4);
    ASSERT_EQ(ModelStartUp(), kErrOk);
    EXPECT_EQ(Real(ModelConstTenth()), 0.1L);
    EXPECT_EQ(Real(ModelConstTiny()), 1e-10L);
    EXPECT_EQ(EditLineSpecialChar(0), '>');
    EXPECT_EQ(EditLineSpecialChar(1), '*');
    // One past the last index yields 0.
    EXPECT_EQ(EditLineSpecialChar(kEditLineSpecialCount), 0);
    // Start-up begins without a query.
    EXPECT_EQ(QueryTableGet(), 0);
    EXPECT_STREQ(QueryStringGet(), "");
    ASSERT_EQ(QueryStringSet("SELECT"), kErrOk);
    QueryHandleSet(9);
    EXPECT_STREQ(QueryStringGet(), "SELECT");
    ASSERT_EQ(QueryStateNewFile(), kErrOk);
    EXPECT_EQ(QueryHandleGet(), 0);
    EXPECT_STREQ(QueryStringGet(), "");
}

TEST(ModelStartUp, ARefreshRunsOnceAfterTheRecalculationThatFollowsItsRequest) {
    g_refreshes = 0;
    DatabaseRefreshSetStarter([] { ++g_refreshes; });
    DatabaseRefreshAfterRecalc();
    EXPECT_EQ(g_refreshes, 0);
    DatabaseRefreshRequest();
    DatabaseRefreshAfterRecalc();
    // The first call used up the request, so this one starts nothing.
    DatabaseRefreshAfterRecalc();
    EXPECT_EQ(g_refreshes, 1);
    // The starter outlives the test unless it is cleared.
    DatabaseRefreshSetStarter(nullptr);
}

}  // namespace
