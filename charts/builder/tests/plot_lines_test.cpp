// Line points, markers, areas and the cuts of segments at manual axis
// bounds, read back from the display list.
#include <gtest/gtest.h>

#include <string>

#include "charts/builder/tests/plot_fixture.h"

namespace chart_tests {
namespace {

// For a plain line, the segment and marker lists both hold one record per category, hidden ones
// included. Index i is therefore category i, and segment i joins point i - 1 to point i. Segment 0
// has no point before it and stays inactive.
class PlotLines : public PlotTest {
protected:
    // A line chart of one series with markers of symbol 3.
    void Line(std::initializer_list<const char*> values, uint8_t format = 0) {
        Column("A1", values);
        // The range ends at the row of the last value, so three values give A1 to A3.
        Range(0, "A1", ("A" + std::to_string(values.size())).c_str());
        Type(kChartLine);
        chart[kChartOffSeriesFormat] = format;
        Entries(1);
        // The symbol is stored in the series entry, so it can be written only once Entries has
        // added one.
        ChartSeriesFind(chart, 0)[kSeriesOffMarker] = 3;
    }
    // A series has its lines and its markers in separate chunks: 93 and 138 for series 0, 95 and
    // 139 for series 1.
    std::vector<dltest::Record> Segments(int s = 0) const { return Only(Chunk(Marks(s)), kDlLine); }
    std::vector<dltest::Record> Points(int s = 0) const { return Only(Chunk(Markers(s)), kDlMarkAt); }
    // Points lie a quarter of a slot in, not at the slot's centre. With three categories that
    // gives 4000 + 5000 = 9000, then 29000 and 49000.
    int PointX(int category) const { return ChartB().barStart + category * ChartB().slot; }
};

// A segment that crosses a bound ends at the crossing, and one wholly outside stays in the list
// but inactive. A marker cannot be shortened, so it shows only if its own value is within the
// bounds.
TEST_F(PlotLines, SegmentsAreCutWhereTheyCrossAManualBound) {
    const int W = 20000;
    struct Seg {
        bool active;
        int x0, y0, x1, y1;   // x as offsets from the first point; y: -1 bottom, -2 top, else a value
    };
    // Crossings follow the ratio of the values. From 8 to 4 the bound 5 is reached after 3/4 of
    // the slot. From 8 to -2 it is reached after 3/10, and 0 after 8/10. From -2 to 1, 0 is
    // reached after 2/3, which is 13333 of 20000.
    struct Case {
        const char* name;
        std::initializer_list<const char*> values;
        std::vector<Seg> segs;     // segments of categories 1..
        std::vector<bool> marks;   // markers shown
    } cases[] = {
        {"2 to 8 across the high, back to 4",
         {"2", "8", "4"},
         {{true, 0, 2, W / 2, -2}, {true, W + 3 * W / 4, -2, 2 * W, 4}},
         {true, false, true}},
        {"both above the high", {"6", "7", "3"}, {{false, 0, 0, 0, 0}, {true, W + W / 2, -2, 2 * W, 3}},
         {false, false, true}},
        {"from above the high to below the low", {"8", "-2", "1"},
         {{true, 3 * W / 10, -2, 8 * W / 10, -1}, {true, W + 13333, -1, 2 * W, 1}}, {false, false, true}},
        {"a value on the bound is inside", {"5", "3", "0"}, {{true, 0, 5, W, 3}, {true, W, 3, 2 * W, 0}},
         {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test body starts with SetUp already done, so each case closes the open fixture
        // before making a new one. The last one is left for the framework's own TearDown.
        TearDown();
        SetUp();
        Line(c.values);
        // The bounds must be in place before Prepare, which computes the scales. With 0 to 5 over
        // heights 2000 to 62000, each unit is 12000 high and Y(5) is exactly the top.
        Manual(1, 0, 5);
        Prepare(3);
        // The offsets in the table hold only for this slot width, 60000 / 3.
        ASSERT_EQ(ChartB().slot, W);
        ASSERT_EQ(ChartStepSeries(), kStepDone);
        auto segs = Segments();
        ASSERT_EQ(segs.size(), 3u);
        EXPECT_FALSE(Active(segs[0]));   // nothing before the first point
        const ChartPlotArea& p = ChartB().plot;
        // In the expected segments -1 and -2 stand for the plot's edges. The data value -2 never
        // clashes with them, because it lies below the low bound and is not an expected end.
        auto y = [&](int v) { return v == -1 ? p.bottom : v == -2 ? p.top : Y(v); };
        for (size_t i = 0; i < c.segs.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const Seg& want = c.segs[i];
            ASSERT_EQ(Active(segs[i + 1]), want.active);
            // For a hidden segment the table's coordinates are only filler, so they are not
            // compared.
            if (!want.active) continue;
            Box got = BoxOf(segs[i + 1]);
            EXPECT_EQ(got.x0, PointX(0) + want.x0);
            EXPECT_EQ(got.y0, y(want.y0));
            EXPECT_EQ(got.x1, PointX(0) + want.x1);
            EXPECT_EQ(got.y1, y(want.y1));
        }
        auto points = Points();
        ASSERT_EQ(points.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Active(points[i]), c.marks[i]) << i;
    }
}

// The axis runs from log10(1) = 0 to log10(100) = 2, but the x of the cut is interpolated on the
// plain values, not on their logarithms.
TEST_F(PlotLines, OnALogarithmicAxisTheCutIsFoundOnTheValues) {
    Line({"10", "1000"});
    chart[kChartOffScaleType + 1] = 1;
    Manual(1, 1, 100);
    Prepare(2);
    ASSERT_EQ(Low(1), 0);
    ASSERT_EQ(High(1), 2);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    Box seg = BoxOf(Segments().at(1));
    EXPECT_EQ(seg.y0, Y(10));
    EXPECT_EQ(seg.y1, ChartB().plot.top);
    // The fraction is (100 - 10) / (1000 - 10), so with a slot of 30000 the cut lies 2727 past the
    // first point. Interpolating the logarithms would put it at half the slot, 15000.
    EXPECT_EQ(seg.x1, PointX(0) + std::lround(ChartB().slot * 90.0 / 990.0));
    EXPECT_FALSE(Active(Points().at(1)));
}

// Segments 1 and 2 both touch the error cell and are hidden, while only the error's own marker
// goes. The 3 keeps its marker although no line reaches it from the left.
TEST_F(PlotLines, AnErrorCellBreaksTheLineOnBothSides) {
    Line({"1", "@ERR", "3", "4"});
    Prepare(4);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto segs = Segments();
    auto points = Points();
    ASSERT_EQ(segs.size(), 4u);
    ASSERT_EQ(points.size(), 4u);
    const bool segWant[] = {false, false, false, true};
    const bool markWant[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Active(segs[i]), segWant[i]) << i;
        EXPECT_EQ(Active(points[i]), markWant[i]) << i;
    }
    // The error point sits at 0; the drawn segment joins 3 and 4.
    EXPECT_EQ(BoxOf(segs[1]).y1, Y(0));
    EXPECT_EQ(BoxOf(segs[3]).y0, Y(3));
    EXPECT_EQ(BoxOf(segs[3]).y1, Y(4));
    EXPECT_EQ(BoxOf(segs[3]).x1, PointX(3));
}

TEST_F(PlotLines, OnHorizontalChartsMarkersTurnWithTheirLines) {
    Line({"1", "4"});
    Prepare(2);
    // Prepare writes only the on flag of this state, so the turn survives if set after it, but it
    // must be set before the step runs.
    ChartDlDepth().horizontal = true;
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    Box seg = BoxOf(Segments().at(1));
    auto points = Points();
    ASSERT_EQ(points.size(), 2u);
    // The two coordinates are swapped without rescaling: the height of the value becomes the first
    // word and the category position the second.
    EXPECT_EQ(seg.x1, Y(4));
    EXPECT_EQ(seg.y1, PointX(1));
    EXPECT_EQ(points[1].Word(0), seg.x1);
    EXPECT_EQ(points[1].Word(1), seg.y1);
}

// Format 0 shows both, 1 only the lines and 2 only the markers. The part left out is still
// written, as inactive records, so the counts stay at two.
TEST_F(PlotLines, TheSlotKindChoosesLinesAndMarkers) {
    struct Case {
        uint8_t format;
        bool lines, marks;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        TearDown();
        SetUp();
        Line({"1", "2"}, c.format);
        Prepare(2);
        ASSERT_EQ(ChartStepSeries(), kStepDone);
        auto segs = Segments();
        auto points = Points();
        ASSERT_EQ(segs.size(), 2u);
        EXPECT_EQ(Active(segs[1]), c.lines);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(Active(points[1]), c.marks);
    }
}

TEST_F(PlotLines, TheFirstMarkerCarriesItsStyle) {
    Line({"1", "2"});
    Prepare(2);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto rs = Chunk(Markers(0));
    // Five records belong to the first marker and one to the second. The check comes first because
    // the fixed indexes below would otherwise read past the end.
    ASSERT_GE(rs.size(), 6u);
    uint8_t colour = ChartSeriesFind(chart, 0)[kSeriesOffLine];
    EXPECT_EQ(rs[0].op, 0x83);
    EXPECT_EQ(rs[0].flags, 0xA1);
    EXPECT_EQ(rs[0].payload.at(0), colour);
    EXPECT_EQ(rs[1].op, 0x8D);
    EXPECT_EQ(rs[1].flags, 0xA2);
    EXPECT_EQ(rs[1].Word(0), 460);
    EXPECT_EQ(rs[2].op, 0x0E);
    // The low bits of the flags carry the symbol, here the 3 that Line stored in the series entry.
    EXPECT_EQ(rs[2].flags, 0xA0 + 3);
    EXPECT_EQ(rs[3].op, 0x85);
    EXPECT_EQ(rs[3].flags, 0x02);
    EXPECT_EQ(rs[4].op, 0x9C);
    EXPECT_EQ(rs[4].flags, 0xA4);
    EXPECT_EQ(rs[4].Word(0), PointX(0));
    EXPECT_EQ(rs[4].Word(1), Y(1));
    // The second marker is the point alone.
    EXPECT_EQ(rs[5].op, 0x9C);
}

// The first two series share one line per category, from high to low. Close and open are drawn by
// a second run as short ticks to either side of it.
TEST_F(PlotLines, HighLowGroupsDrawOneLinePerCategoryAndTheirTicks) {
    Column("A1", {"10", "12"});
    Column("B1", {"5", "6"});
    Column("C1", {"8", "7"});
    Column("D1", {"6", "11"});
    Range(0, "A1", "A2");
    Range(1, "B1", "B2");
    Range(2, "C1", "C2");
    Range(3, "D1", "D2");
    Type(kChartHLCO);
    Entries(4);
    Prepare(2);
    ChartBuilder& cb = ChartB();
    // The modes and the slot range are set by hand, as the step reads them from the build state.
    // The slot range excludes its end, so 0 to 2 covers the high and low series only.
    build.drawMode = kDrawLine;
    build.placeMode = kPlaceCentred;
    build.groupMode = 7;
    build.familyMode = kFamilyHlco;
    cb.slotFirst = 0;
    cb.slotEnd = 2;
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    // Half a bar group past the bar start is the slot's centre: with a slot of 30000, 11500 + 7500
    // = 19000, which is 4000 + 15000.
    const int mid = cb.barStart + cb.barGroup / 2;
    auto lines = Segments(0);
    std::vector<Box> drawn;
    for (const auto& r : lines)
        if (Active(r)) drawn.push_back(BoxOf(r));
    // Only active records are collected, so hidden ones in the chunk do not disturb the count of
    // one line per category.
    ASSERT_EQ(drawn.size(), 2u);
    const int high[] = {10, 12}, low[] = {5, 6};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(drawn[i].x0, mid + i * cb.slot);
        EXPECT_EQ(drawn[i].x1, mid + i * cb.slot);
        EXPECT_EQ(drawn[i].y0, Y(high[i]));
        EXPECT_EQ(drawn[i].y1, Y(low[i]));
    }
    cb.slotFirst = 2;
    cb.slotEnd = 4;
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    Box close = BoxOf(Segments(2).at(1)), open = BoxOf(Segments(3).at(1));
    EXPECT_EQ(close.x0, mid + cb.slot);
    // The close tick runs right from the centre line by s1 and the open tick left by the same
    // amount. Both are level, and index 1 is the second category.
    EXPECT_EQ(close.x1, mid + cb.slot + cb.s1);
    EXPECT_EQ(close.y0, Y(7));
    EXPECT_EQ(close.y1, Y(7));
    EXPECT_EQ(open.x1, mid + cb.slot - cb.s1);
    EXPECT_EQ(open.y0, Y(11));
}

// In category 0 the close 8 is above the open 6, so the box goes to the close series' chunk. In
// category 1 the open 7 is above the close 4, so it goes to the open series' chunk.
TEST_F(PlotLines, TheBoxOfACategoryIsFiledByWhetherTheOpenLiesBelowTheClose) {
    Column("A1", {"9", "9"});
    Column("B1", {"1", "1"});
    Column("C1", {"8", "4"});
    Column("D1", {"6", "7"});
    Range(0, "A1", "A2");
    Range(1, "B1", "B2");
    Range(2, "C1", "C2");
    Range(3, "D1", "D2");
    Type(kChartHLCOVariant);
    Entries(4);
    Prepare(2);
    ASSERT_TRUE(build.hlcoVariant);
    ChartBuilder& cb = ChartB();
    build.drawMode = kDrawHlcoBoxes;
    build.placeMode = kPlaceBars;
    build.groupMode = kGroupStacked;
    build.familyMode = 1;
    cb.slotFirst = 2;
    cb.slotEnd = 4;
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto asClose = Only(Chunk(Marks(2)), kDlRect5);
    auto asOpen = Only(Chunk(Marks(3)), kDlRect5);
    // One box in each chunk shows that a category is filed once and not under both series.
    ASSERT_EQ(asClose.size(), 1u);
    ASSERT_EQ(asOpen.size(), 1u);
    EXPECT_EQ(BoxOf(asClose[0]).x0, SlotX(0));
    EXPECT_EQ(BoxOf(asClose[0]).y0, Y(8));
    EXPECT_EQ(BoxOf(asClose[0]).y1, Y(6));
    EXPECT_EQ(BoxOf(asOpen[0]).x0, SlotX(1));
    // The first height is the close and the second the open in both chunks, so here the box runs
    // upwards, from 4 to 7.
    EXPECT_EQ(BoxOf(asOpen[0]).y0, Y(4));
    EXPECT_EQ(BoxOf(asOpen[0]).y1, Y(7));
}

TEST_F(PlotLines, XYSegmentsAreCutAtAManualXBound) {
    Column("A1", {"0", "10"});
    Column("B1", {"0", "10"});
    // Range 23 supplies the x values of an XY chart, and range 0 the y values of the first series.
    Range(23, "A1", "A2");
    Range(0, "B1", "B2");
    Type(kChartXY);
    Entries(1);
    // Only the x bound cuts the line: y may go up to 10, so the end at (10, 10) is outside on x
    // alone.
    Manual(0, 0, 5);
    Manual(1, 0, 10);
    Prepare(2);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto segs = Segments();
    ASSERT_EQ(segs.size(), 2u);
    ASSERT_TRUE(Active(segs[1]));
    Box s = BoxOf(segs[1]);
    EXPECT_EQ(s.x0, X(0));
    EXPECT_EQ(s.y0, Y(0));
    // The line reaches x = 5 at y = 5, on the plot area's right edge.
    EXPECT_EQ(s.x1, ChartB().plot.right);
    EXPECT_EQ(s.y1, Y(5));
    EXPECT_FALSE(Active(Points().at(1)));
}

TEST_F(PlotLines, StackedAreasAddUp) {
    // Two areas stack; the second's edge lies at the sum of both.
    Column("A1", {"1", "2"});
    Column("B1", {"3", "1"});
    Range(0, "A1", "A2");
    Range(1, "B1", "B2");
    Type(kChartLine);
    // The chart type stays a line chart; the format of each series slot turns it into an area.
    chart[kChartOffSeriesFormat] = kSlotArea;
    chart[kChartOffSeriesFormat + 1] = kSlotArea;
    Entries(2);
    Prepare(2);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto second = Only(Chunk(Marks(1)), kDlPolygon4);
    ASSERT_EQ(second.size(), 1u);
    // Upper edge first (after the length word), then the lower edge back.
    EXPECT_EQ(second[0].Word(0), 4 * 4);
    // The sums are 1 + 3 = 4 and 2 + 1 = 3. Each point takes two words after the length, so words
    // 2 and 4 are the heights of the upper edge.
    EXPECT_EQ(second[0].Word(2), Y(4));
    EXPECT_EQ(second[0].Word(4), Y(3));
}

TEST_F(PlotLines, AnAreaOfTwentyThousandValuesDrawsWhole) {
    // Four columns of 5,000 rows, read down each column in turn.
    const int n = 20000, rows = 5000;
    CellAddr a1 = testsupport::CellAt("A1");
    for (int i = 0; i < n; ++i) {
        CellAddr a = AddrMake(AddrColumn(a1) + i / rows, AddrRow(a1) + i % rows, AddrSheet(a1));
        ASSERT_EQ(CellEnterTyped(a, std::to_string(i % 7 + 1).c_str()), 0) << i;
    }
    RecalcIfNeeded(true);
    Range(0, "A1", "D5000");
    Type(kChartLine);
    chart[kChartOffSeriesFormat] = kSlotArea;
    Entries(1);
    Prepare(1);
    // A slot of 3 makes 20000 points span 60000, the plot's full width. The last lies at 4000 +
    // 19999 * 3 = 63997, which still fits 16 bits.
    ChartB().slot = 3;
    ChartB().barStart = ChartB().plot.left;
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto polys = Only(Chunk(Marks(0)), kDlPolygon4);
    // More than one polygon is needed, since a single one may not exceed kDlPolygonMaxPoints.
    ASSERT_GT(polys.size(), 1u);
    // Strips share their edges: every value's point is on some strip's
    // upper edge at its own height.
    std::vector<int> yAt(n, -1);
    for (const auto& r : polys) {
        uint32_t points = r.Word(0) / 4;
        ASSERT_EQ(r.payload.size(), 2 + 4 * points);
        ASSERT_LE(points, kDlPolygonMaxPoints);
        // The first half of a strip's points is its upper edge, and the rest, the way back along
        // the lower edge, is skipped.
        for (uint32_t i = 0; i < points / 2; ++i) {
            int x = r.Word(1 + 2 * i), y = r.Word(2 + 2 * i);
            int cat = (x - ChartB().barStart) / 3;
            ASSERT_GE(cat, 0);
            ASSERT_LT(cat, n);
            yAt[cat] = y;
        }
    }
    // A category that no strip covered still holds -1, which no height inside the plot can equal.
    // The assertion stops at the first mismatch instead of reporting thousands.
    for (int i = 0; i < n; ++i) ASSERT_EQ(yAt[i], Y(i % 7 + 1)) << i;
}

}  // namespace
}  // namespace chart_tests
