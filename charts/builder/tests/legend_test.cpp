// The legend: which series (or slices) it lists, its rows, samples and
// texts as the display list holds them, the room it takes from the plot
// area, and its frame placed automatically or by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "charts/builder/layout.h"
#include "charts/builder/legend.h"
#include "charts/builder/tests/draw_fixture.h"
#include "charts/builder/view.h"
#include "charts/model/setters.h"
#include "core/memory/pool.h"
#include "platform/kernel/memory.h"

namespace chart_tests {
namespace {

// The tests build small charts, run the legend step and read back the display list and the plot
// edges. Series() fills a column, adds the series and attaches its legend text; Begin() then
// starts the build, and edges are noted before the step so that the room taken can be measured.
// Entry s keeps fixed element codes whatever other entries are left out: its text is 197 + s and
// its sample 220 + s, while 196 is the frame around them all. Expected sizes come from
// legendEntrySize, which the step sets, so it can be read only afterwards.
class LegendTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // Tests that call Fresh() write this byte again afterwards.
        chart[kChartOffPlacement + 2] = 0;   // below the plot
    }
    // The build as the legend step finds it: after the value scales.
    void Begin() {
        DrawTest::Begin();
        // The base Begin has to come first, as it sets up the builder whose flag is changed here.
        // The horizontal test turns the flag back on.
        ChartB().firstPass = false;
    }
    // Series s with values A..; its legend text.
    void Series(int s, const char* legend, std::initializer_list<const char*> values = {"1", "2", "3"}) {
        // The column letter follows the series number: series 1 with three values fills B1 to B3
        // and gets that range. The range is in place before ChartSeriesAdd is called.
        char top[8];
        std::snprintf(top, sizeof top, "%c1", 'A' + s);
        Column(top, values);
        char bottom[8];
        std::snprintf(bottom, sizeof bottom, "%c%zu", 'A' + s, values.size());
        Range(s, top, bottom);
        ASSERT_EQ(ChartSeriesAdd(chart, s), kErrOk);
        // A null legend leaves a series that has values but no legend text.
        if (legend == nullptr) return;
        size_t size = std::strlen(legend) + 1;
        // The chart receives a pointer, so the text is copied, with its terminator, into pool
        // memory that outlives this call. The test itself does not release it.
        auto* copy = static_cast<char*>(PoolAlloc(kPoolGeneral, static_cast<uint32_t>(size), kTagChart));
        ASSERT_NE(copy, nullptr);
        std::memcpy(copy, legend, size);
        // The texts of series 0 to 5 sit in the chart's own slots, four bytes apart, so series 2
        // is at offset 8. From series 6 on the pointer lives in the series record, which must
        // already have been added.
        if (s < 6) ChartPtrSet(chart, kChartOffTexts + 4 * s, copy);
        else ChartPtrSet(ChartSeriesFind(chart, s), kSeriesOffLegend, copy);
    }
    // The text of entry s as written.
    static std::string Text(int s) {
        auto texts = Ops(static_cast<uint16_t>(197 + s), kDlText);
        if (texts.empty()) return "(none)";
        const auto& r = texts[0];
        // The record holds x, y and the length as three 16-bit words, followed at byte 6 by a
        // 32-bit far pointer. The string is built with the stored length because an entry may have
        // been cut short.
        const char* p = static_cast<const char*>(FarPtr(MemRd32(r.payload.data() + 6)));
        return p ? std::string(p, r.Word(2)) : "(null)";
    }
    uint16_t CellHeight() const {
        uint32_t w = 0, h = 0;
        ChartTextCellSize(ChartTextFontGet(chart, 0), &w, &h);
        return static_cast<uint16_t>(h);
    }
};

// The legend sits where the plot used to end, and the plot bottom moves up past it. The old bottom
// is therefore saved before the step.
TEST_F(LegendTest, OneRowBelowThePlotTakesItsHeightAndAMargin) {
    Series(0, "North");
    Series(1, "South");
    Begin();
    uint16_t bottom = ChartB().plot.bottom;
    EXPECT_EQ(ChartStepLegend(), kStepGoOn);
    EXPECT_EQ(Text(0), "North");
    EXPECT_EQ(Text(1), "South");
    uint16_t E = ChartB().legendEntrySize;
    ASSERT_EQ(E, CellHeight());
    auto t0 = Ops(197, kDlText), t1 = Ops(198, kDlText);
    ASSERT_EQ(t0.size(), 1u);
    ASSERT_EQ(t1.size(), 1u);
    // One row at the plot's old bottom, the second entry to the right.
    EXPECT_EQ(t0[0].Word(1), bottom);
    EXPECT_EQ(t1[0].Word(1), bottom);
    EXPECT_GT(t1[0].Word(0), t0[0].Word(0));
    uint16_t F = static_cast<uint16_t>(E - E / 3);
    // The frame adds half of F above and below the row. With E at 900, F is 600, H is 1500 and the
    // plot bottom rises by 3036. F is halved before doubling, so an odd F loses one unit, and the
    // test must round the same way.
    uint16_t H = static_cast<uint16_t>(E + 2 * (F / 2));
    EXPECT_EQ(ChartB().plot.bottom, bottom + H + 1536);
    // The frame surrounds the row, centred on the plot.
    EXPECT_NE(ChartElementFind(196), nullptr);
    // The plot rectangle in the layout block must follow the builder's edge, not keep the old one.
    EXPECT_EQ(MemRd16(build.layout + kLayoutOffPlotRect + 6), ChartB().plot.bottom);
}

TEST_F(LegendTest, AHorizontalChartsLegendLiesBelowThePictureAndTakesRoomFromItsLayoutsRight) {
    Type(kChartBar);
    chart[kChartOffOrientation] = 1;
    Series(0, "North");
    Series(1, "South");
    Begin();
    // Horizontal charts lay out their legend before the value scales.
    ChartB().horizontal = true;
    ChartB().firstPass = true;
    uint16_t right = ChartB().plot.right;
    ChartStepLegend();
    auto t0 = Ops(197, kDlText), t1 = Ops(198, kDlText);
    ASSERT_EQ(t0.size(), 1u);
    ASSERT_EQ(t1.size(), 1u);
    // The picture's bottom is the layout's right edge turned.
    EXPECT_EQ(t0[0].Word(1), 65535 - right);
    EXPECT_EQ(t1[0].Word(1), t0[0].Word(1));
    EXPECT_GT(t1[0].Word(0), t0[0].Word(0));
    uint16_t E = ChartB().legendEntrySize;
    uint16_t F = static_cast<uint16_t>(E - E / 3);
    EXPECT_EQ(ChartB().plot.right, right - (E + 2 * (F / 2) + 1536));
    EXPECT_EQ(ChartB().plot.bottom, 2048);
}

TEST_F(LegendTest, EightWideEntriesGoToTwoRowsOfFourWithTextsCutToTheirShare) {
    const char* names[8] = {"First quarter sales of the northern region", "Second quarter sales of the northern region",
                            "Third quarter sales of the northern region", "Fourth quarter sales of the northern region",
                            "First quarter sales of the southern region", "Second quarter sales of the southern region",
                            "Third quarter sales of the southern region", "Fourth quarter sales of the southern region"};
    // Eight series also cover both places a legend text can be kept, since the last two go into
    // their series records.
    for (int s = 0; s < 8; ++s) Series(s, names[s]);
    Begin();
    uint16_t bottom = ChartB().plot.bottom;
    ChartStepLegend();
    uint16_t E = ChartB().legendEntrySize;
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        auto t = Ops(static_cast<uint16_t>(197 + s), kDlText);
        ASSERT_EQ(t.size(), 1u);
        // The first four in the upper row, the others in the lower one,
        // column by column.
        if (s >= 4) {
            // 193 + s is the text of entry s - 4, straight above this one. An earlier round has
            // asserted that it has a text record, so taking the first is sound.
            auto above = Ops(static_cast<uint16_t>(193 + s), kDlText)[0];
            EXPECT_EQ(t[0].Word(0), above.Word(0));
            EXPECT_EQ(above.Word(1) - t[0].Word(1), E + 1024);
            // Within the frame's margin of the old bottom.
            EXPECT_NEAR(t[0].Word(1), bottom, E / 3);
        }
        // Measured again within a quarter of the row room less the gaps.
        std::string text = Text(s);
        EXPECT_LT(text.size(), std::strlen(names[s]));
        // The cut must drop characters from the end only, so what remains is a prefix of the full
        // name.
        EXPECT_EQ(text, std::string(names[s]).substr(0, text.size()));
        uint16_t w = static_cast<uint16_t>(std::min<int>(E / 2, 3072));
        // Four columns share 61440 less four gaps of 1280, which gives 14080 each. The sample
        // width w and 512 come off that: with E at 900, w is 450 and 13118 is left for the text.
        int share = (61440 - 4 * 1280) / 4 - w - 512;
        EXPECT_LE(ChartTextWidth(static_cast<int>(text.size()), text.c_str()), share);
    }
    uint16_t F = static_cast<uint16_t>(E - E / 3);
    // Two rows have three half-F margins, above, between and below. With E at 900 the bottom rises
    // by 1800 + 900 + 1536 = 4236.
    EXPECT_EQ(ChartB().plot.bottom, bottom + 2 * E + 3 * (F / 2) + 1536);
}

// The two rounds reach an empty legend by different ways: a text that exists but whose group has
// colour 254, and a visible group with no text to show.
TEST_F(LegendTest, NoLegendWhenItsGroupIsHiddenOrNoSeriesHasALegendText) {
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden);
        Fresh();
        chart[kChartOffPlacement + 2] = 0;
        Series(0, hidden ? "North" : nullptr);
        if (hidden) chart[kChartOffTextColour + 1] = 254;
        Begin();
        uint16_t bottom = ChartB().plot.bottom;
        ChartStepLegend();
        // The range covers the frame at 196, the texts from 197 and the samples from 220, so a
        // stray part of an entry is found as well.
        for (uint16_t code = 196; code <= 242; ++code) EXPECT_EQ(ChartElementFind(code), nullptr) << code;
        EXPECT_EQ(ChartB().plot.bottom, bottom);
    }
}

TEST_F(LegendTest, SamplesFollowTheSeriesDrawingStyleAndSlotKind) {
    struct Case {
        uint8_t type, format, frame;
        uint8_t sample;        // the op of the sample's shape; 0 a marker alone
        bool marker;
    } cases[] = {
        {kChartLine, 0, 0, kDlLine, true},                       // line and markers
        {kChartLine, 1, 0, kDlLine, false},                      // line only
        {kChartLine, 2, 0, 0, true},                             // markers only
        {kChartBar, 0, 0, kDlRect5, false},
        {kChartLine, 0, kChartFrame3D, kDlRect5, false},         // a 3-D line is a ribbon
        {kChartLine, kSeriesFormatArea, 0, kDlRect5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 100 + c.format * 10 + c.frame);
        Fresh();
        chart[kChartOffPlacement + 2] = 0;
        Series(0, "North");
        Type(c.type);
        // The format is kept both in the chart and in the series record. The test sets the two
        // alike so that the result does not depend on which one is read.
        chart[kChartOffSeriesFormat] = c.format;
        ChartSeriesFind(chart, 0)[kSeriesOffFormat] = c.format;
        chart[kChartOffFrameFlags] = c.frame;
        Begin();
        ChartStepLegend();
        ASSERT_NE(ChartElementFind(220), nullptr);
        auto sample = Chunk(220);
        bool line = false, box = false;
        // The whole sample is scanned so that the checks below prove the wanted shape present and
        // the other one absent; a marker alone must have neither.
        for (const auto& r : sample) {
            line |= r.op == kDlLine;
            box |= r.op == kDlRect5;
        }
        EXPECT_EQ(line, c.sample == kDlLine);
        EXPECT_EQ(box, c.sample == kDlRect5);
        if (c.sample == kDlLine && c.marker) {
            // The line drops one unit at its end to meet its marker.
            auto l = Ops(220, kDlLine)[0];
            // Words 1 and 3 are the y of the line's two ends.
            EXPECT_EQ(l.Word(3) + 1, l.Word(1));
        }
        // A marker in the series' own symbol, at the sample's middle.
        auto marks = Ops(220, kDlMarkAt);
        ASSERT_EQ(marks.size(), c.marker ? 1u : 0u);
        if (c.marker) {
            EXPECT_TRUE(marks[0].flags & kDlFlagActive);
            auto symbol = Ops(220, kDlSymbol);
            ASSERT_EQ(symbol.size(), 1u);
            // The symbol number travels in the length bits of the record's flags, so both sides
            // are masked before they are compared.
            EXPECT_EQ(symbol[0].flags & kDlLenMask, ChartSeriesFind(chart, 0)[kSeriesOffMarker] & kDlLenMask);
        }
    }
}

// Format 3 draws neither line nor marker. The gap must not renumber the others: East stays at
// entry 2, and entry 1 has neither text nor sample.
TEST_F(LegendTest, ASeriesWithNeitherLineNorMarkersHasNoEntry) {
    Series(0, "North");
    Series(1, "South");
    Series(2, "East");
    ChartSeriesFind(chart, 1)[kSeriesOffFormat] = 3;
    chart[kChartOffSeriesFormat + 1] = 3;
    Begin();
    ChartStepLegend();
    EXPECT_EQ(Text(0), "North");
    EXPECT_EQ(Text(1), "(none)");
    EXPECT_TRUE(Chunk(221).empty());
    EXPECT_EQ(Text(2), "East");
}

TEST_F(LegendTest, HighLowCloseOpenChartsListTheirPriceSeriesOnlyWhenTheyCanBeDrawn) {
    struct Case {
        uint8_t type;
        bool lowHasValues, openHasRange;
        // One character for each series: its letter when listed, a dot when not. A question mark
        // stands for the series that the case never creates and is compared as a dot.
        const char* want;   // entries of series 0-4
    } cases[] = {
        {kChartHLCO, true, true, "HLCOV"},
        {kChartHLCO, false, true, "....V"},   // no lows: no prices
        {kChartHLCOVariant, true, true, "..COV"},
        {kChartHLCOVariant, true, false, "...?V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>('0' + c.type)) + c.want);
        Fresh();
        chart[kChartOffPlacement + 2] = 0;
        Type(c.type);
        const char* names[5] = {"H", "L", "C", "O", "V"};
        for (int s = 0; s < 5; ++s) {
            // A skipped series leaves its column empty and does not shift the others, which keep
            // their own columns and entry codes.
            if (s == 3 && !c.openHasRange) continue;
            if (s == 1 && !c.lowHasValues) continue;
            Series(s, names[s]);
        }
        Begin();
        ChartStepLegend();
        std::string got;
        for (int s = 0; s < 5; ++s) got += Text(s) == "(none)" ? '.' : Text(s)[0];
        std::string want = c.want;
        for (char& ch : want) if (ch == '?') ch = '.';
        EXPECT_EQ(got, want);
    }
}

// The legend has to use the rows the table already reserved, so the plot bottom stays as set and
// no frame is drawn.
TEST_F(LegendTest, WithTheValueTableTheEntriesAreItsFirstColumnAndTakeNoRoom) {
    Series(0, "North");
    Series(1, "South");
    Begin();
    ChartBuilder& g = ChartB();
    g.valueTable = true;
    g.tableFirstRow = true;
    g.tableRowHeight = 3000;
    g.tableTop = 20000;
    g.plot.bottom = 20512;
    // The bottom was set by hand, so the values derived from the edges must be refreshed before
    // the step uses them.
    ChartPlotAreaDerive();
    ChartStepLegend();
    EXPECT_EQ(g.plot.bottom, 20512);
    uint16_t E = g.legendEntrySize;
    uint16_t w = static_cast<uint16_t>(std::min<int>(E / 2, 3072));
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        auto t = Ops(static_cast<uint16_t>(197 + s), kDlText);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].Word(0), 2048 + w + 512);
        // Below the first row, one row per series.
        EXPECT_EQ(t[0].Word(1), 20000 - 3000 - (s + 1) * 3000 + (3000 - E) / 2);
        auto box = Ops(static_cast<uint16_t>(220 + s), kDlLine);
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(box[0].Word(0), 2048);
    }
    EXPECT_TRUE(Chunk(196).empty());
}

// The plot bottom follows the rectangle's height, not its position: 8000 gives 11584. A height of
// 46000 would give 49584 and is held at 32768.
TEST_F(LegendTest, ALegendPlacedByHandWithThePlotFollowingMovesTheBottom) {
    struct {
        uint16_t top, bottom;
        uint16_t wantBottom;
    } cases[] = {
        {12000, 4000, 2048 + 8000 + 1536},
        {50000, 4000, 32768},   // never above the middle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        Fresh();
        Series(0, "North");
        chart[kChartOffPlacement + 2] = 0x30;
        // The placement rectangles take eight bytes each, so the legend's, the third, begins at
        // 16. Its words are left, top, right and bottom.
        uint8_t* r = chart + kChartOffPlacementParams + 16;
        MemWr16(r, 10000);
        MemWr16(r + 2, c.top);
        MemWr16(r + 4, 40000);
        MemWr16(r + 6, c.bottom);
        Begin();
        ChartStepLegend();
        EXPECT_EQ(ChartB().plot.bottom, c.wantBottom);
        // The entry sits in the middle of the stored rectangle.
        auto t = Ops(197, kDlText);
        ASSERT_EQ(t.size(), 1u);
        uint16_t E = ChartB().legendEntrySize;
        // The rectangles have their middles at 8000 and 27000. Half the entry size is added
        // because y is the lower edge of the text, and the tolerance absorbs the rounding of the
        // halves.
        EXPECT_NEAR(t[0].Word(1) + E / 2, (c.top + c.bottom) / 2, 2);
        EXPECT_GT(t[0].Word(0), 10000);
        EXPECT_LT(t[0].Word(0), 40000);
    }
}

TEST_F(LegendTest, ALegendAtTheRightStacksItsEntriesAndNarrowsThePlot) {
    Series(0, "North");
    Series(1, "South");
    chart[kChartOffPlacement + 2] = 4;
    Begin();
    ChartBuilder& g = ChartB();
    g.legendAtRight = 1;
    g.firstPass = false;
    uint16_t right = g.plot.right, bottom = g.plot.bottom;
    // The legend step of a line chart leaves it to the axis-title steps.
    ChartStepLegend();
    EXPECT_TRUE(Chunk(197).empty());
    // Called directly in place of the axis-title step that would do so. The entries must share one
    // x to the right of the narrowed plot, with the bottom edge untouched.
    ChartLegendAtRight();
    auto t0 = Ops(197, kDlText), t1 = Ops(198, kDlText);
    ASSERT_EQ(t0.size(), 1u);
    ASSERT_EQ(t1.size(), 1u);
    EXPECT_EQ(t0[0].Word(0), t1[0].Word(0));
    EXPECT_GT(t0[0].Word(1), t1[0].Word(1));
    EXPECT_LT(g.plot.right, right);
    EXPECT_GT(t0[0].Word(0), g.plot.right);
    EXPECT_EQ(g.plot.bottom, bottom);
    EXPECT_EQ(g.legendAtRight, 1);
}

// Range 23 names the slices and range 0 gives their values. Besides the negative value, the text
// "x" is no number and gets no entry either; the slices that remain keep the codes of their own
// positions.
TEST_F(LegendTest, PieSlicesAreListedByTheirCategoryLabelsSkippingNegativeOnes) {
    Type(kChartPie);
    Column("A1", {"Oslo", "Bergen", "Molde", "Tromso"});
    Column("B1", {"10", "-5", "20", "x"});
    Range(23, "A1", "A4");
    Range(0, "B1", "B4");
    Begin();
    ChartStepLegend();
    EXPECT_EQ(Text(0), "Oslo");
    EXPECT_EQ(Text(1), "(none)");
    EXPECT_EQ(Text(2), "Molde");
    EXPECT_EQ(Text(3), "(none)");
    // Slices have box samples.
    EXPECT_FALSE(Ops(222, kDlRect5).empty());
}

TEST_F(LegendTest, MovingTheSamplesMovesBothPointsOfEachShape) {
    Type(kChartBar);
    Series(0, "North");
    Begin();
    ChartStepLegend();
    auto before = Ops(220, kDlRect5);
    ASSERT_EQ(before.size(), 1u);
    ChartLegendSamplesMove(100, -50);
    auto after = Ops(220, kDlRect5);
    ASSERT_EQ(after.size(), 1u);
    // Even words are x and grow by 100, odd words are y and drop by 50. Both corners must move
    // alike, or the box would change its size.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[0].Word(i), before[0].Word(i) + (i % 2 ? -50 : 100)) << i;
}

}  // namespace
}  // namespace chart_tests
