// Drawing with the tools as a user does: a tool picked from the menu, a
// drag on the sheet, the object it leaves. A figure of 5 pixels is not
// made, Shift keeps lines at 0, 45 and 90 degrees and boxes square, Esc
// takes a polyline's last point back or the whole figure, a polyline
// stops at 500 points.
#include <gtest/gtest.h>

#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/tests/layer_fixture.h"
#include "charts/drawlayer/mouse/tools.h"
#include "display/state/panelerr.h"

namespace {

using DrawToolTest = DrawLayerUserTest;

// The distance that counts is the horizontal part plus the vertical part: 3,3 gives 6 and makes a
// line, while 4,1 gives 5 and does not. ToolDrawLines adds the release point only beyond 5, and a
// figure left with its start point alone is dropped.
TEST_F(DrawToolTest, ALineIsMadeFromSixPixelsAndDroppedAtFive) {
    struct Case {
        int dx, dy;
        bool made;
    };
    const Case cases[] = {{6, 0, true}, {5, 0, false}, {0, 6, true}, {3, 3, true}, {4, 1, false}, {-6, 0, true}, {60, -20, true}};
    for (const Case& c : cases) {
        // Lines made by earlier cases stay in the layer, so each case compares with a count taken
        // just before its own drag.
        size_t before = Objects().size();
        Tool(kToolLine);
        Drag(At(0, 0), At(c.dx, c.dy));
        std::vector<DrawObject*> after = Objects();
        if (!c.made) {
            EXPECT_EQ(after.size(), before) << c.dx << "," << c.dy;
            continue;
        }
        ASSERT_EQ(after.size(), before + 1) << c.dx << "," << c.dy;
        DrawObject* line = after.back();
        EXPECT_EQ(line->kind, kDrawKindShape);
        EXPECT_EQ(line->subtype, DrawSubtype::kLine);
        EXPECT_EQ(line->pointCount, 2);
        // The sizes carry no sign: a drag of -6,0 gives width 6, because ShapeNew moves the least
        // corner into the translation and keeps the points relative to it.
        EXPECT_EQ(Width(line), std::abs(c.dx));
        EXPECT_EQ(Height(line), std::abs(c.dy));
        EXPECT_EQ(line->fillPattern, 0) << "a new shape is not filled";
        EXPECT_EQ(line->state & 1, 1) << "a new object is selected";
        // A tool serves for one figure, which is why each case picks it again.
        EXPECT_EQ(PendingDrawTool(), 0);
    }
}

TEST_F(DrawToolTest, ShiftKeepsALineAtNoughtFortyFiveOrNinetyDegrees) {
    struct Case {
        int dx, dy;
        int width, height;
    };
    // Less than half the other part goes flat; between half and twice, the
    // smaller part decides a diagonal.
    const Case cases[] = {{60, 20, 60, 0}, {60, 29, 60, 0}, {60, 31, 31, 31}, {40, 70, 40, 40},
                          {20, 60, 0, 60}, {-50, 40, 40, 40}};
    // Traced through the table: 60,29 goes flat because 29 is less than half of 60, 60,31 becomes
    // a diagonal of 31, and 40,70 is still a diagonal because 70 is less than twice 40. At 20,60
    // the line stands upright, and the sign of -50,40 makes no difference to the sizes.
    for (const Case& c : cases) {
        Tool(kToolLine);
        // Shift goes down before the press and comes up only after the release, so it holds for
        // the whole drag.
        Key(VK_SHIFT, true);
        Drag(At(0, 0), At(c.dx, c.dy));
        Key(VK_SHIFT, false);
        Settle();
        DrawObject* line = Objects().back();
        EXPECT_EQ(Width(line), c.width) << c.dx << "," << c.dy;
        EXPECT_EQ(Height(line), c.height) << c.dx << "," << c.dy;
    }
}

TEST_F(DrawToolTest, ArrowsCarryTheirArrowheads) {
    struct Case {
        int tool;
        uint8_t heads;
    };
    // The heads are the two low bits of the flags ToolRun looks up, 0x11, 0x12 and 0x13.
    // ToolDrawLines hands those bits on to the shape, so 3 is both ends together.
    for (const Case& c : {Case{kToolArrowFirst, 1}, Case{kToolArrow, 2}, Case{kToolDoubleArrow, 3}}) {
        Tool(c.tool);
        Drag(At(0, 0), At(50, 10));
        DrawObject* arrow = Objects().back();
        EXPECT_EQ(arrow->subtype, DrawSubtype::kLine);
        EXPECT_EQ(arrow->shapeFlags & 3, c.heads) << c.tool;
    }
}

TEST_F(DrawToolTest, BoxToolsMakeTheirShapesAndShiftMakesThemEven) {
    struct Case {
        int tool;
        uint8_t subtype;
        uint16_t points;
        uint8_t flags, curve;
    };
    const Case cases[] = {{kToolRectangle, DrawSubtype::kRectangle, 4, kShapeClosed, kCurveStraight},
                          {kToolRounded, DrawSubtype::kRoundRect, 4, kShapeClosed, kCurveRounded},
                          {kToolEllipse, DrawSubtype::kEllipse, 4, kShapeClosed, kCurveElliptic},
                          {kToolArc, DrawSubtype::kArc, 3, kShapeArc, kCurveElliptic}};
    for (const Case& c : cases) {
        Tool(c.tool);
        Drag(At(0, 0), At(70, 40));
        DrawObject* shape = Objects().back();
        EXPECT_EQ(shape->subtype, c.subtype) << c.tool;
        EXPECT_EQ(shape->pointCount, c.points) << c.tool;
        EXPECT_EQ(shape->shapeFlags, c.flags) << c.tool;
        EXPECT_EQ(shape->curve, c.curve) << c.tool;
        EXPECT_EQ(Width(shape), 70) << c.tool;
        EXPECT_EQ(Height(shape), 40) << c.tool;
        Tool(c.tool);
        // The same 70 by 40 drag is made again with Shift held: the shorter side decides and both
        // sides become 40.
        Key(VK_SHIFT, true);
        Drag(At(0, 0), At(70, 40));
        Key(VK_SHIFT, false);
        Settle();
        DrawObject* even = Objects().back();
        EXPECT_EQ(Width(even), 40) << c.tool;
        EXPECT_EQ(Height(even), 40) << c.tool;
    }
}

// Boxes need one pixel more than lines: 3,3 counts 6, which makes a line but no box, and 4,3
// counts 7 and is the least that makes one.
TEST_F(DrawToolTest, ABoxOfSixPixelsOrLessIsNotMade) {
    for (int tool : {kToolRectangle, kToolEllipse, kToolArc}) {
        size_t before = Objects().size();
        Tool(tool);
        Drag(At(0, 0), At(3, 3));
        EXPECT_EQ(Objects().size(), before) << tool;
        Tool(tool);
        Drag(At(0, 0), At(4, 3));
        EXPECT_EQ(Objects().size(), before + 1) << tool;
    }
}

TEST_F(DrawToolTest, AnArcsMiddlePointFollowsTheWayTheDragSetOut) {
    // Across first: the arc leaves its start horizontally.
    Tool(kToolArc);
    // The drag is written out move by move because the arc depends on the path and not only on its
    // two ends. The first move of 10 pixels settles the direction before the pointer goes off
    // diagonally.
    Move(At(0, 0));
    Button(At(0, 0), true);
    Move(At(10, 0));
    Move(At(60, 40));
    Button(At(60, 40), false);
    Settle();
    DrawObject* across = Objects().back();
    ASSERT_EQ(across->pointCount, 3);
    // The points are stored as x and y in turn, so indexes 2 and 3 are the middle point. Setting
    // out across puts it at the end's x and the start's y; setting out downwards puts it at the
    // start's x and the end's y.
    EXPECT_EQ(across->points[3] - across->points[1], 0) << "the middle point lies level with the start";
    // Down first: it leaves vertically.
    Pause();
    Tool(kToolArc);
    Move(At(0, 0));
    Button(At(0, 0), true);
    Move(At(0, 10));
    Move(At(60, 40));
    Button(At(60, 40), false);
    Settle();
    DrawObject* down = Objects().back();
    ASSERT_EQ(down->pointCount, 3);
    EXPECT_EQ(down->points[2] - down->points[0], 0) << "the middle point lies under the start";
}

// The text block is the sharpest case here: a short drag with it still makes a block of standard
// size, so only the cancelling can leave the layer unchanged.
TEST_F(DrawToolTest, EscapeCancelsADragAndMakesNothing) {
    for (int tool : {kToolLine, kToolRectangle, kToolTextBlock}) {
        size_t before = Objects().size();
        Tool(tool);
        Move(At(0, 0));
        Button(At(0, 0), true);
        Move(At(40, 30));
        Press(VK_ESCAPE);
        // The button is still down when Esc arrives, so its release comes after the figure was
        // given up and must make nothing either.
        Button(At(40, 30), false);
        Settle();
        EXPECT_EQ(Objects().size(), before) << tool;
        EXPECT_EQ(PendingDrawTool(), 0) << tool;
    }
}

// A polyline is clicked point by point and ends on a double click.
class PolylineTest : public DrawLayerUserTest {
protected:
    // Two calls at the same place act as a double click. Nothing is settled here; the tests do
    // that once, after the last click or key of a figure.
    void ClickAt(POINT p) {
        Move(p);
        Button(p, true);
        Button(p, false);
    }
};

TEST_F(PolylineTest, PointsAreClickedAndADoubleClickEndsTheLine) {
    Tool(kToolPolyline);
    ClickAt(At(0, 0));
    ClickAt(At(40, 0));
    ClickAt(At(40, 30));
    ClickAt(At(80, 30));
    // This repeats the fourth place and so ends the figure. The release point equals the last one
    // stored and is not added again, which leaves 4 points and not 5.
    ClickAt(At(80, 30));
    Settle();
    DrawObject* line = Objects().back();
    EXPECT_EQ(line->subtype, DrawSubtype::kPolyline);
    EXPECT_EQ(line->pointCount, 4);
    EXPECT_EQ(line->shapeFlags & kShapeClosed, 0);
    Pause();
    Tool(kToolPolygon);
    ClickAt(At(0, 0));
    ClickAt(At(40, 0));
    ClickAt(At(40, 30));
    ClickAt(At(40, 30));
    Settle();
    DrawObject* polygon = Objects().back();
    EXPECT_EQ(polygon->subtype, DrawSubtype::kPolygon);
    EXPECT_EQ(polygon->pointCount, 3);
    // A polygon's first point is not repeated at its end: three points and the closed flag make
    // the whole outline.
    EXPECT_EQ(polygon->shapeFlags & kShapeClosed, kShapeClosed);
}

TEST_F(PolylineTest, EscapeTakesTheLastPointBackAndWithNoneCancels) {
    Pause();
    Tool(kToolPolyline);
    ClickAt(At(0, 0));
    ClickAt(At(40, 0));
    ClickAt(At(40, 30));
    ClickAt(At(80, 30));
    // Four points stand at this moment and Esc drops 80,30. The first click at 90,60 adds a fourth
    // point again and the second ends the line.
    Press(VK_ESCAPE);
    ClickAt(At(90, 60));
    ClickAt(At(90, 60));
    Settle();
    DrawObject* line = Objects().back();
    ASSERT_EQ(line->pointCount, 4);
    // The third point went, the one clicked after Esc came in its place.
    EXPECT_EQ(line->points[6] - line->points[0], 90);
    size_t before = Objects().size();
    Pause();
    Tool(kToolPolyline);
    ClickAt(At(0, 0));
    // Only the starting point is left, so there is nothing to take back and Esc gives up the whole
    // figure.
    Press(VK_ESCAPE);
    Settle();
    EXPECT_EQ(Objects().size(), before);
}

TEST_F(PolylineTest, APolylineHoldsFiveHundredPointsAndAFurtherPressEndsIt) {
    Tool(kToolPolyline);
    // 520 points 10 pixels apart in rows; only the first 500 are kept.
    for (int i = 0; i < 520; ++i) ClickAt(At((i % 26) * 10 - 120, (i / 26) * 10 - 60));
    // The grid above has 20 rows of 26 places, each at least 10 pixels from the one before, so no
    // press is refused for being too near. The line has already ended at the press after its last
    // allowed point, well before this click.
    ClickAt(At(200, 200));
    Settle();
    std::vector<DrawObject*> all = Objects();
    ASSERT_FALSE(all.empty());
    // This reads the first object of the layer, where the other tests read the last one.
    DrawObject* line = all.front();
    EXPECT_EQ(line->pointCount, kPolylinePoints);
}

TEST_F(PolylineTest, FreehandTakesAPointEachTimeTheMouseMovedSixPixels) {
    // One move of 5 pixels records no point, and the figure is not made.
    size_t before = Objects().size();
    Tool(kToolFreehand);
    Move(At(0, 0));
    Button(At(0, 0), true);
    Move(At(5, 0));
    Button(At(5, 0), false);
    Settle();
    EXPECT_EQ(Objects().size(), before);
    // Steps of 5 take a point every second move, steps of 6 at every one.
    struct Case {
        int step;
        uint16_t points;
    };
    // With steps of 5, the moves to 10, 20 and 30 are recorded and those to 5, 15 and 25 are too
    // near the last point: 4 points with the start. With steps of 6 all six moves count, which
    // gives 7. The release lies on the last recorded point and adds none.
    for (const Case& c : {Case{5, 4}, Case{6, 7}}) {
        Pause();
        Tool(kToolFreehand);
        Move(At(0, 0));
        Button(At(0, 0), true);
        for (int i = 1; i <= 6; ++i) Move(At(i * c.step, 0));
        Button(At(6 * c.step, 0), false);
        Settle();
        DrawObject* line = Objects().back();
        EXPECT_EQ(line->pointCount, c.points) << c.step;
    }
}

TEST_F(DrawToolTest, ThePaneScrollsWhileTheDragIsHeldAtItsEdge) {
    SheetView* view = SheetViewSelectActive();
    ASSERT_NE(view, nullptr);
    int before = view->leftColumn;
    PaneLayout l = Layout();
    // Only the right edge is passed, by 2 pixels; the height is that of a place among the cells.
    POINT edge{l.cells.right + 2, At(0, 40).y};
    Tool(kToolRectangle);
    Pause();
    Move(At(0, 0));
    Button(At(0, 0), true);
    // The pointer stays at one spot outside the cells, so the repeated moves stand for holding it
    // there.
    for (int i = 0; i < 3; ++i) Move(edge);
    Button(edge, false);
    Settle();
    EXPECT_GT(SheetViewSelectActive()->leftColumn, before);
    EXPECT_LT(SheetViewSelectActive()->leftColumn, before + 10) << "one column per step";
}

TEST_F(DrawToolTest, AButtonOrTextBlockOfAShortDragGetsItsStandardSize) {
    struct Case {
        int tool;
        uint8_t subtype;
        int dx, dy, width, height;
    };
    // The limit is a distance of 40 from press to release: 20,10 counts 30 and gets the standard
    // size, 100 by 50 for a button and 150 by 150 for a text block. 80,30 counts 110 and 90,60
    // counts 150, so both keep the size drawn.
    const Case cases[] = {{kToolButton, DrawSubtype::kButton, 20, 10, 100, 50},
                          {kToolTextBlock, DrawSubtype::kTextBlock, 20, 10, 150, 150},
                          {kToolButton, DrawSubtype::kButton, 80, 30, 80, 30},
                          {kToolTextBlock, DrawSubtype::kTextBlock, 90, 60, 90, 60}};
    for (const Case& c : cases) {
        Tool(c.tool);
        Drag(At(0, 0), At(c.dx, c.dy));
        DrawObject* o = Objects().back();
        EXPECT_EQ(o->kind, kDrawKindTextObject);
        EXPECT_EQ(o->subtype, c.subtype);
        EXPECT_EQ(Width(o), c.width) << c.tool << " " << c.dx;
        EXPECT_EQ(Height(o), c.height) << c.tool << " " << c.dx;
    }
}

TEST_F(DrawToolTest, ToolsOfTheToolsMenuArePickedByItsItems) {
    struct Case {
        uint16_t action;
        int tool;
    };
    const Case cases[] = {{1661, kToolLine},     {1662, kToolPolyline}, {1663, kToolArrow},
                          {1664, kToolRectangle}, {1665, kToolRounded}, {1666, kToolArc},
                          {1667, kToolEllipse},  {1668, kToolPolygon},  {1669, kToolFreehand},
                          {1670, kToolTextBlock}, {1671, kToolButton}};
    for (const Case& c : cases) {
        EXPECT_EQ(DrawMenuAction(c.action), 0);
        EXPECT_EQ(PendingDrawTool(), c.tool) << c.action;
        EXPECT_NE(DrawPromptCurrent(), 0) << c.action;
        DrawToolCancel();
        EXPECT_EQ(PendingDrawTool(), 0);
    }
    // 112 and 113 are taken and ignored: no tool, no prompt.
    DrawPromptClear();
    // The prompt was cleared just above, so a zero afterwards shows that these codes set none.
    // They return 0 as a successful pick does, so the return value alone does not tell that a tool
    // is pending.
    for (int code : {112, 113}) {
        EXPECT_EQ(DrawToolSelect(code, 0), 0);
        EXPECT_EQ(PendingDrawTool(), 0);
        EXPECT_EQ(DrawPromptCurrent(), 0);
    }
}

TEST_F(DrawToolTest, ALayerWhoseDrawingsAreHiddenRefusesTheToolsWith9604) {
    SheetObjectHeader* list = List();
    // Clearing the error first makes sure that the one checked below was posted by this refusal.
    PanelErrorPost(0);
    list->flags |= kObjHeaderHidden;
    EXPECT_EQ(DrawToolSelect(kToolRectangle, 0), 1);
    EXPECT_EQ(PendingDrawTool(), 0) << "the pending tool stays as it was";
    EXPECT_EQ(PanelErrorPending(), kErrDrawingsHidden);
    PanelErrorPost(0);
    // A tool chosen before the drawings were hidden makes nothing.
    list->flags &= static_cast<uint8_t>(~kObjHeaderHidden);
    // The pick succeeds while the drawings are visible, so it is the press that has to meet the
    // hidden flag. The drag must then both make nothing and drop the pending tool.
    Tool(kToolRectangle);
    list->flags |= kObjHeaderHidden;
    size_t before = Objects().size();
    Drag(At(0, 0), At(60, 40));
    EXPECT_EQ(Objects().size(), before);
    EXPECT_EQ(PendingDrawTool(), 0);
    list->flags &= static_cast<uint8_t>(~kObjHeaderHidden);
    PanelErrorPost(0);
}

}  // namespace
