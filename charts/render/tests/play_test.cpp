// The renderer playing hand-written lists onto the screen device: what the
// records say is what the pixels show, and capture mode turns the same
// walk into element shapes.
#include <gtest/gtest.h>

#include <vector>

#include "charts/builder/elements.h"
#include "charts/render/dlist.h"
#include "charts/render/geometry.h"
#include "charts/render/play.h"
#include "charts/render/tests/recorder.h"
#include "core/memory/farmem.h"
#include "display/device/tests/canvas.h"
#include "testsupport/memory_fixture.h"

namespace {

// Virtual units of a device pixel on the 240 x 160 canvas.
constexpr int kVx = 65536 / 240;

class Renderer : public DeviceCanvas {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        DeviceCanvas::SetUp();
        ChartDeviceRoutinesInstall();
        ChartDlW() = ChartDlWriter{};
        ChartElementsReset();
        head_ = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
        ASSERT_NE(head_, nullptr);
        ChartElements().head = head_;
        picture_.list = ChartDlFarOf(head_);
        // The 4,096-unit square fills the canvas.
        GfxDevice().scale(DevPt(kW, kH), 4096, 4096);
    }
    void TearDown() override {
        ChartShapesFree(picture_);
        ChartDlFreeAll(head_);
        EXPECT_EQ(ChartDlBlocksAlive(), 0);
        DeviceChartRoutinesSet(nullptr, nullptr);
        DeviceCanvas::TearDown();
        testsupport::EndMemory();
    }
    static void Begin(uint16_t code) { ASSERT_NE(ChartElementBegin(code, 6, ChartEstimateInput{}), nullptr); }
    // Canvas pixel of a virtual point.
    static int Px(int vx) { return vx * kW / 65536; }
    static int Py(int vy) { return (4095 - vy / 16) * kH / 4096; }

    // A frame filled red, a black line across, red square markers, a
    // filled triangle and a quarter pie.
    void WriteChart() {
        Begin(2);
        ChartDlStyle frame;
        frame.lineColour = kPaletteBlack;
        frame.fillBack = kPaletteRed;
        frame.fillFore = kPaletteRed;
        frame.fillPattern = kPatternSolid;
        ChartDlPutStyle(kDlFlagsVisible, frame);
        ChartDlPutBox(kDlRect5, 4 * 4096, 4 * 4096, 8 * 4096, 8 * 4096, kDlFlagsVisible);
        ChartDlPutImmediate(kDlFrameStyle, kDlFlagsVisible, 1);
        ChartDlPutByte(kDlFrameColour, kDlFlagsVisible, kPaletteBlack);
        ChartDlPutBox(kDlFrame, 4 * 4096, 4 * 4096, 8 * 4096, 8 * 4096, kDlFlagsVisible);
        Begin(93);
        ChartDlPutByte(kDlLineColour, kDlFlagsVisible, kPaletteBlack);
        ChartDlPutBox(kDlLine, 0, 40000, 65535, 40000, kDlFlagsVisible);
        ChartDlPutBox(kDlLine, 0, 50000, 65535, 50000, 0);   // hidden: stays in the list
        Begin(138);
        ChartDlPutByte(kDlLineColour, kDlFlagsVisible, kPaletteRed);
        ChartDlPutImmediate(kDlSymbol, kDlFlagsVisible, 10);
        ChartDlPutWordPair(kDlMarkAt, 48000, 20000, kDlFlagsVisible);
        Begin(161);
        ChartDlStyle fill;
        fill.fillBack = kPaletteRed;
        fill.fillFore = kPaletteRed;
        ChartDlPutStyle(kDlFlagsVisible, fill);
        const uint16_t tri[6] = {40000, 50000, 60000, 50000, 50000, 62000};
        ChartDlPutPolygon(kDlPolygon0, kDlFlagsVisible, tri, 3);
        const uint16_t pie[5] = {16 * 400, 10000, 56000, 0, 900};
        ChartDlPutWords(0x96, kDlFlagsVisible, pie, 5);
    }
    uint8_t* head_ = nullptr;
    ChartPicture picture_;
};

TEST_F(Renderer, AListDrawsWhatItsRecordsSay) {
    picture_.markerRefX = picture_.markerRefY = 512;   // markers of 24 units: 1.4 pixels a side
    WriteChart();
    ChartDlPlay(picture_, 0);
    Shot("chart_list");
    struct Spot {
        const char* what;
        int x, y;
        COLORREF want;
    } spots[] = {
        {"inside the frame", Px(6 * 4096), Py(6 * 4096), RGB(255, 0, 0)},
        {"the line", 120, Py(40000), RGB(0, 0, 0)},
        {"above the line", 120, Py(40000) - 3, RGB(255, 255, 255)},
        {"the hidden line", 120, Py(50000), RGB(255, 255, 255)},
        {"the marker", Px(48000), Py(20000), RGB(255, 0, 0)},
        {"inside the triangle", Px(50000), Py(53000), RGB(255, 0, 0)},
        {"outside the triangle", Px(41000), Py(60000), RGB(255, 255, 255)},
        {"inside the quarter pie", Px(10000) + 10, Py(56000) - 6, RGB(255, 0, 0)},
        {"the other quarters", Px(10000) - 10, Py(56000) + 6, RGB(255, 255, 255)},
    };
    for (const Spot& s : spots) EXPECT_EQ(At(s.x, s.y), s.want) << s.what << " at " << s.x << "," << s.y;
    EXPECT_EQ(At(Px(4 * 4096), Py(6 * 4096)), RGB(0, 0, 0)) << "the frame's edge";
}

TEST_F(Renderer, OutlineFramesLeaveTheChartFrameUnfilled) {
    WriteChart();
    ChartDlPlay(picture_, kPlayOutlineFrames);
    EXPECT_EQ(At(Px(6 * 4096), Py(6 * 4096)), RGB(255, 255, 255));
    EXPECT_TRUE(Inked(Px(4 * 4096), Py(6 * 4096)));
    EXPECT_EQ(At(Px(50000), Py(53000)), RGB(255, 0, 0));   // other elements still fill
}

TEST_F(Renderer, NoListOrNoDrawnElementsDrawsNothing) {
    ChartPicture none;
    ChartDlPlay(none, 0);
    ChartDlPlay(none, kPlayCapture);
    EXPECT_EQ(none.shapes, nullptr);
    ChartDlPlay(picture_, 0);
    ChartDlPlay(picture_, kPlayCapture);
    EXPECT_EQ(Ink(), 0);
    EXPECT_EQ(picture_.shapes, nullptr);
}

TEST_F(Renderer, TextsGoToTheDeviceWithTheirAlignmentFontAndDirection) {
    Begin(244);
    ChartDlTextAttrs flat{3, 0x15, 0};            // bottom (5), centred (2 << 3)
    ChartDlPutText(&flat, kDlFlagsVisible, 4000, 60000, "Quarterly sales", 15);
    ChartDlTextAttrs up{4, 0, 900};
    ChartDlPutText(&up, kDlFlagsVisible, 60000, 30000, "Units", 5);
    ChartDlTextAttrs slant{4, 0, 450};
    ChartDlPutText(&slant, kDlFlagsVisible, 100, 200, "Slant", 5);
    ChartDlPutText(nullptr, kDlFlagsVisible, 100, 200, "", 0);   // inactive: not drawn
    geotest::Recorder r;
    ChartDlPlay(picture_, 0);
    std::vector<geotest::Call> texts, matrices;
    for (const auto& c : geotest::Calls()) {
        if (c.kind == 't') texts.push_back(c);
        if (c.kind == 'x') matrices.push_back(c);
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Quarterly sales");
    EXPECT_EQ(texts[0].x, 4000 / 16);
    EXPECT_EQ(texts[0].y, 4095 - 60000 / 16);
    EXPECT_EQ(texts[0].flags, static_cast<int>(TA_CENTER | TA_BOTTOM));
    EXPECT_EQ(texts[0].words[0], 3);
    EXPECT_EQ(texts[1].text, "Units");
    EXPECT_EQ(texts[1].flags, static_cast<int>(TA_LEFT | TA_TOP));
    // 0 and 900 set the matrix; 450 leaves it as it was.
    ASSERT_EQ(matrices.size(), 2u);
    EXPECT_EQ(matrices[0].words[0], 256);
    EXPECT_EQ(matrices[0].words[3], 256);
    EXPECT_EQ(matrices[1].words[0], 0);
    EXPECT_NE(matrices[1].words[1], 0);
}

TEST_F(Renderer, AnUprightTextReadsUpwardsOnTheScreen) {
    // The device turns text by its matrix: the baseline of an upright text
    // points up the screen (device y grows downwards) and its lines follow
    // to the right.
    Begin(192);
    ChartDlPutWord(kDlTextAngle, 900, kDlFlagsVisible);
    ChartDlPlay(picture_, 0);
    const int16_t* m = Dev().g.textDir;
    EXPECT_EQ(m[0], 0);
    EXPECT_LT(m[2], 0);
    EXPECT_GT(m[1], 0);
    EXPECT_EQ(m[3], 0);
}

TEST_F(Renderer, CaptureTurnsEveryShapeIntoAnElementShape) {
    WriteChart();
    ChartDlPlay(picture_, kPlayCapture);
    EXPECT_EQ(Ink(), 0);
    struct Want {
        uint8_t type;
        uint16_t part, index;
        int16_t bounds[4];
    } wants[] = {
        {kShapeRect, 10, 0, {1024, 2047, 2048, 3071}},
        {kShapeLine, 0, 0, {0, 1595, 4095, 1595}},
        {kShapeMarker, 0, 0, {2997, 2842, 3003, 2848}},
        {kShapePolygon, 1, 0, {2500, 220, 3750, 970}},
        {kShapeOpenArc, 1, 0, {625, 195, 1025, 595}},   // the quarter above and right of the centre
    };
    const uint8_t* s = picture_.shapes;
    for (const Want& w : wants) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s[kShapeOffType], w.type);
        EXPECT_EQ(MemRd16(s + kShapeOffPart), w.part) << int(w.type);
        EXPECT_EQ(MemRd16(s + kShapeOffIndex), w.index) << int(w.type);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(static_cast<int16_t>(MemRd16(s + kShapeOffBounds + 2 * i)), w.bounds[i], 1)
                << int(w.type) << " bound " << i;
        s = ChartShapeNext(s);
    }
    EXPECT_EQ(s, nullptr);
    const uint8_t* rect = picture_.shapes;
    EXPECT_EQ(rect[kShapeOffFlags], kShapeFilled | kShapeFramed);
    EXPECT_EQ(MemRd16(rect + kShapeOffSize), 38);
    EXPECT_EQ(ChartShapeNext(rect)[kShapeOffFlags], 0);   // a line is never filled
    // The lock keeps what was captured.
    picture_.captureLock = 1;
    ChartDlPlay(picture_, kPlayCapture);
    int n = 0;
    for (const uint8_t* k = picture_.shapes; k != nullptr; k = ChartShapeNext(k)) ++n;
    EXPECT_EQ(n, 5);
}

TEST_F(Renderer, ALongAreaIsCapturedInRunsThatFitAShapeRecord) {
    Begin(93);
    const uint32_t n = 16383;
    std::vector<uint16_t> xy(2 * n);
    for (uint32_t i = 0; i < n; ++i) {
        xy[2 * i] = static_cast<uint16_t>(i * 4);
        xy[2 * i + 1] = static_cast<uint16_t>(1000 + (i % 2) * 100);
    }
    ASSERT_EQ(ChartDlPutPolygon(kDlPolygon6, kDlFlagsVisible, xy.data(), n), kErrOk);
    ChartDlPlay(picture_, kPlayCapture);
    uint32_t total = 0;
    int runs = 0;
    for (const uint8_t* s = picture_.shapes; s != nullptr; s = ChartShapeNext(s)) {
        EXPECT_EQ(s[kShapeOffType], kShapePolygon);
        uint32_t points = MemRd16(s + kShapeOffData);
        EXPECT_LE(points, kShapeMaxPoints);
        EXPECT_EQ(MemRd16(s + kShapeOffSize), 4 * (points + 6));
        total += points;
        ++runs;
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(total, n + 1);   // the runs share one point
}

}  // namespace

namespace {

TEST_F(Renderer, ABrokenListStopsThePlayInsteadOfReadingPastItsBlocks) {
    // A record whose length runs past its chunk, and a chunk whose link
    // back leads to its own head entry again.
    Begin(2);
    uint8_t* w = ChartDlWritePtr();
    w[0] = kDlPolygon6;
    w[1] = kDlFlagsVisible;
    MemWr16(w + 2, 0xFFF0);
    Begin(3);
    ChartDlPutBox(kDlLine, 0, 30000, 65535, 30000, kDlFlagsVisible);
    uint8_t* chunk = ChartElementFind(3) - 4;
    uint8_t* data = nullptr;
    uint32_t n = ChartDlBlockData(chunk, &data);
    MemWr32(data + n - kDlLinkBytes + 2, ChartDlFarOf(head_ + 3 * kDlLinkBytes));
    ChartDlPlay(picture_, 0);
    EXPECT_EQ(Ink(), 0);   // the play ended at the broken record
    // Without the broken record the loop is cut short by the link count.
    ChartElementFree(2);
    ChartDlPlay(picture_, 0);
    EXPECT_GT(InkIn(RECT{100, Py(30000) - 1, 140, Py(30000) + 2}), 0);
}

}  // namespace

namespace {

TEST_F(Renderer, ASideOfA3DSectorIsTheArcAndTheSameArcMovedDown) {
    Begin(93);
    ChartDlStyle fill;
    fill.fillBack = kPaletteRed;
    fill.fillFore = kPaletteRed;
    ChartDlPutStyle(kDlFlagsVisible, fill);
    // The front half of a pie's rim: 1800 to 3600, 10 device units deep.
    const uint16_t side[7] = {16 * 1600, 16 * 800, 32768, 32768, 1800, 3600, 16 * 400};
    ChartDlPutWords(0xA5, kDlFlagsVisible, side, 7);
    ChartDlPlay(picture_, 0);
    Shot("sector_side");
    // Centre (2048, 2047) in units; the rim runs below it from 2047 + 800
    // to 2047 + 800 + 400 at the bottom of the ellipse.
    int x = kW / 2;
    auto row = [](int units) { return units * kH / 4096; };
    EXPECT_TRUE(Inked(x, row(2047 + 800 + 200)));
    EXPECT_FALSE(Inked(x, row(2047 + 800 + 400) + 3));
    EXPECT_FALSE(Inked(x, row(2047 - 800 + 100)));   // nothing on the back half
    ChartDlPlay(picture_, kPlayCapture);
    ASSERT_NE(picture_.shapes, nullptr);
    const uint8_t* s = picture_.shapes;
    EXPECT_EQ(s[kShapeOffType], kShapeSector);
    EXPECT_EQ(MemRd16(s + kShapeOffSize), 40);
    EXPECT_EQ(MemRd16(s + kShapeOffData + 8), 400);   // the depth
    EXPECT_NEAR(static_cast<int16_t>(MemRd16(s + kShapeOffBounds + 6)), 2047 + 800 + 400, 1);
}

}  // namespace

namespace {

TEST_F(Renderer, ACapturedPieSliceIsDrawnAgainAsItsOutline) {
    Begin(93);
    const uint16_t pie[5] = {16 * 400, 10000, 30000, 0, 900};
    ChartDlPutWords(0x96, kDlFlagsVisible, pie, 5);
    ChartDlPlay(picture_, kPlayCapture);
    ASSERT_NE(picture_.shapes, nullptr);
    GfxDevice().lineColour(kPaletteBlack);
    ChartShapeDraw(picture_.shapes, 1);
    Shot("captured_pie");
    int cx = Px(10000), cy = Py(30000);
    EXPECT_GT(InkIn(RECT{cx + 12, cy - 1, cx + 13, cy + 2}), 0);   // the lower edge, right of the centre
    EXPECT_FALSE(Inked(cx + 8, cy - 4));                // inside: an outline only
    EXPECT_EQ(InkIn(RECT{0, cy + 2, kW, kH}), 0);       // nothing below the centre
    EXPECT_EQ(InkIn(RECT{0, 0, cx - 2, kH}), 0);        // nor left of it
}

}  // namespace

namespace {

TEST_F(Renderer, OnlyAnActiveTakenLinkWithAPointerIsFollowed) {
    // A second chunk with a line in it, outside the head block's entries.
    uint8_t* other = ChartDlBlockAlloc(40, 0);
    ASSERT_NE(other, nullptr);
    ChartDlPutBox(kDlLine, 0, 30000, 65535, 30000, kDlFlagsVisible);
    ChartDlPutEnd();
    struct Case {
        const char* what;
        uint8_t flags;
        bool pointer;
        bool followed;
    } cases[] = {
        {"active and taken", 0xA4, true, true},
        {"active, not taken", 0x24, true, false},
        {"taken, not active", 0x84, true, false},
        {"active and taken, null", 0xA4, false, false},
    };
    for (const Case& c : cases) {
        Clear();
        ChartElementFree(2);
        Begin(2);
        ChartDlPutLink(c.flags & 0xA0, c.pointer ? ChartDlFarOf(other) : 0);
        ChartDlPlay(picture_, 0);
        EXPECT_EQ(InkIn(RECT{100, Py(30000) - 1, 140, Py(30000) + 2}) > 0, c.followed) << c.what;
    }
    ChartDlBlockFree(other);
}

}  // namespace
