// The chart window follows the data: a user types a new value into a
// series and the window shows it after one build; a listener that refuses
// the build keeps the old picture without keeping the program busy, and
// the build happens on an idle tick once the listener lets it.
#include <string>

#include "app/tests/session_steps.h"
#include "charts/builder/build.h"
#include "charts/model/working.h"
#include "charts/window/window.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "display/paint/paintctx.h"

namespace {

int g_builds = 0;
bool g_refuse = false;

uint16_t Refuser(EventHookCall* call) {
    return call->record->event == kEventChartBuild && call->record->phase == 0 && g_refuse ? 1 : 0;
}

struct ChartRebuildSession : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        g_builds = 0;
        g_refuse = false;
    }
    void TearDown() override {
        EventHookSet(nullptr);
        ChartWindowClose();
        main.RunUntilIdle();
        SessionSteps::TearDown();
    }
    // Three regions by three months, and a chart of it from the Tools menu.
    void TypeTableAndChart() {
        GoTo("B1");
        for (const char* h : {"Nord", "Syd", "Vest"}) Entry(h, VK_RIGHT);
        const char* months[] = {"Jan", "Feb", "Mar"};
        for (int r = 0; r < 3; ++r) {
            GoTo("A" + std::to_string(r + 2));
            Entry(months[r], VK_RIGHT);
            for (int c = 0; c < 3; ++c) Entry(std::to_string(10 * (c + 1) + 5 * r), VK_RIGHT);
        }
        GoTo("B3");
        Pick('E', 'D');
        ASSERT_EQ(TakeError(), "");
        ASSERT_NE(ChartWorkingOf(FileCurrent()), nullptr);
    }
    void OpenWindow() {
        ASSERT_EQ(ChartWindowOpen(), kErrOk);
        main.RunUntilIdle();
        ASSERT_NE(ChartWindowRequest(), nullptr);
        ASSERT_NE(ChartWindowRequest()->list, 0u);
        // Task 6 is counted from here on.
        TaskRoutineSet(kTaskChartRebuild, [] {
            ++g_builds;
            ChartBuildTask();
        });
    }
    // The window's pixels, every second one, as text.
    std::string WindowPixels() const {
        RECT r{};
        GetWindowRect(FrameStateGet()->client, &r);
        std::string out;
        for (int y = r.top; y < r.bottom; y += 2)
            for (int x = r.left; x < r.right; x += 2) out += static_cast<char>(main.Pixel(x, y) & 0xFF);
        return out;
    }
};

TEST_F(ChartRebuildSession, ANewValueShowsInTheWindowAfterOneBuild) {
    TypeTableAndChart();
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    const std::string before = WindowPixels();
    GoTo("B4");
    Entry("95");
    main.RunUntilIdle();
    ASSERT_TRUE(ChartWindowIsOpen());
    EXPECT_EQ(g_builds, 1);
    EXPECT_FALSE(ChartWindowRequest()->flags & kRequestPending);
    EXPECT_NE(ChartWindowRequest()->list, 0u);
    EXPECT_NE(WindowPixels(), before) << "the taller bar shows";
    main.WritePng(::testing::TempDir() + "chart_rebuilt.png");
}

TEST_F(ChartRebuildSession, ARefusedBuildWaitsWithoutSpinningAndRunsOnAnIdleTick) {
    TypeTableAndChart();
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    const std::string before = WindowPixels();
    EventHookSet(Refuser);
    EventBitsOn(kEventChartBuild, kEventBitBefore);
    g_refuse = true;

    GoTo("B4");
    Entry("95");
    EXPECT_TRUE(main.RunUntilIdle()) << "the loop comes to rest";
    EXPECT_EQ(g_builds, 1);
    EXPECT_TRUE(ChartWindowRequest()->flags & kRequestPending);

    // Idle ticks try again, one build a tick at most.
    int refused = g_builds;
    main.AdvanceTime(500);
    EXPECT_LE(g_builds - refused, 6);
    g_refuse = false;
    main.AdvanceTime(300);
    main.RunUntilIdle();
    EXPECT_FALSE(ChartWindowRequest()->flags & kRequestPending);
    EXPECT_NE(ChartWindowRequest()->list, 0u);
    EXPECT_NE(WindowPixels(), before);
}

}  // namespace
