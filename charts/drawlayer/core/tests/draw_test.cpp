// Drawn objects as they reach the screen: shapes with arrowheads, rounded
// corners, ellipses, arcs and an open polyline filled as if closed, each
// through the drawing device onto a picture the test keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/kinds.h"
#include "display/device/tests/canvas.h"

namespace {

// Objects made by a test pass through Keep, directly or by way of Polyline, into made_, which owns
// them until TearDown, even when an assertion ends the test early. They are drawn either one at a
// time or from a SheetObjectHeader that the test fills in itself; none is put into a sheet's list.
class DrawObjects : public DeviceCanvas {
protected:
    void SetUp() override {
        DeviceCanvas::SetUp();
        // Layer state and the current region are shared by the whole program, so both start fresh
        // here; otherwise a region set by an earlier test could still apply.
        LayerStateReset();
        DrawCurrentRegion() = DrawRegion{};
    }
    void TearDown() override {
        // Each object must be kept just once and not freed by the test itself, or it would be
        // freed twice here.
        for (DrawObject* o : made_) DrawObjectFree(o);
        DeviceCanvas::TearDown();
    }
    // Objects placed by their own transform (no anchoring): object space is
    // the canvas's pixels.
    DrawObject* Keep(DrawObject* o) {
        // The mode is written without a null check, so o must be an object that was really made.
        o->anchor[DrawAnchor::kMode] = kAnchorStale;
        made_.push_back(o);
        return o;
    }
    // The list holds x, y pairs, so the point count is half its length: {10, 20, 100, 20} gives 4
    // / 2 = 2 points. The count is needed at creation because the record's size depends on it.
    DrawObject* Polyline(std::initializer_list<int16_t> xy, uint8_t subtype = DrawSubtype::kPolyline) {
        DrawObject* o = Keep(DrawObjCreate(kDrawKindShape, static_cast<uint16_t>(xy.size() / 2)));
        DrawShapeSetPoints(o, static_cast<uint16_t>(xy.size() / 2), xy.begin());
        o->subtype = subtype;
        // A new object has a fill pattern by default; 0 removes it, so only the edges are drawn
        // unless the test sets a pattern afterwards.
        o->fillPattern = 0;
        return o;
    }
    std::vector<DrawObject*> made_;
};

TEST_F(DrawObjects, ShapesArrowsArcsAndAnOpenFilledPolylineAreDrawn) {
    // A line with arrowheads at both ends.
    DrawObject* arrow = Polyline({10, 20, 100, 20}, DrawSubtype::kLine);
    arrow->shapeFlags = kShapeArrowFirst | kShapeArrowLast;
    arrow->lineWidth = 1;
    // A rounded rectangle and an ellipse, filled.
    DrawObject* rounded = Keep(DrawShapeCreateBox(DrawSubtype::kRoundRect, 120, 8, 200, 50));
    rounded->fillPattern = kPatternSolid;
    rounded->fillColour = 40;
    DrawObject* ellipse = Keep(DrawShapeCreateBox(DrawSubtype::kEllipse, 10, 60, 90, 110));
    ellipse->fillPattern = kPatternSolid;
    ellipse->fillColour = 60;
    // A quarter arc, filled as a pie.
    DrawObject* arc = Keep(DrawShapeCreateArc(120, 70, 200, 70, 200, 130));
    arc->fillPattern = kPatternSolid;
    arc->fillColour = 90;
    // An open polyline filled as if closed: its closing edge is not drawn.
    DrawObject* open = Polyline({20, 150, 60, 120, 100, 150});
    open->fillPattern = kPatternSolid;
    open->fillColour = 70;
    // The shapes lie in separate areas of the canvas, so the drawing order cannot change a sampled
    // pixel.
    for (DrawObject* o : made_) DrawObjDraw(o, kDrawFlagRedraw);
    Shot("drawn_objects");

    EXPECT_TRUE(Inked(55, 20)) << "the line";
    // The line starts at x = 10, so ink at x = 8 or 9 can only come from the head; the three
    // pixels allow for its exact outline.
    EXPECT_TRUE(Inked(8, 20) || Inked(9, 19) || Inked(9, 21)) << "an arrowhead beyond the first point";
    EXPECT_TRUE(Inked(102, 20) || Inked(101, 19) || Inked(101, 21)) << "an arrowhead beyond the last point";
    const COLORREF roundedFill = At(160, 30);
    EXPECT_NE(roundedFill, RGB(255, 255, 255));
    EXPECT_EQ(At(121, 9), RGB(255, 255, 255)) << "the rounded corner leaves its corner pixel";
    EXPECT_NE(At(50, 85), RGB(255, 255, 255)) << "the ellipse is filled";
    // The ellipse has its centre at (50,85) and radii 40 and 25. For (12,62) the sum (38/40)² +
    // (23/25)² is about 1.75, above 1 and so outside, though the pixel is within the box.
    EXPECT_EQ(At(12, 62), RGB(255, 255, 255)) << "outside the ellipse's curve";
    EXPECT_NE(At(150, 110), RGB(255, 255, 255)) << "inside the arc's pie";
    EXPECT_EQ(At(197, 73), RGB(255, 255, 255)) << "the arc bends inside its corner point";
    const COLORREF polylineFill = At(60, 140);
    EXPECT_NE(polylineFill, RGB(255, 255, 255)) << "the open polyline is filled";
    EXPECT_EQ(At(60, 149), polylineFill) << "its closing edge is not stroked";
    // (40,135) is the middle of the first edge, from (20,150) to (60,120), so it must show the
    // line colour over the fill.
    EXPECT_NE(At(40, 135), polylineFill) << "its drawn edges are";
}

TEST_F(DrawObjects, AShapesFrameIsDrawnOnlyForRectangles) {
    DrawObject* rect = Keep(DrawShapeCreateBox(DrawSubtype::kRectangle, 20, 20, 100, 80));
    rect->fillPattern = 0;
    DrawObject* ellipse = Keep(DrawShapeCreateBox(DrawSubtype::kEllipse, 130, 20, 210, 80));
    ellipse->fillPattern = 0;
    // The counter is static because the replacement for areaFill captures nothing; it is zeroed by
    // hand since a static keeps its value when the test is repeated.
    static int frames = 0;
    frames = 0;
    GfxDevice().areaFill = [](int, uint32_t, uint32_t) { return ++frames, 0; };
    rect->frameStyle = 3;
    ellipse->frameStyle = 3;
    DrawObjDraw(rect, kDrawFlagRedraw);
    EXPECT_EQ(frames, 1);
    DrawObjDraw(ellipse, kDrawFlagRedraw);
    EXPECT_EQ(frames, 1) << "of all shapes only a rectangle gets a frame";
    // The device table outlives the test, so the screen device is chosen again in place of the
    // counting fill.
    GfxDeviceScreen();
}

// A soft break is stored as \r\r\n and vanishes, joining the text on both sides, also at the end
// of the text; a hard break, \r\n, is kept as it is.
TEST(DrawTextStripCodes, SoftBreaksGoAndHardBreaksStay) {
    struct Case {
        const char* stored;
        const char* plain;
    } cases[] = {
        {"en to\r\r\ntre", "en totre"},
        {"linje\r\nneste", "linje\r\nneste"},
        {"a\r\r\nb\r\nc\r\r\n", "ab\r\nc"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char text[64];
        // The text is copied into a writable buffer, whose 64 characters must hold the longest
        // case and its terminator.
        std::strcpy(text, c.stored);
        EXPECT_STREQ(DrawTextStripCodes(text), c.plain) << c.stored;
    }
    EXPECT_STREQ(DrawTextStripCodes(nullptr), "");
}

}  // namespace

namespace {

TEST_F(DrawObjects, ButtonsAndAddinObjectsAreLeftOutOfPrintingTextBlocksAreNot) {
    static int buttons = 0;
    buttons = 0;
    // The hooks are global: only buttonPaint is replaced in a copy, and the saved set goes back at
    // the end.
    DrawHooks saved = DrawHooksGet();
    DrawHooks h = saved;
    h.buttonPaint = [](DrawObject*, const RECT&) { ++buttons; };
    DrawHooksSet(h);
    DrawObject* button = Keep(DrawObjCreate(kDrawKindTextObject));
    button->subtype = DrawSubtype::kButton;
    // The box holds left, top, width and height: 10, 10, 60, 30 ends at (70,40), which the RECT
    // checked below surrounds by 5 pixels on each side.
    button->box[0] = 10;
    button->box[1] = 10;
    button->box[2] = 60;
    button->box[3] = 30;
    DrawObject* addin = Keep(DrawObjCreate(kDrawKindAddin));
    addin->subtype = DrawSubtype::kAddin;
    addin->box[0] = 10;
    addin->box[1] = 60;
    addin->box[2] = 60;
    addin->box[3] = 30;
    addin->frameStyle = 1;
    SheetObjectHeader list;
    list.first = button;
    button->next = addin;
    DrawRegion printing;
    printing.output = true;
    DrawObjectsInRegion(&list, printing, kDrawFlagRedraw);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(Ink(), 0) << "nothing of either is printed";
    DrawObjectsInRegion(&list, DrawRegion{}, kDrawFlagRedraw);
    EXPECT_EQ(buttons, 1) << "on the screen the button is shown";
    // The hook only counts and paints nothing, so this ink comes from the drawing around it. The
    // add-in object starts at y = 60, below the rectangle examined.
    EXPECT_GT(InkIn(RECT{5, 5, 75, 45}), 0);
    // The two objects are taken apart again, since TearDown frees each one separately.
    button->next = nullptr;

    DrawObject* text = Keep(DrawObjCreate(kDrawKindTextObject));
    text->subtype = DrawSubtype::kTextBlock;
    text->box[0] = 100;
    text->box[1] = 10;
    text->box[2] = 80;
    text->box[3] = 40;
    text->fillPattern = 0;
    list.first = text;
    // The button and the add-in object left ink on the canvas; without clearing it the later check
    // would not speak for the text block alone.
    Clear();
    DrawObjectsInRegion(&list, printing, kDrawFlagRedraw);
    EXPECT_GT(InkIn(RECT{95, 5, 185, 55}), 0) << "a text block prints";
    list.first = nullptr;
    DrawHooksSet(saved);
}

}  // namespace
