/*
 * Runs the radar step on small typed charts and reads spokes, series lines, labels and tick marks
 * back from the display list as points around a fixed centre. Values, bounds and options have to
 * be in place before Scale, which runs the series pass and computes the value axis that the step
 * measures by. The step's result is part of what is tested: kStepGoOn after drawing, kStepDone
 * when there is nothing to draw, and kStepAbort with too few categories. Where hidden records or
 * alignments matter, the tests walk the raw chunk themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "charts/builder/axes.h"
#include "charts/builder/tests/pie_fixture.h"
#include "charts/model/setters.h"

namespace chart_tests {
namespace {

constexpr int kCentre = 30000, kRadius = 20000;

// Equality is exact in both coordinates, so checks on rounded positions use a distance with a
// tolerance instead.
struct Pt {
    int x, y;
    bool operator==(const Pt&) const = default;
};

// SetUp picks the radar type, so a test that restarts the fixture by hand gets it again.
class RadarTest : public PieRadarTest {
protected:
    void SetUp() override {
        PieRadarTest::SetUp();
        Type(kChartRadar);
    }
    void Values(std::initializer_list<const char*> values) {
        Column("A1", values);
        Range(0, "A1", ("A" + std::to_string(values.size())).c_str());
        ASSERT_EQ(ChartSeriesAdd(chart, 0), kErrOk);
    }
    // The series pass and the y axis's scale, as the build has them when
    // the radar step runs.
    void Scale() {
        Prepare();
        ChartAxisScaleSetup(1);
    }
    // Each line becomes a pair of start and end. Inactive records do not appear here, which the
    // test of a series in no colour relies on.
    std::vector<std::pair<Pt, Pt>> Lines(uint16_t code) const {
        std::vector<std::pair<Pt, Pt>> out;
        for (const dltest::Record& r : Under(code, kDlLine))
            out.push_back({Pt{r.Word(0), r.Word(1)}, Pt{r.Word(2), r.Word(3)}});
        return out;
    }
    static double Distance(Pt p) { return std::hypot(p.x - kCentre, p.y - kCentre); }
};

TEST_F(RadarTest, ThreeCategoriesGiveSpokesUpLowerLeftAndLowerRight) {
    Values({"1", "2", "3"});
    Scale();
    ASSERT_EQ(ChartRadarStep(), kStepGoOn);
    std::vector<std::pair<Pt, Pt>> spokes = Lines(187);
    ASSERT_EQ(spokes.size(), 3u);
    // Spokes start straight up and go counterclockwise in steps of 360 / n degrees: 90, 90 + 120
    // and 90 + 240.
    const double want[] = {90, 210, 330};
    for (size_t i = 0; i < spokes.size(); ++i) {
        EXPECT_EQ(spokes[i].first, (Pt{kCentre, kCentre}));
        Pt end = spokes[i].second;
        double degrees = std::atan2(end.y - kCentre, end.x - kCentre) * 180 / M_PI;
        // atan2 gives -180 to 180, so the lower two spokes come out as -150 and -30 and are moved
        // to 210 and 330.
        if (degrees < 0) degrees += 360;
        EXPECT_NEAR(degrees, want[i], 0.01) << i;
        EXPECT_NEAR(Distance(end), kRadius, 1) << i;
    }
}

TEST_F(RadarTest, TheCircleFitsTheCutPlotAreaOnATallOutput) {
    // Output twice as high as wide: the plot is cut to half its height and
    // the circle's radius is half of what is left, so that it reaches the
    // plot's left and right edges and no further.
    target.ext2High = 2000;
    Values({"1", "2", "3", "4"});
    Scale();
    ASSERT_EQ(ChartRadarStep(), kStepGoOn);
    std::vector<std::pair<Pt, Pt>> spokes = Lines(187);
    ASSERT_EQ(spokes.size(), 4u);
    // Heights are halved and widths are not, so the spoke up is 10000 long and those to the sides
    // 20000. On an output twice as high as wide they look equally long.
    EXPECT_EQ(spokes[0].second, (Pt{kCentre, kCentre + 10000}));
    EXPECT_EQ(spokes[1].second, (Pt{kCentre - 20000, kCentre}));
    EXPECT_EQ(spokes[3].second, (Pt{kCentre + 20000, kCentre}));
    // The step also writes the cut plot area back to the layout: top 40000 and bottom 20000.
    EXPECT_EQ(MemRd16(build.layout + kLayoutOffPlotRect + 2), kCentre + 10000);
    EXPECT_EQ(MemRd16(build.layout + kLayoutOffPlotRect + 6), kCentre - 10000);
}

TEST_F(RadarTest, FewerThanThreeCategoriesAbortTheBuild) {
    Values({"1", "2"});
    Scale();
    // Two categories enclose no area, and this gives a different result from a chart with no
    // series, which ends with kStepDone.
    EXPECT_EQ(ChartRadarStep(), kStepAbort);
}

TEST_F(RadarTest, AChartWithoutSeriesOrOutputDrawsNothing) {
    Scale();
    EXPECT_EQ(ChartRadarStep(), kStepDone);
    EXPECT_TRUE(Lines(187).empty());
    // The same chart now gets a series, so the output size alone is what stops the drawing. Scale
    // has to run again to take in the new values.
    Values({"1", "2", "3"});
    target.ext1High = 0xFFFF;
    Scale();
    EXPECT_EQ(ChartRadarStep(), kStepDone);
    EXPECT_TRUE(Lines(187).empty());
}

// Line charts cut a segment at the bound, but here the value itself is clamped: -3 is drawn as 0
// and 20 as 10, so all three segments stay whole.
TEST_F(RadarTest, ValuesBeyondTheAxisBoundsAreHeldAtTheCentreAndTheOuterRing) {
    Manual(1, 0, 10);
    Values({"5", "-3", "20"});
    Scale();
    ASSERT_EQ(ChartRadarStep(), kStepGoOn);
    // Three segments: category 0 to 1, 1 to 2, and 2 back to 0.
    std::vector<std::pair<Pt, Pt>> lines = Lines(ChartSeriesElementCode(0, 0));
    ASSERT_EQ(lines.size(), 3u);
    // The value 5 of 10 gives half the radius, 10000, straight up.
    Pt top{kCentre, kCentre + kRadius / 2};
    // Category 2 lies at 330 degrees on the outer ring: 17321 to the right and, as the sine is
    // -1/2, 10000 down.
    Pt lowerRight{kCentre + static_cast<int>(std::lround(kRadius * std::cos(330 * M_PI / 180))),
                  kCentre - kRadius / 2};
    EXPECT_EQ(lines[0].first, top);
    EXPECT_EQ(lines[0].second, (Pt{kCentre, kCentre}));
    EXPECT_EQ(lines[1].second, lowerRight);
    EXPECT_EQ(lines[2].first, lowerRight);
    EXPECT_EQ(lines[2].second, top);
}

TEST_F(RadarTest, ASeriesInNoColourStaysInTheListButHidden) {
    Values({"1", "2", "3"});
    // The colour is in the series entry that Values adds, so it can be cleared only afterwards.
    ChartSeriesFind(chart, 0)[kSeriesOffLine] = 0;
    Scale();
    ASSERT_EQ(ChartRadarStep(), kStepGoOn);
    EXPECT_TRUE(Lines(ChartSeriesElementCode(0, 0)).empty());
    uint8_t* chunk = ChartElementFind(ChartSeriesElementCode(0, 0));
    ASSERT_NE(chunk, nullptr);
    uint8_t* block = nullptr;
    uint32_t n = ChartDlBlockData(chunk, &block);
    int hidden = 0;
    // The byte count is taken from the start of the block, so the chunk's offset in it is
    // subtracted to keep the walk inside.
    for (const dltest::Record& r : dltest::Records(chunk, n - static_cast<uint32_t>(chunk - block)))
        hidden += r.op == kDlLine && !(r.flags & kDlFlagActive);
    // Three categories give three segments, counting the one that closes the ring.
    EXPECT_EQ(hidden, 3);
}

TEST_F(RadarTest, CategoryLabelsLieBeyondTheOuterRingFacingAwayFromTheCentre) {
    Column("C1", {"'n", "'w", "'s", "'e"});
    Range(23, "C1", "C4");
    Values({"1", "2", "3", "4"});
    Scale();
    ASSERT_EQ(ChartRadarStep(), kStepGoOn);
    uint8_t* chunk = ChartElementFind(195);
    ASSERT_NE(chunk, nullptr);
    uint8_t* block = nullptr;
    uint32_t n = ChartDlBlockData(chunk, &block);
    std::vector<int> aligns;
    std::vector<Pt> anchors;
    for (const dltest::Record& r : dltest::Records(chunk, n - static_cast<uint32_t>(chunk - block))) {
        // The alignment code is in the low bits of the flags; the other bits are masked off before
        // comparing.
        if (r.op == kDlAlign) aligns.push_back(r.flags & kDlLenMask);
        if (r.op == kDlText) anchors.push_back(Pt{r.Word(0), r.Word(1)});
    }
    // Up, left, down, right at the outer ring and three marks further out.
    const int out = kRadius + 3 * (kRadius / 32);
    // Only the label on the left has another alignment than the rest. Both lists are compared
    // whole, so an extra or missing record also fails.
    EXPECT_EQ(aligns, (std::vector<int>{11, 27, 11, 11}));
    // A mark is 20000 / 32 = 625, so the labels lie 20000 + 1875 = 21875 from the centre.
    EXPECT_EQ(anchors, (std::vector<Pt>{{kCentre, kCentre + out}, {kCentre - out, kCentre}, {kCentre, kCentre - out},
                                        {kCentre + out, kCentre}}));
}

TEST_F(RadarTest, ALogarithmicAxisPutsEachDecadeOneRingSpacingFurther) {
    chart[kChartOffScaleType + 1] = 1;
    Values({"1", "10", "100"});
    Scale();
    ASSERT_EQ(ChartRadarStep(), kStepGoOn);
    std::vector<std::pair<Pt, Pt>> lines = Lines(ChartSeriesElementCode(0, 0));
    ASSERT_EQ(lines.size(), 3u);
    double r1 = Distance(lines[0].first), r10 = Distance(lines[0].second), r100 = Distance(lines[1].second);
    // Equal spacing alone would also hold if all points fell together, so the first step must be
    // clearly greater than zero.
    EXPECT_GT(r10 - r1, 1000);
    // On a linear axis the steps would be 9 and 90, ten times apart. The tolerance of 2 covers
    // rounding of the coordinates.
    EXPECT_NEAR(r10 - r1, r100 - r10, 2);
}

TEST_F(RadarTest, TickMarksCrossTheSpokesAtTheRingsMajorFromTheOuterRingOn) {
    chart[kChartOffAxisFlags + 1] = 0x30;   // major and minor tick marks
    Manual(1, 0, 10);
    Values({"1", "2", "3", "4"});
    Scale();
    ASSERT_EQ(ChartRadarStep(), kStepGoOn);
    // The number of rings is read from the layout because the build chooses it. At least two are
    // needed for a minor mark to exist.
    int rings = MemRd16(build.layout + kLayoutOffIntervals + 2);
    ASSERT_GE(rings, 2);
    std::vector<std::pair<Pt, Pt>> major = Lines(15), minor = Lines(18);
    // Rings alternate from the outside in, beginning with a major one. Five rings would give three
    // major and two minor marks on each of the four spokes, and the centre gets none.
    EXPECT_EQ(major.size(), 4u * static_cast<size_t>((rings + 1) / 2));
    EXPECT_EQ(minor.size(), 4u * static_cast<size_t>(rings / 2));
    // On the first spoke (straight up) the marks are level, 2u and u to
    // either side, the first one on the outer ring.
    const int u = kRadius / 32;
    EXPECT_EQ(major[0].first, (Pt{kCentre - 2 * u, kCentre + kRadius}));
    EXPECT_EQ(major[0].second, (Pt{kCentre + 2 * u, kCentre + kRadius}));
    int spacing = kRadius / rings;
    EXPECT_NEAR(minor[0].first.y, kCentre + kRadius - spacing, 1);
    // A minor mark is 1250 wide in all, half the 2500 of a major one.
    EXPECT_EQ(minor[0].second.x - minor[0].first.x, 2 * u);
}

TEST_F(RadarTest, PercentAxesAndStacksPlaceAValueByItsCategory) {
    struct Case {
        const char* name;
        bool percent, stacked;
        uint8_t format;
        int radiusA, radiusB;   // at the first category
    };
    const Case cases[] = {
        // Shares of the category's total: a quarter and three quarters.
        {"percent", true, false, 1, 5000, 15000},
        // The second series sits on the first: 1 and 1 + 2 of 10.
        {"stacked", false, true, 1, 2000, 6000},
        // Areas stack without the stacked option.
        {"areas", false, false, kSeriesFormatArea, 2000, 6000},
        {"lines", false, false, 1, 2000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Column("A1", {"1", "1", "1"});
        // Only the first category depends on the case: with 3 the total is 4, so the shares are
        // 5000 and 15000 of the radius.
        Column("B1", {c.percent ? "3" : "2", "2", "2"});
        Range(0, "A1", "A3");
        Range(1, "B1", "B3");
        if (c.percent) chart[kChartOffPercent] = 1;
        else Manual(1, 0, 10);
        chart[kChartOffStacked] = c.stacked;
        chart[kChartOffSeriesFormat] = chart[kChartOffSeriesFormat + 1] = c.format;
        for (int s = 0; s < 2; ++s) ASSERT_EQ(ChartSeriesAdd(chart, s), kErrOk);
        Scale();
        ASSERT_EQ(ChartRadarStep(), kStepGoOn);
        if (c.format == kSeriesFormatArea) {
            // The second band runs from its own points back along the first's.
            std::vector<dltest::Record> bands = Under(ChartSeriesElementCode(1, 0), kDlPolygon0);
            // One band per category, the last leading back to the first.
            ASSERT_EQ(bands.size(), 3u);
            const dltest::Record& band = bands[0];
            // Five points of four bytes make 20; the four corners are checked below.
            ASSERT_EQ(band.Word(0), 20);
            EXPECT_EQ((Pt{band.Word(1), band.Word(2)}), (Pt{kCentre, kCentre + c.radiusB}));
            // Values are the same in every category here, so the second corner has the radius of
            // the first.
            EXPECT_NEAR(Distance(Pt{band.Word(3), band.Word(4)}), c.radiusB, 1);
            EXPECT_NEAR(Distance(Pt{band.Word(5), band.Word(6)}), c.radiusA, 1);
            EXPECT_EQ((Pt{band.Word(7), band.Word(8)}), (Pt{kCentre, kCentre + c.radiusA}));
            continue;
        }
        std::vector<std::pair<Pt, Pt>> a = Lines(ChartSeriesElementCode(0, 0));
        std::vector<std::pair<Pt, Pt>> b = Lines(ChartSeriesElementCode(1, 0));
        ASSERT_EQ(a.size(), 3u);
        ASSERT_EQ(b.size(), 3u);
        EXPECT_EQ(a[0].first, (Pt{kCentre, kCentre + c.radiusA}));
        EXPECT_EQ(b[0].first, (Pt{kCentre, kCentre + c.radiusB}));
    }
}

}  // namespace
}  // namespace chart_tests
