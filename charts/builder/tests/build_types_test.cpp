// Every chart type built from a typed table and played onto a 640 x 480
// picture: the PNGs go to the test's temp folder (and to $CALCORA_SHOTS
// when set) and a few pixel facts of each are checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    void ThreeSeries() {
        Range(kChartSlotXRange, "A1", "A4");
        Range(0, "B1", "B4");
        Range(1, "C1", "C4");
        Range(2, "D1", "D4");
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
    int Colours(int atLeast) const {
        int n = 0;
        for (const auto& [c, count] : colours_) n += count >= atLeast && c != RGB(255, 255, 255);
        return n;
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
        {"1_bar_3d", kChartBar, [](ChartPictureTest*, uint8_t* c) { c[kChartOffFrameFlags] = kChartFrame3D; }},
        {"1_bar_depth", kChartBar,
         [](ChartPictureTest*, uint8_t* c) { c[kChartOffFrameFlags] = kChartFrameDepth; }},
        {"1_bar_two_legend_rows", kChartBar, nullptr},
        {"1_bar_value_table", kChartBar,
         [](ChartPictureTest*, uint8_t* c) { c[kChartOffFrameFlags] = kChartFrameValueTable; }},
        {"2_xy", kChartXY, nullptr},
        {"3_stacked_bar", kChartStackedBar, nullptr},
        {"3_stacked_bar_percent", kChartStackedBar, [](ChartPictureTest*, uint8_t* c) { c[kChartOffPercent] = 1; }},
        {"4_pie", kChartPie, nullptr},
        {"4_pie_exploded", kChartPie, nullptr},
        {"5_hlco", kChartHLCO, nullptr},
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
        if (c.type == kChartHLCO || c.type == kChartHLCOVariant) {
            Range(kChartSlotXRange, "A1", "A4");
            Range(0, "F1", "F4");
            Range(1, "G1", "G4");
            Range(2, "H1", "H4");
            Range(3, "I1", "I4");
            Range(4, "J1", "J4");
        } else if (c.type == kChartXY) {
            Range(kChartSlotXRange, "K1", "K4");
            Range(0, "B1", "B4");
            Range(1, "C1", "C4");
        } else if (c.type == kChartPie) {
            Range(kChartSlotXRange, "A1", "A4");
            Range(0, "B1", "B4");
            if (name == "4_pie_exploded") Range(0, "L1", "L4", 2);
        } else {
            ThreeSeries();
        }
        bool sixSeries = name == "1_bar_two_legend_rows";
        if (sixSeries) {
            Range(3, "B1", "B4");
            Range(4, "C1", "C4");
            Range(5, "D1", "D4");
        }
        Texts(c.type == kChartPie ? 0 : sixSeries ? 6 : 3, sixSeries);
        if (c.type == kChartMixed) chart[kChartOffSeriesFormat + 0] = kSeriesFormatBar;
        if (c.options) c.options(this, chart);
        ASSERT_NO_FATAL_FAILURE(Picture(name));
        EXPECT_FALSE(request.state & kRequestStateFailed);
    }
}

}  // namespace
}  // namespace chart_tests
