// The drawing order of 3-D series, the exchange of overlapping 3-D stacked
// bar faces, and the effective data-label placement.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "charts/builder/order3d.h"
#include "charts/builder/tests/pie_fixture.h"

namespace chart_tests {
namespace {

// Checks the order, overlap and label-placement functions by calling each one directly after the
// series pass, without running a whole build step. The fixture turns three columns of two values
// into series 0 to 2. A test writes its chart bytes first, because Prepare runs the pass over the
// chart as it stands, and only then overwrites order bytes or writes display records by hand.
class Order3dTest : public PieRadarTest {
protected:
    void SetUp() override {
        PieRadarTest::SetUp();
        Column("A1", {"1", "2"});
        Column("B1", {"3", "4"});
        Column("C1", {"5", "6"});
        Range(0, "A1", "A2");
        Range(1, "B1", "B2");
        Range(2, "C1", "C2");
    }
    std::vector<int> Order(int n) const {
        std::vector<int> out;
        for (int s = 0; s < n; ++s) out.push_back(build.order[s]);
        return out;
    }
};

// The order array is indexed by series and holds the place at which each one plays. Side-by-side
// 3-D bars are sorted by axis, then by series number: axes 2, 1, 1 give series 1 place 0, series 2
// place 1 and series 0 place 2.
TEST_F(Order3dTest, SideBySide3dBarsPlayInSlotOrderTheFirstAxisFirst) {
    struct Case {
        const char* name;
        uint8_t type, frame;
        std::vector<uint8_t> axes;     // y axis of series 0-2
        std::vector<uint8_t> before;   // drawing order bytes of series 0-2
        std::vector<int> after;
    };
    const Case cases[] = {
        {"sorted", kChartBar, kChartFrame3D, {1, 1, 1}, {2, 0, 1}, {0, 1, 2}},
        {"second axis last", kChartBar, kChartFrame3D, {2, 1, 1}, {0, 1, 2}, {2, 0, 1}},
        {"flat bars keep theirs", kChartBar, 0, {1, 1, 1}, {2, 0, 1}, {2, 0, 1}},
        {"series in depth keep theirs", kChartBar, kChartFrameDepth, {1, 1, 1}, {2, 0, 1}, {2, 0, 1}},
        {"3-D lines keep theirs", kChartLine, kChartFrame3D, {1, 1, 1}, {2, 0, 1}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(c.type);
        chart[kChartOffFrameFlags] = c.frame;
        for (int s = 0; s < 3; ++s) chart[kChartOffSeriesAxis + s] = c.axes[s];
        Prepare();
        for (int s = 0; s < 3; ++s) build.order[s] = c.before[s];
        // The remaining series keep their own number, so the whole array stays a permutation and
        // no place is given twice.
        for (int s = 3; s < kChartMaxSeries; ++s) build.order[s] = static_cast<uint8_t>(s);
        ChartSeriesOrder3d();
        EXPECT_EQ(Order(3), c.after);
        // The copy in ChartElements is compared only where the order changed; the cases that keep
        // theirs say nothing about it.
        if (c.after != std::vector<int>(c.before.begin(), c.before.end())) {
            for (int s = 0; s < 3; ++s) EXPECT_EQ(ChartElements().order[s], c.after[s]) << s;
        }
    }
}

TEST_F(Order3dTest, TheSmallerValuesFacesOfACategoryArePlayedLater) {
    Type(kChartStackedBar);
    chart[kChartOffFrameFlags] = kChartFrame3D;
    Prepare();
    ChartEstimateInput in;
    in.count = 2;
    in.drawingCategory = true;
    // Series 0 and 1 each write two category groups, a value word and a
    // tag saying whose group it is.
    const uint16_t values[2][2] = {{500, 300}, {400, 300}};
    for (int s = 0; s < 2; ++s) {
        uint8_t* p = ChartElementBegin(ChartSeriesElementCode(s, 0), 0, in);
        ASSERT_NE(p, nullptr);
        for (int c = 0; c < 2; ++c) {
            // A group is two records: a marker with the value as its two payload bytes, then a
            // record with the tag as its single byte. The low bits of each flags byte give the
            // payload length and must match what follows. Tag 11 is series 1, category 1.
            uint8_t* g = p + kOverlapGroupBytes * c;
            std::memset(g, 0, kOverlapGroupBytes);
            g[0] = kDlMarker;
            g[1] = kDlFlagsVisible | 2;
            MemWr16(g + 2, values[s][c]);
            g[4] = kDlNothing;
            g[5] = kDlFlagsVisible | 1;
            g[6] = static_cast<uint8_t>(10 * s + c);
        }
    }
    // Whole groups are exchanged, so the tag at byte 6 tells which series wrote what now stands in
    // a place: 500 against 400 swaps, 300 against 300 does not.
    ChartSeriesOverlap3d(1);
    // Category 0: series 1's smaller value moves to series 0's place.
    EXPECT_EQ(ChartOverlapGroup(0, 0)[6], 10);
    EXPECT_EQ(ChartOverlapGroup(1, 0)[6], 0);
    // Category 1: equal values stay.
    EXPECT_EQ(ChartOverlapGroup(0, 1)[6], 1);
    EXPECT_EQ(ChartOverlapGroup(1, 1)[6], 11);
    // No group past the chunk's records; nothing for another axis.
    EXPECT_EQ(ChartOverlapGroup(0, 5), nullptr);
    // Series 2 has data, but this test writes no chunk for it, so there is no group to find.
    EXPECT_EQ(ChartOverlapGroup(2, 0), nullptr);
    ChartSeriesOverlap3d(2);
    EXPECT_EQ(ChartOverlapGroup(0, 0)[6], 10);
}

// A line falls back to above for the out-of-range 9, while stacked bars and areas turn the side
// asked for into centre. Each case sets the type and all three bytes again, so nothing carries
// over from the one before.
TEST_F(Order3dTest, ADataLabelTakesItsPlacementWhereItsDrawingStyleAllowsIt) {
    struct Case {
        const char* name;
        uint8_t type, stacked, format, placement;
        uint8_t want;
    };
    const Case cases[] = {
        {"line below", kChartLine, 0, 0, kLabelBelow, kLabelBelow},
        {"line out of range", kChartLine, 0, 0, 9, kLabelAbove},
        {"bar left", kChartBar, 0, 0, kLabelLeft, kLabelLeft},
        {"stacked bar above", kChartBar, 1, 0, kLabelAbove, kLabelCentre},
        {"area right", kChartLine, 0, kSeriesFormatArea, kLabelRight, kLabelCentre},
    };
    for (const Case& c : cases) {
        Type(c.type);
        chart[kChartOffStacked] = c.stacked;
        chart[kChartOffSeriesFormat] = c.format;
        chart[kChartOffLabelPlacement] = c.placement;
        Prepare();
        EXPECT_EQ(ChartSeriesLabelPlace(0), c.want) << c.name;
    }
}

}  // namespace
}  // namespace chart_tests
