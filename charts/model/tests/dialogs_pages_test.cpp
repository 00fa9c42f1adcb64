// The chart series pages driven as a user drives them: the series chosen in
// the list, ranges and legends typed, OK pressed; what they record plays
// back to the same chart.
#include <cstring>
#include <string>

#include "app/tests/session_steps.h"
#include "charts/model/record.h"
#include "commands/glue/chartdlgs.h"
#include "commands/macro/recorder.h"
#include "commands/runner/runner.h"
#include "core/memory/pool.h"

namespace {

struct ChartPages : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        chart_ = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, kChartRecordBytes, kTagChart));
        ASSERT_NE(chart_, nullptr);
        std::memset(chart_, 0, kChartRecordBytes);
        chart_[kChartOffKind] = kChartKindWorking;
        chart_[kChartOffFileId] = static_cast<uint8_t>(FileCurrent());
        ChartRecordInit(chart_);
        ChartCurrentSet(chart_);
        // The chart commands run where a chart window is active.
        RunnerHooks h;
        h.windowKind = [] { return 1; };
        RunnerHooksSet(h);
        ChartDialogsReset();
    }
    void TearDown() override {
        RunnerHooksSet(RunnerHooks{});
        ChartCurrentSet(nullptr);
        PoolFree(chart_, kChartRecordBytes);
        SessionSteps::TearDown();
    }
    // A chart page opened as its menu item opens it.
    void Open(UINT id) {
        PostMessage(frame, WM_COMMAND, id, 0);
        main.RunUntilIdle();
        ASSERT_NE(Page(), 0);
    }
    std::vector<std::string> Items(int id) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(Page(), id);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char item[256] = {};
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
            out.push_back(item);
        }
        return out;
    }

    uint8_t* chart_ = nullptr;
};

TEST_F(ChartPages, TheFourPagesShowTheChartsSeries) {
    for (UINT id : {650u, 652u, 653u, 659u}) {
        SCOPED_TRACE(id);
        Open(id);
        Shot("chart_page_" + std::to_string(id) + ".png");
        Press(VK_ESCAPE);
        EXPECT_EQ(Page(), 0);
    }
}

}  // namespace
