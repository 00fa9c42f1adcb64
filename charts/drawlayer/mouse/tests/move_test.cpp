// Moving and resizing drawn objects by mouse as a quick hand does it, the
// whole gesture queued before the program reads it: a drag on a selected
// object moves it once the pointer went more than 4 pixels, a drag on a
// handle moves that handle's sides, and Shift keeps moves straight and
// corners in proportion. Each object's box is read back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>

#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/mouse/tests/layer_fixture.h"
#include "charts/drawlayer/mouse/tools.h"

namespace {

struct Box {
    int x0, y0, x1, y1;
};

class MoveTest : public DrawLayerUserTest {
protected:
    // A 100 x 60 rectangle from At(0, 0), selected as the tool leaves it.
    DrawObject* Rectangle() {
        Tool(kToolRectangle);
        Drag(At(0, 0), At(100, 60));
        DrawObject* o = Objects().back();
        base_ = BoxOf(o);
        return o;
    }
    static Box BoxOf(const DrawObject* o) {
        return Box{o->layerBox[0], o->layerBox[1], o->layerBox[2], o->layerBox[3]};
    }
    // A point of the sheet area at dx, dy from where the rectangle's
    // top-left corner stood when it was drawn.
    POINT From(const Box& now, int dx, int dy) const {
        return At(now.x0 - base_.x0 + dx, now.y0 - base_.y0 + dy);
    }
    // Shift held from before the press: on a handle the press selects
    // nothing anew.
    void ShiftDrag(POINT from, POINT to) {
        Key(VK_SHIFT, true);
        Drag(from, to);
        Key(VK_SHIFT, false);
        Settle();
    }
    // Shift taken once the drag is under way: held at the press, it would
    // make the press a Shift-click that takes the object out of the
    // selection.
    void DragThenShift(POINT from, POINT to) {
        Pause();
        Move(from);
        Button(from, true);
        Move(POINT{from.x + (to.x - from.x) / 4, from.y + (to.y - from.y) / 4});
        Key(VK_SHIFT, true);
        Move(POINT{from.x + (to.x - from.x) / 2, from.y + (to.y - from.y) / 2});
        Move(to);
        Button(to, false);
        Key(VK_SHIFT, false);
        Settle();
    }

    Box base_{};
};

TEST_F(MoveTest, ADragMovesTheSelectionOnceThePointerWentMoreThanFourPixels) {
    struct Case {
        int dx, dy;
        bool moves;
    };
    const Case cases[] = {{4, 0, false}, {0, -4, false}, {2, 2, false}, {5, 0, true},  {0, 5, true},
                          {3, 3, true},  {40, 25, true}, {-30, -20, true}, {-15, 35, true}};
    DrawObject* box = Rectangle();
    for (const Case& c : cases) {
        Box before = BoxOf(box);
        POINT inside = From(before, 50, 30);
        Drag(inside, POINT{inside.x + c.dx, inside.y + c.dy});
        Box after = BoxOf(box);
        int mx = c.moves ? c.dx : 0, my = c.moves ? c.dy : 0;
        EXPECT_EQ(after.x0, before.x0 + mx) << c.dx << "," << c.dy;
        EXPECT_EQ(after.y0, before.y0 + my) << c.dx << "," << c.dy;
        EXPECT_EQ(after.x1 - after.x0, 100) << c.dx << "," << c.dy;
        EXPECT_EQ(after.y1 - after.y0, 60) << c.dx << "," << c.dy;
        EXPECT_EQ(box->state & 1, 1) << "a moved object stays selected";
    }
}

TEST_F(MoveTest, EachHandleMovesItsOwnSides) {
    struct Case {
        int handle, x, y;      // where the handle sits on the 100 x 60 box
        int dx0, dy0, dx1, dy1;  // what the drag by 20, 12 does to the sides
    };
    const Case cases[] = {{1, 0, 0, 20, 12, 0, 0},    {2, 50, 0, 0, 12, 0, 0},   {3, 100, 0, 0, 12, 20, 0},
                          {4, 100, 30, 0, 0, 20, 0},  {5, 100, 60, 0, 0, 20, 12}, {6, 50, 60, 0, 0, 0, 12},
                          {7, 0, 60, 20, 0, 0, 12},   {8, 0, 30, 20, 0, 0, 0}};
    for (const Case& c : cases) {
        DrawObject* box = Rectangle();
        Box before = BoxOf(box);
        POINT handle = From(before, c.x, c.y);
        Drag(handle, POINT{handle.x + 20, handle.y + 12});
        Box after = BoxOf(box);
        EXPECT_EQ(after.x0, before.x0 + c.dx0) << "handle " << c.handle;
        EXPECT_EQ(after.y0, before.y0 + c.dy0) << "handle " << c.handle;
        EXPECT_EQ(after.x1, before.x1 + c.dx1) << "handle " << c.handle;
        EXPECT_EQ(after.y1, before.y1 + c.dy1) << "handle " << c.handle;
        Click(far_);
    }
}

TEST_F(MoveTest, ShiftKeepsACornersProportionsAndLeavesASidesDragAlone) {
    struct Case {
        int handle, x, y, dx, dy;
        int width, height;  // the box afterwards
    };
    // A corner dragged out of proportion keeps 100 : 60 from its shorter
    // reach; a side handle moves its side as without Shift.
    const Case cases[] = {{5, 100, 60, 50, 10, 117, 70},  {5, 100, 60, 20, 60, 120, 72},
                          {1, 0, 0, 60, 6, 40, 24},      {3, 100, 0, -50, -30, 50, 30},
                          {4, 100, 30, 20, 12, 120, 60},  {6, 50, 60, 20, 12, 100, 72}};
    for (const Case& c : cases) {
        DrawObject* box = Rectangle();
        Box before = BoxOf(box);
        POINT handle = From(before, c.x, c.y);
        ShiftDrag(handle, POINT{handle.x + c.dx, handle.y + c.dy});
        Box after = BoxOf(box);
        EXPECT_NEAR(after.x1 - after.x0, c.width, 1) << "handle " << c.handle << " by " << c.dx << "," << c.dy;
        EXPECT_NEAR(after.y1 - after.y0, c.height, 1) << "handle " << c.handle << " by " << c.dx << "," << c.dy;
        // The corner opposite the handle stays where it was.
        if (c.handle == 5) {
            EXPECT_EQ(after.x0, before.x0);
            EXPECT_EQ(after.y0, before.y0);
        }
        if (c.handle == 1) {
            EXPECT_EQ(after.x1, before.x1);
            EXPECT_EQ(after.y1, before.y1);
        }
        Click(far_);
    }
}

TEST_F(MoveTest, ShiftKeepsAMoveAcrossDownOrDiagonal) {
    struct Case {
        int dx, dy, mx, my;
    };
    const Case cases[] = {{60, 20, 60, 0}, {20, 60, 0, 60}, {40, 35, 35, 35}, {-50, 40, -40, 40}, {-30, -10, -30, 0}};
    DrawObject* box = Rectangle();
    for (const Case& c : cases) {
        Box before = BoxOf(box);
        POINT inside = From(before, 50, 30);
        DragThenShift(inside, POINT{inside.x + c.dx, inside.y + c.dy});
        Box after = BoxOf(box);
        EXPECT_EQ(after.x0 - before.x0, c.mx) << c.dx << "," << c.dy;
        EXPECT_EQ(after.y0 - before.y0, c.my) << c.dx << "," << c.dy;
        EXPECT_EQ(after.x1 - after.x0, 100);
    }
}

TEST_F(MoveTest, EscapeDuringTheDragLeavesTheObjectWhereItWas) {
    DrawObject* box = Rectangle();
    Box before = BoxOf(box);
    POINT inside = From(before, 50, 30);
    Pause();
    Move(inside);
    Button(inside, true);
    Move(POINT{inside.x + 30, inside.y + 20});
    Move(POINT{inside.x + 40, inside.y + 25});
    Press(VK_ESCAPE);
    Button(POINT{inside.x + 40, inside.y + 25}, false);
    Settle();
    Box after = BoxOf(box);
    EXPECT_EQ(after.x0, before.x0);
    EXPECT_EQ(after.y0, before.y0);
}

}  // namespace
