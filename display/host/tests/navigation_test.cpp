// The navigation answers in real sizes, the cell texts of header items and
// the module's waiting for its print job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calc/engine/fndispatch.h"
#include "core/app/mainloop.h"
#include "display/host/cellref.h"
#include "display/host/hoststate.h"
#include "display/host/panequeries.h"
#include "display/layer/fmtmodule.h"
#include "display/services/paneview.h"
#include "display/props/setter.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/numbers/intl.h"
#include "model/numbers/numfmt.h"
#include "testsupport/font_fixture.h"

namespace {

// ---- stepping over columns or rows ----

std::vector<int> g_sizes;
int SizeOf(const PaneGeometry&, int index) {
    return index >= 0 && index < static_cast<int>(g_sizes.size()) ? g_sizes[static_cast<size_t>(index)] : 0;
}

TEST(PaneStepExtentTest, StepsUntilTheSizesPassTheLimitAndAtLeastOnce) {
    struct Case {
        std::vector<int> sizes;
        int limit, start, step, low, high, want;
    } cases[] = {
        {std::vector<int>(10, 10), 35, 5, 1, 0, 9, 8},    // 10+20+30 fit, the fourth passes
        {std::vector<int>(10, 10), 35, 5, -1, 0, 9, 2},   // backwards from the one before
        {std::vector<int>(10, 10), 40, 5, 1, 0, 9, 9},    // up to the limit exactly
        {{10, 10, 10, 10, 10, 100, 10}, 35, 5, 1, 0, 6, 6},   // the first alone passes: one step
        {std::vector<int>(10, 1), 35, 7, 1, 0, 9, 9},     // runs off the end: held to high
        {std::vector<int>(10, 1), 35, 0, -1, 0, 9, 0},    // nothing before the first
        {std::vector<int>(10, 0), 35, 2, 1, 0, 9, 9},     // hidden columns never pass it
    };
    PaneGeometry g;
    for (const Case& c : cases) {
        g_sizes = c.sizes;
        EXPECT_EQ(PaneStepExtent(g, SizeOf, c.limit, c.start, c.step, c.low, c.high), c.want)
            << c.limit << " from " << c.start << " by " << c.step;
    }
}

// ---- cell texts of header items ----

class CellRefTextTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FontTableFixture::SetUp());
        FnDispatchInit();
        g_calcModel = ModelCalcServices();
        IntlReset();
    }
};

TEST_F(CellRefTextTest, ABackslashAndAnAddressStandForWhatTheCellShows) {
    // Formatted as the cell shows it: two decimals.
    ASSERT_EQ(RangeSetAttr(RangeMake(AddrMake(1, 1, 0), AddrMake(1, 1, 0)), kAttrFormatMask, kFmtFixed | 2), kErrOk);
    ASSERT_EQ(RangeSetAttr(RangeMake(AddrMake(0, 0, 1), AddrMake(0, 0, 1)), kAttrFormatMask, kFmtGeneral), kErrOk);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(1, 1, 0), 12.5L), kErrOk);
    ASSERT_EQ(CellStoreText(AddrMake(2, 1, 0), "|Budsjett", '\''), kErrOk);
    ASSERT_EQ(CellStoreText(AddrMake(3, 1, 0), "Plain", '\''), kErrOk);
    ASSERT_EQ(CellStoreSpecial(AddrMake(4, 1, 0), 192), kErrOk);
    ASSERT_EQ(CellStoreNumberValue(AddrMake(0, 0, 1), 7.0L), kErrOk);
    struct Case {
        const char* text;
        std::string want;
    } cases[] = {
        {"\\B2", "12.50"},
        {"\\C2", "Budsjett"},     // a leading '|' is not shown
        {"\\D2", "Plain"},
        {"\\E2", ""},             // an error shows nothing
        {"\\F9", ""},             // an empty cell
        {"\\B2..D4", "12.50"},     // the range's first cell
        {"\\B:A1", "7"},
        {"B2", "B2"},             // no backslash: as given
        {"\\no such", "\\no such"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(CellRefTextResolve(c.text)), c.want) << c.text;
    FmtSheetSelect(1);
    EXPECT_EQ(std::string(CellRefTextResolve("\\A:B2")), "12.50");
    EXPECT_EQ(FmtCurrentSheet(), 1) << "the format-layer sheet is selected again";
}

// ---- ranges as the panel writes them, and reset ----

TEST_F(CellRefTextTest, RangesAreWrittenWithSheetLettersOfTheirFile) {
    struct Case {
        RangeRect r;
        const char* want;
    } cases[] = {
        {{1, 0, 1, 1, 0, 1}, "A:B2"},
        {{1, 0, 1, 3, 1, 9}, "A:B2..B:D10"},
        {{0, 2, 0, 0, 2, 0}, "A:A1"},   // the first sheet of the second file
    };
    char out[32];
    for (const Case& c : cases) {
        EXPECT_EQ(PanelRangeTextFormat(c.r, out, sizeof out), std::strlen(c.want));
        EXPECT_STREQ(out, c.want);
    }
    char small[5];
    EXPECT_EQ(PanelRangeTextFormat(cases[1].r, small, sizeof small), 4u);
    EXPECT_STREQ(small, "A:B2");
}

uint16_t g_resetCode = 0;
ErrCode ResetApply(uint16_t code, const RangeRect&) {
    g_resetCode = code;
    return code == 0xFFFF ? kErrOk : 9999;
}
ErrCode ResetFails(uint16_t, const RangeRect&) { return 9999; }

TEST_F(CellRefTextTest, AFormatResetAppliesCodeMinusOneAndReportsAFailureAsMemory) {
    FmtModuleServices s;
    s.rangeApply = ResetApply;
    FmtModuleServicesSet(s);
    RangeRecord r = RangeMake(AddrMake(0, 0, 0), AddrMake(2, 2, 0));
    EXPECT_EQ(RangeFormatReset(r), kErrOk);
    EXPECT_EQ(g_resetCode, 0xFFFF);
    s.rangeApply = ResetFails;
    FmtModuleServicesSet(s);
    EXPECT_EQ(RangeFormatReset(r), kErrMemFull);
    FmtModuleServicesSet(FmtModuleServices{});
}

// ---- the prompt area's routine ----

int g_areaRuns = 0;
int AreaRoutine() { return ++g_areaRuns; }

TEST(PendingRoutineTest, TheIdleUpdateRunsOnlyWhenTheOptionAsksForIt) {
    FmtHostReset();
    HostServiceVector vector{};
    FmtDisplayStart(&vector, 80, 25);
    EXPECT_EQ(FmtHost().promptAreaRoutine, IdleDisplayUpdate);
    EXPECT_EQ(FmtHost().menusEnabled, 1);
    EXPECT_EQ(PendingRoutineRun(), 0);
    FmtHost().promptAreaRoutine = AreaRoutine;
    g_areaRuns = 0;
    EXPECT_EQ(PendingRoutineRun(), 0);
    EXPECT_EQ(g_areaRuns, 1) << "another routine runs whatever the option";
    FmtDisplayOptionByte(1) = 0x02;
    EXPECT_EQ(PendingRoutineRun(), 1);
    EXPECT_EQ(g_areaRuns, 2);
    FmtDisplayOptionByte(1) = 0;
    FmtHostReset();
}

// ---- waiting for the print job ----

int g_jobPolls = 0;
bool g_jobRuns = false;
int JobRunning() {
    ++g_jobPolls;
    return g_jobRuns ? 1 : 0;
}

class HostWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        TaskTableReset();
        FmtModuleServices s;
        s.jobRunning = JobRunning;
        FmtModuleServicesSet(s);
        g_jobPolls = 0;
        AppLoopExit = 0;
    }
    void TearDown() override {
        FmtModuleServicesSet(FmtModuleServices{});
        TaskTableReset();
        AppLoopExit = 0;
    }
};

TEST_F(HostWaitTest, TheWaitRunsTheLoopUntilTheJobHasEnded) {
    // The job ends in a task of the loop, as its spooling does.
    TaskRoutineSet(kTaskScreenUpdate, [] { g_jobRuns = false; });
    g_jobRuns = true;
    TaskRequest(kTaskScreenUpdate);
    HostWaitLoop();
    EXPECT_FALSE(g_jobRuns);

    g_jobPolls = 0;
    HostWaitLoop();
    EXPECT_EQ(g_jobPolls, 1) << "no job: no wait";
}

TEST_F(HostWaitTest, TheWaitEndsWhenTheProgramEnds) {
    g_jobRuns = true;
    AppLoopExit = 1;
    HostWaitLoop();
    EXPECT_TRUE(g_jobRuns);
    g_jobRuns = false;
}

}  // namespace
