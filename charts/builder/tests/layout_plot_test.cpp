// The plot area once carved: category slots and bar widths, the frame and
// its hidden edges, the value table's grid, data labels beside their
// values, and number labels cut to their room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charts/builder/tests/layout_fixture.h"
#include "charts/render/dlshapes.h"

namespace chart_tests {
namespace {

// Tests write the type, stacking, orientation and frame flags into the chart record before Begin,
// since its series pass reads them to set up the builder. Begin leaves firstPass set, and the
// tests that run the plot frame step clear it first.
class LayoutPlot : public LayoutTest {
protected:
    // Two series over three categories with region names.
    void Table() {
        Column("A1", {"10", "20", "30"});
        // The negative value makes the table cover values on both sides of zero.
        Column("B1", {"5", "-15", "25"});
        Column("C1", {"North", "South", "East"});
        Range(0, "A1", "A3");
        Range(1, "B1", "B3");
        Range(23, "C1", "C3");
    }
};

TEST_F(LayoutPlot, CategorySlotsFollowHowTheChartPlacesItsValues) {
    Table();
    struct {
        uint8_t type, stacked, frame;
        // divisor is the number of slots across the plot: three points of a line have two
        // intervals, while bars need a slot for each of the three categories. bars is how many
        // share a slot: two side by side, but one when they are stacked or stand behind each other
        // in depth.
        int divisor, bars;
    } cases[] = {
        {kChartLine, 0, 0, 2, 1},
        {kChartBar, 0, 0, 3, 2},
        {kChartBar, 0, kChartFrame3D, 3, 2},
        {kChartBar, 0, kChartFrameDepth, 3, 1},
        {kChartBar, 1, 0, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.stacked * 10 + c.frame);
        Type(c.type);
        chart[kChartOffStacked] = c.stacked;
        chart[kChartOffFrameFlags] = c.frame;
        Begin();
        ChartCategorySlots();
        const ChartBuilder& g = ChartB();
        bool threeD = c.frame != 0;
        EXPECT_EQ(g.margin, g.s1 + 512);
        // The margin is kept free at both ends, so it comes off twice before the width is divided.
        int width = g.plot.right - g.plot.left - 2 * g.margin;
        EXPECT_EQ(g.slot, width / c.divisor);
        // The division comes first and drops its remainder, so the order matters: a slot of 1003
        // gives 250*3 = 750, where multiplying first would give 752.
        EXPECT_EQ(g.barGroup, threeD ? g.slot / 3 * 2 : g.slot / 4 * 3);
        EXPECT_EQ(g.barWidth, g.barGroup / c.bars);
        if (c.type == kChartBar) {
            // Half of the unused part of the slot goes before the bars, which centres the group: a
            // quarter is free in a flat chart and a third in a 3-D one. A flat slot of 12000 has a
            // group of 9000 starting 1500 in, with two bars of 4500.
            EXPECT_EQ(g.barStart, g.plot.left + g.margin + (threeD ? g.slot / 6 : g.slot / 8));
            EXPECT_EQ(g.barEnd, g.barStart + g.barWidth);
        } else {
            EXPECT_EQ(g.barStart, g.plot.left + g.margin);
            // A line chart has no gap at the start of a slot, so the pair of edges spans a whole
            // slot from the margin.
            EXPECT_EQ(g.barEnd, g.barStart + g.slot);
        }
    }
}

TEST_F(LayoutPlot, XyChartsDivideTheWholeWidthByTheirIntervals) {
    Table();
    Type(kChartXY);
    Begin();
    // The interval count is put straight into the layout after the series pass, so the divisor is
    // 5 whatever the three rows of the table would give.
    MemWr16(build.layout + kLayoutOffIntervals, 5);
    ChartCategorySlots();
    EXPECT_EQ(ChartB().margin, 0);
    EXPECT_EQ(ChartB().slot, (ChartB().plot.right - ChartB().plot.left) / 5);
}

TEST_F(LayoutPlot, TheFrameWritesEachEdgeUnderItsAxisAndHidesTheEdgesAskedFor) {
    Table();
    Type(kChartBar);
    // Page edges left, right, top, bottom: the axis each carries (260 the
    // frame's own edge) and whether it is drawn with left and top hidden.
    struct {
        uint8_t orientation;
        uint16_t codes[4];
    } cases[] = {
        {0, {257, 260, 260, 256}},
        {1, {256, 260, 257, 260}},
    };
    // Turning the chart moves the axes on the page: 256 goes from the bottom edge to the left, and
    // 257 from the left edge to the top. The edges hidden stay the left and top of the page in
    // both cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        chart[kChartOffOrientation] = c.orientation;
        chart[kChartOffFrameFlags] = 0x10 | 0x40;
        Begin();
        ChartB().firstPass = false;
        ASSERT_EQ(ChartStepPlotFrame(), kStepGoOn);
        struct Edge {
            uint16_t code;
            bool visible;
            uint16_t x0, y0, x1, y1;
        };
        std::vector<Edge> edges;
        // A line does not name its own edge. It belongs to the last element record before it, so
        // the code is carried along while the chunk is read.
        uint16_t code = 0;
        bool background = false;
        for (const auto& r : Chunk(kElemFrame)) {
            if (r.op == kDlElement) code = r.Word(0);
            if (r.op == kDlRect1b) background = code == 260;
            if (r.op == kDlLine)
                edges.push_back(Edge{code, (r.flags & kDlFlagActive) != 0, r.Word(0), r.Word(1), r.Word(2), r.Word(3)});
        }
        EXPECT_TRUE(background);
        // A hidden edge is still written, with its active bit clear, so there are four lines
        // whatever is hidden.
        ASSERT_EQ(edges.size(), 4u);
        for (int e = 0; e < 4; ++e) {
            EXPECT_EQ(edges[e].code, c.codes[e]) << e;
            EXPECT_EQ(edges[e].visible, e != 0 && e != 2) << e;
        }
        // The page rectangle of the plot area through the orientation.
        const ChartPlotArea& p = ChartB().plot;
        // Turned, the plot's bottom becomes the left of the page, and its left is measured down
        // from the top: a left of 10000 gives a page top of 55535.
        uint16_t left = c.orientation ? p.bottom : p.left;
        uint16_t top = c.orientation ? static_cast<uint16_t>(65535 - p.left) : p.top;
        EXPECT_EQ(edges[0].x0, left);
        EXPECT_EQ(edges[2].y0, top);
    }
}

TEST_F(LayoutPlot, ThreeDChartsMoveTheFrontPlaneByTheDepth) {
    Table();
    Type(kChartBar);
    chart[kChartOffFrameFlags] = kChartFrame3D;
    Begin();
    ChartB().firstPass = false;
    // This must be a copy, because the step moves the plot in place and a reference would compare
    // the new edges with themselves.
    ChartPlotArea before = ChartB().plot;
    ASSERT_EQ(ChartStepPlotFrame(), kStepGoOn);
    const ChartBuilder& g = ChartB();
    EXPECT_GT(g.depthH, 0);
    // Heights grow upwards, so top minus bottom is the positive height: 24000 units give a
    // vertical depth of 1000. The left and bottom edges then move in by the depths.
    EXPECT_EQ(g.depthV, (before.top - before.bottom) / 24);
    EXPECT_GE(g.depthH, (before.right - before.left) / 48);
    EXPECT_EQ(g.plot.left, before.left + g.depthH);
    EXPECT_EQ(g.plot.bottom, before.bottom + g.depthV);
    EXPECT_EQ(ChartDlDepth().dx, g.depthH);
    bool wall = false;
    for (const auto& r : Chunk(kElemFrame)) wall |= r.op == kDlElement && r.Word(0) == 259;
    EXPECT_TRUE(wall);
}

TEST_F(LayoutPlot, TheValueTableGridHasAColumnPerCategoryAndARowPerSeries) {
    Table();
    Type(kChartBar);
    chart[kChartOffFrameFlags] = kChartFrameValueTable;
    Text(9, "Region");
    Begin();
    ChartB().firstPass = false;
    // The steps run in build order, since the frame step draws the grid from the table rows and
    // category labels that the steps before it laid out.
    ASSERT_EQ(ChartStepTitle(), kStepGoOn);
    ASSERT_EQ(ChartStepFootnoteBlock(), kStepGoOn);
    ASSERT_EQ(ChartStepXLabels(), kStepGoOn);
    const ChartBuilder& g = ChartB();
    uint16_t row = g.tableRowHeight;
    ASSERT_GT(row, 0);
    EXPECT_EQ(g.tableRowsBottom, 2048 + 512);
    // Three rows: one for the category names and one for each of the two series. With a row of
    // 1000 the top is 2560 + 3000 = 5560, and the labels stand in the middle of the first row at
    // 5060.
    EXPECT_EQ(g.tableTop, 2048 + 512 + 3 * row);
    // The category labels are the table's first row.
    auto labels = Texts(kElemXLabels);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].align, 19);
    EXPECT_EQ(labels[0].y, 2048 + 512 + 2 * row + row / 2);
    ASSERT_EQ(ChartStepPlotFrame(), kStepGoOn);
    std::vector<uint16_t> columns, rows;
    for (const auto& r : Chunk(kElemValueTable)) {
        if (r.op != kDlLine) continue;
        // A line with equal x at both ends is upright and bounds a column; the others bound rows.
        if (r.Word(0) == r.Word(2)) columns.push_back(r.Word(0));
        else rows.push_back(r.Word(1));
    }
    const ChartPlotArea& p = g.plot;
    // The first and last columns take in the margins, so just the two boundaries between
    // categories are counted from the margin, and the outer ones lie on the plot's edges.
    std::vector<uint16_t> wantColumns = {2048, p.left, static_cast<uint16_t>(p.left + g.margin + g.slot),
                                         static_cast<uint16_t>(p.left + g.margin + 2 * g.slot), p.right};
    EXPECT_EQ(columns, wantColumns);
    // Four lines bound three rows, listed from the top down: for a row of 1000 they are 5560,
    // 4560, 3560 and 2560.
    std::vector<uint16_t> wantRows = {g.tableTop, static_cast<uint16_t>(g.tableTop - row),
                                      static_cast<uint16_t>(g.tableTop - 2 * row), g.tableRowsBottom};
    EXPECT_EQ(rows, wantRows);
}

TEST_F(LayoutPlot, AValueTableWithoutRoomAbortsTheBuild) {
    Table();
    Type(kChartBar);
    chart[kChartOffFrameFlags] = kChartFrameValueTable;
    Begin();
    ChartB().firstPass = false;
    ASSERT_EQ(ChartStepFootnoteBlock(), kStepGoOn);
    // One unit of overlap with the table is enough to abort. The plot was changed by hand, so its
    // derived values are worked out again before the step.
    ChartB().plot.bottom = static_cast<uint16_t>(ChartB().tableTop - 1);
    ChartPlotAreaDerive();
    EXPECT_EQ(ChartStepPlotFrame(), kStepAbort);
}

TEST_F(LayoutPlot, DataLabelsStandBesideTheirValueAndHideOutsideThePlot) {
    Table();
    Type(kChartBar);
    Begin();
    const uint16_t x = 30000, y = 30000;
    struct {
        uint8_t place;
        bool below;
        int dx, dy;
        uint8_t align;
    } cases[] = {
        {0, false, 0, 0, 19},     {1, false, 1024, 0, 11}, {2, false, 0, -1024, 17},
        {3, false, -1024, 0, 27}, {4, false, 0, 1024, 21}, {2, true, 0, 1024, 21},
        {4, true, 0, -1024, 17},
    };
    // The estimate of 8 matches the seven cases and the one label at the edge.
    ASSERT_NE(LayoutElementBegin(161, 1, LayoutEstimate{8}), nullptr);
    for (const auto& c : cases) {
        chart[kChartOffLabelPlacement] = c.place;
        ASSERT_EQ(ChartDataLabelPut(0, x, y, c.below, "42", 2), 0);
    }
    // Too close to the left edge for a label on the left.
    chart[kChartOffLabelPlacement] = 3;
    // Moved left by 1024, this label would stand outside the plot. The call still returns 0 and
    // the record is still written, but with its active bit clear, so the count below includes it.
    ASSERT_EQ(ChartDataLabelPut(0, ChartB().plot.left, y, false, "42", 2), 0);
    auto labels = Texts(161);
    ASSERT_EQ(labels.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(labels[i].x, x + cases[i].dx);
        EXPECT_EQ(labels[i].y, y + cases[i].dy);
        EXPECT_EQ(labels[i].align, cases[i].align);
        EXPECT_EQ(labels[i].flags & kDlFlagActive, kDlFlagActive);
    }
    EXPECT_EQ(labels.back().flags & kDlFlagActive, 0);
}

TEST_F(LayoutPlot, NumberLabelsLoseDigitsUntilTheyFit) {
    Table();
    Begin();
    char text[64];
    // General format: as many digits as the room allows.
    uint32_t cell = CellW();
    // The room is given in cells of the stub's metrics: twelve are enough for the nine characters
    // of the number. Six force digits off the end, while the leading ones must stay.
    ASSERT_TRUE(ChartLabelFormat(1234.5678L, 1, static_cast<uint16_t>(12 * cell), text, sizeof text));
    EXPECT_STREQ(text, "1234.5678");
    ASSERT_TRUE(ChartLabelFormat(1234.5678L, 1, static_cast<uint16_t>(6 * cell), text, sizeof text));
    EXPECT_LE(Width(text), 6 * cell);
    EXPECT_EQ(std::string(text).substr(0, 3), "123");
    // A number that cannot be shown in the room is no label.
    EXPECT_FALSE(ChartLabelFormat(123456789.0L, 1, static_cast<uint16_t>(2 * cell), text, sizeof text));
    EXPECT_STREQ(text, "");
    // Two blanks kept free cost two characters; a suppressed zero is no
    // label, whatever its decimals.
    ASSERT_TRUE(ChartLabelFormat(1234.5678L, 1, static_cast<uint16_t>(8 * cell), text, sizeof text, kLabelTwoSpaces));
    EXPECT_LE(Width(text), 6 * cell);
    // This changes the chart record, so it holds for the remaining calls too.
    MemWr32(chart + kChartOffNumberFormat + 4, 0x02);   // fixed, two decimals
    ASSERT_TRUE(ChartLabelFormat(0.0L, 1, static_cast<uint16_t>(8 * cell), text, sizeof text));
    EXPECT_STREQ(text, "0.00");
    // Suppression goes by the value and not by the text, and 0.5 still gets its label under the
    // same flag.
    EXPECT_FALSE(ChartLabelFormat(0.0L, 1, static_cast<uint16_t>(8 * cell), text, sizeof text, kLabelZeroSuppress));
    EXPECT_TRUE(ChartLabelFormat(0.5L, 1, static_cast<uint16_t>(8 * cell), text, sizeof text, kLabelZeroSuppress));
}

}  // namespace
}  // namespace chart_tests
