/*
 * Runs whole builds of a small chart and checks what they leave behind: the request's list and
 * flags, the recorded events, the beeps and the task flags. A test usually changes the chart, the
 * target or the listener's answer and calls Build(), which runs the task's body directly. The
 * refusal test goes through the task table instead, and the test of the step orders builds
 * nothing. Events, builder and task table are shared state that outlives a single build, so tests
 * with several builds reset or recount what they compare.
 */
#include <gtest/gtest.h>

#include "charts/builder/layout.h"
#include "charts/builder/plot.h"
#include "charts/builder/tests/build_fixture.h"

namespace chart_tests {
namespace {

// The chart has one series over A1 to A3; unless a test calls Type(), it builds as a line chart.
class BuildLoopTest : public BuildTest {
protected:
    void SetUp() override {
        // A fatal failure inside the base SetUp() only returns from that function; the macro stops
        // here before the table is typed without its memory.
        ASSERT_NO_FATAL_FAILURE(BuildTest::SetUp());
        Column("A1", {"10", "20", "30"});
        Range(0, "A1", "A3");
    }
};

TEST_F(BuildLoopTest, ALineChartEndsWithItsInvisiblePlotRectangleAndTheAfterEvent) {
    Build();
    EXPECT_FALSE(request.flags & kRequestPending);
    EXPECT_FALSE(request.state & kRequestStateFailed);
    ASSERT_NE(request.list, 0u);
    EXPECT_EQ(Linked(), std::vector<int>{0});
    auto records = Element(0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].op, kDlRectNoBack);
    // Comparing with the whole mask demands all of its bits, where a plain test would accept one.
    EXPECT_EQ(records[0].flags & kDlFlagsVisible, kDlFlagsVisible);
    EXPECT_EQ(Count(kEventChartBuild, 0), 1);
    EXPECT_EQ(Count(kEventChartBuild, 1), 1);
    EXPECT_EQ(Seen().back().word, kBuildLine);
    // The builder is the chart object's caller's again.
    EXPECT_EQ(ChartB().request, nullptr);
    EXPECT_EQ(ChartB().target, nullptr);
}

// The expected sizes follow 8 * 65536 / extent, cut to whole numbers: 100 gives 5242 and 200 gives
// 2621. An extent of 1000 would give 524 and is raised to 1280; an extent of 1 would give 524288
// and is held at 65535.
TEST_F(BuildLoopTest, EightUnitSizesComeFromTheTargetsExtents) {
    struct {
        uint16_t a, b;
        bool horizontal;
        uint16_t s1, s2;
    } cases[] = {
        {1000, 750, false, 1280, 1280},   // raised to the least size
        {100, 200, false, 5242, 2621},
        {100, 200, true, 2621, 5242},     // across and along exchange
        {1, 1, false, 65535, 65535},      // no more than 16 bits hold
    };
    Type(kChartBar);
    for (const auto& c : cases) {
        // A low edge other than zero shows that the extent is high minus low, not the high edge
        // alone.
        target.ext1Low = 10;
        target.ext1High = static_cast<uint16_t>(10 + c.a);
        target.ext2High = c.b;
        chart[kChartOffOrientation] = c.horizontal ? 1 : 0;
        Build();
        EXPECT_EQ(ChartB().s1, c.s1) << c.a << "x" << c.b;
        EXPECT_EQ(ChartB().s2, c.s2) << c.a << "x" << c.b;
        EXPECT_EQ(Linked(), std::vector<int>{0});
    }
}

TEST_F(BuildLoopTest, NothingToShowAbortsWithAnEmptyPicture) {
    const char* cases[] = {"empty extent", "no series", "reversed manual bounds"};
    bool first = true;
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(cases[c]);
        if (!first) {
            // A full restart of the fixture undoes the case before it, such as the zeroed extent
            // or the removed series, and checks that its list was freed.
            TearDown();
            SetUp();
        }
        first = false;
        if (c == 0) target.ext2High = 0;
        if (c == 1) SlotNodes().clear();
        if (c == 2) Manual(1, 50, 10);
        Build();
        // A chart object keeps an empty list; no after event.
        ASSERT_NE(request.list, 0u);
        // Linked() is also empty when there is no head, so the list itself had to be checked
        // first.
        EXPECT_TRUE(Linked().empty());
        EXPECT_EQ(Count(kEventChartBuild, 1), 0);
        EXPECT_FALSE(request.flags & kRequestPending);
        // The chart window's request keeps no list and is marked failed.
        uint32_t beeps = BeepCount();
        Build(kRequestWindow);
        EXPECT_EQ(request.list, 0u);
        EXPECT_TRUE(request.state & kRequestStateFailed);
        EXPECT_EQ(BeepCount(), beeps + 1);
        EXPECT_TRUE(g_taskTable.flags[kTaskChartDraw] & kTaskPending);
    }
}

TEST_F(BuildLoopTest, AReservedChartBeepsAndShowsOnlyItsPlotRectangle) {
    Type(9);
    uint32_t beeps = BeepCount();
    Build();
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(Linked(), std::vector<int>{0});
    // Unlike a type beyond the known ones, a reserved type runs to its end and sends the after
    // event.
    EXPECT_EQ(Count(kEventChartBuild, 1), 1);
    EXPECT_EQ(Seen().back().word, kBuildReserved);
}

TEST_F(BuildLoopTest, ATypeBeyondTheKnownOnesAbortsWithoutRunningAStep) {
    Type(12);
    Build();
    EXPECT_EQ(Count(kEventChartElement, 0), 0);
    EXPECT_EQ(Count(kEventChartBuild, 1), 0);
    EXPECT_TRUE(Linked().empty());
    Build(kRequestWindow);
    EXPECT_EQ(request.list, 0u);
    EXPECT_TRUE(request.state & kRequestStateFailed);
}

// The listener leaves a plot only 0x1000 wide or high each time, so the loop keeps restarting and
// the recorded room shrinks. With a 1000 x 750 target the eight-unit size is 1280 and its quarter
// 320: 606 is still divided by 3 to 202, then 202 / 6 = 33, 33 / 12 = 2 and 2 / 24 = 0, which ends
// the build.
TEST_F(BuildLoopTest, TooSmallAPlotAreaRestartsWithLessRoomUntilTheRoomIsGone) {
    // A pie chart finishes as one of its steps, so the plot area the
    // listener squeezes there is checked by the loop.
    Type(kChartPie);
    for (bool horizontalRoom : {false, true}) {
        SCOPED_TRACE(horizontalRoom ? "across" : "upright");
        std::vector<uint16_t> limits;
        OnEvent() = [&](const SeenEvent& e) -> uint16_t {
            if (e.event != kEventChartElement || e.word != 0) return 0;
            ChartPlotArea& p = ChartB().plot;
            if (horizontalRoom) {
                limits.push_back(ChartB().roomH);
                p.right = static_cast<uint16_t>(p.left + 0x1000);
            } else {
                limits.push_back(ChartB().roomV);
                p.top = static_cast<uint16_t>(p.bottom + 0x1000);
            }
            return 0;
        };
        Build();
        // Divided by 3 while the room exceeds a quarter of the eight-unit
        // size, then by 6, 12 and 24.
        EXPECT_EQ(limits, (std::vector<uint16_t>{0xC000, 0x4000, 0x1555, 0x71C, 0x25E, 0xCA, 33, 2}));
        EXPECT_TRUE(Linked().empty());
        EXPECT_EQ(Count(kEventChartBuild, 1), 0);
        Seen().clear();
    }
}

TEST_F(BuildLoopTest, HorizontalChartsLayOutTheXAxisTitlesAndLabelsBeforeTheTitles) {
    // Finds the first place of a step in an order by mapping the place to a slot and the slot to
    // the bar chart's step; order 1 is the horizontal one.
    auto position = [](int order, ChartStep step) {
        for (int p = 0; p < kChartStepSlots; ++p) {
            if (ChartStepAt(kBuildBar, ChartStepOrderSlot(order, p)) == step) return p;
        }
        return -1;
    };
    EXPECT_LT(position(1, ChartStepXAxisTitles), position(1, ChartStepTitle));
    EXPECT_LT(position(1, ChartStepXLabels), position(1, ChartStepTitle));
    EXPECT_GT(position(0, ChartStepXAxisTitles), position(0, ChartStepTitle));
    // Both orders end with the series step and run the finishing step.
    EXPECT_EQ(ChartStepAt(kBuildBar, ChartStepOrderSlot(1, 15)), ChartStepSeries);
    EXPECT_EQ(ChartStepAt(kBuildBar, ChartStepOrderSlot(1, 17)), ChartStepFinish);
}

TEST_F(BuildLoopTest, ARefusedBuildWaitsForTheNextChangeOrIdleTickWithoutSpinning) {
    Build(kRequestWindow);
    FARADDR first = request.list;
    ASSERT_NE(first, 0u);
    int blocks = ChartDlBlocksAlive();

    // Static, so that the task routine below can count without a capture; it is set to zero
    // because it would keep its value if the test ran again.
    static int runs;
    runs = 0;
    TaskRoutineSet(kTaskChartRebuild, [] {
        ++runs;
        ChartBuildTask();
    });
    auto runTasks = [] {
        // The limit of 50 keeps the test finite if a refused build went on asking for its own
        // task; runs then shows the repeats.
        for (int i = 0; i < 50 && (g_taskTable.flags[kTaskChartRebuild] & kTaskPending); ++i) {
            TaskRun(kTaskChartRebuild);
        }
    };
    bool refuse = true;
    OnEvent() = [&](const SeenEvent& e) -> uint16_t {
        return e.event == kEventChartBuild && e.phase == 0 && refuse ? 1 : 0;
    };
    // Started without Build(), so that the build runs only when the task table has it pending.
    ChartBuildStart(&request);
    runTasks();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ChartBuildRefused());
    EXPECT_TRUE(request.flags & kRequestPending);
    // A refused build leaves the earlier picture in place and no blocks of its own behind.
    EXPECT_EQ(request.list, first);
    EXPECT_EQ(ChartDlBlocksAlive(), blocks);

    // The idle tick tries again; once the listener lets it, the build runs
    // and nothing more is asked for.
    ChartBuildIdle();
    runTasks();
    EXPECT_EQ(runs, 2);
    refuse = false;
    ChartBuildIdle();
    runTasks();
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(request.flags & kRequestPending);
    EXPECT_FALSE(g_taskTable.flags[kTaskChartRebuild] & kTaskPending);
    EXPECT_EQ(Linked(), std::vector<int>{0});
    // With no refused build waiting, the idle tick must not ask for the task again.
    ChartBuildIdle();
    EXPECT_FALSE(g_taskTable.flags[kTaskChartRebuild] & kTaskPending);
}

TEST_F(BuildLoopTest, AFailedAllocationEndsTheBuildWithAnEmptyPictureAndTheProgramGoesOn) {
    // With ever more memory left, the build fails at each of its blocks in
    // turn (the head first) until it completes.
    int failures = 0;
    for (int spare = 0; spare < 400; ++spare) {
        SCOPED_TRACE(spare);
        // Cleared so that the failed mark seen after a build comes from that build, and the last
        // check from the one that completed.
        request.state = 0;
        {
            // The inner scope gives the selectors back before the checks and the next round.
            SelectorSqueeze squeeze(spare);
            Build(kRequestWindow);
        }
        EXPECT_FALSE(request.flags & kRequestPending);
        if (request.list != 0) break;
        ++failures;
        EXPECT_TRUE(request.state & kRequestStateFailed);
        EXPECT_EQ(ChartDlBlocksAlive(), 0);
    }
    // At least one failure must come after the head's own, so that freeing a partly built list is
    // covered too.
    EXPECT_GE(failures, 2);
    EXPECT_EQ(Linked(), std::vector<int>{0});
    EXPECT_FALSE(request.state & kRequestStateFailed);
}

}  // namespace
}  // namespace chart_tests
