// Giving the current chart its ranges and texts, and the resets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charts/model/assign.h"
#include "charts/model/findranges.h"
#include "charts/model/journal.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "charts/model/tests/ranges_fixture.h"
#include "core/memory/pool.h"
#include "model/cells/refnode.h"

namespace ranges_test {
namespace {

// Checks how a chart record gets its ranges, texts, legends and colours by running the assigning
// calls and reading the slots back. The tests start from a zeroed working record that SetUp makes
// the current chart. Many calls take their input from shared state: the current slot and the
// command range are set first, and the call then works on both. Slot and SeriesSlots turn the
// outcome into strings such as "A1..A3", so one comparison covers a whole layout. The undo tests
// also compare the record byte by byte.
class AssignTest : public RangesTest {
protected:
    void SetUp() override {
        RangesTest::SetUp();
        chart_ = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, kChartRecordBytes, kTagChart));
        ASSERT_NE(chart_, nullptr);
        std::memset(chart_, 0, kChartRecordBytes);
        // The record is zeroed and given its kind before ChartRecordInit runs. The options reset
        // test builds its comparison record in the same order, so the defaults of the two can be
        // compared.
        chart_[kChartOffKind] = kChartKindWorking;
        ChartRecordInit(chart_);
        ChartCurrentSet(chart_);
        // An automatic assignment writes its own choice back to the group orientation, so both
        // orientations are set here and no test starts from what another one left.
        ChartGroupOrientationSet(kChartGroupByColumns);
        ChartRangeOrientationSet(0);
    }
    void TearDown() override {
        // The watches the slots installed go with the chart.
        ChartUnwatchAll(chart_);
        // Cleared before the base teardown empties the journal and the model, so that no current
        // chart points at this record while that runs.
        ChartCurrentSet(nullptr);
        RangesTest::TearDown();
    }
    // The range a slot stands for, "-" when it has none.
    static std::string Slot(int slot) {
        uint32_t node = ChartSlotNode(slot);
        RangeRecord r;
        // An empty slot and a node that does not resolve to a range both give "-"; the text does
        // not tell them apart.
        if (node == 0 || RefNodeToRange(node, &r) != kErrOk) return "-";
        return Text(r);
    }
    // The attribute picks which slot of each series is read: in these tests 0 gives the data, 1
    // the data labels and 4 the legend. Asking for one series more than expected puts a "-" at the
    // end, which shows that no surplus series was filled.
    static std::string SeriesSlots(int attribute, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += (i ? " " : "") + Slot(ChartSlotOf(i, attribute));
        return s;
    }
    // ChartSlotAssign takes no arguments, so the slot and the range it works on have to be set
    // before the call.
    static ErrCode Assign(int slot, const char* range) {
        ChartSlotCurrentSet(static_cast<uint16_t>(slot));
        ChartCommandRangeSet(R(range));
        return ChartSlotAssign();
    }
    // With mode 0 the first column or row becomes X and the series start at the second. With mode
    // 1 the first line is already series 0 and X gets nothing. Passing 1 for automatic has the
    // labels around the numbers found as well.
    static ErrCode Group(const char* range, uint16_t orientation, int mode = 0, int automatic = 0) {
        ChartGroupOrientationSet(orientation);
        ChartCommandRangeSet(R(range));
        return ChartGroupAssign(mode, 1, automatic);
    }
    uint8_t* chart_ = nullptr;
};

// Cell values follow 10 * row + column from zero, so D3 holds 23. A failed store ends only this
// helper and not the test that called it, as ASSERT_EQ returns from the function it stands in.
void Numbers(int columns, int rows) {
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) ASSERT_EQ(CellStoreNumberValue(AddrMake(c, r, 0), 10 * r + c), kErrOk);
    }
}

TEST_F(AssignTest, AGroupRangeSplitsByColumnsOrRowsWithTheFirstLineAsX) {
    Numbers(4, 3);
    struct Case {
        uint16_t orientation;
        const char* x;
        const char* series;
    };
    const Case cases[] = {
        {kChartGroupByColumns, "A1..A3", "B1..B3 C1..C3 D1..D3 -"},
        {kChartGroupByRows, "A1..D1", "A2..D2 A3..D3 - -"},
    };
    // Both cases run on the same chart, so their order counts. By columns A1..D3 has four lines,
    // one for X and three series; by rows it has three lines, one for X and two series. The second
    // pass therefore has a third series to remove.
    for (const Case& c : cases) {
        ASSERT_EQ(Group("A1..D3", c.orientation), kErrOk);
        EXPECT_EQ(Slot(kChartSlotX), c.x) << c.orientation;
        EXPECT_EQ(SeriesSlots(0, 4), c.series) << c.orientation;
        EXPECT_EQ(ChartGroupOrientation(), c.orientation);
    }
    // The second assignment had fewer lines: the surplus series went.
    EXPECT_EQ(ChartSeriesCount(chart_), 2);
    EXPECT_EQ(ChartSeriesFind(chart_, 2), nullptr);
}

TEST_F(AssignTest, ThirtyColumnsFillTheTwentyThreeSeriesAndNoMore) {
    Numbers(30, 4);
    ASSERT_EQ(Group("A1..AD4", kChartGroupByColumns, 1), kErrOk);
    // Mode 1 makes column A series 0, so series 22, the last one, is column W. Columns X to AD are
    // left out and the call still returns kErrOk.
    EXPECT_EQ(ChartSeriesCount(chart_), 23);
    EXPECT_EQ(Slot(ChartSlotOf(0, 0)), "A1..A4");
    EXPECT_EQ(Slot(ChartSlotOf(22, 0)), "W1..W4");
    EXPECT_EQ(Slot(kChartSlotX), "-");
}

TEST_F(AssignTest, AnAutomaticGroupFindsLegendsXLabelsAndTitle) {
    Fill("A1", {{"Salg", "Nord", "Sør", "Vest"}, {"Jan", "1", "2", "3"}, {"Feb", "4", "5", "6"},
                {"Mar", "7", "8", "9"}, {"Apr", "1", "2", "3"}});
    ASSERT_EQ(Group("A1..D5", kChartGroupAutomatic, 0, 1), kErrOk);
    // Four rows of data against three columns: series by columns.
    EXPECT_EQ(ChartGroupOrientation(), kChartGroupByColumns);
    EXPECT_EQ(SeriesSlots(0, 4), "B2..B5 C2..C5 D2..D5 -");
    EXPECT_EQ(SeriesSlots(4, 3), "B1..B1 C1..C1 D1..D1");
    EXPECT_EQ(Slot(kChartSlotX), "A2..A5");
    // The corner cell A1 stands left of the legends and above the X labels, so it belongs to
    // neither and becomes the title, in slot 50.
    EXPECT_EQ(Slot(50), "A1..A1");
    // The legend cells replaced the default literals.
    EXPECT_EQ(ChartTextGet(chart_, 0), nullptr);
}

TEST_F(AssignTest, ChartRangesFromSelectedBlocksNameEachSeries) {
    Fill("A1", {{"", "Øst", "Vest"}, {"Jan", "1", "2"}, {"Feb", "3", "4"}, {"Mar", "5", "6"}});
    Fill("E2", {{"7"}, {"8"}, {"9"}});
    // The first block has a header row and a label column, the second has neither. Series are
    // numbered on from block to block: columns B and C give 0 and 1, and E2..E4 gives 2.
    std::vector<RangeRecord> ranges = {R("A1..C4"), R("E2..E4")};
    ASSERT_EQ(ChartRangesFromList(ranges.data(), 2), kErrOk);
    EXPECT_EQ(SeriesSlots(0, 3), "B2..B4 C2..C4 E2..E4");
    // Just two legend cells are asked for, because the third series has a literal text instead of
    // a cell.
    EXPECT_EQ(SeriesSlots(4, 2), "B1..B1 C1..C1");
    EXPECT_EQ(Slot(kChartSlotX), "A2..A4");
    // The third series has no header: its default legend.
    ASSERT_NE(ChartTextGet(chart_, 2), nullptr);
    char legend[32];
    ChartLegendDefault(2, legend, sizeof legend);
    EXPECT_STREQ(ChartTextGet(chart_, 2), legend);
}

TEST_F(AssignTest, ASeriesRangeAddsItsSeriesAndDataLabelsFollowTheGroup) {
    Numbers(3, 3);
    ASSERT_EQ(Assign(26, "B1..B3"), kErrOk);
    // Set by hand to a value other than 0, so that the check below proves that assigning a single
    // series range clears it.
    chart_[kChartOffGroupRange] = 1;
    ChartSlotCurrentSet(27);
    ChartCommandRangeSet(R("C1..C3"));
    ASSERT_EQ(ChartSeriesRangeAssign(), kErrOk);
    EXPECT_EQ(Slot(27), "C1..C3");
    // Slot 27 is the data slot of series 2, and filling it also creates that series' entry.
    EXPECT_NE(ChartSeriesFind(chart_, 2), nullptr);
    EXPECT_EQ(chart_[kChartOffGroupRange], 0);
    // The data labels of all series from a group range, placed by choice 1.
    ASSERT_EQ(Assign(55, "A1..C3"), kErrOk);
    // Slot 55 holds the group range to divide. Its three columns become the data labels of series
    // 0 to 2, and the fourth gets none.
    ASSERT_EQ(ChartLabelRangesAll(1), kErrOk);
    EXPECT_EQ(SeriesSlots(1, 4), "A1..A3 B1..B3 C1..C3 -");
    // Placement is kept as one byte per series, here that of series 2. Choice 1 is stored as 3,
    // not as the choice number.
    EXPECT_EQ(chart_[kChartOffLabelPlacement + 2], 3);
}

TEST_F(AssignTest, LegendsFromARangeGoDownEachColumnInTurn) {
    Fill("F1", {{"a", "c"}, {"b", "d"}});
    ChartCommandRangeSet(R("F1..G2"));
    ASSERT_EQ(ChartLegendsFromRange(), kErrOk);
    // Column order means F1, F2, G1, G2, although the cells are filled row by row. Four cells name
    // four series and the fifth gets no legend.
    EXPECT_EQ(SeriesSlots(4, 5), "F1..F1 F2..F2 G1..G1 G2..G2 -");
}

TEST_F(AssignTest, AFixedColourDropsTheSeriesColourRange) {
    Numbers(2, 2);
    ASSERT_EQ(Assign(3, "A1..B2"), kErrOk);
    ChartSlotCurrentSet(3);
    ASSERT_EQ(ChartSeriesColourByRange(), kErrOk);
    // For slot 3 the choice lies in the byte at offset 3, where 255 says that the colours come
    // from the range.
    EXPECT_EQ(chart_[3], 255);
    // The slot is set again before each call, so the test does not depend on the previous call
    // leaving it alone.
    ChartSlotCurrentSet(3);
    ASSERT_EQ(ChartSeriesColourFixed(9), kErrOk);
    // Choice 9 is stored as 254 and takes the range out of the slot.
    EXPECT_EQ(chart_[3], 254);
    EXPECT_EQ(Slot(3), "-");
    ChartSlotCurrentSet(3);
    ASSERT_EQ(ChartSeriesColourFixed(2), kErrOk);
    // Choice 2 is stored one higher, as 3, unlike choice 9 above.
    EXPECT_EQ(chart_[3], 3);
}

TEST_F(AssignTest, TheResetsTakeAwayWhatTheirChoiceNames) {
    Numbers(4, 3);
    struct Case {
        int choice;
        const char* x;
        const char* series;
        int entries;
    };
    // Each pass starts with four series, on columns A to D, and X on D1..D3. Choice 3 removes the
    // second series without moving the third up, so the count drops to 3 and the gap shows as
    // "A1..A3 - C1..C3". Choice 42 returns kErrOk and leaves X, the series and the count as they
    // were.
    const Case cases[] = {
        {1, "-", "A1..A3 B1..B3 C1..C3", 4},
        {3, "D1..D3", "A1..A3 - C1..C3", 3},
        {8, "-", "- - -", 0},
        {42, "D1..D3", "A1..A3 B1..B3 C1..C3", 4},
    };
    for (const Case& c : cases) {
        // Ranges are assigned anew in each pass because the cases share one chart, and a reset
        // such as choice 8 leaves it without series. Mode 1 gives no X, so X gets its range
        // separately.
        ASSERT_EQ(Group("A1..D3", kChartGroupByColumns, 1), kErrOk);
        ASSERT_EQ(Assign(kChartSlotX, "D1..D3"), kErrOk);
        ASSERT_EQ(ChartReset(c.choice), kErrOk);
        EXPECT_EQ(Slot(kChartSlotX), c.x) << c.choice;
        EXPECT_EQ(SeriesSlots(0, 3), c.series) << c.choice;
        EXPECT_EQ(ChartSeriesCount(chart_), c.entries) << c.choice;
    }
}

TEST_F(AssignTest, ResettingTheOptionsKeepsTypeRangesAndSeries) {
    Numbers(3, 3);
    ASSERT_EQ(Group("A1..C3", kChartGroupByColumns, 1), kErrOk);
    chart_[kChartOffType] = kChartPie;
    uint8_t* entry = ChartSeriesFind(chart_, 1);
    ASSERT_NE(entry, nullptr);
    // Values other than 0, so that the zeros after the reset can only come from the reset.
    entry[kSeriesOffColourChoice] = 5;
    entry[kSeriesOffPatternChoice] = 6;
    chart_[kChartOffFrameFlags] = 0x07;
    ASSERT_EQ(ChartReset(9), kErrOk);
    EXPECT_EQ(chart_[kChartOffType], kChartPie);
    EXPECT_EQ(SeriesSlots(0, 3), "A1..A3 B1..B3 C1..C3");
    EXPECT_EQ(ChartSeriesCount(chart_), 3);
    // Looked up again instead of using the earlier pointer, which is not counted on to hold across
    // the reset.
    entry = ChartSeriesFind(chart_, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry[kSeriesOffColourChoice], 0);
    EXPECT_EQ(entry[kSeriesOffPatternChoice], 0);
    // A new record supplies the expected frame flags, so the test keeps no copy of the default
    // value.
    uint8_t fresh[kChartRecordBytes] = {};
    fresh[kChartOffKind] = kChartKindWorking;
    ChartRecordInit(fresh);
    EXPECT_EQ(chart_[kChartOffFrameFlags], fresh[kChartOffFrameFlags]);
}

TEST_F(AssignTest, OneUndoTakesAnOptionsResetBack) {
    Numbers(3, 3);
    ASSERT_EQ(Group("A1..C3", kChartGroupByColumns, 1), kErrOk);
    ChartSlotCurrentSet(12);
    ASSERT_EQ(ChartTextSlotSet("Salg"), kErrOk);
    ASSERT_EQ(Assign(3, "A1..A3"), kErrOk);
    chart_[kChartOffFrameFlags] = 0x07;
    std::vector<uint8_t> before(chart_, chart_ + kChartRecordBytes);
    // The series entries lie outside the record and are reached through a pointer in it, so the
    // record's bytes alone would not show a change in them. Three columns in mode 1 gave three
    // entries.
    std::vector<uint8_t> entries(ChartPtrGet(chart_, kChartOffSeriesList),
                                 ChartPtrGet(chart_, kChartOffSeriesList) + 3 * kChartSeriesEntryBytes);
    // Just the reset stands between UndoBeginCommand and UndoMarkStep. UndoCommand should take
    // back that step and keep the group, text and colour range set before it.
    UndoBeginCommand();
    ASSERT_EQ(ChartReset(9), kErrOk);
    UndoMarkStep();
    // Confirms that the reset really removed the text and the colour range; without this the
    // checks after the undo would also pass if nothing had happened.
    ASSERT_EQ(ChartTextGet(chart_, 12), nullptr);
    ASSERT_EQ(Slot(3), "-");
    ASSERT_EQ(UndoCommand(), kErrOk);
    // All but the watch list, which the watches put back build anew.
    for (uint32_t i = 0; i < kChartRecordBytes; ++i) {
        // The gap runs from the watch count through the first four bytes of the list field, with
        // whatever lies between the two offsets.
        if (i >= kChartOffWatchCount && i < kChartOffWatchList + 4) continue;
        EXPECT_EQ(chart_[i], before[i]) << "byte " << i;
    }
    EXPECT_TRUE(std::equal(entries.begin(), entries.end(), ChartPtrGet(chart_, kChartOffSeriesList)));
    EXPECT_STREQ(ChartTextGet(chart_, 12), "Salg");
    EXPECT_EQ(Slot(3), "A1..A3");
}

TEST_F(AssignTest, TextsAreLiteralsOrBoundToTheCellTheyName) {
    Enter("B7", "'Overskrift");
    ChartSlotCurrentSet(12);
    ASSERT_EQ(ChartTextSlotSet("Salg"), kErrOk);
    EXPECT_STREQ(ChartTextGet(chart_, 12), "Salg");
    EXPECT_EQ(Slot(kChartSlotTextCells + 12), "-");
    // A leading backslash makes the rest a cell reference. The text keeps the backslash as typed,
    // and the matching cell slot, 12 places into the text cells, gets the range.
    ASSERT_EQ(ChartTextSlotSet("\\B7"), kErrOk);
    EXPECT_STREQ(ChartTextGet(chart_, 12), "\\B7");
    EXPECT_EQ(Slot(kChartSlotTextCells + 12), "B7..B7");
    // A reference that names nothing leaves the text as it was.
    EXPECT_NE(ChartTextSlotSet("\\B7..!!"), kErrOk);
    EXPECT_STREQ(ChartTextGet(chart_, 12), "\\B7");
    ASSERT_EQ(ChartTextSlotSet("Ny"), kErrOk);
    // A literal written over a bound text has to clear the cell slot too, or the title would still
    // be tied to B7.
    EXPECT_EQ(Slot(kChartSlotTextCells + 12), "-");
}

TEST_F(AssignTest, OutOfRangeCodesFromServicesLeaveTheChartAlone) {
    std::vector<uint8_t> before(chart_, chart_ + kChartRecordBytes);
    struct Case {
        const char* name;
        uint16_t slot;
        ErrCode (*run)();
    };
    // Static, so that the lambda below can use it without a capture; a lambda with a capture would
    // not convert to the plain function pointer in Case.
    static const uint8_t kReal[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    const Case cases[] = {
        {"word 9", 9, [] { return ChartWordSetTo(7); }},
        {"word 300", 300, [] { return ChartWordSetTo(7); }},
        {"real 12", 12, [] { return ChartRealSetTo(kReal); }},
        {"colour code 40", 40, [] { return ChartSeriesColourFixed(1); }},
        {"label slot 40", 40, [] { return ChartLabelRangeAssign(1); }},
        {"slot 182", 182, [] { return ChartSlotAssign(); }},
        {"text 16", 16, [] { return ChartTextSlotSet("x"); }},
    };
    // The range is a valid one, which leaves the slot code as the reason for a refusal.
    ChartCommandRangeSet(R("A1..A3"));
    for (const Case& c : cases) {
        ChartSlotCurrentSet(c.slot);
        EXPECT_NE(c.run(), kErrOk) << c.name;
        // The whole record is compared after each call, so a byte written before the refusal would
        // show.
        EXPECT_TRUE(std::equal(before.begin(), before.end(), chart_)) << c.name;
    }
    // These calls get their codes as arguments instead of through the current slot.
    EXPECT_NE(ChartSeriesFormatSet(1, 7), kErrOk);
    EXPECT_NE(ChartSeriesFormatSet(5, 0), kErrOk);
    EXPECT_NE(ChartGroupAssignOriented(3), kErrOk);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), chart_));
}

TEST_F(AssignTest, ACollectionIsNoRangeForASlot) {
    RangeRecord r = R("A1..A3");
    // Start and end stay valid and only the kind changes, so kErrCollection can come from nothing
    // but the kind.
    r.kind = kNodeCollection;
    ChartCommandRangeSet(r);
    ChartSlotCurrentSet(25);
    EXPECT_EQ(ChartSlotAssign(), kErrCollection);
    EXPECT_EQ(Slot(25), "-");
}

TEST_F(AssignTest, OneUndoTakesAGroupAssignmentBack) {
    Numbers(4, 3);
    ASSERT_EQ(Group("A1..D3", kChartGroupByColumns, 1), kErrOk);
    std::vector<uint8_t> before(chart_, chart_ + kChartRecordBytes);
    UndoBeginCommand();
    // Two rows replace four columns, so undo has to bring back two removed series as well as two
    // changed ranges.
    ASSERT_EQ(Group("A1..B2", kChartGroupByRows, 1), kErrOk);
    UndoMarkStep();
    ASSERT_EQ(SeriesSlots(0, 4), "A1..B1 A2..B2 - -");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(SeriesSlots(0, 5), "A1..A3 B1..B3 C1..C3 D1..D3 -");
    EXPECT_EQ(ChartSeriesCount(chart_), 4);
    // No bytes are skipped here, unlike after the options reset: the watch fields too must come
    // back as they were.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), chart_));
}

TEST_F(AssignTest, TheDefaultLegendIsTheWordAndTheSeriesLetter) {
    char legend[32];
    ChartLegendDefault(0, legend, sizeof legend);
    EXPECT_STREQ(legend, "Serie A");
    // Index 22 is the last of the 23 series, so a single letter from A to W is enough.
    ChartLegendDefault(22, legend, sizeof legend);
    EXPECT_STREQ(legend, "Serie W");
}

}  // namespace
}  // namespace ranges_test
