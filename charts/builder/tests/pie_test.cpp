#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "charts/builder/tests/pie_fixture.h"
#include "charts/model/setters.h"

namespace chart_tests {
namespace {

constexpr uint8_t kLabelsOff = 0x70;   // the label options, stored inverted, all off
constexpr uint8_t kSector = 0xA3;      // a filled sector with its outline
constexpr uint8_t kRim = 0xA6;         // a filled 3-D rim piece with its outline

class PieTest : public PieRadarTest {
protected:
    void SetUp() override {
        PieRadarTest::SetUp();
        Type(kChartPie);
        chart[kChartOffOptionBits] = kLabelsOff;
    }
    void Values(std::initializer_list<const char*> values) {
        Column("A1", values);
        Range(0, "A1", "A20");
    }
    void Marks(std::initializer_list<const char*> values) {
        Column("B1", values);
        Range(1, "B1", "B20");
    }
    // "code:a0-a1" of every sector as it plays.
    std::string Sectors(uint8_t op = kSector) const {
        std::string out;
        for (const auto& [code, r] : WithCodes(op)) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%s%x:%u-%u", out.empty() ? "" : " ", code, r.Word(4), r.Word(5));
            out += buf;
        }
        return out;
    }
    struct Sector {
        int rx, ry, x, y;
    };
    Sector SectorOf(uint16_t slice) const {
        for (const auto& [code, r] : WithCodes(kSector)) {
            if (code == 0x8000 + slice) return Sector{r.Word(0), r.Word(1), r.Word(2), r.Word(3)};
        }
        ADD_FAILURE() << "no sector of slice " << slice;
        return Sector{};
    }
};

TEST_F(PieTest, SlicesTakeTheirShareOfTheTurnInTheDirectionAndRotationOfTheChart) {
    struct Case {
        std::vector<const char*> values;
        bool clockwise, rotated;
        const char* sectors;
    };
    const Case cases[] = {
        // Equal thirds end on whole numbers, the last closing on the first edge.
        {{"1", "1", "1"}, false, false, "8000:0-1200 8001:1200-2400 8002:2400-3600"},
        // One value is the whole circle whatever the direction.
        {{"5"}, false, false, "8000:0-3600"},
        {{"5"}, true, false, "8000:0-3600"},
        {{"5"}, false, true, "8000:0-3600"},
        {{"1", "2", "1"}, false, false, "8000:0-900 8001:900-2700 8002:2700-3600"},
        // Clockwise from the top.
        {{"1", "2", "1"}, true, false, "8000:0-900 8001:1800-3600 8002:900-1800"},
        // A quarter turn on.
        {{"1", "2", "1"}, false, true, "8000:900-1800 8001:1800-3600 8002:0-900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sectors);
        TearDown();
        SetUp();
        CellAddr a = testsupport::CellAt("A1");
        for (const char* v : c.values) {
            ASSERT_EQ(CellEnterTyped(a, v), 0);
            a = AddrMake(AddrColumn(a), AddrRow(a) + 1, AddrSheet(a));
        }
        Range(0, "A1", "A20");
        if (c.clockwise) chart[kChartOffOptionBits] |= 0x04;
        if (c.rotated) chart[kChartOffOrientation] |= 1;
        Prepare();
        int result = ChartPieStep();
        EXPECT_EQ(result, c.rotated ? kStepDone : kStepGoOn);
        EXPECT_EQ(Sectors(), c.sectors);
    }
}

TEST_F(PieTest, ThePieIsRoundOnTheOutputAndCentredInThePlotArea) {
    // A wide output: the pie is narrower in virtual units than it is high.
    target.ext1High = 2000;
    Values({"1", "1"});
    Prepare();
    ASSERT_EQ(ChartPieStep(), kStepGoOn);
    Sector s = SectorOf(0);
    EXPECT_EQ(s.x, 30000);
    EXPECT_EQ(s.y, 30000);
    EXPECT_EQ(s.ry, 20000);
    EXPECT_EQ(s.rx, 10000);
    std::vector<dltest::Record> centre = Under(4, kDlPoint);
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_EQ(centre[0].Word(0), 30000);
    EXPECT_EQ(centre[0].Word(1), 30000);
}

TEST_F(PieTest, AChartWithNothingToShareAbortsTheBuild) {
    const std::vector<std::vector<const char*>> cases = {{"0", "0"}, {"-1", "-2"}, {"'a", "'b"}, {"", ""}};
    for (const auto& values : cases) {
        TearDown();
        SetUp();
        CellAddr a = testsupport::CellAt("A1");
        for (const char* v : values) {
            if (*v) {
                ASSERT_EQ(CellEnterTyped(a, v), 0);
            }
            a = AddrMake(AddrColumn(a), AddrRow(a) + 1, AddrSheet(a));
        }
        Range(0, "A1", "A2");
        Prepare();
        EXPECT_EQ(ChartPieStep(), kStepAbort) << values[0];
        EXPECT_EQ(Sectors(), "");
    }
}

TEST_F(PieTest, ANegativeValueKeepsItsSliceNumberButDrawsNothing) {
    Values({"1", "-1", "1", "'x", "2"});
    Prepare();
    ASSERT_EQ(ChartPieStep(), kStepGoOn);
    EXPECT_EQ(Sectors(), "8000:0-900 8002:900-1800 8004:1800-3600");
}

TEST_F(PieTest, MarkedSlicesStandOutByAnEighthAndAPercentageMovesEverySlice) {
    struct Case {
        const char* name;
        uint8_t options;      // added to the option byte
        uint16_t percent;
        Sector slice0, slice1;
    };
    const Case cases[] = {
        // The second series marks slice 1: it moves an eighth of the half
        // height along its middle (135 degrees); every radius leaves room.
        {"marked", 0, 0, {17500, 17500, 30000, 30000}, {17500, 17500, 28232, 31768}},
        // Another explosion setting leaves the marks unread.
        {"setting", 0x02, 0, {20000, 20000, 30000, 30000}, {20000, 20000, 30000, 30000}},
        // A percentage of 20 moves every slice by 2000 units.
        {"percent", 0, 20, {18000, 18000, 31414, 31414}, {18000, 18000, 28586, 31414}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Values({"1", "1", "1", "1"});
        Marks({"0", "100", "0", "0"});
        chart[kChartOffOptionBits] |= c.options;
        MemWr16(chart + kChartOffExtension, c.percent);
        Prepare();
        ASSERT_EQ(ChartPieStep(), kStepGoOn);
        for (int i = 0; i < 2; ++i) {
            Sector want = i == 0 ? c.slice0 : c.slice1;
            Sector got = SectorOf(static_cast<uint16_t>(i));
            EXPECT_EQ(got.rx, want.rx) << i;
            EXPECT_EQ(got.ry, want.ry) << i;
            EXPECT_EQ(got.x, want.x) << i;
            EXPECT_EQ(got.y, want.y) << i;
        }
    }
}

TEST_F(PieTest, ASliceOfItsOwnStandsOutByItsValueAndEveryRadiusLeavesRoomForIt) {
    Values({"1", "1", "1", "1"});
    ASSERT_EQ(ChartKeyedValueSet(2, 4000), kErrOk);
    Prepare();
    ASSERT_EQ(ChartPieStep(), kStepGoOn);
    Sector still = SectorOf(0), out = SectorOf(2);
    EXPECT_EQ(still.x, 30000);
    EXPECT_EQ(still.y, 30000);
    EXPECT_EQ(still.rx, 16000);
    EXPECT_EQ(still.ry, 16000);
    // Along the slice's middle, 225 degrees.
    EXPECT_EQ(out.x, 27172);
    EXPECT_EQ(out.y, 27172);
}

TEST_F(PieTest, A3dPieRaisesItsTopsAndPlaysTheRimBackToFront) {
    chart[kChartOffFrameFlags] = kChartFrame3D;
    Values({"5", "1", "2"});
    Prepare();
    ASSERT_EQ(ChartPieStep(), kStepGoOn);
    // A quarter of the half height goes, then a quarter of the rest is the
    // depth: tops lie 3750 above the centre with a vertical radius of 11250.
    Sector top = SectorOf(0);
    EXPECT_EQ(top.y, 33750);
    EXPECT_EQ(top.ry, 11250);
    EXPECT_EQ(top.rx, 20000);
    EXPECT_EQ(Sectors(), "8000:0-2250 8001:2250-2700 8002:2700-3600");
    // Only the front half has a rim; the piece farthest from the viewer
    // (slice 0, 1800-2250) plays first and the one facing it last.
    EXPECT_EQ(Sectors(kRim), "8000:1800-2250 8002:2700-3600 8001:2250-2700");
    for (const auto& [code, r] : WithCodes(kRim)) EXPECT_EQ(r.Word(6), 3750) << code;
    // The rim's left end is an edge of slice 0, from the top down by the depth.
    std::vector<std::pair<uint16_t, dltest::Record>> lines = WithCodes(kDlLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, 0x8000);
    EXPECT_EQ(lines[0].second.Word(0), 10000);
    EXPECT_EQ(lines[0].second.Word(1), 33750);
    EXPECT_EQ(lines[0].second.Word(3), 30000);
}

TEST_F(PieTest, SliceLabelsLieBeyondTheRimOnTheSideOfTheirMiddle) {
    chart[kChartOffOptionBits] = 0;   // labels on
    Values({"1", "1", "1", "1"});
    Prepare();
    ASSERT_EQ(ChartPieStep(), kStepGoOn);
    // The labels' text records stay in the list even while their texts
    // are empty; their anchors and alignments are what the step decides.
    uint8_t* chunk = ChartElementFind(ChartSeriesElementCode(0, 1));
    ASSERT_NE(chunk, nullptr);
    uint8_t* block = nullptr;
    uint32_t n = ChartDlBlockData(chunk, &block);
    std::vector<int> aligns;
    std::vector<std::pair<int, int>> anchors;
    for (const dltest::Record& r : dltest::Records(chunk, n - static_cast<uint32_t>(chunk - block))) {
        if (r.op == kDlAlign) aligns.push_back(r.flags & kDlLenMask);
        if (r.op == kDlText) anchors.emplace_back(r.Word(0), r.Word(1));
    }
    EXPECT_EQ(aligns, (std::vector<int>{11, 27, 27, 11}));
    ASSERT_EQ(anchors.size(), 4u);
    Sector s = SectorOf(0);
    EXPECT_GT(anchors[0].first, 30000 + s.rx * 7 / 10);
    EXPECT_GT(anchors[0].second, 30000 + s.ry * 7 / 10);
    EXPECT_LT(anchors[2].first, 30000 - s.rx * 7 / 10);
    EXPECT_LT(anchors[2].second, 30000 - s.ry * 7 / 10);
}

}  // namespace
}  // namespace chart_tests
