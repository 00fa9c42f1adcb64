// What every kind of drawn object is made with, and the order of a sheet's
// list that every walk and the paint rely on.
#include <gtest/gtest.h>

#include <string>

#include "charts/drawlayer/core/kinds.h"
#include "charts/drawlayer/core/tests/layer_fixture.h"

namespace {

using drawtest::DrawLayerTest;

TEST_F(DrawLayerTest, ANewObjectOfEveryKindHasItsSizeAndTheDefaultAttributes) {
    // A shape's size grows by 4 bytes a point, two 16-bit coordinates, on top of 85: 2 points give
    // 93, 3 give 97 and 4 give 101. The other kinds have no points and a fixed size.
    struct Case {
        uint8_t kind;
        uint16_t points;
        uint16_t size;
    } cases[] = {{2, 2, 93}, {2, 4, 101}, {2, 3, 97}, {4, 0, 92}, {5, 0, 97}, {9, 0, 124}, {10, 0, 106}, {11, 0, 90}, {12, 0, 109}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        DrawObject* o = DrawObjCreate(c.kind, c.points);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->size, c.size);
        EXPECT_EQ(o->lineColour, 255);
        EXPECT_EQ(o->lineStyle, 1);
        EXPECT_EQ(o->fillPattern, 2);
        EXPECT_EQ(o->fillBackground, 15);
        EXPECT_EQ(o->frameStyle, 0) << "no frame";
        EXPECT_TRUE(DrawTransformIsIdentity(o->transform));
        // The stale mark is tested as a bit, so other mode bits may be set beside it.
        EXPECT_TRUE(o->anchor[DrawAnchor::kMode] & kAnchorStale) << "placed by its box until anchored";
        DrawObjectFree(o);
    }
    EXPECT_EQ(DrawObjCreate(1), nullptr) << "no record has kind 1";
}

TEST_F(DrawLayerTest, BoxShapesAndArcsCarryTheirCornerPointsFlagsAndCurve) {
    // All three box shapes share the same four points and the closed flag; only the curve tells
    // them apart.
    struct Case {
        uint8_t subtype;
        uint8_t curve;
    } cases[] = {{DrawSubtype::kRectangle, kCurveStraight}, {DrawSubtype::kRoundRect, kCurveRounded}, {DrawSubtype::kEllipse, kCurveElliptic}};
    for (const Case& c : cases) {
        DrawObject* o = DrawShapeCreateBox(c.subtype, 10, 20, 110, 70);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->pointCount, 4);
        EXPECT_EQ(o->shapeFlags, kShapeClosed);
        EXPECT_EQ(o->curve, c.curve);
        // Coordinates are stored as x, y pairs, so elements 4 and 5 are the third point, the
        // corner opposite the first one.
        EXPECT_EQ(o->points[4], 110);
        EXPECT_EQ(o->points[5], 70);
        DrawObjectFree(o);
    }
    DrawObject* arc = DrawShapeCreateArc(0, 0, 50, 0, 50, 40);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->size, 97);
    // The flags equal the arc flag exactly, so an arc is not marked as closed.
    EXPECT_EQ(arc->shapeFlags, kShapeArc);
    EXPECT_EQ(arc->curve, kCurveElliptic);
    DrawObjectFree(arc);
}

TEST_F(DrawLayerTest, RangeFramesLeadTheListAddinObjectsFollowAndOthersGoOnTop) {
    // The walk gives the kinds in list order, which is also the painting order: what comes later
    // lies on top.
    auto kinds = [] {
        std::string s;
        for (DrawObject* o = SheetObjectList(0)->first; o != nullptr; o = o->next) s += std::to_string(o->kind) + " ";
        return s;
    };
    // The kinds are added as 2, 9, 11, 10, 9, 11. Range frames (11) move to the front, add-in
    // objects (9) come after them, and the rest keep the order they were added in, 2 before 10.
    Put(0, DrawShapeCreateBox(DrawSubtype::kRectangle, 0, 0, 5, 5), DrawSubtype::kRectangle);
    Put(0, DrawObjCreate(kDrawKindAddin), DrawSubtype::kAddin);
    Put(0, DrawObjCreate(kDrawKindRangeFrame), DrawSubtype::kRangeFrame);
    Put(0, DrawObjCreate(kDrawKindTextObject), DrawSubtype::kTextBlock);
    Put(0, DrawObjCreate(kDrawKindAddin), DrawSubtype::kAddin);
    Put(0, DrawObjCreate(kDrawKindRangeFrame), DrawSubtype::kRangeFrame);
    EXPECT_EQ(kinds(), "11 11 9 9 2 10 ");
}

TEST_F(DrawLayerTest, AnAttributeChangeIsJournalledWithTheLeadingPartAndUndone) {
    DrawObject* o = Put(0, DrawShapeCreateBox(DrawSubtype::kRectangle, 0, 0, 5, 5), DrawSubtype::kRectangle);
    ASSERT_NE(o, nullptr);
    // Set directly and before the command, so this is the value that the undo has to bring back.
    o->anchor[DrawAnchor::kMode] = kAnchorBoth;
    Command();
    EXPECT_EQ(DrawObjAttrChange(o, DrawAttr::kFrameStyle, 3), kErrOk);
    EXPECT_EQ(DrawObjAttrChange(o, DrawAttr::kLineColour, 4), kErrOk);
    // This write bypasses the journal, yet the undo reverts it: the attribute changes before it
    // saved the object's leading part, with the anchor mode as it was then.
    o->anchor[DrawAnchor::kMode] = kAnchorFirst;   // journalled with the same unit
    EXPECT_EQ(o->frameStyle, 3);
    // A single undo takes back both attribute changes, as they belong to the same command.
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(o->frameStyle, 0);
    EXPECT_EQ(o->lineColour, 255);
    EXPECT_EQ(o->anchor[DrawAnchor::kMode], kAnchorBoth);
}

TEST_F(DrawLayerTest, WalksDescendIntoGroupsAndStopOnAnAnswer) {
    DrawObject* group = DrawObjCreate(kDrawKindGroup);
    DrawObject* inner = DrawObjCreate(kDrawKindGroup);
    DrawObject* a = DrawObjCreate(kDrawKindTextObject);
    DrawObject* b = DrawObjCreate(kDrawKindTextObject);
    ASSERT_TRUE(group && inner && a && b);
    // The tree is a group holding a and an inner group, which holds b. The outer group has depth
    // 0, a and the inner group 1, and b 2, four objects in all.
    inner->members = b;
    a->next = inner;
    group->members = a;
    Put(0, group, DrawSubtype::kGroup);
    int seen = 0;
    // A callback that returns 0 lets the walk go on, so each object is counted, the groups as well
    // as their members.
    DrawObjWalk(SheetObjectList(0)->first, [](DrawObject*, int, void* c) { return ++*static_cast<int*>(c), 0; }, &seen);
    EXPECT_EQ(seen, 4);
    struct Find {
        DrawObject* want;
        int depth;
    } f{b, -1};
    // The first nonzero answer ends the walk and becomes its result, here 1 when b is met.
    EXPECT_EQ(DrawObjWalk(SheetObjectList(0)->first,
                          [](DrawObject* o, int depth, void* c) {
                              auto* f = static_cast<Find*>(c);
                              if (o != f->want) return 0;
                              f->depth = depth;
                              return 1;
                          },
                          &f),
              1);
    EXPECT_EQ(f.depth, 2);
}

}  // namespace
