// The recalculation page's three settings applied together.
#include <gtest/gtest.h>

#include "commands/props/props.h"
#include "commands/props/recalc.h"
#include "files/tests/workbook_fixture.h"
#include "model/recalc/settings.h"
#include "testsupport/full_start.h"

namespace {

// Applies recalculation settings to a fully started program and reads the stored block back after
// the calls, so the tests check the resulting state as well as the return code. Each test gets its
// own start and end of the program, and is skipped when the program files are not built. TearDown
// runs after a skip too, so FullStartEnd is also reached with nothing started.
struct RecalcPage : ::testing::Test {
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "program files not built";
        testsupport::FullStartPrepare([](int) {}, wstest::StopWhenIdle);
        ASSERT_EQ(testsupport::FullStart(), 0);
        wstest::Settle();
    }
    void TearDown() override { testsupport::FullStartEnd(); }
};

TEST_F(RecalcPage, TheModeTheOrderAndTheCountAreSetTogether) {
    // The first argument is the inverse of the stored flag: true reads back as automatic 0.
    ASSERT_EQ(RecalcSettingsApply(true, 2, "7"), 0);
    RecalcSettingsBlock b = RecalcSettingsGet();
    EXPECT_EQ(b.automatic, 0);
    EXPECT_EQ(b.order, 2);
    EXPECT_EQ(b.iterations, 7);
    ASSERT_EQ(RecalcSettingsApply(false, 0, " 1 "), 0);
    b = RecalcSettingsGet();
    EXPECT_EQ(b.automatic, 1);
    EXPECT_EQ(b.order, 0);
    EXPECT_EQ(b.iterations, 1);
}

TEST_F(RecalcPage, ACountOutOfRangeIsToldAndChangesNothing) {
    ASSERT_EQ(RecalcSettingsApply(false, 1, "5"), 0);
    struct Case {
        const char* count;
        ErrCode expected;
    };
    const Case cases[] = {{"0", kErrValueBelowMinimum}, {"51", kErrValueAboveMaximum}, {"", kErrPropNotWholeNumber},
                          {"2.5", kErrPropNotWholeNumber}};
    // Each refused call passes a mode and order unlike the stored ones, so a partial change would
    // show.
    for (const Case& c : cases) {
        EXPECT_EQ(RecalcSettingsApply(true, 2, c.count), c.expected) << "'" << c.count << "'";
        RecalcSettingsBlock b = RecalcSettingsGet();
        EXPECT_EQ(b.automatic, 1) << c.count;
        EXPECT_EQ(b.order, 1) << c.count;
        EXPECT_EQ(b.iterations, 5) << c.count;
    }
}

}  // namespace
