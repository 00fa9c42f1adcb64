// The add-in host's set-up and the start of the add-ins marked for start.
#include "core/addin/addin.h"

#include <gtest/gtest.h>

namespace {

TEST(AddinHost, RecordAndVectorPointAtEachOther) {
    AddinReset();
    EXPECT_FALSE(AddinHostReady());
    EXPECT_EQ(AddinHostRecord(), nullptr);
    EXPECT_EQ(AddinHostVector(), nullptr);

    ASSERT_EQ(AddinHostSetUp(), kErrOk);
    ASSERT_TRUE(AddinHostReady());
    const HostServiceVector* v = AddinHostVector();
    const HostAppRecord* r = AddinHostRecord();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(r->vector, v);
    EXPECT_EQ(v->slots[0], r);
    // A second set-up (a later start in the same process) keeps the pair.
    ASSERT_EQ(AddinHostSetUp(), kErrOk);
    EXPECT_EQ(AddinHostRecord()->vector, AddinHostVector());
    AddinReset();
}

TEST(AddinHost, NothingMarkedStartsNothing) {
    AddinReset();
    ASSERT_EQ(AddinHostSetUp(), kErrOk);
    const char* name = "stale";
    EXPECT_EQ(AddinStartMarked(&name), kErrOk);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(AddinStartedCount(), 0);
    EXPECT_EQ(AddinStartMarked(nullptr), kErrOk);
    AddinsEnd();
    EXPECT_EQ(AddinStartedCount(), 0);
    AddinReset();
}

}  // namespace
