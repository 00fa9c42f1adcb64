// The arranging commands on a sheet's selected objects: quarter turns,
// flips, front and back, duplicates, locks, groups up to eight levels, and
// ungrouping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "charts/drawlayer/edit/arrange.h"
#include "charts/drawlayer/edit/tests/edit_fixture.h"

namespace {

using Arrange = EditFixture;

// The scale and turn parts are 16.16 fixed point, so 0x10000 is 1.0. The offsets e and f are left
// out of the answer: a moved but unturned object still passes, and a test that cares about
// position has to check those two itself.
bool IsIdentity(const DrawTransform& t) { return t.a == 0x10000 && t.d == 0x10000 && t.b == 0 && t.c == 0; }

// The line pulls the selection's centre down from the rectangle's own 125 to 135: the joint box is
// 100..200 by 100..170. The rectangle therefore travels as well as turns. The joint box goes from
// 100 by 70 to 70 by 100 about the same whole-pixel centre, so the turns add up without drift.
TEST_F(Arrange, FourQuarterTurnsGiveTheObjectsBackAsTheyWere) {
    DrawObject* r = Rect(100, 100, 200, 150);
    DrawObject* l = Line(120, 160, 180, 170);
    for (int turn = 1; turn <= 4; ++turn) {
        ASSERT_EQ(LayerTransformCommand(TransformMode::kQuarterTurn), kErrOk);
        // Looked at in mid-course because a command that did nothing would pass the checks after
        // the fourth turn just as well.
        if (turn == 1) {
            // Turned about the selection's centre (150, 135): the wide box stands.
            EXPECT_EQ(r->layerBox[2] - r->layerBox[0], 50);
            EXPECT_EQ(r->layerBox[3] - r->layerBox[1], 100);
            EXPECT_FALSE(IsIdentity(r->transform));
        }
    }
    for (DrawObject* o : {r, l}) {
        EXPECT_TRUE(IsIdentity(o->transform));
        // Turning about a point other than the origin changes the offsets at each step; after the
        // fourth turn these changes must cancel out exactly, with no rounding left over.
        EXPECT_EQ(o->transform.e, 0);
        EXPECT_EQ(o->transform.f, 0);
    }
    EXPECT_EQ(r->layerBox[0], 100);
    EXPECT_EQ(r->layerBox[1], 100);
    EXPECT_EQ(r->layerBox[2], 200);
    EXPECT_EQ(r->layerBox[3], 150);
}

// A flip about the vertical axis negates a and leaves d, the other one negates d and leaves a. All
// three objects are selected when the command runs, so the chart and the picture are passed over
// for their kind and not for want of selection.
TEST_F(Arrange, FlipsTurnShapesButLeaveChartsAndPicturesAlone) {
    struct Case {
        uint8_t mode;
        bool xNegated;
    } cases[] = {{TransformMode::kFlipX, true}, {TransformMode::kFlipY, false}};
    for (const Case& c : cases) {
        DrawObject* shape = Rect(100, 100, 200, 150);
        DrawObject* chart = Boxed(kDrawKindChart, DrawSubtype::kChart, 210, 100, 300, 150);
        DrawObject* picture = Boxed(kDrawKindPicture, DrawSubtype::kEmbedded, 310, 100, 400, 150);
        // Copied by value before the command, so that the comparison afterwards covers the offsets
        // too, which Boxed has set to the object's corner and which are not zero here.
        DrawTransform chartBefore = chart->transform, pictureBefore = picture->transform;
        ASSERT_EQ(LayerTransformCommand(c.mode), kErrOk);
        EXPECT_EQ(shape->transform.a, c.xNegated ? -0x10000 : 0x10000);
        EXPECT_EQ(shape->transform.d, c.xNegated ? 0x10000 : -0x10000);
        EXPECT_EQ(std::memcmp(&chart->transform, &chartBefore, sizeof chartBefore), 0);
        EXPECT_EQ(std::memcmp(&picture->transform, &pictureBefore, sizeof pictureBefore), 0);
        // Flipped again, the shape is back.
        SelectOnly({shape});
        ASSERT_EQ(LayerTransformCommand(c.mode), kErrOk);
        // Two negations give 0x10000 again. The check covers the scale and turn parts alone, not
        // the offsets.
        EXPECT_TRUE(IsIdentity(shape->transform));
        // Each case builds its own three objects. They have to leave the list before they are
        // freed, or the next case and the fixture's TearDown would walk through freed memory.
        for (DrawObject* o : {shape, chart, picture}) {
            DrawObjectUnlink(list_, o);
            DrawObjectFree(o);
        }
    }
}

// The list runs from the bottom object to the top one, so the expected vectors read from back to
// front. The range frame and the add-in object come first and form a floor that LayerOrder(false)
// does not go below.
TEST_F(Arrange, BackKeepsRangeFramesAndAddinObjectsBehindAndFrontPutsObjectsOnTop) {
    DrawObject* frame = Boxed(kDrawKindRangeFrame, DrawSubtype::kRangeFrame, 0, 0, 50, 50, false);
    DrawObject* addin = Boxed(kDrawKindAddin, DrawSubtype::kAddin, 0, 0, 50, 50, false);
    DrawObject* a = Rect(10, 10, 20, 20, false);
    DrawObject* b = Rect(30, 30, 40, 40, false);
    DrawObject* c = Rect(50, 50, 60, 60, false);
    SelectOnly({b, c});
    ASSERT_EQ(LayerOrder(false), kErrOk);
    // Sent back together, b and c land just above the add-in object and below a, and keep their
    // order between themselves.
    EXPECT_EQ(Order(), (std::vector<DrawObject*>{frame, addin, b, c, a}));
    SelectOnly({b});
    ASSERT_EQ(LayerOrder(true), kErrOk);
    EXPECT_EQ(Order(), (std::vector<DrawObject*>{frame, addin, c, a, b}));
    // A locked object stays where it is.
    SelectOnly({c});
    // c lies in the middle of the list, so a move to the front would show in the order. The
    // command still answers kErrOk: a locked object is passed over and is not an error.
    c->state |= DrawState::kLocked;
    ASSERT_EQ(LayerOrder(true), kErrOk);
    EXPECT_EQ(Order(), (std::vector<DrawObject*>{frame, addin, c, a, b}));
}

// Three objects are selected but one copy comes out, since the chart and the text object are
// skipped without an error. The fourth object is unselected and lies on top, so that the copy's
// place in the list can be told from the place of its original.
TEST_F(Arrange, DuplicatesComeTwelvePixelsRightAndBelowOnTopAndChartsAndTextObjectsAreLeftOut) {
    DrawObject* r = Rect(100, 100, 200, 150);
    DrawObject* chart = Boxed(kDrawKindChart, DrawSubtype::kChart, 210, 100, 300, 150);
    DrawObject* text = Boxed(kDrawKindTextObject, DrawSubtype::kTextBlock, 310, 100, 400, 150);
    DrawObject* top = Rect(0, 0, 10, 10, false);
    // The lock does not keep the object from being duplicated, and the copy comes out unlocked.
    r->state |= DrawState::kLocked;
    r->number = 4;
    ASSERT_EQ(LayerDuplicate(), kErrOk);
    std::vector<DrawObject*> order = Order();
    ASSERT_EQ(order.size(), 5u);
    // LayerDuplicate returns an error code and no pointer, so the copy is found as the one object
    // in the list that the test did not make itself.
    DrawObject* copy = nullptr;
    for (DrawObject* o : order) {
        if (o != r && o != chart && o != text && o != top) copy = o;
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, kDrawKindShape);
    // On top of what was there: after the object that was on top.
    EXPECT_GT(std::find(order.begin(), order.end(), copy) - order.begin(),
              std::find(order.begin(), order.end(), top) - order.begin());
    // Twelve is added to all four edges, so the size stays: 100, 100, 200, 150 become 112, 112,
    // 212, 162.
    EXPECT_EQ(copy->layerBox[0], 112);
    EXPECT_EQ(copy->layerBox[1], 112);
    EXPECT_EQ(copy->layerBox[2], 212);
    EXPECT_EQ(copy->layerBox[3], 162);
    EXPECT_EQ(copy->state & DrawState::kLocked, 0);
    // The selection moves from the original to the copy, so a command that follows works on the
    // copy.
    EXPECT_NE(copy->state & DrawState::kSelected, 0);
    EXPECT_EQ(r->state & DrawState::kSelected, 0);
    // The copy needs a point array of its own. With a shared one, an edit of either object would
    // change both, and freeing both would release the same memory twice.
    EXPECT_NE(copy->points, r->points);
    EXPECT_EQ(copy->pointCount, r->pointCount);
}

// One object starts locked and the other does not. A command that toggled the bit would leave them
// unlike each other, so the mixed start shows that the argument is the value both bits take:
// kLocked sets them, 0 clears them.
TEST_F(Arrange, LockSetsAndClearsTheLockedBitOfEverySelectedObject) {
    DrawObject* a = Rect(0, 0, 10, 10);
    DrawObject* b = Rect(20, 0, 30, 10);
    b->state |= DrawState::kLocked;
    ASSERT_EQ(LayerLock(DrawState::kLocked), kErrOk);
    EXPECT_NE(a->state & DrawState::kLocked, 0);
    EXPECT_NE(b->state & DrawState::kLocked, 0);
    ASSERT_EQ(LayerLock(0), kErrOk);
    EXPECT_EQ(a->state & DrawState::kLocked, 0);
    EXPECT_EQ(b->state & DrawState::kLocked, 0);
}

// The first pass groups two rectangles; each later pass groups the group so far with one more
// rectangle, so the nesting grows by one level a pass.
TEST_F(Arrange, GroupsNestEightLevelsAndTheNinthIsRefused) {
    Rect(0, 0, 10, 10);
    Rect(20, 0, 30, 10);
    int depth = 0;
    for (int level = 1; level <= 8; ++level) {
        ASSERT_EQ(LayerGroup(), kErrOk) << level;
        std::vector<DrawObject*> order = Order();
        ASSERT_EQ(order.size(), 1u);
        DrawObject* g = order[0];
        ASSERT_EQ(g->kind, kDrawKindGroup);
        // The new group has to come out selected, because the next LayerGroup works on the
        // selection and would otherwise find the added rectangle alone.
        EXPECT_NE(g->state & DrawState::kSelected, 0);
        ++depth;
        // Each new level takes the group and one more rectangle.
        Rect(40 + level * 20, 0, 50 + level * 20, 10);
    }
    // What is left is the eight-level group and the last rectangle, at 200..210, both selected.
    // The refusal must come before anything is relinked, so the list is compared whole, pointers
    // and order.
    std::vector<DrawObject*> before = Order();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(LayerGroup(), kErrGroupTooDeep);
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(depth, 8);
}

TEST_F(Arrange, GroupingOneObjectDoesNothingAndUngroupingGivesTheMembersBackInPlace) {
    DrawObject* a = Rect(0, 0, 10, 10);
    // With a single object selected no group is made, and the answer is still kErrOk. The object
    // stays in the list itself.
    ASSERT_EQ(LayerGroup(), kErrOk);
    EXPECT_EQ(Order(), (std::vector<DrawObject*>{a}));
    // This one is unselected and lies between a and b, so the list is a, back, b before the
    // grouping.
    DrawObject* back = Rect(100, 100, 110, 110, false);
    DrawObject* b = Rect(20, 0, 30, 10);
    SelectOnly({a, b});
    ASSERT_EQ(LayerGroup(), kErrOk);
    std::vector<DrawObject*> grouped = Order();
    ASSERT_EQ(grouped.size(), 2u);
    // The group takes the place of its lowest member, a, and so lies below the object that was
    // between the two.
    EXPECT_EQ(grouped[0]->kind, kDrawKindGroup);
    EXPECT_EQ(grouped[1], back);
    ASSERT_EQ(LayerUngroup(), kErrOk);
    // The members come out side by side where the group was. b therefore ends below back although
    // it started above it: ungrouping does not restore the order from before the grouping.
    EXPECT_EQ(Order(), (std::vector<DrawObject*>{a, b, back}));
    for (DrawObject* o : {a, b}) {
        EXPECT_NE(o->state & DrawState::kSelected, 0);
        // Made relative to the group and back: no net change.
        EXPECT_TRUE(IsIdentity(o->transform));
        EXPECT_EQ(o->transform.e, 0);
        EXPECT_EQ(o->transform.f, 0);
    }
}

// The add-in object is selected too, so it is its kind that keeps it; the last rectangle stays
// because it is not selected. The command answers kErrOk even though it passes over part of the
// selection.
TEST_F(Arrange, ClearingTakesTheSelectedObjectsButNeverAddinObjects) {
    DrawObject* addin = Boxed(kDrawKindAddin, DrawSubtype::kAddin, 0, 0, 50, 50);
    Rect(10, 10, 20, 20);
    DrawObject* kept = Rect(30, 30, 40, 40, false);
    ASSERT_EQ(LayerClearSelected(), kErrOk);
    EXPECT_EQ(Order(), (std::vector<DrawObject*>{addin, kept}));
}

// The tracking function captures nothing, so what it is told and what it answers pass through
// these variables. As the test uses them, 12 ends the tracking as a cancel and 11 as a finished
// turn.
int g_trackEnd = 11;
int16_t g_trackX = 0, g_trackY = 0;
uint16_t g_trackMode = 0;

// The selection's centre is (150, 125). Tracking starts at (220, 125), level with the centre and
// 20 pixels right of the edge at 200, and ends at (150, 25), straight above it. Seen from the
// centre that is a quarter turn.
TEST_F(Arrange, RotatingWithTheMouseTurnsTowardsTheTrackedPointAndACancelTurnsNothing) {
    DrawObject* r = Rect(100, 100, 200, 150);
    ArrangeTrackFnSet([](int16_t* x, int16_t* y, uint16_t mode) {
        g_trackMode = mode;
        // The coordinates go both ways: they hold the starting point on entry and must be read
        // before the end point is written over them.
        g_trackX = *x;
        g_trackY = *y;
        // The pointer goes from the right of the selection to straight above its centre.
        *x = 150;
        *y = 25;
        return g_trackEnd;
    });
    g_trackEnd = 12;
    // A cancel is not an error. The end point was written all the same, so the command has to go
    // by the returned value and not by whether the point moved.
    ASSERT_EQ(LayerTransformCommand(TransformMode::kRotate), kErrOk);
    EXPECT_TRUE(IsIdentity(r->transform));
    EXPECT_EQ(g_trackMode, 0x171);
    EXPECT_EQ(g_trackX, 220);
    EXPECT_EQ(g_trackY, 125);
    g_trackEnd = 11;
    ASSERT_EQ(LayerTransformCommand(TransformMode::kRotate), kErrOk);
    // The same quarter turn as the command's.
    EXPECT_EQ(r->transform.a, 0);
    EXPECT_EQ(r->transform.b, 0x10000);
    EXPECT_EQ(r->transform.c, -0x10000);
    EXPECT_EQ(r->transform.d, 0);
    // Taken out by hand, as the fixture's TearDown does not do it and the function would still be
    // set for a later test.
    ArrangeTrackFnSet(nullptr);
}

// Add-in objects are duplicated, unlike charts and text objects, but what ties them to their owner
// is not copied: two objects with serial id 77 could not be told apart by it.
TEST_F(Arrange, ADuplicatedAddinObjectGetsASerialIdOfItsOwnAndNoCallback) {
    DrawObject* a = Boxed(kDrawKindAddin, DrawSubtype::kAddin, 0, 0, 50, 50);
    a->serialId = 77;
    a->callback = [](DrawObject*, int, uint32_t) { return 0; };
    ASSERT_EQ(LayerDuplicate(), kErrOk);
    std::vector<DrawObject*> order = Order();
    ASSERT_EQ(order.size(), 2u);
    // The copy is whichever of the two is not the original, so this test does not depend on where
    // it was linked in.
    DrawObject* copy = order[0] == a ? order[1] : order[0];
    EXPECT_NE(copy->serialId, 77);
    EXPECT_EQ(copy->callback, nullptr);
}

}  // namespace
