// A chart change taken back as the user takes back any change: Ctrl+Z in
// the running program gives the file's working chart back byte for byte,
// with its series list, and the working chart is the current one again.
#include <cstring>
#include <vector>

#include "app/glue.h"
#include "app/tests/session_steps.h"
#include "charts/model/setters.h"
#include "charts/model/working.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"

namespace {

struct ChartUndoSession : SessionSteps {
    static std::vector<uint8_t> Bytes(const uint8_t* chart) {
        std::vector<uint8_t> b(chart, chart + kChartRecordBytes);
        const uint8_t* list = ChartPtrGet(chart, kChartOffSeriesList);
        if (list != nullptr) {
            b.insert(b.end(), list, list + ChartSeriesCount(chart) * kChartSeriesEntryBytes);
        }
        return b;
    }
};

TEST_F(ChartUndoSession, CtrlZTakesBackAChartChange) {
    Entry("120");
    ASSERT_EQ(ChartRecordNew(FileCurrent()), kErrOk);
    uint8_t* chart = ChartWorkingOf(FileCurrent());
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(ChartSeriesAdd(chart, 0), kErrOk);
    std::vector<uint8_t> before = Bytes(chart);

    // One chart command: a bar chart with both grids, a second series and
    // a title.
    UndoBeginCommand();
    ASSERT_EQ(ChartPropSetTo(kChartOffType, kChartBar), kErrOk);
    ASSERT_EQ(ChartPropSetTo(kChartOffGridChoice, 3), kErrOk);
    ASSERT_EQ(ChartSeriesAdd(chart, 1), kErrOk);
    ASSERT_EQ(ChartTextSet(12, "Salg"), kErrOk);
    ASSERT_NE(Bytes(chart), before);
    ChartCurrentSet(nullptr);

    Ctrl('Z');
    EXPECT_EQ(Bytes(chart), before);
    EXPECT_EQ(ChartCurrent(), chart);
    EXPECT_EQ(At("A1"), "N120") << "the sheet keeps what was typed before";
    GoTo("A2");
    Entry("7");
    EXPECT_EQ(At("A2"), "N7") << "the program goes on taking entries";
}

}  // namespace
