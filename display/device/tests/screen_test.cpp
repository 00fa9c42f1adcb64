// The screen routines of the device: clip, rectangles, attributes, text and
// pictures, with pictures of what they draw.
#include <gtest/gtest.h>

#include <cstring>

#include "display/device/tests/canvas.h"
#include "platform/kernel/memory.h"

namespace {

class DeviceScreen : public DeviceCanvas {};

TEST_F(DeviceScreen, AClipIsTransformedAndItsCornersOrdered) {
    struct Case {
        const char* what;
        void (*setup)();
        // For the mirrored case, 10 becomes -(10 - 100) = 90 and 20 becomes 80. The expected
        // rectangle has these in ascending order and one higher, as 81 and 91.
        RECT want;
    } cases[] = {
        {"identity", [] {}, {10, 30, 20, 60}},
        {"mirrored x", [] { GfxDevice().scale(DevPt(-1, 1), 1, 1); GfxDevice().translate(-100, 0); },
         {81, 30, 91, 60}},
        {"axes swapped", [] {
             // Ones off the diagonal exchange x and y, so (10, 30, 20, 60) becomes (30, 10, 60,
             // 20).
             DevMatrixRecord r{{0, kFixOne, kFixOne, 0, 0, 0}};
             GfxDevice().matrix(&r, 3);
         }, {30, 10, 60, 20}},
    };
    for (const Case& c : cases) {
        // Each case starts from the identity, so its expected corners do not depend on the case
        // before it.
        GfxDevice().identity(0);
        c.setup();
        GfxDevice().clipSet(10, 30, 20, 60);
        const RECT& r = Paint().requested;
        EXPECT_EQ(r.left, c.want.left) << c.what;
        EXPECT_EQ(r.top, c.want.top) << c.what;
        EXPECT_EQ(r.right, c.want.right) << c.what;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.what;
    }
}

TEST_F(DeviceScreen, AClipStaysInsideTheOuterClipAndAPendingUpdate) {
    // The request passes the canvas on all four sides and must be cut back to it.
    GfxDevice().clipSet(-50, -50, 500, 500);
    EXPECT_EQ(Paint().requested.right, kW);
    EXPECT_EQ(Paint().requested.left, 0);
    RECT update{100, 100, 150, 120};
    DevUpdateRectSet(&update);
    // The clip meets the update rectangle in (100, 100, 120, 120): left and bottom come from the
    // update, right from the clip.
    GfxDevice().clipSet(0, 0, 120, 200);
    EXPECT_EQ(Paint().requested.left, 100);
    EXPECT_EQ(Paint().requested.right, 120);
    EXPECT_EQ(Paint().requested.bottom, 120);
    GfxDevice().clipSet(0, 0, 50, 50);
    EXPECT_EQ(Paint().requested.right, 0);   // they do not meet
}

TEST_F(DeviceScreen, RectangleFlagsWidenSkipOrOutlineTheFill) {
    SolidFill(kPaletteRed);
    // Without flags the right and bottom edges are left out, which gives 10 x 10 = 100 pixels.
    GfxDevice().rectangle(DevPt(10, 10), DevPt(20, 20), 0);
    EXPECT_EQ(Ink(), 100);
    Clear();
    // Flag 1 takes in the right and bottom edges: 11 x 11 = 121 pixels.
    GfxDevice().rectangle(DevPt(10, 10), DevPt(20, 20), 1);
    EXPECT_EQ(Ink(), 121);
    Clear();
    GfxDevice().rectangle(DevPt(10, 10), DevPt(20, 20), 2);
    EXPECT_EQ(Ink(), 0);
    // Flag 2 suppresses the fill and 4 adds the outline. A border one pixel wide around an 11 x 11
    // block has 121 - 81 = 40 pixels. No Clear is needed before it, since the call above left no
    // ink.
    GfxDevice().rectangle(DevPt(10, 10), DevPt(20, 20), 2 | 4);
    EXPECT_EQ(Ink(), 40);   // the outline only
    EXPECT_EQ(At(15, 15), RGB(255, 255, 255));
}

TEST_F(DeviceScreen, ARectangleUnderAGeneralTransformIsAPath) {
    SolidFill(kPaletteRed);
    // 46341 is 65536 x 0.7071, the sine and cosine of 45 degrees.
    DevMatrixRecord turn{{46341, -46341, 46341, 46341, 0, 0}};   // 45 degrees
    GfxDevice().translate(120, 20);
    GfxDevice().matrix(&turn, 4);
    // The square becomes a diamond hanging from (120, 20), about 85 pixels high. The point (120,
    // 70) lies inside it. At (125, 22), two pixels below the tip, the diamond reaches only about
    // two pixels to each side, so that point stays white although the bounding box covers it.
    GfxDevice().rectangle(DevPt(0, 0), DevPt(60, 60), 0);
    EXPECT_EQ(DevPathCount(), 5);
    EXPECT_TRUE(Inked(120, 70));
    EXPECT_FALSE(Inked(125, 22));
}

TEST_F(DeviceScreen, ColoursResetWhatDependsOnThem) {
    // Style and width are set before the colour, because the checks are about the colour call
    // putting them back to 1 and 0.
    GfxDevice().lineStyle(3);
    GfxDevice().lineWidth(4);
    GfxDevice().lineColour(kPaletteRed);
    EXPECT_EQ(PaintAttrs().lineStyle, 1);
    EXPECT_EQ(PaintAttrs().lineWidth, 0);
    // Style 11 is stored as 3, the value of its low three bits.
    GfxDevice().lineStyle(11);
    EXPECT_EQ(PaintAttrs().lineStyle, 3);
    // A pattern is chosen first so that its replacement by the background call can be seen.
    GfxDevice().fillPattern(7);
    GfxDevice().fillBackground(kPaletteWhite);
    EXPECT_EQ(PaintAttrs().pattern, kPatternBackground);
    EXPECT_EQ(GfxDevice().mapping(9), 0);
    EXPECT_EQ(Dev().g.t.kind, kDevKindTextMatrix);
}

// A packed 8-bit DIB in global memory: a 4 x 4 checker of red and blue.
HGLOBAL CheckerDib(uint32_t extra = 0, uint32_t cut = 0) {
    // The plain block is 40 header bytes, two colours of 4 bytes and four rows of 4 bytes, 64 in
    // all. The parameters lengthen or shorten the block without changing what the header claims.
    // The caller frees the handle.
    uint32_t size = 40 + 2 * 4 + 4 * 4 + extra - cut;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    uint8_t header[40] = {40, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 8, 0};
    // This is the header's count of colours used. At zero, an 8-bit DIB would mean a full table of
    // 256 colours.
    header[32] = 2;
    std::memcpy(p, header, std::min<uint32_t>(40, size));
    if (size >= 48) {
        uint8_t colours[8] = {0, 0, 255, 0, 255, 0, 0, 0};
        std::memcpy(p + 40, colours, 8);
    }
    // The colour index is the parity of row plus column. Rows of 4 bytes need no padding, and the
    // size test keeps writes inside a shortened block: with cut 1 the last pixel is not written.
    for (uint32_t i = 0; i < 16 && 48 + i < size; ++i) p[48 + i] = static_cast<uint8_t>(((i / 4) + (i % 4)) & 1);
    GlobalUnlock(h);
    return h;
}

TEST_F(DeviceScreen, ADibIsStretchedIntoThePictureRectangle) {
    HGLOBAL dib = CheckerDib();
    // The rectangle runs from 20 to 61, yet the picture covers 40 x 40 pixels, up to but not
    // including 60. Each DIB pixel thus becomes a 10 x 10 square, and (25, 25) and (35, 25) fall
    // in neighbouring squares of different colours.
    DevPictureRectSet(20, 20, 61, 61);
    EXPECT_EQ(GfxDevice().picture(1, dib), 0);
    EXPECT_TRUE(At(20, 20) == RGB(255, 0, 0) || At(20, 20) == RGB(0, 0, 255));
    EXPECT_NE(At(25, 25), At(35, 25));
    EXPECT_EQ(InkIn(RECT{20, 20, 60, 60}), 40 * 40);
    // The total equals the count inside the rectangle, so nothing was drawn outside it.
    EXPECT_EQ(Ink(), 40 * 40);
    Shot("dib");
    GlobalFree(dib);
}

TEST_F(DeviceScreen, ADibThatPassesItsBlockIsRefused) {
    struct Case {
        const char* what;
        uint32_t cut;
        // Each change makes the header claim more than the 64 bytes hold: 200 colours need 800
        // bytes, the header size becomes 0x10FF = 4351, and 40 rows of 4 bytes need 160 where 16
        // exist. The first case changes nothing here, as its block is already one byte short.
        void (*spoil)(uint8_t*);
    } cases[] = {
        {"bits cut short", 1, [](uint8_t*) {}},
        {"colour table past the block", 0, [](uint8_t* p) { p[32] = 200; }},
        {"header longer than the block", 0, [](uint8_t* p) { p[0] = 0xFF; p[1] = 0x10; }},
        {"rows beyond the bits", 0, [](uint8_t* p) { p[8] = 40; }},
    };
    DevPictureRectSet(0, 0, 40, 40);
    for (const Case& c : cases) {
        HGLOBAL dib = CheckerDib(0, c.cut);
        c.spoil(static_cast<uint8_t*>(GlobalLock(dib)));
        GlobalUnlock(dib);
        EXPECT_EQ(GfxDevice().picture(1, dib), -3) << c.what;
        EXPECT_EQ(Ink(), 0) << c.what;
        GlobalFree(dib);
    }
    // A null handle gets the same answer as a damaged block.
    EXPECT_EQ(GfxDevice().picture(1, 0), -3);
}

TEST_F(DeviceScreen, AMetafilePlaysNothingOnAMetafileDcAndCannotYetPlayElsewhere) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_EQ(GfxDevice().picture(5, h), -3);
    // The handle is the same as before and its bytes were never filled in; only the device flag
    // differs between the two answers.
    Paint().deviceFlags = kDeviceMetafile;
    EXPECT_EQ(GfxDevice().picture(5, h), 0);
    EXPECT_EQ(Ink(), 0);
    GlobalFree(h);
}

TEST_F(DeviceScreen, DibColoursTurnGreyAndComeBack) {
    HGLOBAL dib = CheckerDib();
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    // The colour table starts at byte 40, after the header, with 4 bytes for each colour, so bytes
    // 40 and 44 begin the first and second colours.
    uint8_t* saved = DibToGrey(p, GlobalSize(dib));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(p[40], 76);   // red: 3 x 255 / 10
    EXPECT_EQ(p[41], 76);
    EXPECT_EQ(p[44], 25);   // blue: 255 / 10
    DibColorsRestore(p, saved);
    EXPECT_EQ(p[42], 255);
    EXPECT_EQ(p[40], 0);
    GlobalUnlock(dib);
    GlobalFree(dib);
}

TEST_F(DeviceScreen, PicturesOfCurvesArrowheadsAndTurnedText) {
    GfxDevice().lineColour(kPaletteBlack);
    for (int i = 0; i < 4; ++i) {
        GfxDevice().moveTo(DevPt(10, 60 + i * 20));
        // The curves step down by 20 while their inner control points draw together, from 10 and
        // 150 to 40 and 120, so each has a flatter bend than the one before.
        GfxDevice().bezier(DevPt(40, 10 + i * 10), DevPt(80, 150 - i * 10), DevPt(110, 60 + i * 20));
    }
    SolidFill(kPaletteRed);
    GfxDevice().lineColour(kPaletteBlack);
    const int tails[4][2] = {{130, 20}, {230, 20}, {130, 80}, {230, 80}};
    for (const auto& t : tails) {
        GfxDevice().moveTo(DevPt(180, 50));
        GfxDevice().lineTo(DevPt(t[0], t[1]));
        // The arrowhead gets the same two points as the line, so it follows the line's direction
        // in all four quadrants.
        GfxDevice().arrowhead(14, DevPt(180, 50), DevPt(t[0], t[1]));
    }
    std::string curves = Shot("curves_arrowheads");
    EXPECT_GT(InkIn(RECT{10, 20, 111, 150}), 100);
    EXPECT_TRUE(Inked(230, 20));

    Clear();
    DevTextAttrs attrs;
    attrs.colour = kPaletteBlack;
    GfxDevice().textHeight(16);
    GfxDevice().text(DevPt(10, 10), &attrs, "Upright");
    // Counted before the other texts are drawn, so that the number belongs to the upright text
    // alone.
    int upright = InkIn(RECT{0, 0, kW, 40});
    // A baseline turned a quarter up (towards the top of the page).
    GfxDevice().textMatrix(16, 0, -256, 256, 0);
    GfxDevice().text(DevPt(120, 150), &attrs, "Turned");
    // 181 is 256 x 0.7071, which makes this an eighth of a turn where the matrix above made a
    // quarter.
    GfxDevice().textMatrix(16, 181, -181, 181, 181);
    GfxDevice().text(DevPt(150, 120), &attrs, "Slanted");
    Shot("rotated_text");
    EXPECT_GT(upright, 50);
    // The turned text stands in a narrow column above its origin.
    EXPECT_GT(InkIn(RECT{118, 90, 142, 152}), 30);
    // The strip between the turned column and the slanted text's origin at x = 150 must stay
    // empty, which shows that the turned text did not spread sideways.
    EXPECT_EQ(InkIn(RECT{142, 130, 149, 152}), 0);
}

}  // namespace
