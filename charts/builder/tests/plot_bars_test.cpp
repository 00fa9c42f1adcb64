// Bars, zero lines, stacking and percent axes of the series step, read
// back from the display list and checked through the axis scales.
#include <gtest/gtest.h>

#include <string>

#include "charts/builder/tests/plot_fixture.h"
#include "core/memory/pool.h"

namespace chart_tests {
namespace {

// Runs the series step, or its mixed-chart counterpart, on small typed tables and compares the
// records it writes with positions worked out from the axis scales. A test enters cells, sets
// ranges, type, entries and any manual bounds, and calls Prepare before the step. Depths and table
// rows that a test fixes by hand go in between Prepare and the step. The records are then fetched
// by chunk and filtered by op, with inactive ones still among them.
class PlotBars : public PlotTest {};

// Where a bar starts depends on where zero lies. Inside -10..30 the base is Y(0); for -30..-10
// zero is above the range, so bars hang from the top edge; on the logarithmic 1..1000 axis they
// stand on the bottom edge.
TEST_F(PlotBars, BarsGrowFromTheZeroLineOrHangFromTheTop) {
    struct Case {
        const char* name;
        long double lo, hi;
        bool log;
        std::initializer_list<const char*> values;
        bool zeroLine;
    } cases[] = {
        {"across zero", -10, 30, false, {"20", "-5"}, true},
        {"below zero", -30, -10, false, {"-20", "-25"}, false},
        {"logarithmic", 1, 1000, true, {"10", "1000"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh fixture, so the manual bounds, the logarithmic flag and
        // the records of the case before cannot leak into it.
        TearDown();
        SetUp();
        Column("A1", c.values);
        Range(0, "A1", "A2");
        Type(kChartBar);
        Entries(1);
        Manual(1, c.lo, c.hi);
        if (c.log) chart[kChartOffScaleType + 1] = 1;
        Prepare(2);
        ASSERT_EQ(ChartStepSeries(), kStepDone);

        const ChartPlotArea& p = ChartB().plot;
        int base = c.lo < 0 && !c.log ? (c.hi < 0 ? p.top : Y(0)) : p.bottom;
        EXPECT_EQ(ChartAxisBaseline(1), base);
        // A separate zero line is expected only when zero falls inside the range; in the other
        // cases the baseline is an edge of the plot area and the chunk must hold no line.
        auto zero = Only(Chunk(21), kDlLine);
        if (c.zeroLine) {
            ASSERT_EQ(zero.size(), 1u);
            Box z = BoxOf(zero[0]);
            EXPECT_EQ(z.y0, base);
            EXPECT_EQ(z.y1, base);
            EXPECT_EQ(z.x0, p.left);
            EXPECT_EQ(z.x1, p.right);
        } else {
            EXPECT_TRUE(zero.empty());
        }
        auto bars = Only(Chunk(Marks(0)), kDlRect5);
        ASSERT_EQ(bars.size(), 2u);
        int i = 0;
        for (const char* v : c.values) {
            Box bx = BoxOf(bars[i]);
            EXPECT_TRUE(Active(bars[i]));
            // The first corner is the base and the second the value, whatever the sign. For -5 on
            // the -10..30 axis y1 therefore lies below y0, and code that reads these boxes must
            // not take y0 as the lower edge.
            EXPECT_EQ(bx.y0, base) << i;
            EXPECT_EQ(bx.y1, Y(std::strtold(v, nullptr))) << i;
            EXPECT_EQ(bx.x0, SlotX(i));
            EXPECT_EQ(bx.x1, SlotX(i) + ChartB().barWidth);
            ++i;
        }
    }
}

// The front edge is the zero line moved left by the horizontal depth and down by the vertical one.
// Two short lines, right then left, lead from its ends back to the line on the wall.
TEST_F(PlotBars, AThreeDZeroLineHasAFrontEdgeJoinedToTheBackWall) {
    Column("A1", {"20", "-5"});
    Range(0, "A1", "A2");
    Type(kChartBar);
    chart[kChartOffFrameFlags] |= kChartFrame3D;
    Entries(1);
    Manual(1, -10, 30);
    Prepare(2);
    // The depths are set after Prepare, so the offsets expected below are exactly 800 and 500.
    ChartB().depthH = 800;
    ChartB().depthV = 500;
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    const ChartPlotArea& p = ChartB().plot;
    const int z = Y(0);
    auto front = Chunk(185);
    auto lines = Only(front, kDlLine);
    ASSERT_EQ(lines.size(), 3u);
    Box edge = BoxOf(lines[0]), right = BoxOf(lines[1]), left = BoxOf(lines[2]);
    EXPECT_EQ(edge.x0, p.left - 800);
    EXPECT_EQ(edge.y0, z - 500);
    EXPECT_EQ(edge.x1, p.right - 800);
    EXPECT_EQ(right.x0, edge.x1);
    EXPECT_EQ(right.x1, p.right);
    EXPECT_EQ(right.y1, z);
    EXPECT_EQ(left.x0, edge.x0);
    EXPECT_EQ(left.x1, p.left);
    // An element record of code 1 has to be somewhere among the front records; its position is not
    // checked.
    bool marked = false;
    for (const auto& r : front) marked = marked || (r.op == kDlElement && r.Word(0) == 1);
    EXPECT_TRUE(marked);
    // The line on the back wall stays in its own chunk at the height of zero, without the depth
    // offset.
    auto back = Only(Chunk(21), kDlLine);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(BoxOf(back[0]).y0, z);
}

// Positive and negative values stack separately. 3 runs from zero up to Y(3), -2 from zero down to
// Y(-2), and 4 starts at Y(3) as if the negative bar were not there.
TEST_F(PlotBars, StackedBarsGrowFromTheTopOfTheirSign) {
    // One category: 3, -2, 4 and no manual bounds; then 3, 4 under a manual
    // high of 5, where the second bar ends at the top edge.
    Column("A1", {"3"});
    Column("B1", {"-2"});
    Column("C1", {"4"});
    Range(0, "A1", "A1");
    Range(1, "B1", "B1");
    Range(2, "C1", "C1");
    Type(kChartStackedBar);
    Entries(3);
    Prepare(1);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    int zero = Y(0);
    Box b0 = BoxOf(Only(Chunk(Marks(0)), kDlRect5).at(0));
    Box b1 = BoxOf(Only(Chunk(Marks(1)), kDlRect5).at(0));
    Box b2 = BoxOf(Only(Chunk(Marks(2)), kDlRect5).at(0));
    EXPECT_EQ(ChartAxisBaseline(1), zero);
    EXPECT_EQ(b0.y0, zero);
    EXPECT_EQ(b0.y1, Y(3));
    EXPECT_EQ(b1.y0, zero);
    EXPECT_EQ(b1.y1, Y(-2));
    // The third bar is as long as 4 and sits on the first.
    EXPECT_EQ(b2.y0, Y(3));
    // The length is compared rather than the end with Y(7), since two rounded lengths added
    // together can differ from the rounded sum.
    EXPECT_EQ(b2.y1 - b2.y0, Y(4) - zero);
}

// 3 and 4 add up to 7, past the manual high of 5. The second bar is cut at the top edge and stays
// active; it is not dropped.
TEST_F(PlotBars, AStackOverAManualHighEndsAtTheTopEdge) {
    Column("A1", {"3"});
    Column("B1", {"4"});
    Range(0, "A1", "A1");
    Range(1, "B1", "B1");
    Type(kChartStackedBar);
    Entries(2);
    Manual(1, 0, 5);
    Prepare(1);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    Box b0 = BoxOf(Only(Chunk(Marks(0)), kDlRect5).at(0));
    auto second = Only(Chunk(Marks(1)), kDlRect5).at(0);
    EXPECT_EQ(b0.y1, Y(3));
    EXPECT_EQ(BoxOf(second).y0, Y(3));
    EXPECT_EQ(BoxOf(second).y1, ChartB().plot.top);
    EXPECT_TRUE(Active(second));
}

// Both categories total 4, so 1 and 3 become 25 and 75 percent, and 2 and 2 become 50 each. Scale
// type 2 on axis 1 gives the range 0 to 100 without manual bounds, which is why Y takes
// percentages here.
TEST_F(PlotBars, PercentBarsShareTheirCategorysTotal) {
    Column("A1", {"1", "2"});
    Column("B1", {"3", "2"});
    Range(0, "A1", "A2");
    Range(1, "B1", "B2");
    Type(kChartStackedBar);
    Entries(2);
    chart[kChartOffScaleType + 1] = 2;
    Prepare(2);
    ASSERT_EQ(Low(1), 0);
    ASSERT_EQ(High(1), 100);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto first = Only(Chunk(Marks(0)), kDlRect5);
    auto second = Only(Chunk(Marks(1)), kDlRect5);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(BoxOf(first[0]).y1, Y(25));
    EXPECT_EQ(BoxOf(second[0]).y0, Y(25));
    EXPECT_EQ(BoxOf(second[0]).y1 - BoxOf(second[0]).y0, Y(75) - Y(0));
    EXPECT_EQ(BoxOf(first[1]).y1, Y(50));
    EXPECT_EQ(BoxOf(second[1]).y1 - BoxOf(second[1]).y0, Y(50) - Y(0));
}

// There is one line record for each bar. The first has no earlier bar to join and is inactive; the
// second runs from the right end of the first bar's top to the left end of the next one's.
TEST_F(PlotBars, SeriesLinesJoinTheTopsOfOneSeriesBars) {
    Column("A1", {"2", "6"});
    Range(0, "A1", "A2");
    Type(kChartBarVariant);
    Entries(1);
    Prepare(2);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto rs = Chunk(Marks(0));
    auto bars = Only(rs, kDlRect5);
    auto lines = Only(rs, kDlLine);
    ASSERT_EQ(bars.size(), 2u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(Active(lines[0]));
    ASSERT_TRUE(Active(lines[1]));
    Box l = BoxOf(lines[1]);
    EXPECT_EQ(l.x0, BoxOf(bars[0]).x1);
    EXPECT_EQ(l.y0, BoxOf(bars[0]).y1);
    EXPECT_EQ(l.x1, BoxOf(bars[1]).x0);
    EXPECT_EQ(l.y1, BoxOf(bars[1]).y1);
}

// Blank and label cells still get a record, only an inactive one, so the index of a bar remains
// the index of its category.
TEST_F(PlotBars, BlankAndLabelCellsGiveInactiveBars) {
    Column("A1", {"4", "", "'x", "3"});
    Range(0, "A1", "A4");
    Type(kChartBar);
    Entries(1);
    Prepare(4);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto bars = Only(Chunk(Marks(0)), kDlRect5);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_TRUE(Active(bars[0]));
    EXPECT_FALSE(Active(bars[1]));
    EXPECT_FALSE(Active(bars[2]));
    EXPECT_TRUE(Active(bars[3]));
}

TEST_F(PlotBars, SeriesInDepthSplitTheDepthIntoSteps) {
    Column("A1", {"1"});
    Column("B1", {"2"});
    Column("C1", {"3"});
    Range(0, "A1", "A1");
    Range(1, "B1", "B1");
    Range(2, "C1", "C1");
    Type(kChartBar);
    chart[kChartOffFrameFlags] |= kChartFrameDepth;
    Entries(3);
    Prepare(1);
    ASSERT_TRUE(build.inDepth);
    ChartB().depthH = 900;
    ChartB().depthV = 600;
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    // Each series is two thirds of H/3 deep; the steps are
    // H/3 + (H/3 - 2H/9) / 2, the first series nearest the front.
    const int ownH = 200, ownV = 132, stepH = 350, stepV = 234;
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        auto rs = Chunk(Marks(s));
        auto fronts = Only(rs, kDlRect5);
        auto faces = Only(rs, kDlPolygon4);
        ASSERT_EQ(fronts.size(), 1u);
        ASSERT_EQ(faces.size(), 2u);
        // Series 0 is moved by two steps, 700 left and 468 down, series 1 by one step, and series
        // 2 stays at the plot area's own position.
        int offH = (2 - s) * stepH, offV = (2 - s) * stepV;
        Box f = BoxOf(fronts[0]);
        EXPECT_EQ(f.x0, SlotX(0) - offH);
        EXPECT_EQ(f.y0, ChartB().plot.bottom - offV);
        // The top face (its points after the length word) reaches back by
        // the series' own depth.
        EXPECT_EQ(faces[0].Word(5) - faces[0].Word(3), ownH);
        EXPECT_EQ(faces[0].Word(6) - faces[0].Word(4), ownV);
    }
    EXPECT_EQ(ChartDlDepth().dx, 0);   // restored after the loop
}

// Series 0 is drawn as bars and series 3 as a line; series 1 and 2 get no range. The line's points
// lie at half the bar group's width, one slot apart, so they fall on the middle of each group.
TEST_F(PlotBars, AMixedChartDrawsBarsInSlotsAndLinesThroughTheirMiddles) {
    Column("A1", {"2", "4"});
    Column("B1", {"3", "1"});
    Range(0, "A1", "A2");
    Range(3, "B1", "B2");
    Type(kChartMixed);
    Entries(4);
    Prepare(2);
    ASSERT_EQ(ChartStepMixed(), kStepDone);
    auto bars = Only(Chunk(Marks(0)), kDlRect5);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(BoxOf(bars[1]).x0, SlotX(1));
    auto lines = Only(Chunk(Marks(3)), kDlLine);
    // One line record per category again; the segment between the two points is the second.
    ASSERT_EQ(lines.size(), 2u);
    Box seg = BoxOf(lines[1]);
    const ChartBuilder& cb = ChartB();
    EXPECT_EQ(seg.x0, cb.barStart + cb.barGroup / 2);
    EXPECT_EQ(seg.x1, cb.barStart + cb.barGroup / 2 + cb.slot);
    EXPECT_EQ(seg.y0, Y(3));
    EXPECT_EQ(seg.y1, Y(1));
    EXPECT_EQ(cb.slotEnd, 23);
}

// With series 1 on the second axis the two bars no longer stack. They share the slot side by side,
// the second axis one bar width to the right, and each is measured on its own axis: 5 ends at Y(5,
// 2).
TEST_F(PlotBars, StackedBarsOnTwoAxesStandInAColumnEach) {
    Column("A1", {"3", "1"});
    Column("B1", {"5", "2"});
    Range(0, "A1", "A2");
    Range(1, "B1", "B2");
    Type(kChartStackedBar);
    chart[kChartOffSeriesAxis + 1] = 2;
    Entries(2);
    Prepare(2, 2);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    auto first = Only(Chunk(Marks(0)), kDlRect5);
    auto second = Only(Chunk(Marks(1)), kDlRect5);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    const int B = ChartB().barWidth;
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(BoxOf(first[c]).x0, SlotX(c));
        EXPECT_EQ(BoxOf(second[c]).x0, SlotX(c) + B);
        EXPECT_EQ(BoxOf(second[c]).x1, SlotX(c) + 2 * B);
        // Each axis's stack starts at its own baseline.
        EXPECT_EQ(BoxOf(second[c]).y0, ChartAxisBaseline(2));
    }
    EXPECT_EQ(BoxOf(second[0]).y1, Y(5, 2));
}

// The values are 1 to 6 in the first series and 1, 3, 5 up to 11 in the second. In 3-D the bars
// are written category by category instead of series by series, so a chunk here may hold bars of
// both series.
TEST_F(PlotBars, ThreeDStacksFollowOneAnotherAcrossTheChunksOfTheirAxis) {
    const int n = 6;
    std::vector<std::string> a, b;
    for (int i = 0; i < n; ++i) {
        a.push_back(std::to_string(i + 1));
        b.push_back(std::to_string(2 * i + 1));
    }
    CellAddr a1 = testsupport::CellAt("A1");
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(CellEnterTyped(AddrMake(AddrColumn(a1), AddrRow(a1) + i, AddrSheet(a1)), a[i].c_str()), 0);
        ASSERT_EQ(CellEnterTyped(AddrMake(AddrColumn(a1) + 1, AddrRow(a1) + i, AddrSheet(a1)), b[i].c_str()), 0);
    }
    RecalcIfNeeded(true);
    Range(0, "A1", "A6");
    Range(1, "B1", "B6");
    Type(kChartStackedBar);
    chart[kChartOffFrameFlags] |= kChartFrame3D;
    Entries(2);
    Prepare(n);
    ASSERT_TRUE(build.threeD);
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    // The first series' chunk takes the stacks until it is full, then the
    // second's continues; every category's two pieces are neighbours.
    auto first = Only(Chunk(Marks(0)), kDlRect5);
    auto second = Only(Chunk(Marks(1)), kDlRect5);
    ASSERT_EQ(first.size() + second.size(), 2u * n);
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    // Joining the chunks in series order restores the sequence as written: category c has its
    // lower piece at 2 * c and its upper one at 2 * c + 1, wherever the first chunk became full.
    std::vector<dltest::Record> all(first);
    all.insert(all.end(), second.begin(), second.end());
    for (int c = 0; c < n; ++c) {
        SCOPED_TRACE(c);
        Box lower = BoxOf(all[2 * c]), upper = BoxOf(all[2 * c + 1]);
        EXPECT_EQ(lower.x0, SlotX(c));
        EXPECT_EQ(upper.x0, SlotX(c));
        EXPECT_EQ(lower.y1, Y(c + 1));
        EXPECT_EQ(upper.y0, lower.y1);
    }
}

TEST_F(PlotBars, AWriterThatRanOutOfMemoryAbortsTheStep) {
    Column("A1", {"1", "-2", "3"});
    Range(0, "A1", "A3");
    Type(kChartBar);
    Entries(1);
    Prepare(3);
    // The failure is set after Prepare, so only the steps meet it, and both must report an abort.
    // The writer is shared state, so the flag is cleared again before the test ends.
    ChartDlW().failed = true;
    EXPECT_EQ(ChartStepSeries(), kStepAbort);
    EXPECT_EQ(ChartStepMixed(), kStepAbort);
    ChartDlW().failed = false;
}

// A text is centred in its category's slot and its series' row. With the top at 1900, rows of 400
// and one row taken first, series 0 lies at 1900 - 400 - 200 = 1300 and series 1 at 900.
TEST_F(PlotBars, TheValueTableShowsEachValueInItsSeriesRowAndCategoryColumn) {
    Column("A1", {"2", "4.5"});
    Column("B1", {"7", "'x"});
    Range(0, "A1", "A2");
    Range(1, "B1", "B2");
    Type(kChartBar);
    chart[kChartOffFrameFlags] |= kChartFrameValueTable;
    Entries(2);
    Prepare(2, 2);
    ASSERT_TRUE(build.valueTable);
    ChartBuilder& cb = ChartB();
    cb.tableTop = 1900;
    cb.tableRowHeight = 400;
    cb.tableFirstRow = true;
    ASSERT_EQ(ChartStepSeries(), kStepDone);
    struct Want {
        int s, category;
        const char* text;
    } wants[] = {{0, 0, "2"}, {0, 1, "4.5"}, {1, 0, "7"}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.text);
        auto texts = Only(Chunk(Marks(w.s)), kDlText);
        // Indexing by category works here because no cell before the wanted one is skipped in its
        // series.
        ASSERT_GT(texts.size(), static_cast<size_t>(w.category));
        const auto& t = texts[w.category];
        EXPECT_EQ(t.Word(0), cb.plot.left + w.category * cb.slot + cb.slot / 2);
        // Below the first row, one row per series.
        EXPECT_EQ(t.Word(1), 1900 - (1 + w.s) * 400 - 200);
        // The record holds a reference to the text at payload byte 6 and its length in word 2, so
        // the string is built from that length and not from a terminator.
        const auto* copy = static_cast<const char*>(MemNearOf(MemRd32(t.payload.data() + 6)));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(copy, t.Word(2)), w.text);
    }
    // A label shows nothing in the table.
    EXPECT_EQ(Only(Chunk(Marks(1)), kDlText).size(), 1u);
}

}  // namespace
}  // namespace chart_tests
