// The pane's paint draws the sheet's objects over its cells, where their
// cells are, clipped to what the paint redraws.
#include <gtest/gtest.h>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/tests/layer_fixture.h"
#include "display/device/device.h"
#include "display/paint/paintctx.h"
#include "display/paint/panepaint.h"
#include "display/state/hooks.h"
#include "platform/gdi/gdi.h"

namespace {

// Paints the pane into a 400 by 300 memory bitmap. SetUp hooks the draw layer's painter into the
// display, so a single PanePaint call draws the cells and then the objects a test has put on the
// sheet. The tests find the expected place with CellsRect and read single pixels with At.
class PanePaintObjects : public drawtest::DrawLayerTest {
protected:
    static constexpr int kW = 400, kH = 300;
    void SetUp() override {
        DrawLayerTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked for here before going on.
        if (HasFatalFailure()) return;
        screen_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(0);
        // The bitmap is made to match the screen, since a new memory DC starts with a monochrome
        // bitmap and one made to match it would have no colours.
        bmp_ = CreateCompatibleBitmap(screen_, kW, kH);
        // The earlier bitmap is kept because a bitmap cannot be deleted while it is selected;
        // TearDown selects the old one back first.
        old_ = SelectObject(dc_, bmp_);
        ASSERT_EQ(DevicePathBufferAlloc(), kErrOk);
        // The base fixture's pane is 800 by 600; it is cut down to the size of the bitmap.
        pane_.pane = RECT{0, 0, kW, kH};
        hooks_ = DisplayHooksGet();
        DisplayHooks h = hooks_;
        h.drawnObjectsPaint = DrawLayerPaneObjectsPaint;
        DisplayHooksSet(h);
    }
    void TearDown() override {
        DisplayHooksSet(hooks_);
        PaintContextRelease();
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
        DeleteDC(screen_);
        DrawLayerTest::TearDown();
    }
    COLORREF At(int x, int y) {
        // GetPixel gives no colour outside the clip region, and a paint may leave one set, so it
        // is removed before reading.
        SelectClipRgn(dc_, 0);
        return GetPixel(dc_, x, y);
    }
    // The client pixel rectangle of the cells c1..c2, r1..r2.
    RECT CellsRect(int c1, int r1, int c2, int r2) {
        PaneLayout l;
        PaneLayoutCompute(pane_, &l);
        // Offsets are counted from column and row 0 with topRow left out, so in a scrolled pane
        // the caller names rows by their place on the screen.
        const int x = l.scrollLeft + ColSpanPixels(pane_, 0, c1), y = l.scrollTop + RowSpanPixels(pane_, 0, r1);
        // The end of a span is exclusive, hence the + 1: columns 1 to 2 are measured from 1 to 3,
        // which at 72 pixels a column is 144.
        return RECT{x, y, x + ColSpanPixels(pane_, c1, c2 + 1), y + RowSpanPixels(pane_, r1, r2 + 1)};
    }
    HDC screen_ = 0, dc_ = 0;
    HBITMAP bmp_ = 0;
    HGDIOBJ old_ = 0;
    DisplayHooks hooks_;
};

TEST_F(PanePaintObjects, AFilledRectangleCoversItsCellsAndFollowsTheScroll) {
    DrawObject* o = Put(0, DrawShapeCreateBox(DrawSubtype::kRectangle, 0, 0, 100, 100), DrawSubtype::kRectangle);
    ASSERT_NE(o, nullptr);
    DrawObjAnchorToRange(Cells(1, 2, 2, 4), o, 0);
    DrawObjPosition p = DrawObjPositionGet(o);
    p.width = p.height = 100;   // object space 0..100 spans the range
    DrawObjPositionPut(o, p);
    o->fillPattern = kPatternSolid;
    o->fillColour = kPaletteRed;
    PanePaint(dc_, pane_, RECT{0, 0, kW, kH});
    const RECT r = CellsRect(1, 2, 2, 4);
    const COLORREF red = PaintColorRgb(kPaletteRed);
    EXPECT_EQ(At((r.left + r.right) / 2, (r.top + r.bottom) / 2), red) << "over its cells";
    EXPECT_NE(At(r.left - 3, (r.top + r.bottom) / 2), red) << "not left of them";
    EXPECT_NE(At((r.left + r.right) / 2, r.bottom + 3), red) << "not below them";

    // One row scrolled: it is drawn one row higher.
    pane_.topRow = 1;
    PanePaint(dc_, pane_, RECT{0, 0, kW, kH});
    // With row 1 at the top, the object's rows 2 to 4 stand where rows 1 to 3 stood before.
    const RECT s = CellsRect(1, 1, 2, 3);
    EXPECT_EQ(At((s.left + s.right) / 2, s.top + 2), red);
    // This spot was red after the first paint, so the second one must also have painted the cells
    // over the old picture.
    EXPECT_NE(At((s.left + s.right) / 2, s.bottom + 2), red);
}

TEST_F(PanePaintObjects, HiddenDrawingsShowOnlyRangeFramesAddinsAndWindows) {
    DrawObject* o = Put(0, DrawShapeCreateBox(DrawSubtype::kRectangle, 0, 0, 100, 100), DrawSubtype::kRectangle);
    ASSERT_NE(o, nullptr);
    DrawObjAnchorToRange(Cells(1, 1, 2, 2), o, 0);
    DrawObjPosition p = DrawObjPositionGet(o);
    p.width = p.height = 100;
    DrawObjPositionPut(o, p);
    o->fillPattern = kPatternSolid;
    o->fillColour = kPaletteRed;
    // The flag belongs to the whole sheet's list and is added to those already there; a plain
    // rectangle is not among the kinds still shown.
    SheetObjectList(0)->flags |= kObjHeaderHidden;
    PanePaint(dc_, pane_, RECT{0, 0, kW, kH});
    const RECT r = CellsRect(1, 1, 2, 2);
    EXPECT_NE(At((r.left + r.right) / 2, (r.top + r.bottom) / 2), PaintColorRgb(kPaletteRed));
}

}  // namespace

namespace {

// Ink in a band of the picture (the text's, not the white of the cells or
// the block's fill).
int Dark(HDC dc, int left, int top, int right, int bottom) {
    SelectClipRgn(dc, 0);
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // White adds up to 765 and only sums below 200 count, so the pale edges of smoothed
            // letters are left out: a grey of 60 counts with 180, one of 70 does not with 210.
            n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200 ? 1 : 0;
        }
    return n;
}

TEST_F(PanePaintObjects, AJustifiedTextBlockSetsALineEndingInAFullStopFlushLeft) {
    FmtFontDesc d = testsupport::FontDesc(10, 0, "Arial");
    // The alignment sits above the two lowest bits of the code, so the value is shifted by 2.
    d.orientationCode = 5 << 2;   // justified
    const int font = FmtFontFind(&d, 0);
    ASSERT_GE(font, 0);
    DrawObject* o = Put(0, DrawObjCreate(kDrawKindTextObject), DrawSubtype::kTextBlock);
    ASSERT_NE(o, nullptr);
    DrawObjAnchorToRange(Cells(1, 1, 3, 6), o, 0);
    o->fontId = static_cast<uint16_t>(font);
    o->fillPattern = 0;
    // Hard breaks give four lines, of which the second is a single short word ending in a full
    // stop.
    DrawObjSetText(o, "Salg per kvartal og region\r\nSlutt.\r\nen to tre fire fem seks\r\nsiste linje");
    PanePaint(dc_, pane_, RECT{0, 0, kW, kH});
    const RECT r = CellsRect(1, 1, 3, 6);
    const int mid = (r.left + r.right) / 2;
    // Pixels allowed for a line of this font. The second line's band runs from r.top + 20 up to
    // r.top + 34, with 2 pixels left out at both ends to keep clear of its neighbours.
    const int line = 18;
    // Line 2 ("Slutt.") has nothing in the box's right half; line 1, spread
    // over the width, has.
    EXPECT_GT(Dark(dc_, mid, r.top + 2, r.right - 2, r.top + line), 0) << "the first line reaches the right";
    EXPECT_EQ(Dark(dc_, mid, r.top + line + 2, r.right - 2, r.top + 2 * line - 2), 0) << "\"Slutt.\" stays left";
    // Ink on the left of the same band shows that the line was drawn at all, so the empty right
    // half means something.
    EXPECT_GT(Dark(dc_, r.left + 2, r.top + line + 2, mid, r.top + 2 * line - 2), 0);
    drawtest::ShotOf(dc_, kW, kH, "justified_text_block");
}

}  // namespace

namespace {

TEST_F(PanePaintObjects, AChartAnchoredOverMoreThanAThousandRowsShowsOnlyItsBox) {
    static int played = 0;
    played = 0;
    // The hooks return the addresses of these bytes, so they must outlive the calls; being static,
    // they can also be used by lambdas without captures.
    static uint8_t flags = 0, state = 0;
    DrawHooks saved = DrawHooksGet();
    DrawHooks h = saved;
    h.graphicPlay = [](void*, int) { ++played; };
    h.graphicFlags = [](void*) { return &flags; };
    h.graphicState = [](void*) { return &state; };
    DrawHooksSet(h);
    // Both charts only need a graphic that is not null; the hooks never look at what it points to.
    int graphic = 0;
    DrawObject* small = Put(0, DrawObjCreate(kDrawKindChart), DrawSubtype::kChart);
    DrawObject* tall = Put(0, DrawObjCreate(kDrawKindChart), DrawSubtype::kChart);
    ASSERT_TRUE(small && tall);
    small->graphic = tall->graphic = &graphic;
    DrawObjAnchorToRange(Cells(0, 10, 1, 14), small, 0);
    DrawObjAnchorToRange(Cells(3, 1, 4, 1200), tall, 0);
    tall->fillPattern = kPatternSolid;
    tall->fillColour = kPaletteRed;
    PanePaint(dc_, pane_, RECT{0, 0, kW, kH});
    EXPECT_EQ(played, 1) << "only the small chart's contents are drawn";
    // The tall range goes far below the bitmap, so only its first rows are measured; the middle of
    // the whole range would lie outside the picture.
    const RECT r = CellsRect(3, 1, 4, 6);
    EXPECT_EQ(At((r.left + r.right) / 2, (r.top + r.bottom) / 2), PaintColorRgb(kPaletteRed)) << "the tall one's filled box";
    DrawHooksSet(saved);
}

}  // namespace
