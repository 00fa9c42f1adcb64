// The chart dialogs' series lists as the current chart gives them: which
// series are listed, what their items show, and a label range of several
// columns spread over the series.
#include <cstring>
#include <string>
#include <vector>

#include "charts/model/dlglists.h"
#include "charts/model/record.h"
#include "charts/model/tests/dialogs_fixture.h"
#include "commands/tests/macro_fixture.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"

namespace {

using macrotest::MacroTest;

// The fixture gives each test a current chart, a runner hook that reports window kind 1 and an
// empty list for the builders to fill. Kinds, FieldOf and TextOf read whatever list_ points to, so
// a test can examine another list by swapping it in.
struct ChartLists : MacroTest {
    void SetUp() override {
        MacroTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before the chart is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        chart_ = chartdlgtest::WorkingChart();
        ASSERT_NE(chart_, nullptr);
        RunnerHooks h;
        // Kind 1 stands for an active chart window, which the chart commands given to Do need.
        h.windowKind = [] { return 1; };
        RunnerHooksSet(h);
        list_ = BlkListCreate(kChartListLegendsBytes, 8, -1, kBlkListGeneralPool);
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, and list_ is then still null.
        if (list_ != nullptr) BlkListDestroy(list_, -1);
        RunnerHooksSet(RunnerHooks{});
        ChartCurrentSet(nullptr);
        MacroTest::TearDown();
    }
    // The kinds of the list's items.
    std::vector<int> Kinds() {
        std::vector<int> out;
        for (uint16_t i = 0; i < BlkListCount(-1, list_); ++i) out.push_back(ChartItemWord(ChartListItem(list_, i), kChartItemOffKind));
        return out;
    }
    // The field is read up to its zero byte and copied, so the result stays as it was when the
    // list is refilled.
    std::string FieldOf(uint16_t i, uint16_t offset = kChartItemOffField) {
        return reinterpret_cast<const char*>(ChartListItem(list_, i) + offset);
    }
    std::string TextOf(uint16_t i) { return reinterpret_cast<const char*>(ChartListItem(list_, i)); }

    uint8_t* chart_ = nullptr;
    BlkList* list_ = nullptr;
};

// Series B has no range, so the kinds step from series 0 to series 2. The three builders fill the
// same list in turn, and the exact contents checked after each call show that earlier items are
// replaced. In the ranges list, series n stands at index n + 1: A at 1, B at 2, C at 3.
TEST_F(ChartLists, OnlySeriesWithARangeAreListedAndTheAllItemCloses) {
    ASSERT_EQ(Do("{DIAGRAM-SERIE \"A\";B2..B6}"), 0);
    ASSERT_EQ(Do("{DIAGRAM-SERIE \"C\";D2..D6}"), 0);
    ASSERT_EQ(ChartListLegends(list_), 0);
    EXPECT_EQ(Kinds(), (std::vector<int>{kChartItemSeries, kChartItemSeries + 2, kChartItemAll}));
    ASSERT_EQ(ChartListColourValues(list_), 0);
    EXPECT_EQ(Kinds(), (std::vector<int>{kChartItemSeries, kChartItemSeries + 2}));
    ASSERT_EQ(ChartListRanges(list_), 0);
    ASSERT_EQ(BlkListCount(-1, list_), 24);
    EXPECT_EQ(FieldOf(1), "B2..B6");
    EXPECT_EQ(FieldOf(2), "");
    EXPECT_EQ(FieldOf(3), "D2..D6");
}

TEST_F(ChartLists, AnItemShowsItsSeriesAndLegendCutToEightyBytes) {
    ASSERT_EQ(Do("{DIAGRAM-SERIE \"A\";B2..B6}"), 0);
    const std::string legend(120, 'x');
    ASSERT_EQ(Do(("{DIAGRAM-FORKLARING \"A\";\"" + legend + "\"}").c_str()), 0);
    ASSERT_EQ(ChartListLegends(list_), 0);
    std::string text = TextOf(0);
    // Uncut, the text would be 129 characters, 9 for "Serie A: " and 120 for the legend. One byte
    // of the text part is kept for the closing zero.
    EXPECT_EQ(text.size(), kChartItemTextBytes - 1u);
    EXPECT_EQ(text.rfind("Serie A: xxx", 0), 0u) << text;
    EXPECT_EQ(FieldOf(0), legend) << "the field keeps the whole legend";
    EXPECT_EQ(ChartItemWord(ChartListItem(list_, 0), kChartItemOffFromCell), 0);
}

// A range of three columns typed for the first series gives series 0-2
// one column each; the series listed after them lose their label ranges.
TEST_F(ChartLists, ALabelRangeOfSeveralColumnsIsSpreadOverTheSeries) {
    // Series 0, 1, 2, 3 and 5 listed, then the item for all of them.
    BlkList* labels = BlkListCreate(kChartListLabelsBytes, 8, -1, kBlkListGeneralPool);
    ASSERT_NE(labels, nullptr);
    // The braced list needs one element type, so the first and last constants are made int to
    // match the sums between them. Series 4 is left out, so index 4 holds series 5.
    for (int kind : {int{kChartItemSeries}, kChartItemSeries + 1, kChartItemSeries + 2, kChartItemSeries + 3,
                     kChartItemSeries + 5, static_cast<int>(kChartItemAll)}) {
        BlkListIter it{};
        BlkListIterInit(-1, &it, labels);
        auto* item = static_cast<uint8_t*>(BlkListAppend(&it));
        ASSERT_NE(item, nullptr);
        // Zeroing gives the word at kChartItemOffWord291 a known start, so a 2 found there later
        // was put there by the call.
        std::memset(item, 0, kChartListLabelsBytes);
        ChartItemWordSet(item, kChartItemOffKind, static_cast<uint16_t>(kind));
        std::strcpy(reinterpret_cast<char*>(item + kChartItemOffField), "G1..G5");
    }
    // FieldOf reads list_, so the label list takes its place until the swap at the end.
    std::swap(list_, labels);
    uint8_t* first = ChartListItem(list_, 0);
    std::strcpy(reinterpret_cast<char*>(first + kChartItemOffField), "A1..C5");
    ChartItemWordSet(first, kChartItemOffWord291, 2);
    ASSERT_EQ(ChartListLabelRangeApply(list_, 0), 0);
    EXPECT_EQ(FieldOf(0), "A1..A5");
    EXPECT_EQ(FieldOf(1), "B1..B5");
    EXPECT_EQ(FieldOf(2), "C1..C5");
    EXPECT_EQ(FieldOf(3), "") << "cleared";
    EXPECT_EQ(FieldOf(4), "") << "cleared";
    EXPECT_EQ(FieldOf(5), "G1..G5") << "the item for all series keeps its range";
    // The word set on the first item reaches the other four series, including the two whose ranges
    // were cleared.
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(ChartItemWord(ChartListItem(list_, i), kChartItemOffWord291), 2) << i;

    // A text that is no range changes nothing.
    std::strcpy(reinterpret_cast<char*>(first + kChartItemOffField), "A1..");
    EXPECT_NE(ChartListLabelRangeApply(list_, 0), 0);
    EXPECT_EQ(FieldOf(1), "B1..B5");
    std::swap(list_, labels);
    BlkListDestroy(labels, -1);
}

TEST_F(ChartLists, TheNamedChartItemHoldsItsRecordInAFieldOfItsOwn) {
    BlkList* names = BlkListCreate(kChartListNamesBytes, 8, -1, kBlkListGeneralPool);
    ASSERT_NE(names, nullptr);
    // A name of all 23 bytes leaves the record's field whole.
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    // Both pointers are used after the second append, so the test relies on the first item staying
    // where it is.
    for (uint8_t** slot : {&a, &b}) {
        BlkListIter it{};
        BlkListIterInit(-1, &it, names);
        *slot = static_cast<uint8_t*>(BlkListAppend(&it));
        ASSERT_NE(*slot, nullptr);
        std::memset(*slot, 'n', kChartNameItemOffChart);
    }
    uint32_t far = MemFarOf(chart_);
    // The chart's 32-bit far value is stored low byte first, so 0x12345678 would become 78 56 34
    // 12.
    for (int i = 0; i < 4; ++i) b[kChartNameItemOffChart + i] = static_cast<uint8_t>(far >> (8 * i));
    std::memset(a + kChartNameItemOffChart, 0, 4);
    EXPECT_EQ(ChartListIndexOfCurrent(names), 1);
    ChartCurrentSet(nullptr);
    // With no current chart the index is 0, here the item whose record bytes are zero.
    EXPECT_EQ(ChartListIndexOfCurrent(names), 0);
    BlkListDestroy(names, -1);
}

}  // namespace
