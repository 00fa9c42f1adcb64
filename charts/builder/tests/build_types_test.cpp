// Every chart type built from a typed table and played onto a 640 x 480
// picture: the PNGs go to the test's temp folder (and to $CALCORA_SHOTS
// when set) and a few pixel facts of each are checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>

#include "charts/model/setters.h"
#include "charts/render/geometry.h"
#include "charts/render/play.h"
#include "charts/builder/tests/build_fixture.h"
#include "display/device/device.h"
#include "display/device/screen.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"
#include "platform/user/clipconvert.h"

namespace chart_tests {
namespace {

constexpr int kW = 640, kH = 480;

class ChartPictureTest : public BuildTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BuildTest::SetUp());
        target.ext1High = kW;
        target.ext2High = kH;
        screen_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(0);
        bmp_ = CreateCompatibleBitmap(screen_, kW, kH);
        old_ = SelectObject(dc_, bmp_);
        ASSERT_EQ(PaintContextBind(dc_, 0), kErrOk);
        Paint().pageWidth = kW;
        Paint().pageHeight = kH;
        DevicePathBufferFree();
        ASSERT_EQ(DevicePathBufferAlloc(), kErrOk);
        GfxDeviceScreen();
        GfxDeviceAux();
        GfxDevice().reset();
        PaintAttrs() = DrawAttrs{};
        ChartDeviceRoutinesInstall();
        GfxDevice().scale(DevPt(kW, kH), 4096, 4096);
        Table();
    }
    void TearDown() override {
        DeviceChartRoutinesSet(nullptr, nullptr);
        DevicePathReallocSet(nullptr);
        DevUpdateRectSet(nullptr);
        PaintContextRelease();
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
        DeleteDC(screen_);
        BuildTest::TearDown();
    }

    // The table a user types: quarters, three series, a high-low-close-open
    // block with its volume, and x values.
    void Table() {
        Column("A1", {"Q1", "Q2", "Q3", "Q4"});
        Column("B1", {"10", "25", "15", "30"});
        Column("C1", {"20", "12", "28", "18"});
        Column("D1", {"5", "8", "6", "9"});
        Column("F1", {"30", "35", "32", "40"});   // high
        Column("G1", {"10", "12", "15", "18"});   // low
        Column("H1", {"20", "30", "25", "35"});   // close
        Column("I1", {"15", "20", "28", "30"});   // open
        Column("J1", {"100", "200", "150", "250"});  // volume
        Column("K1", {"1", "3", "4", "7"});       // x values
        Column("L1", {"101", "2", "3", "4"});     // pie colours: the first slice exploded
    }
    // Titles, axis titles and legends as a user types them.
    void Texts(int series, bool longLegends) {
        ChartCurrentSet(chart);
        EXPECT_EQ(ChartTextSet(12, "Sales 2026"), kErrOk);
        EXPECT_EQ(ChartTextSet(14, "Figures in thousands"), kErrOk);
        EXPECT_EQ(ChartTextSet(9, "Quarter"), kErrOk);
        EXPECT_EQ(ChartTextSet(10, "Amount"), kErrOk);
        static const char* const kShort[] = {"North", "South", "East", "West", "Inland", "Coast"};
        static const char* const kLong[] = {"Northern region", "Southern region", "Eastern region",
                                            "Western region",  "Inland region",   "Coastal region"};
        for (int s = 0; s < series; ++s) EXPECT_EQ(ChartTextSet(s, longLegends ? kLong[s] : kShort[s]), kErrOk);
        ChartCurrentSet(nullptr);
    }
    // A series' range with its entry in the chart, as assigning it makes.
    void Series(int s, const char* from, const char* to) {
        Range(s, from, to);
        if (s < kChartMaxSeries) {
            EXPECT_EQ(ChartSeriesAdd(chart, s), kErrOk);
        }
    }
    void ThreeSeries() {
        Series(kChartSlotXRange, "A1", "A4");
        Series(0, "B1", "B4");
        Series(1, "C1", "C4");
        Series(2, "D1", "D4");
    }

    // Builds, plays onto a white picture and writes it as name.png.
    void Picture(const std::string& name) {
        Build();
        ASSERT_NE(request.list, 0u);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        RECT all{0, 0, kW, kH};
        SelectClipRgn(dc_, 0);
        FillRect(dc_, &all, white);
        DeleteObject(white);
        Paint().applied = RECT{-1, -1, -1, -1};
        ChartPicture picture;
        picture.list = request.list;
        picture.markerRefX = static_cast<uint16_t>(3 * kW);
        picture.markerRefY = static_cast<uint16_t>(3 * kH);
        ChartDlPlay(picture, 0);
        SelectClipRgn(dc_, 0);
        Paint().applied = RECT{-1, -1, -1, -1};
        colours_.clear();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ++colours_[GetPixel(dc_, x, y)];
        SelectObject(dc_, old_);
        std::string png;
        ASSERT_TRUE(user::ClipBitmapToPng(bmp_, &png));
        SelectObject(dc_, bmp_);
        std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "chart_types";
        std::filesystem::create_directories(dir);
        std::filesystem::path file = dir / (name + ".png");
        std::ofstream(file, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
        if (const char* shots = std::getenv("CALCORA_SHOTS")) {
            std::error_code ec;
            std::filesystem::create_directories(shots, ec);
            std::filesystem::copy_file(file, std::filesystem::path(shots) / file.filename(),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        std::string facts;
        for (const auto& [c, n] : colours_) {
            if (n < 20) continue;
            char buf[48];
            std::snprintf(buf, sizeof buf, " %06lx:%d", static_cast<unsigned long>(c & 0xFFFFFF), n);
            facts += buf;
        }
        RecordProperty(name, facts);
    }
    // Pixels of other colours than white, and how many colours cover at
    // least n pixels.
    int Ink() const {
        int n = 0;
        for (const auto& [c, count] : colours_) n += c != RGB(255, 255, 255) ? count : 0;
        return n;
    }
    int Pixels(COLORREF c) const {
        auto it = colours_.find(c);
        return it == colours_.end() ? 0 : it->second;
    }
    int Colours(int atLeast) const {
        int n = 0;
        for (const auto& [c, count] : colours_) n += count >= atLeast && c != RGB(255, 255, 255);
        return n;
    }

    // The boxes of the bars a series' marks chunk holds (x0, y0, x1, y1
    // as written, low to high).
    struct Box {
        int x0, y0, x1, y1;
        int Width() const { return x1 - x0; }
        int Height() const { return y1 - y0; }
    };
    std::vector<Box> Bars(int series) const {
        std::vector<Box> out;
        for (const auto& r : Element(static_cast<uint16_t>(93 + 2 * series))) {
            if (r.op != kDlRect5 || !(r.flags & kDlFlagActive)) continue;
            int x0 = r.Word(0), y0 = r.Word(1), x1 = r.Word(2), y1 = r.Word(3);
            out.push_back(Box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
        }
        return out;
    }

    HDC screen_ = 0, dc_ = 0;
    HBITMAP bmp_ = 0;
    HGDIOBJ old_ = 0;
    std::map<COLORREF, int> colours_;
};

void ManualBounds(uint8_t* chart, int axis, long double lo, long double hi) {
    chart[kChartOffAxisFlags + axis] |= kChartAxisManualLow | kChartAxisManualHigh;
    ChartRealSet(chart + kChartOffManualLow + 10 * axis, lo);
    ChartRealSet(chart + kChartOffManualHigh + 10 * axis, hi);
}

TEST_F(ChartPictureTest, EveryChartTypeIsDrawn) {
    struct Case {
        const char* name;
        uint8_t type;
        void (*options)(ChartPictureTest*, uint8_t* chart);
    };
    const Case cases[] = {
        {"0_line", kChartLine, nullptr},
        {"0_line_log", kChartLine, [](ChartPictureTest*, uint8_t* c) { c[kChartOffScaleType + 1] = 1; }},
        {"0_line_manual_bounds", kChartLine, [](ChartPictureTest*, uint8_t* c) { ManualBounds(c, 1, 12, 28); }},
        {"1_bar", kChartBar, nullptr},
        {"1_bar_horizontal", kChartBar, [](ChartPictureTest*, uint8_t* c) { c[kChartOffOrientation] = 1; }},
        {"1_bar_horizontal_3d", kChartBar,
         [](ChartPictureTest*, uint8_t* c) {
             c[kChartOffOrientation] = 1;
             c[kChartOffFrameFlags] = kChartFrame3D;
         }},
        {"1_bar_3d", kChartBar, [](ChartPictureTest*, uint8_t* c) { c[kChartOffFrameFlags] = kChartFrame3D; }},
        {"1_bar_depth", kChartBar,
         [](ChartPictureTest*, uint8_t* c) { c[kChartOffFrameFlags] = kChartFrameDepth; }},
        // Six long legends below the plot need two rows.
        {"1_bar_two_legend_rows", kChartBar, [](ChartPictureTest*, uint8_t* c) { c[kChartOffPlacement + 2] = 0; }},
        {"1_bar_value_table", kChartBar,
         [](ChartPictureTest*, uint8_t* c) { c[kChartOffFrameFlags] = kChartFrameValueTable; }},
        {"2_xy", kChartXY, nullptr},
        {"3_stacked_bar", kChartStackedBar, nullptr},
        {"3_stacked_bar_horizontal", kChartStackedBar,
         [](ChartPictureTest*, uint8_t* c) { c[kChartOffOrientation] = 1; }},
        {"3_stacked_bar_percent", kChartStackedBar, [](ChartPictureTest*, uint8_t* c) { c[kChartOffPercent] = 1; }},
        {"4_pie", kChartPie, nullptr},
        // The slices' colours come from a range whose first value is
        // above 100: that slice is exploded.
        {"4_pie_exploded", kChartPie, [](ChartPictureTest*, uint8_t* c) { c[kChartOffSeriesColour] = 255; }},
        {"5_hlco", kChartHLCO, nullptr},
        {"5_hlco_volume_below", kChartHLCO,
         [](ChartPictureTest*, uint8_t* c) { c[kChartOffFrameFlags] = kChartFrameValueTable; }},
        {"6_bar_variant", kChartBarVariant, nullptr},
        {"7_mixed", kChartMixed, nullptr},
        {"8_radar", kChartRadar, nullptr},
        {"9_reserved", 9, nullptr},
        {"10_hlco_variant", kChartHLCOVariant, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(chart, 0, sizeof chart);
        ChartRecordInit(chart);
        SlotNodes().clear();
        Type(c.type);
        std::string name = c.name;
        if (c.type == kChartMixed) chart[kChartOffSeriesFormat + 0] = kSeriesFormatBar;
        if (c.options) c.options(this, chart);
        if (c.type == kChartHLCO || c.type == kChartHLCOVariant) {
            Series(kChartSlotXRange, "A1", "A4");
            Series(0, "F1", "F4");
            Series(1, "G1", "G4");
            Series(2, "H1", "H4");
            Series(3, "I1", "I4");
            Series(4, "J1", "J4");
        } else if (c.type == kChartXY) {
            Series(kChartSlotXRange, "K1", "K4");
            Series(0, "B1", "B4");
            Series(1, "C1", "C4");
        } else if (c.type == kChartPie) {
            Series(kChartSlotXRange, "A1", "A4");
            Series(0, "B1", "B4");
            if (name == "4_pie_exploded") Range(0, "L1", "L4", 2);
        } else {
            ThreeSeries();
        }
        if (c.type == kChartMixed) {
            // A new mixed chart makes its first three series bars; the user
            // turns series 1 and 2 into lines.
            for (int s : {1, 2}) ChartSeriesFind(chart, s)[kSeriesOffFormat] = 0;
        }
        bool sixSeries = name == "1_bar_two_legend_rows";
        if (sixSeries) {
            Series(3, "B1", "B4");
            Series(4, "C1", "C4");
            Series(5, "D1", "D4");
        }
        Texts(c.type == kChartPie ? 0 : sixSeries ? 6 : 3, sixSeries);
        ASSERT_NO_FATAL_FAILURE(Picture(name));
        EXPECT_FALSE(request.state & kRequestStateFailed);
        if (c.type == 9) {
            EXPECT_EQ(Ink(), 0) << "a reserved chart shows nothing";
            continue;
        }
        EXPECT_GT(Ink(), 2000);
        // The series' own colours: red, green and blue for the first three,
        // yellow, magenta and cyan for the next.
        const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
        bool barType = c.type == kChartBar || c.type == kChartStackedBar || c.type == kChartBarVariant;
        int least = barType ? 1000 : 100;   // a series in depth hides behind the others
        if (barType || c.type == kChartLine || c.type == kChartRadar || c.type == kChartXY) {
            EXPECT_GE(Pixels(kRed), least);
            EXPECT_GE(Pixels(kGreen), least);
            if (name == "0_line_manual_bounds") {
                // Only its legend sample shows.
                EXPECT_LT(Pixels(kBlue), 30) << "the series wholly below the manual low is cut away";
            } else if (c.type != kChartXY) {
                EXPECT_GE(Pixels(kBlue), least);
            }
        }
        if (name == "1_bar_two_legend_rows") {
            for (COLORREF more : {RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255)}) EXPECT_GE(Pixels(more), least);
        }
        if (c.type == kChartHLCO || c.type == kChartHLCOVariant) {
            EXPECT_GE(Pixels(RGB(255, 0, 255)), 2000) << "the volume bars";
        }
        if (c.type == kChartPie) {
            EXPECT_GE(Colours(2000), 4) << "four slices in four colours";
        }
        if (name == "5_hlco_volume_below") {
            // The volume bars take the lower third of the plot, the
            // high-low lines the two thirds above.
            const uint8_t* plot = chart + kChartOffPlacementParams + 8 * 3;
            int top = MemRd16(plot + 2), bottom = MemRd16(plot + 6);
            std::vector<Box> volume = Bars(4);
            ASSERT_EQ(volume.size(), 4u);
            int highestBar = 0, lowestLine = 65535;
            for (const Box& b : volume) highestBar = std::max(highestBar, b.y1);
            for (const auto& r : Element(93)) {
                if (r.op == kDlLine && (r.flags & kDlFlagActive)) {
                    lowestLine = std::min<int>({lowestLine, r.Word(1), r.Word(3)});
                }
            }
            EXPECT_LT(lowestLine, 65535);
            EXPECT_LE(highestBar, lowestLine);
            EXPECT_LT(highestBar, bottom + (top - bottom) / 2);
            EXPECT_GT(lowestLine, bottom + (top - bottom) / 4);
        }
        if (c.type == kChartMixed) {
            // Series 0 is a bar per quarter, alone in the middle of its
            // category slot; series 1 and 2 are lines whose points lie at
            // the same middles, as high as their values.
            std::vector<Box> bars = Bars(0);
            ASSERT_EQ(bars.size(), 4u);
            auto middle = [&](int q) { return (bars[q].x0 + bars[q].x1) / 2; };
            for (int q = 1; q < 4; ++q) EXPECT_NEAR(middle(q) - middle(q - 1), middle(1) - middle(0), 2);
            const int values[2][4] = {{20, 12, 28, 18}, {5, 8, 6, 9}};
            for (int s : {1, 2}) {
                SCOPED_TRACE(s);
                EXPECT_TRUE(Bars(s).empty()) << "a line series draws no boxes";
                std::vector<std::pair<int, int>> points;   // the end of each segment
                for (const auto& r : Element(static_cast<uint16_t>(93 + 2 * s))) {
                    if (r.op == kDlLine) points.emplace_back(r.Word(2), r.Word(3));
                }
                ASSERT_EQ(points.size(), 4u) << "one segment per quarter, the first one hidden";
                for (int q = 0; q < 4; ++q) {
                    EXPECT_NEAR(points[q].first, middle(q), 2);
                    if (q > 0) {
                        // Heights follow the values through the one value axis.
                        int dv = values[s - 1][q] - values[s - 1][0];
                        int dy = points[q].second - points[0].second;
                        EXPECT_TRUE(dv == 0 ? dy == 0 : (dv > 0) == (dy > 0)) << q;
                    }
                }
                EXPECT_NEAR(points[1].second - points[0].second,
                            (points[2].second - points[0].second) * (values[s - 1][1] - values[s - 1][0]) /
                                (values[s - 1][2] - values[s - 1][0]),
                            4);
            }
        }
        bool threeD = chart[kChartOffFrameFlags] == kChartFrame3D;
        bool plainBars =
            (c.type == kChartBar || c.type == kChartStackedBar) && (chart[kChartOffFrameFlags] == 0 || threeD);
        if (!plainBars) continue;
        // Series 0 holds 10, 25, 15, 30: one bar per quarter, as long as
        // its value, all equally thick.
        std::vector<Box> bars = Bars(0);
        ASSERT_EQ(bars.size(), 4u);
        bool across = chart[kChartOffOrientation] & 1;
        auto length = [&](const Box& b) { return across ? b.Width() : b.Height(); };
        auto thickness = [&](const Box& b) { return across ? b.Height() : b.Width(); };
        for (const Box& b : bars) EXPECT_NEAR(thickness(b), thickness(bars[0]), 2);
        if (!chart[kChartOffPercent]) {
            EXPECT_LT(length(bars[0]), length(bars[2]));
            EXPECT_LT(length(bars[2]), length(bars[1]));
            EXPECT_LT(length(bars[1]), length(bars[3]));
            EXPECT_NEAR(length(bars[3]) * 10.0 / 30, length(bars[0]), 40);
        }
        // The bars lie inside the plot frame and grow from the category
        // axis: its bottom edge, on horizontal charts its left edge.
        // The plot frame element: a box on flat charts, the walls' edges
        // on 3-D charts.
        int left = 65535, top = 0, right = 0, bottom = 65535;
        for (const auto& r : Element(2)) {
            if (r.op != (threeD ? kDlLine : kDlRect1b)) continue;
            left = std::min<int>({left, r.Word(0), r.Word(2)}), right = std::max<int>({right, r.Word(0), r.Word(2)});
            bottom = std::min<int>({bottom, r.Word(1), r.Word(3)}), top = std::max<int>({top, r.Word(1), r.Word(3)});
        }
        ASSERT_LT(left, right) << "the plot frame";
        for (const Box& b : bars) {
            EXPECT_GE(b.x0, left - 2);
            EXPECT_LE(b.x1, right + 2);
            EXPECT_GE(b.y0, bottom - 2);
            EXPECT_LE(b.y1, top + 2);
            if (!threeD) {
                EXPECT_NEAR(across ? b.x0 : b.y0, across ? left : bottom, 2) << "a bar starts at the category axis";
            }
        }
        // Quarter 1 comes first: leftmost, on horizontal charts topmost.
        EXPECT_TRUE(across ? bars[0].y0 > bars[3].y1 : bars[0].x1 < bars[3].x0);
        auto start = [&](const Box& b) { return across ? b.x0 : b.y0; };
        auto end = [&](const Box& b) { return across ? b.x1 : b.y1; };
        if (c.type == kChartStackedBar) {
            // Each stack's top series starts where the one below ends; with
            // percent every stack reaches the same height.
            std::vector<Box> middle = Bars(1), last = Bars(2);
            ASSERT_EQ(last.size(), 4u);
            for (int q = 0; q < 4; ++q) {
                EXPECT_NEAR(start(middle[q]), end(bars[q]), 2);
                EXPECT_NEAR(start(last[q]), end(middle[q]), 2);
                if (chart[kChartOffPercent]) {
                    EXPECT_NEAR(end(last[q]), end(last[0]), 2);
                }
            }
        }
    }
}

}  // namespace
}  // namespace chart_tests
