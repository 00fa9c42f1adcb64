// The layout steps carve the plot area: titles from the top, footnotes
// from the bottom, axis titles from their sides, category labels under the
// plot; blocks are fitted into their stored rectangles and stored back.
#include <gtest/gtest.h>

#include <string>

#include "charts/builder/axes.h"
#include "charts/builder/tests/layout_fixture.h"

namespace chart_tests {
namespace {

// The tests drive the layout steps one at a time on a small chart and compare the plot edges, the
// stored block rectangles and the display list with sums worked out from the height of a text
// cell. A test fills cells, ranges and texts, calls Begin to start the build, and then calls steps
// or their helpers directly. The steps change one shared builder, so the order of calls decides
// the result. A title or footnote step writes its lines and takes provisional room; its block step
// then fixes the block's rectangle and the final plot edge. Vertical positions grow upwards,
// between 2048 and 63486.
class LayoutSteps : public LayoutTest {
protected:
    // A line chart of one series over four categories.
    void Table() {
        Column("A1", {"10", "20", "30", "40"});
        Column("B1", {"North", "South", "East", "West"});
        Range(0, "A1", "A4");
        // Range 23 supplies the category labels and range 0 the values of the first series, so
        // both must span the same four rows.
        Range(23, "B1", "B4");
    }
    // The steps of a vertical chart in their order, without the value
    // scales, the legend and the series.
    void Layout() {
        // The y axis title steps run twice, once with firstPass set and again after the x labels.
        // A failed ASSERT in here ends this helper but not the test that called it, which goes on
        // to its own checks.
        ChartB().firstPass = true;
        ASSERT_EQ(ChartStepYAxisTitles(), kStepGoOn);
        ASSERT_EQ(ChartStepY2AxisTitles(), kStepGoOn);
        ChartB().firstPass = false;
        ASSERT_EQ(ChartStepTitle(), kStepGoOn);
        ASSERT_EQ(ChartStepTitleBlock(), kStepGoOn);
        ASSERT_EQ(ChartStepFootnote(), kStepGoOn);
        ASSERT_EQ(ChartStepFootnoteBlock(), kStepGoOn);
        ASSERT_EQ(ChartStepXAxisTitles(), kStepGoOn);
        ASSERT_EQ(ChartStepXLabels(), kStepGoOn);
        ASSERT_EQ(ChartStepYAxisTitles(), kStepGoOn);
        ASSERT_EQ(ChartStepY2AxisTitles(), kStepGoOn);
    }
    // The box record of a frame element (left, top, right, bottom).
    Box FrameOf(uint16_t code) const {
        // The record keeps its words as left, bottom, right, top, so words 1 and 3 change places
        // to fit Box. The first box of the element wins, and an element without one gives a
        // default Box.
        for (const auto& r : Chunk(code))
            if (r.op == kDlRect5) return Box{r.Word(0), r.Word(3), r.Word(2), r.Word(1)};
        return Box{};
    }
};

// The plot top is 63486 less the block's height less 2048, but stops at 40960. The placed height
// of 10000 gives 51438, while 30000 would give 31438 and is therefore held at 40960.
TEST_F(LayoutSteps, TwoTitleLinesNeverPushThePlotTopBelow40960) {
    Table();
    Text(12, "Sales by region");
    Text(13, "Second quarter");
    Text(14, "Source: ledger");
    uint32_t h = CellH(), g = h / 8;
    // The block holds two lines with a gap above, between and below them. With a cell height of
    // 800 the gap is 100, the block is 1900 high and the plot top comes to 59538.
    int automatic = static_cast<int>(63486 - (2 * g + 2 * h + g) - 2048);
    struct {
        uint8_t code;
        uint16_t height;
        int top;
    } cases[] = {
        {0x01, 0, automatic},
        {0x31, 10000, 63486 - 10000 - 2048},
        {0x31, 30000, 40960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        chart[kChartOffPlacement] = c.code;
        // The rectangle's top is 62000, yet the expected values count down from 63486: the height
        // of a placed block matters for the plot top, not where the block stands. In the automatic
        // case the height is 0 and must have no effect.
        Place(0, 2048, 62000, 63000, static_cast<uint16_t>(62000 - c.height));
        Begin();
        ChartB().firstPass = false;
        ASSERT_EQ(ChartStepTitle(), kStepGoOn);
        ASSERT_EQ(ChartStepTitleBlock(), kStepGoOn);
        ASSERT_EQ(ChartStepFootnote(), kStepGoOn);
        ASSERT_EQ(ChartStepFootnoteBlock(), kStepGoOn);
        EXPECT_EQ(ChartB().plot.top, c.top);
        EXPECT_EQ(PlotRect(kPlotRectTop), c.top);
    }
}

// A title's y is the upper edge of its line. With a cell height of 800 and a gap of 100 the first
// line stands at 63385, the second 900 lower at 62485, and the frame ends at 61586.
TEST_F(LayoutSteps, TitleLinesHangFromTheTopWithTheirGap) {
    Table();
    Text(12, "Sales by region");
    Text(13, "Q2");
    Begin();
    ChartB().firstPass = false;
    ChartStepTitle();
    ChartStepTitleBlock();
    uint32_t h = CellH(), g = h / 8;
    auto one = Texts(kElemTitle1), two = Texts(kElemTitle2);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(one[0].y, 63486 - g - 1);
    EXPECT_EQ(two[0].y, 63486 - h - 2 * g - 1);
    // Both lines are centred in the block's frame, which spans the wider.
    Box frame = FrameOf(kElemTitleFrame);
    EXPECT_EQ(one[0].x, frame.left + (frame.right - frame.left) / 2);
    EXPECT_EQ(two[0].x, one[0].x);
    // The frame is as wide as the longer line plus one gap on each side, so the short second line
    // must not affect it.
    EXPECT_EQ(frame.right - frame.left, Width("Sales by region") + 2 * g);
    EXPECT_EQ(frame.bottom, 63486 - (2 * g + 2 * h + g));
}

// The stored rectangle is only 100 by 100 units around the point 30050, 49950, far too small for
// the text. The block step has to grow it to the text plus its gaps without shifting that point,
// and write the result back.
TEST_F(LayoutSteps, ATitleBlockPlacedByHandIsWidenedAboutItsCentre) {
    Table();
    Text(12, "Annual figures, north");
    chart[kChartOffPlacement] = 0x11;
    Place(0, 30000, 50000, 30100, 49900);
    Begin();
    ChartB().firstPass = false;
    ChartStepTitle();
    ChartStepTitleBlock();
    uint32_t h = CellH(), g = h / 8;
    uint32_t width = Width("Annual figures, north") + 2 * g;
    Box stored = Stored(0);
    EXPECT_EQ(stored.right - stored.left, width);
    // Halving an odd width or height in integers can shift the centre by one unit, hence the
    // tolerance here and for the vertical centre below.
    EXPECT_NEAR(stored.left + (stored.right - stored.left) / 2.0, 30050, 1);
    EXPECT_EQ(stored.top - stored.bottom, 2 * g + h);
    EXPECT_NEAR(stored.bottom + (stored.top - stored.bottom) / 2.0, 49950, 1);
    Box frame = FrameOf(kElemTitleFrame);
    EXPECT_EQ(frame.left, stored.left);
    EXPECT_EQ(frame.top, stored.top);
    // The whole text stays inside the widened rectangle.
    auto line = Texts(kElemTitle1);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].text, "Annual figures, north");
    EXPECT_GE(line[0].x - Width(line[0].text) / 2, stored.left);
    EXPECT_LE(line[0].y, stored.top);
    EXPECT_GE(line[0].y - h, stored.bottom);
}

// With nothing placed by hand the build still has to leave its computed rectangles in the chart,
// so the stored boxes are compared with the frames drawn in the same run.
TEST_F(LayoutSteps, EveryAutomaticBuildStoresItsBlocksAndThePlotEdges) {
    Table();
    Text(12, "Sales");
    Text(14, "Source: ledger");
    Text(15, "Unaudited");
    Text(10, "Units");
    Begin();
    Layout();
    Box title = Stored(0), foot = Stored(1);
    Box titleFrame = FrameOf(kElemTitleFrame), footFrame = FrameOf(kElemFootFrame);
    EXPECT_EQ(title.left, titleFrame.left);
    EXPECT_EQ(title.top, 63486);
    EXPECT_EQ(title.bottom, titleFrame.bottom);
    EXPECT_EQ(foot.bottom, 2048);
    EXPECT_EQ(foot.top, footFrame.top);
    EXPECT_GT(foot.right, foot.left);
    // The footnote block lifts the plot, the y axis title narrows it.
    const ChartPlotArea& p = ChartB().plot;
    // Three things stack up from the footnote block: a distance of 1536, one row of category
    // labels and 256 between the labels and the plot. Leaving out any of the steps in Layout()
    // that add them changes this sum.
    EXPECT_EQ(p.bottom, foot.top + 1536 + CellH() + 256);
    EXPECT_EQ(PlotRect(kPlotRectTop), title.bottom - 2048);
    EXPECT_EQ(PlotRect(kPlotRectLeft), p.left);
    EXPECT_EQ(PlotRect(kPlotRectRight), p.right);
    EXPECT_GT(p.left, 2048 + CellH());
}

// The same chart is built twice with only the label column changed. Begin starts each build from
// fresh edges, so the room taken by the first case does not add to the second.
TEST_F(LayoutSteps, CategoryLabelsTooWideForTheirStrideGoToTwoRows) {
    Type(kChartBar);
    Column("A1", {"10", "20", "30", "40"});
    Range(0, "A1", "A4");
    Range(23, "B1", "B4");
    struct {
        std::initializer_list<const char*> labels;
        bool twoRows;
    } cases[] = {
        {{"Q1", "Q2", "Q3", "Q4"}, false},
        {{"First quarter", "Second quarter", "Third quarter", "Fourth quarter"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twoRows);
        Column("B1", c.labels);
        Begin();
        ChartB().firstPass = false;
        ASSERT_EQ(ChartStepXLabels(), kStepGoOn);
        EXPECT_EQ(ChartB().twoLabelRows, c.twoRows);
        uint32_t h = CellH();
        EXPECT_EQ(ChartB().plot.bottom, 2048 + (c.twoRows ? 2 * h : h) + 256);
        auto labels = Texts(kElemXLabels);
        ASSERT_EQ(labels.size(), 4u);
        const ChartBuilder& g = ChartB();
        for (int k = 0; k < 4; ++k) {
            // A bar chart centres a label in its slot, hence the added half slot, which a line
            // chart does not have.
            EXPECT_EQ(labels[k].x, g.plot.left + g.margin + k * g.slot + g.slot / 2) << k;
            // With two rows the labels alternate: categories 0 and 2 go to the upper row, one cell
            // height above 2048, and categories 1 and 3 to the lower one.
            EXPECT_EQ(labels[k].y, 2048 + (c.twoRows && k % 2 == 0 ? h : 0)) << k;
        }
    }
}

TEST_F(LayoutSteps, EveryNthCategoryIsLabelled) {
    Column("A1", {"1", "2", "3", "4", "5"});
    Column("B1", {"a", "b", "c", "d", "e"});
    Range(0, "A1", "A5");
    Range(23, "B1", "B5");
    // A stride of 2 over five categories labels indexes 0, 2 and 4, which are a, c and e.
    MemWr16(chart + kChartOffWords, 2);
    Begin();
    ChartB().firstPass = false;
    ChartStepXLabels();
    auto labels = Texts(kElemXLabels);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1].text, "c");
    EXPECT_EQ(labels[2].text, "e");
    // A line chart's labels stand at the category points.
    const ChartBuilder& g = ChartB();
    EXPECT_EQ(labels[1].x, g.plot.left + g.margin + 2 * g.slot);
    // The layout records the number of labels written, 3, and not the five categories.
    EXPECT_EQ(MemRd16(build.layout + kLayoutOffXCount), 3);
    // Horizontal charts run the step twice: the second run shows as many.
    ChartStepXLabels();
    EXPECT_EQ(Texts(kElemXLabels).size(), 3u);
}

// Each text is tried with colour 0 and with 254, which hides its group. A hidden text must leave
// no element behind and the plot edges where they were, or the chart would show an unexplained
// blank strip.
TEST_F(LayoutSteps, AHiddenTextGroupTakesNoRoomAndWritesNothing) {
    Table();
    struct {
        int text;
        uint32_t colour;
        uint16_t code;
        int (*step)();
    } cases[] = {
        {12, kChartOffTextColour, kElemTitle1, ChartStepTitle},
        {13, kChartOffTextColour + 1, kElemTitle2, ChartStepTitle},
        {14, kChartOffTextColour + 2, kElemFoot1, ChartStepFootnote},
        {10, kChartOffTextColour + 1, kElemYTitle, ChartStepYAxisTitles},
    };
    for (const auto& c : cases) {
        for (uint8_t colour : {uint8_t{0}, uint8_t{254}}) {
            SCOPED_TRACE(c.text * 1000 + colour);
            std::memset(chart + kChartOffTextColour, 0, 3);
            chart[c.colour] = colour;
            // Texts 10 to 15 are cleared so that nothing but the text under test can move an edge
            // or create an element; the colour bytes are reset above for the same reason.
            for (int t = 10; t < 16; ++t) Text(t, nullptr);
            Text(c.text, "Shown unless hidden");
            Begin();
            ChartB().firstPass = false;
            ChartPlotArea before = ChartB().plot;
            c.step();
            bool hidden = colour == 254;
            EXPECT_EQ(ChartElementFind(c.code) == nullptr, hidden);
            const ChartPlotArea& p = ChartB().plot;
            bool moved = p.bottom != before.bottom || p.left != before.left ||
                         (c.step != ChartStepTitle && p.top != before.top);
            // For the title step the comparison with the snapshot is replaced: what counts is
            // whether the top has left 63486, the edge titles hang from.
            if (c.step == ChartStepTitle) moved = p.top != 63486;
            EXPECT_EQ(moved, !hidden);
        }
    }
}

// A centred title takes align 17 and the plot's middle as its y. When half its length would pass
// an outer edge it takes align 9 instead, and y becomes the point where it starts.
TEST_F(LayoutSteps, ACentredAxisTitleThatWouldRunOffTheChartIsStartAligned) {
    Table();
    // The length has to suit all three cases. The full plot has its middle at 32767 and the title
    // must fit there; the middles 11024 and 51743 leave 8976 and 11743 units to the nearer edge,
    // and half the title must exceed both.
    std::string longTitle(20, 'W');
    Text(10, longTitle.c_str());
    uint32_t e = Width(longTitle);
    struct {
        uint16_t bottom, top;
        uint8_t align;
        int y;
    } cases[] = {
        {2048, 63486, 17, 32767},
        {2048, 20000, 9, 2048},
        {40000, 63486, 9, static_cast<int>(63487 - e)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        Begin();
        ChartB().plot.bottom = c.bottom;
        ChartB().plot.top = c.top;
        // The edges were just overwritten by hand, so the values derived from them have to be
        // worked out again before a text is placed against them.
        ChartPlotAreaDerive();
        ChartTextPlace(kElemYTitle, kTextAxisTitle, 5, kLineExtent, 1);
        auto t = Texts(kElemYTitle);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].align, c.align);
        EXPECT_EQ(t[0].y, c.y);
        EXPECT_EQ(t[0].angle, 900);
        EXPECT_EQ(t[0].x, 2048);
        // The title stands across the left side: its height and a margin.
        EXPECT_EQ(ChartB().plot.left, 2048 + CellH() + 768);
    }
}

TEST_F(LayoutSteps, WithTheValueTableTheXAxisTitleStandsInItsFirstColumn) {
    Type(kChartBar);
    Table();
    chart[kChartOffFrameFlags] = kChartFrameValueTable;
    Text(9, "Region");
    Begin();
    // Begin takes the table flag over from the chart, so the flag has to be set before it. The
    // assertion makes sure the steps below really run with the table on.
    ASSERT_TRUE(build.valueTable);
    ChartB().firstPass = false;
    ChartStepTitle();
    ChartStepFootnoteBlock();
    ChartStepXAxisTitles();
    auto t = Texts(kElemXTitle);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].x, 2048 + 256);
    EXPECT_EQ(t[0].align, 13);
    // The title's first column keeps the plot's left edge at 0x3000.
    EXPECT_EQ(ChartB().leftAdded, 0x3000 - 2048);
}

// The y axis title would normally push the left edge inwards by its height. With the plot placed
// by hand the builder must take 0x3000 and 0xD000 as they stand, and the title step must not write
// a narrower edge back.
TEST_F(LayoutSteps, WithThePlotPlacedByHandTheAxisStepsTakeItsEdges) {
    Table();
    Text(10, "Units");
    chart[kChartOffPlacement + 3] = 0x10;
    Place(3, 0x3000, 0xE000, 0xD000, 0x4000);
    Begin();
    // The plot rectangle as the build's first step fills it.
    ChartPlotRectSet(kPlotRectLeft, 0x3000);
    ChartPlotRectSet(kPlotRectTop, 0xE000);
    ChartPlotRectSet(kPlotRectRight, 0xD000);
    ChartPlotRectSet(kPlotRectBottom, 0x4000);
    ChartB().firstPass = false;
    ChartStepYAxisTitles();
    ChartStepY2AxisTitles();
    EXPECT_EQ(ChartB().plot.left, 0x3000);
    EXPECT_EQ(ChartB().plot.right, 0xD000);
    EXPECT_EQ(PlotRect(kPlotRectLeft), 0x3000);
}


// The layout of a horizontal chart is turned against the picture: a layout x becomes the picture's
// y as 65535 - x. The title at the picture's top therefore moves the layout's left edge, and the
// footnote at its bottom the right edge.
TEST_F(LayoutSteps, AHorizontalChartHangsItsTitleFromTheTopThroughTheOrientation) {
    Type(kChartBar);
    chart[kChartOffOrientation] = 1;
    Table();
    Text(12, "Sales");
    Begin();
    ASSERT_TRUE(ChartB().horizontal);
    // The horizontal order: the x axis's titles and labels first.
    ASSERT_EQ(ChartStepXAxisTitles(), kStepGoOn);
    ASSERT_EQ(ChartStepXLabels(), kStepGoOn);
    const ChartBuilder& g = ChartB();
    // This relies on "North" being the widest of the four labels in the test font, since the room
    // under the plot follows the widest one.
    uint32_t widest = Width("North");
    EXPECT_EQ(g.plot.bottom, 2048 + widest + 512);
    auto labels = Texts(kElemXLabels);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].align, 27);
    EXPECT_EQ(labels[0].x, 2048);
    // This has to be checked before the title step runs: g refers to the live builder, and that
    // step moves plot.left.
    EXPECT_EQ(labels[0].y, 65535 - (g.plot.left + g.margin + g.slot / 2));
    EXPECT_GT(labels[0].y, labels[3].y);
    ASSERT_EQ(ChartStepTitle(), kStepGoOn);
    ASSERT_EQ(ChartStepTitleBlock(), kStepGoOn);
    uint32_t h = CellH(), gap = h / 8;
    int blockBottom = 63486 - (2 * gap + h);
    auto title = Texts(kElemTitle1);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].angle, 0);
    EXPECT_EQ(title[0].y, 65535 - 2048 - gap - 1);
    // With a cell height of 800 and a gap of 100 the block ends at 62486, so the left edge becomes
    // 5097. Turned back, 65535 - 5097 is 60438, the same picture position as the plot top checked
    // next.
    EXPECT_EQ(g.plot.left, 65535 - blockBottom + 2048);
    EXPECT_EQ(PlotRect(kPlotRectTop), blockBottom - 2048);
    // A footnote stands at the page's bottom and takes the layout's right.
    Text(14, "Source: ledger");
    uint16_t bottom = g.plot.bottom;
    ASSERT_EQ(ChartStepFootnote(), kStepGoOn);
    ASSERT_EQ(ChartStepFootnoteBlock(), kStepGoOn);
    auto foot = Texts(kElemFoot1);
    ASSERT_EQ(foot.size(), 1u);
    EXPECT_EQ(foot[0].y, 2048 + gap);
    // Left-aligned at the margin, then centred in its block (kept inside
    // the margins).
    EXPECT_EQ(foot[0].x, 2048 + gap + Width("Source: ledger") / 2);
    // The two masked bits carry the alignment along the line: the centred 17 seen for axis titles
    // also gives 0x10, the start-aligned 9 gives 0x08.
    EXPECT_EQ(foot[0].align & 0x18, 0x10);
    int blockTop = static_cast<int>(2048 + 2 * gap + h);
    EXPECT_EQ(g.plot.right, 65535 - blockTop - 2048);
    EXPECT_EQ(g.plot.bottom, bottom);
}

// The axis option decides before the kind does. Option 1 suppresses the indicator and 0xFF shows
// the typed text, both with kind 3 set; option 0 leaves it to the kind.
TEST_F(LayoutSteps, ScaleIndicatorsFollowTheAxisOption) {
    Table();
    Text(7, "Thousands of units");
    struct {
        uint8_t option, kind;
        bool shown;
        const char* ends;
    } cases[] = {
        {1, 3, false, ""},
        {0xFF, 3, true, "Thousands of units"},
        {0, kIndicatorNone, false, ""},
        {0, kIndicatorPower, true, "1000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option * 100 + c.kind);
        chart[kChartOffIndicatorOption + 1] = c.option;
        Begin();
        // Kind and power are filled in after Begin because no scale step runs here to provide
        // them. Power 9 has to come out as a one with nine zeros.
        build.indicatorKind[1] = c.kind;
        build.indicatorPower[1] = 9;
        ChartTextPlace(kElemYIndicator, kTextIndicator, 10, kLineExtent, 1);
        auto t = Texts(kElemYIndicator);
        ASSERT_EQ(t.size(), c.shown ? 1u : 0u);
        if (!c.shown) continue;
        const std::string ends = c.ends;
        // Without this guard a text shorter than the expected ending would make the unsigned
        // subtraction below wrap round.
        ASSERT_GE(t[0].text.size(), ends.size());
        EXPECT_EQ(t[0].text.substr(t[0].text.size() - ends.size()), ends);
    }
}


// The plot bottom is 2048 plus the block's height plus 1536. A placed height of 8000 gives 11584;
// 30000 would give 33584 and is held at 0x4000, which is 16384.
TEST_F(LayoutSteps, FootnoteLinesLiftThePlotBottomAtMostTo0x4000) {
    Table();
    Text(14, "Source: ledger");
    Text(15, "Unaudited");
    uint32_t h = CellH(), g = h / 8;
    int top = static_cast<int>(2048 + 2 * g + 2 * h + g);
    struct {
        uint8_t code;
        uint16_t height;
        int bottom;
    } cases[] = {
        {0x02, 0, top + 1536},
        {0x32, 8000, 2048 + 8000 + 1536},
        {0x32, 30000, 0x4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        chart[kChartOffPlacement + 1] = c.code;
        Place(1, 2048, static_cast<uint16_t>(3000 + c.height), 40000, 3000);
        Begin();
        ChartB().firstPass = false;
        ASSERT_EQ(ChartStepFootnote(), kStepGoOn);
        ASSERT_EQ(ChartStepFootnoteBlock(), kStepGoOn);
        EXPECT_EQ(ChartB().plot.bottom, c.bottom);
        if (c.code == 0x02) {
            // Line 2 lies under line 1, both lifted off the margin.
            auto one = Texts(kElemFoot1), two = Texts(kElemFoot2);
            ASSERT_EQ(one.size(), 1u);
            ASSERT_EQ(two.size(), 1u);
            EXPECT_EQ(two[0].y, 2048 + g);
            EXPECT_EQ(one[0].y, 2048 + h + 2 * g);
            // The automatic build replaces the rectangle that Place stored, whose top was 3000.
            EXPECT_EQ(Stored(1).top, top);
        }
    }
}


// The limits are set far below what the texts ask for. They show only if a label row plus 256
// exceeds 500 and an axis title plus 768 exceeds 1000, that is, with a cell higher than 244.
TEST_F(LayoutSteps, TheRoomLimitsCapWhatATextTakesExceptTheFirstLines) {
    Table();
    Text(10, "Units");
    Text(12, "Sales");
    Text(14, "Source");
    uint32_t h = CellH();
    Begin();
    ChartB().firstPass = false;
    ChartB().roomV = 500;
    ChartB().roomH = 1000;
    ChartStepYAxisTitles();
    EXPECT_EQ(ChartB().plot.left, 2048 + 1000);
    ChartStepXLabels();
    EXPECT_EQ(ChartB().plot.bottom, 2048 + 500);
    // The first title line and the second footnote line take their height.
    ChartStepTitle();
    EXPECT_EQ(ChartB().plot.top, 63486 - h);
    Text(14, nullptr);
    Text(15, "Unaudited");
    // The label step has already lifted the bottom, so it is put back to 2048 to measure the
    // footnote line alone.
    ChartB().plot.bottom = 2048;
    ChartStepFootnote();
    EXPECT_EQ(ChartB().plot.bottom, 2048 + h);
}


TEST_F(LayoutSteps, ATextTiedToACellShowsTheRangesFirstCell) {
    Table();
    Column("D1", {"Live title", "ignored"});
    Column("E1", {"1250"});
    Text(12, "Stale literal");
    Text(13, "Kept literal");
    // Text 12 is tied to D1:D2 and must show D1 instead of its literal. Text 13 has no tie and
    // keeps its literal, and text 10 has a tie but no literal at all.
    SlotNodes()[kChartSlotTextCells + 12] = Node("D1", "D2");
    SlotNodes()[kChartSlotTextCells + 10] = Node("E1", "E1");
    Begin();
    ChartB().firstPass = false;
    ChartStepTitle();
    ChartStepYAxisTitles();
    auto one = Texts(kElemTitle1), two = Texts(kElemTitle2), y = Texts(kElemYTitle);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    ASSERT_EQ(y.size(), 1u);
    EXPECT_EQ(one[0].text, "Live title");
    EXPECT_EQ(two[0].text, "Kept literal");
    EXPECT_EQ(y[0].text, "1250");
}


TEST_F(LayoutSteps, TickLabelsTakeTheirRoomByTheirOwnRules) {
    Table();
    // Index 12 (x tick labels) under the plot, later passes only; index
    // 13 (y tick labels) beside it by their widest extent, always.
    struct {
        int index;
        bool firstPass;
        uint16_t labelHeight;
        int bottom, left;
    } cases[] = {
        {12, false, 300, 2048 + 300 + 256, 2048},
        {12, false, 0, 2048 + 600 + 256, 2048},
        {12, true, 300, 2048, 2048},
        {13, true, 300, 2048, 2048 + 4000 + 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index * 10 + c.labelHeight);
        Begin();
        ChartB().firstPass = c.firstPass;
        // The array is indexed by axis, so text index 12 uses entry 0 and index 13 entry 1.
        // Heights and extents are set by hand, as no labels are measured here.
        ChartB().axisLabelHeight[c.index - 12] = c.labelHeight;
        ChartB().textHeight = 300;
        ChartB().textExtent = ChartB().widestLabel = 4000;
        ChartTextRoomTake(c.index, static_cast<uint16_t>(5 + c.index - 12));
        EXPECT_EQ(ChartB().plot.bottom, c.bottom);
        EXPECT_EQ(ChartB().plot.left, c.left);
    }
}

}  // namespace
}  // namespace chart_tests
