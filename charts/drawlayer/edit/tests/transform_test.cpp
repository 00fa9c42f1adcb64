// The transforms the arranging commands build: quarter turns, flips and
// resizes about a fixed point, and their composition into an object's own.
#include <gtest/gtest.h>

#include "charts/drawlayer/edit/arrange.h"

namespace {

struct Point {
    int32_t x, y;
};

Point Through(const PendingTransform& t, Point p) {
    Point r{};
    TransformPoint(t, p.x, p.y, &r.x, &r.y);
    return r;
}

// The step the selection takes: from the anchor, through the pending matrix.
PendingTransform Step() {
    // The pending matrix works on coordinates relative to the anchor, so the anchor is subtracted
    // first. It is kept in whole units while e and f are 16.16, hence the factor 0x10000.
    const ArrangeTrack& t = ArrangeTrackGet();
    PendingTransform toAnchor = TransformIdentity();
    toAnchor.e = -t.anchorX * 0x10000;
    toAnchor.f = -t.anchorY * 0x10000;
    return TransformCompose(toAnchor, PendingTransformGet());
}

void CentreAt(int16_t x, int16_t y) {
    // The track is shared by reference: what is set here is what Step reads later, and it stays
    // set until a later test overwrites it.
    ArrangeTrack& t = ArrangeTrackGet();
    t.anchorX = t.fixedX = x;
    t.anchorY = t.fixedY = y;
}

TEST(Transform, AQuarterTurnTurnsAboutTheCentreAndFourOfThemGiveTheObjectBack) {
    // The mode and the track go in before TransformFromPoint, which receives only the point and
    // needs both to build the matrix.
    TransformModeSet(TransformMode::kQuarterTurn);
    CentreAt(100, 50);
    TransformFromPoint(100, 50);
    PendingTransform quarter = Step();
    // A point right of the centre goes below it (y grows downwards).
    Point p = Through(quarter, {130, 50});
    // The point lies 30 right of the centre, so the turn takes the offset (30, 0) to (0, 30),
    // giving (100, 80).
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 80);
    PendingTransform own = TransformIdentity();
    // The box is deliberately not centred on (100, 50), so a turn about the wrong point would move
    // its corners.
    const Point corners[] = {{90, 40}, {140, 40}, {140, 70}, {90, 70}};
    for (int i = 0; i < 4; ++i) own = TransformCompose(own, quarter);
    for (Point c : corners) {
        Point back = Through(own, c);
        EXPECT_EQ(back.x, c.x);
        EXPECT_EQ(back.y, c.y);
    }
    EXPECT_EQ(own.a, 0x10000);
    EXPECT_EQ(own.d, 0x10000);
    EXPECT_EQ(own.b, 0);
    EXPECT_EQ(own.c, 0);
}

TEST(Transform, FlipsMirrorAcrossTheCentreLineAndTwiceGiveTheObjectBack) {
    struct Case {
        uint8_t mode;
        Point in, out;
    } cases[] = {
        {TransformMode::kFlipX, {130, 60}, {70, 60}},
        {TransformMode::kFlipY, {130, 60}, {130, 40}},
    };
    for (const Case& c : cases) {
        TransformModeSet(c.mode);
        CentreAt(100, 50);
        TransformFromPoint(100, 50);
        PendingTransform flip = Step();
        // 130 lies 30 right of the centre line at 100 and lands at 70; 60 lies 10 below the line
        // at 50 and lands at 40. The other coordinate stays.
        Point p = Through(flip, c.in);
        EXPECT_EQ(p.x, c.out.x) << int(c.mode);
        EXPECT_EQ(p.y, c.out.y) << int(c.mode);
        PendingTransform twice = TransformCompose(flip, flip);
        Point back = Through(twice, c.in);
        EXPECT_EQ(back.x, c.in.x);
        EXPECT_EQ(back.y, c.in.y);
        // Only the high byte of the class word is compared. It has to change when two flips are
        // composed, so composition must work the class out anew.
        EXPECT_EQ(flip.classWord & 0xFF00, 0x0600);
        EXPECT_EQ(twice.classWord & 0xFF00, 0x0500);
    }
}

TEST(Transform, AMoveShiftsByThePointMinusTheAnchor) {
    TransformModeSet(TransformMode::kMove);
    ArrangeTrack& t = ArrangeTrackGet();
    t.anchorX = 10;
    t.anchorY = 20;
    TransformFromPoint(15, 32);
    // Step takes off the anchor (10, 20) and the pending matrix adds the point (15, 32), a net
    // shift of (5, 12).
    Point p = Through(Step(), {100, 100});
    EXPECT_EQ(p.x, 105);
    EXPECT_EQ(p.y, 112);
}

TEST(Transform, ACornerHandleScalesFromTheOppositeCornerAndAMiddleHandleInOneAxisOnly) {
    // The selection spans 100..200 by 100..150; handle 5 is the bottom-right
    // corner, handle 4 the right middle.
    struct Case {
        int handle;
        Point to;
        Point corner, expect;
    } cases[] = {
        {5, {300, 200}, {200, 150}, {300, 200}},
        {5, {150, 125}, {200, 150}, {150, 125}},
        {4, {300, 999}, {200, 150}, {300, 150}},
        {1, {50, 50}, {100, 100}, {50, 50}},
    };
    for (const Case& c : cases) {
        const ResizeHandleEntry* h = ResizeHandle(c.handle);
        ASSERT_NE(h, nullptr);
        TransformModeSet(TransformMode::kResize);
        ArrangeTrack& t = ArrangeTrackGet();
        t.handle = static_cast<uint8_t>(c.handle);
        // The selection's own numbers are rebuilt from the handle's entry: a middle bit puts the
        // fixed point halfway along that axis (150 or 125), otherwise 1 means the left or top
        // edge.
        int16_t fx = (h->middle & 1) ? 150 : (h->fixedX == 1 ? 100 : 200);
        int16_t fy = (h->middle & 2) ? 125 : (h->fixedY == 1 ? 100 : 150);
        int16_t sx = h->movedX == 1 ? 100 : 200;
        int16_t sy = h->movedY == 1 ? 100 : 150;
        t.anchorX = t.fixedX = fx;
        t.anchorY = t.fixedY = fy;
        // The size is signed. Handle 1 is fixed at (200, 150) and gets (-100, -50); dragging to
        // (50, 50) is an offset of (-150, -100), so the scales are 1.5 and 2.
        t.sizeX = static_cast<int16_t>(sx - fx);
        t.sizeY = static_cast<int16_t>(sy - fy);
        TransformFromPoint(c.to.x, c.to.y);
        Point p = Through(Step(), c.corner);
        EXPECT_EQ(p.x, c.expect.x) << "handle " << c.handle;
        EXPECT_EQ(p.y, c.expect.y) << "handle " << c.handle;
    }
    // Numbers outside the table answer null, so callers check before reading an entry.
    EXPECT_EQ(ResizeHandle(0), nullptr);
    EXPECT_EQ(ResizeHandle(9), nullptr);
}

TEST(Transform, RotatingWithTheMouseKeepsTheMatrixARotation) {
    TransformModeSet(TransformMode::kRotate);
    CentreAt(0, 0);
    // Far points are halved before the length is taken; the matrix stays
    // a rotation of length one.
    TransformFromPoint(30000, 30000);
    const PendingTransform& p = PendingTransformGet();
    // The entries are 16.16, so their squares carry a factor of 65536 squared. That no longer fits
    // 32 bits, hence the doubles. At 45 degrees both are about 46341.
    double len = (static_cast<double>(p.a) * p.a + static_cast<double>(p.b) * p.b) / (65536.0 * 65536.0);
    EXPECT_NEAR(len, 1.0, 0.001);
    // Unit length alone would also admit a mirror; equal a and d with opposite b and c leave only
    // a rotation.
    EXPECT_EQ(p.a, p.d);
    EXPECT_EQ(p.b, -p.c);
}

}  // namespace
