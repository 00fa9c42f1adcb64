// The arithmetic under the mouse: city-block distances to segments and
// outlines, the Shift constraints of a tracked point, keeping a box in the
// layer, the object bytes the cell-snapping moves copy, the placing
// tool's cursor frames and the sheet-tab time-outs of drags.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/geometry.h"
#include "charts/drawlayer/mouse/hit.h"
#include "charts/drawlayer/mouse/track.h"
#include "charts/drawlayer/mouse/windows.h"
#include "platform/user/user.h"

namespace {

// The third and fifth cases lie past an end, so the end point itself counts: -3,3 is 3 + 3 = 6
// from 0,0. From 10,0 to the diagonal, each point t,t with t from 0 to 10 costs (10 - t) + t = 10.
// The all-zero case is a segment without length, which must not upset the division along it.
TEST(PointOnSegmentTest, IsTheCityBlockDistanceToTheNearestPointOfTheSegment) {
    struct Case {
        int px, py, ax, ay, bx, by, distance;
    };
    const Case cases[] = {
        {40, 6, 0, 0, 80, 0, 6},     {40, -7, 0, 0, 80, 0, 7},  {-6, 0, 0, 0, 80, 0, 6},
        {86, 0, 0, 0, 80, 0, 6},     {-3, 3, 0, 0, 80, 0, 6},   {0, 0, 0, 0, 0, 0, 0},
        {10, 0, 0, 0, 20, 20, 10},   {3000, 40, 0, 0, 6000, 0, 40},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PointOnSegment(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.distance, 1)
            << c.px << "," << c.py;
    // City-block distance adds the two offsets, 3 + 4 = 7, where the straight line would be 5.
    EXPECT_EQ(PointDistance(3, 4, 0, 0), 7);
}

// A shape of layer points with its box, as the tools make it.
DrawObject* Shape(std::initializer_list<int16_t> xy, uint8_t flags) {
    // The list holds x, y pairs, so the point count is half its size.
    DrawObject* o = DrawObjCreate(kDrawKindShape, static_cast<uint16_t>(xy.size() / 2));
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(DrawShapeSetPoints(o, static_cast<uint16_t>(xy.size() / 2), xy.begin()), 0);
    o->shapeFlags = flags;
    // With no translation the numbers in a test are the layer coordinates themselves. The box is
    // taken last, once the points it is derived from are in place.
    ObjSetTranslation(o, 0, 0);
    ObjBoxFromGeometry(o);
    return o;
}

TEST(ObjectDistanceTest, AClosedShapeIsHitInsideItsOutlineOnly) {
    // A diamond: a rectangle turned by 45 degrees, its box 0..40.
    DrawObject* diamond = Shape({20, 0, 40, 20, 20, 40, 0, 20}, kShapeClosed);
    // Inside a closed shape the answer is the limit and not 0, so overlapping shapes tie at 6 and
    // a line passing nearer than that has the smaller distance.
    EXPECT_EQ(ObjectDistance(6, 20, 20, diamond), 6) << "inside: the limit";
    // The point 3,3 lies in the corner that the diamond's edge from 20,0 to 0,20 cuts off its box.
    EXPECT_EQ(ObjectDistance(6, 3, 3, diamond), kLayerFar) << "inside the box, outside the outline";
    EXPECT_EQ(ObjectDistance(6, 60, 20, diamond), 20) << "beyond the limit: the box distance";
    DrawObject* box = Shape({0, 0, 40, 0, 40, 30, 0, 30}, kShapeClosed);
    EXPECT_EQ(ObjectDistance(6, 1, 1, box), 6);
    // Only 4 pixels beyond the right side, yet far: the limit gives a closed shape no margin
    // around its outline.
    EXPECT_EQ(ObjectDistance(6, 44, 10, box), kLayerFar);
    DrawObject* open = Shape({0, 0, 40, 0, 40, 30}, 0);
    EXPECT_EQ(ObjectDistance(6, 20, 5, open), 5) << "an open line is hit along its segments";
    // The point is within the open line's box but 20 from its nearest segment, so being inside the
    // box is no hit here.
    EXPECT_GT(ObjectDistance(6, 10, 20, open), 6);
    for (DrawObject* o : {diamond, box, open}) DrawObjectFree(o);
}

TEST(ObjectDistanceTest, RangeFramesAreNeverHitAndGroupsByTheirNearestMember) {
    DrawObject* frame = DrawObjCreate(kDrawKindRangeFrame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ObjectDistance(6, 0, 0, frame), kLayerFar);
    DrawObject* group = DrawObjCreate(kDrawKindGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ObjectDistance(6, 0, 0, group), kLayerFar) << "an empty group";
    // The members form a list through next. The point 40,36 is 36 from the first line and 4 from
    // the second, and the smaller one is the group's distance.
    group->members = Shape({0, 0, 80, 0}, 0);
    group->members->next = Shape({0, 40, 80, 40}, 0);
    EXPECT_EQ(ObjectDistance(6, 40, 36, group), 4);
    DrawObjectFree(frame);
    DrawObjectFree(group);
}

// Constraints work on the offset from the anchor at 100,100, which is why the tests add and
// subtract 100. A fresh layer context keeps limits set elsewhere out of the results, and the old
// one is put back afterwards.
class TrackConstrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = LayerCurrent();
        LayerCurrent() = LayerContext{};
        TrackStateCurrent().anchorX = 100;
        TrackStateCurrent().anchorY = 100;
    }
    void TearDown() override { LayerCurrent() = saved_; }
    LayerContext saved_;
};

// An offset less than half the other drops to 0, as 29 against 60 does. From exactly half upwards
// both take the smaller size, so 60,30 becomes 30,30, and each keeps its own sign, as -40,30
// becoming -30,30 shows.
TEST_F(TrackConstrainTest, ShiftMakesLinesFlatDiagonalOrUpright) {
    struct Case {
        int dx, dy, ox, oy;
    };
    const Case cases[] = {{60, 29, 60, 0}, {60, 30, 30, 30}, {60, 120, 60, 60}, {29, 60, 0, 60},
                          {-40, 30, -30, 30}, {-40, -10, -40, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        int x = 100 + c.dx, y = 100 + c.dy;
        TrackConstrain(&x, &y, MK_SHIFT, kTrackLines);
        EXPECT_EQ(x - 100, c.ox) << c.dx << "," << c.dy;
        EXPECT_EQ(y - 100, c.oy) << c.dx << "," << c.dy;
        x = 100 + c.dx;
        y = 100 + c.dy;
        TrackConstrain(&x, &y, 0, kTrackLines);
        EXPECT_EQ(x - 100, c.dx) << "without Shift nothing changes";
    }
}

TEST_F(TrackConstrainTest, ShiftMakesBoxesSquareAndResizesKeepTheirProportions) {
    int x = 170, y = 140;
    TrackConstrain(&x, &y, MK_SHIFT, kTrackSquare);
    EXPECT_EQ(x, 140);
    EXPECT_EQ(y, 140);
    struct Case {
        int w, h, dx, dy, ox, oy;
    };
    // The side with the smaller ratio to the size decides.
    const Case cases[] = {{60, 30, 40, 40, 40, 20}, {60, 30, 90, 10, 20, 10}, {1, 30, 40, 40, 1, 40},
                          {60, 1, 40, 40, 40, 1}};
    // For 60 x 30 dragged by 90,10 the ratios are 1.5 and 0.33, so the height decides and the
    // width follows as 10 * 60 / 30 = 20. In the last case 40 * 1 / 60 is below 1 but the result
    // is 1, not 0.
    for (const Case& c : cases) {
        TrackStateCurrent().sizeW = c.w;
        TrackStateCurrent().sizeH = c.h;
        x = 100 + c.dx;
        y = 100 + c.dy;
        TrackConstrain(&x, &y, MK_SHIFT, kTrackProportions);
        EXPECT_EQ(x - 100, c.ox) << c.w << "x" << c.h;
        EXPECT_EQ(y - 100, c.oy) << c.w << "x" << c.h;
    }
}

TEST_F(TrackConstrainTest, KeepingInsideStopsTheSelectionAtTheLayersEdges) {
    LayerCurrent().limitX = 500;
    LayerCurrent().limitY = 400;
    TrackState& t = TrackStateCurrent();
    t.boundsX1 = 20;
    t.boundsY1 = 30;
    t.boundsX2 = 480;
    t.boundsY2 = 390;
    // A move by 50 would carry the right side from 480 to 530, so only 20 is left before 500, and
    // 10 downwards before 400. The move back to 0,0 is likewise cut to -20 and -30 by the left and
    // top sides.
    int x = 150, y = 150;
    TrackConstrain(&x, &y, 0, kTrackKeepInside);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 110);
    x = 0;
    y = 0;
    TrackConstrain(&x, &y, 0, kTrackKeepInside);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 70);
    // The box is shifted as a whole, never cropped: 10 to the right and 30 up, keeping its 100 x
    // 50 size.
    int x1 = -10, y1 = 380, x2 = 90, y2 = 430;
    TrackKeepInView(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 100);
    EXPECT_EQ(y1, 350);
    EXPECT_EQ(y2, 400);
}

TEST(TrackScratchTest, CopiesNoMoreThanTheObjectsOwnBytes) {
    // A range frame's record is 90 bytes, a chart's 97: reading 124 bytes
    // from either would run past its end.
    for (uint16_t size : {kDrawRangeFrameBytes, kDrawChartBytes, kDrawAddinBytes}) {
        // The vector is exactly as long as the record, and the nonzero fill tells copied bytes
        // from the zeros behind them.
        std::vector<uint8_t> record(size, 0x5A);
        TrackScratchTake(record.data(), size);
        TrackState& t = TrackStateCurrent();
        EXPECT_EQ(t.scratchSize, size);
        EXPECT_EQ(t.scratch[size - 1], 0x5A);
        if (size < sizeof t.scratch) {
            EXPECT_EQ(t.scratch[size], 0) << "nothing beyond the record";
        }
    }
    // A record longer than the scratch buffer is cut to its 124 bytes.
    std::vector<uint8_t> longer(300, 1);
    TrackScratchTake(longer.data(), 300);
    EXPECT_EQ(TrackStateCurrent().scratchSize, 124);
}

TEST(ToolCursorTest, ThePlacingToolShowsEachFrameForFourRequests) {
    ToolPlaceCursorReset();
    // The second turn shows that the last frame is followed by the first again.
    for (int turn = 0; turn < 2; ++turn) {
        for (int id = kCursorPlaceFirst; id <= kCursorPlaceLast; ++id) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(ToolPlaceCursor(), id);
        }
    }
}

// The time-outs run on the system's clock.
void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(DragTabTest, TheForwardStepFiresOnceAfterTheDelay) {
    DragScrollDelayRead();
    ASSERT_EQ(DragScrollDelay(), 50) << "the default without a WIN.INI entry";
    // An argument of 1 starts the delay and reports nothing due; 0 asks whether it has run out.
    EXPECT_EQ(DragTabForwardDue(1), 0);
    EXPECT_EQ(DragTabForwardDue(0), 0) << "not yet";
    Wait(321);
    EXPECT_EQ(DragTabForwardDue(0), 1);
    EXPECT_EQ(DragTabForwardDue(0), 0) << "only once";
    EXPECT_EQ(DragTabForwardDue(0), 0);
    EXPECT_EQ(DragTabForwardDue(1), 0);
    Wait(321);
    EXPECT_EQ(DragTabForwardDue(0), 1) << "a new start arms it again";
}

TEST(DragTabTest, TabsScrollAtMostOncePerInterval) {
    // An earlier scroll may have left an interval running, so it is waited out first. Each answer
    // of 1 begins a new interval, which is why the call straight after it gets 0.
    Wait(210);
    EXPECT_EQ(DragTabScrollReady(), 1);
    EXPECT_EQ(DragTabScrollReady(), 0);
    Wait(210);
    EXPECT_EQ(DragTabScrollReady(), 1);
}

}  // namespace
