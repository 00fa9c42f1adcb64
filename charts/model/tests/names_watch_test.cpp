// Range watches of charts: which slots are watched, that the names follow
// inserted rows, and that a change in a watched range announces the chart.
#include "charts/model/setters.h"
#include "charts/model/tests/names_fixture.h"
#include "core/files/links.h"
#include "model/cells/store.h"
#include "model/structure/structure.h"

namespace chartnames {
namespace {

using ChartWatches = NamesFixture;

TEST_F(ChartWatches, ADefinedSlotIsWatchedOnceAndWorkingRangesNever) {
    Define(25, working, "A1..A5");
    EXPECT_EQ(ChartWatched(25, working), 1);
    EXPECT_EQ(MemRd16(working + kChartOffWatchCount), 1);
    ASSERT_EQ(ChartWatch(25, working), kErrOk);
    EXPECT_EQ(MemRd16(working + kChartOffWatchCount), 1);

    for (int slot : {54, 55, 56, 59}) {
        Define(slot, working, "C1..C3");
        EXPECT_EQ(ChartWatched(slot, working), 0) << slot;
    }
    EXPECT_EQ(MemRd16(working + kChartOffWatchCount), 1);
    EXPECT_EQ(RangeWatchCount(), 1);
}

TEST_F(ChartWatches, UnwatchingAnUnwatchedSlotJournalsNothing) {
    Define(26, working, "B1..B5");
    BeginCommand();
    void* head = UndoHead();
    ASSERT_EQ(ChartUnwatch(27, working), kErrOk);
    EXPECT_EQ(UndoHead(), head);
    EXPECT_EQ(MemRd16(working + kChartOffWatchCount), 1);

    ASSERT_EQ(ChartUnwatch(26, working), kErrOk);
    EXPECT_EQ(MemRd16(working + kChartOffWatchCount), 0);
    EXPECT_EQ(ChartPtrGet(working, kChartOffWatchList), nullptr);
    EXPECT_EQ(RangeWatchCount(), 0);
}

// The list keeps its order when a watch in the middle goes.
TEST_F(ChartWatches, RemovingAWatchClosesTheGap) {
    Define(25, working, "A1..A5");
    Define(26, working, "B1..B5");
    Define(27, working, "C1..C5");
    ASSERT_EQ(ChartUnwatch(26, working), kErrOk);
    const uint8_t* list = ChartPtrGet(working, kChartOffWatchList);
    ASSERT_EQ(MemRd16(working + kChartOffWatchCount), 2);
    EXPECT_EQ(MemRd16(list + 4), 25);
    EXPECT_EQ(MemRd16(list + kChartRangeWatchBytes + 4), 27);
}

TEST_F(ChartWatches, InsertedRowsMoveTheHiddenNamesOfTheChart) {
    uint8_t* named = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &named), kErrOk);
    Define(25, working, "A2..A6");
    Define(31, working, "B2..B6");
    Define(25, named, "A2..A6");
    const std::string before = SlotRange(25, working);
    EXPECT_EQ(before, "0:0,1..0,5");

    // Two rows inside the range: it grows; one above it: it moves down.
    ASSERT_EQ(RowsInsert(Range("A4..A5")), kErrOk);
    EXPECT_EQ(SlotRange(25, working), "0:0,1..0,7");
    EXPECT_EQ(SlotRange(31, working), "0:1,1..1,7");
    EXPECT_EQ(SlotRange(25, named), "0:0,1..0,7");
    ASSERT_EQ(RowsInsert(Range("A1")), kErrOk);
    EXPECT_EQ(SlotRange(25, working), "0:0,2..0,8");
    EXPECT_EQ(SlotRange(25, named), "0:0,2..0,8");
    // The watch stays on the name and sees the moved cells.
    EXPECT_EQ(ChartWatched(25, working), 1);
}

// Recalculates, then lets the changed cells go as a repaint of the sheet
// windows does.
void Recalc() {
    RecalcIfNeeded(true);
    ChangedMapClear();
}

// A named chart is shown by the graphics of its file: one changed cell in
// its ranges redraws them once, however many of its slots hold the cell; a
// cell outside its ranges not at all.
TEST_F(ChartWatches, OneChangedCellAnnouncesTheChartOnce) {
    uint8_t* named = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &named), kErrOk);
    Define(25, named, "A1..A5");
    Define(31, named, "A1..A5");
    Define(32, named, "A2..A4");
    Define(26, named, "B1..B5");
    Recalc();
    uint32_t start = ChartGraphicsRefreshCount(0);

    testsupport::Enter("C9", "7");
    Recalc();
    EXPECT_EQ(ChartGraphicsRefreshCount(0), start);

    testsupport::Enter("A3", "42");
    Recalc();
    EXPECT_EQ(ChartGraphicsRefreshCount(0), start + 1);
    Recalc();
    EXPECT_EQ(ChartGraphicsRefreshCount(0), start + 1);

    testsupport::Enter("B5", "1");
    Recalc();
    EXPECT_EQ(ChartGraphicsRefreshCount(0), start + 2);
}

// A file's working chart is announced as changed (the program's event 584
// and the chart window's rebuild), once for the changed cell.
int g_announced = 0;

TEST_F(ChartWatches, OneChangedCellAnnouncesTheWorkingChartOnce) {
    ChartSetterHooks hooks{};
    hooks.changed = [] { ++g_announced; };
    ChartSetterSetHooks(hooks);
    Define(25, working, "A1..A5");
    Define(26, working, "A1..B5");
    Recalc();
    g_announced = 0;
    testsupport::Enter("A4", "3");
    Recalc();
    EXPECT_EQ(g_announced, 1);
    testsupport::Enter("D4", "3");
    Recalc();
    EXPECT_EQ(g_announced, 1);
    ChartSetterSetHooks(ChartSetterHooks{});
}

TEST_F(ChartWatches, RewatchingFollowsTheNamesThatExist) {
    // Names made without the chart's help have no watch until the rewatch.
    ASSERT_EQ(RangeNameHiddenAssign(ChartRangeName(25, working), At("A1"), At("A5"), 0), kErrOk);
    ASSERT_EQ(RangeNameHiddenAssign(ChartRangeName(40, working), At("D1"), At("D1"), 0), kErrOk);
    EXPECT_EQ(ChartWatched(25, working), 0);
    ChartRewatchAll(1);
    EXPECT_EQ(ChartWatched(25, working), 1);
    EXPECT_EQ(ChartWatched(40, working), 1);

    ASSERT_EQ(RangeNameDelete(ChartRangeNode(40, 0, working)), kErrOk);
    ChartRewatchAll(1);
    EXPECT_EQ(ChartWatched(40, working), 0);
    EXPECT_EQ(MemRd16(working + kChartOffWatchCount), 1);

    ChartUnwatchEverything();
    EXPECT_EQ(MemRd16(working + kChartOffWatchCount), 0);
    EXPECT_EQ(RangeWatchCount(), 0);
}

TEST_F(ChartWatches, RewatchingRedrawsChartsWhoseWatchesChangedOrAllWhenAsked) {
    uint8_t* named = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("Sales", &named), kErrOk);
    Define(25, named, "A1..A5");
    uint32_t start = ChartGraphicsRefreshCount(0);
    ChartRewatchAll(1);
    EXPECT_EQ(ChartGraphicsRefreshCount(0), start);
    ASSERT_EQ(RangeNameHiddenAssign(ChartRangeName(26, named), At("B1"), At("B5"), 0), kErrOk);
    ChartRewatchAll(1);
    EXPECT_EQ(ChartGraphicsRefreshCount(0), start + 1);
    ChartRewatchAll(0);
    EXPECT_EQ(ChartGraphicsRefreshCount(0), start + 2);
    // A linked file that opened or closed: every chart is drawn again.
    ChartLinkChanged(LinkIdOf(0), false);
    EXPECT_EQ(ChartGraphicsRefreshCount(0), start + 3);
    EXPECT_EQ(MemRd16(named + kChartOffWatchCount), 2);
}

TEST_F(ChartWatches, EveryChartOfEveryFileIsVisitedWithItsFileAsNameFile) {
    FileId second = OpenFile("B.CW4");
    uint8_t* secondWorking = NewWorkingChart(second);
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    ASSERT_EQ(ChartNameFindOrCreate("One", &a), kErrOk);
    ChartNameFileSet(second);
    ASSERT_EQ(ChartNameFindOrCreate("Two", &b), kErrOk);
    ChartNameFileSet(0);

    struct Seen {
        std::vector<std::pair<uint8_t*, FileId>> charts;
    } seen;
    EXPECT_EQ(ChartForEach(
                  [](uint8_t* chart, void* ctx) {
                      static_cast<Seen*>(ctx)->charts.push_back({chart, ChartNameFile()});
                      return 0;
                  },
                  &seen),
              0);
    const std::vector<std::pair<uint8_t*, FileId>> want = {
        {working, 0}, {a, 0}, {secondWorking, second}, {b, second}};
    EXPECT_EQ(seen.charts, want);
    EXPECT_EQ(ChartNameFile(), 0);
    // The first nonzero answer ends the walk.
    EXPECT_EQ(ChartForEach([](uint8_t* chart, void*) { return chart[kChartOffKind] == 2 ? 7 : 0; }, nullptr), 7);
}

}  // namespace
}  // namespace chartnames
