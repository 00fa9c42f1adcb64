// A user types a small sales budget and makes charts of it from the Tools
// menu: with the cell pointer in the table the chart finds the numbers
// without the totals and the months as its X labels; with a block selected
// it takes the block's numbers and its headers as legends and X labels.
#include <string>

#include "app/tests/session_steps.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/working.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/objects/objects.h"
#include "display/state/state.h"
#include "model/cells/refnode.h"

namespace {

struct ChartBudget : SessionSteps {
    // A title, a header row, months down column A, a total column and a
    // row of @SUM totals.
    void TypeBudget() {
        GoTo("A1");
        Entry("Salg 1999");
        GoTo("B2");
        for (const char* h : {"Nord", "Syd", "Vest"}) Entry(h, VK_RIGHT);
        Entry("Sum");
        const char* months[] = {"Jan", "Feb", "Mar"};
        for (int r = 0; r < 3; ++r) {
            std::string row = std::to_string(r + 3);
            GoTo("A" + row);
            Entry(months[r], VK_RIGHT);
            for (int c = 0; c < 3; ++c) Entry(std::to_string(10 * (c + 1) + r), VK_RIGHT);
            Entry("@SUM(B" + row + "..D" + row + ")");
        }
        GoTo("A6");
        Entry("Sum", VK_RIGHT);
        for (char c : std::string("BCDE")) {
            std::string col(1, c);
            Entry("@SUM(" + col + "3.." + col + "5)", VK_RIGHT);
        }
    }
    // Verktøy > Diagram.
    void MakeChart() { Pick('E', 'D'); }
    uint8_t* Chart() { return ChartWorkingOf(FileCurrent()); }
    // The range a slot of the working chart stands for, "-" when none.
    std::string Slot(int slot, uint8_t* chart = nullptr) {
        if (chart == nullptr) chart = Chart();
        if (chart == nullptr) return "no chart";
        uint32_t node = ChartRangeNode(slot, FileCurrent(), chart);
        RangeRecord r;
        if (node == 0 || RefNodeToRange(node, &r) != kErrOk) return "-";
        char text[64] = {};
        RangeFormatText(r, AddrMake(0, 0, AddrSheet(r.start)), FileCurrent(), text, sizeof text, 0);
        return text;
    }
    std::string Series(int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += (i ? " " : "") + Slot(ChartSlotOf(i, 0));
        return s;
    }
};

// First with the pointer in the table, then with a block of three months by
// three regions selected: as wide as tall, so each month is a series,
// named by its month, over the regions as X. The second chart's ranges
// replace the first's.
TEST_F(ChartBudget, ThePointerOrTheSelectionGivesTheChartItsRanges) {
    TypeBudget();
    GoTo("C4");
    MakeChart();
    EXPECT_EQ(TakeError(), "");
    ASSERT_NE(Chart(), nullptr);
    EXPECT_EQ(Series(4), "B3..B5 C3..C5 D3..D5 -");
    EXPECT_EQ(Slot(kChartSlotX), "A3..A5");
    EXPECT_EQ(ChartSeriesCount(Chart()), 3);

    GoTo("A2");
    for (int i = 0; i < 3; ++i) Shift(VK_RIGHT);
    for (int i = 0; i < 3; ++i) Shift(VK_DOWN);
    MakeChart();
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Series(4), "B3..D3 B4..D4 B5..D5 -");
    EXPECT_EQ(Slot(kChartSlotX), "B2..D2");
    EXPECT_EQ(Slot(ChartSlotOf(0, 4)), "A3");
    EXPECT_EQ(Slot(ChartSlotOf(2, 4)), "A5");

    // A named chart made by the macro layer from the same selection finds
    // the same ranges; the working chart stays current.
    uint8_t* working = ChartCurrent();
    ASSERT_EQ(ChartCreateFromSelection("SALG", 0, 0), kErrOk);
    EXPECT_EQ(ChartCurrent(), working);
    uint8_t* named = nullptr;
    ASSERT_EQ(ChartNameLookup("SALG", &named), kErrOk);
    EXPECT_EQ(Slot(ChartSlotOf(1, 0), named), "B4..D4");
    EXPECT_EQ(Slot(kChartSlotX, named), "B2..D2");
}

// A chart is kept in the file: changing it after a save makes the file
// changed again, so closing it would ask; undoing the change makes it
// saved again.
TEST_F(ChartBudget, AChangedChartMakesItsFileChanged) {
    TypeBudget();
    GoTo("C4");
    MakeChart();
    ASSERT_NE(Chart(), nullptr);
    FileClearModified(FileCurrent());
    UndoBeginCommand();
    ASSERT_EQ(ChartPropSetTo(kChartOffType, kChartBar), kErrOk);
    EXPECT_TRUE(FileIsModified(FileCurrent()));
    Ctrl('Z');
    EXPECT_EQ(Chart()[kChartOffType], kChartLine);
    EXPECT_FALSE(FileIsModified(FileCurrent()));
}

// With a block selected, Verktøy > Diagram takes its ranges and the next
// drag on the sheet places the chart's frame there.
TEST_F(ChartBudget, TheToolsMenuChartIsDraggedOntoTheSheet) {
    TypeBudget();
    GoTo("A2");
    for (int i = 0; i < 3; ++i) Shift(VK_RIGHT);
    for (int i = 0; i < 3; ++i) Shift(VK_DOWN);
    MakeChart();
    EXPECT_EQ(TakeError(), "");
    const POINT from = CellMiddle("F8"), to = CellMiddle("H14");
    // The whole gesture is queued before the program runs, as a quick hand
    // gives it; a key nothing reads keeps the moves apart.
    HeadlessAdvanceTime(1000);
    HeadlessPostMouseMove(from.x, from.y);
    HeadlessPostMouseButton(0, true, from.x, from.y);
    for (int i = 1; i <= 4; ++i) {
        HeadlessPostMouseMove(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
        HeadlessPostKey(0x87, false);
    }
    HeadlessPostMouseButton(0, false, to.x, to.y);
    main.RunUntilIdle();
    SheetObjectHeader* list = SheetObjectList(DisplayPaneSheet());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->first, nullptr) << "no frame was placed";
    const DrawObject* frame = list->first;
    EXPECT_EQ(frame->kind, kDrawKindChart);
    EXPECT_NEAR(frame->layerBox[2] - frame->layerBox[0], to.x - from.x, 2);
    EXPECT_NEAR(frame->layerBox[3] - frame->layerBox[1], to.y - from.y, 2);
    EXPECT_EQ(Series(4), "B3..D3 B4..D4 B5..D5 -");
}

}  // namespace
