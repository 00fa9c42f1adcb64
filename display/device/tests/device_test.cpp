// The drawing device's geometry: transforms against a table worked out with
// exact fractions, paths, curves, points, arrowheads, the save stack, the
// clip and the text direction.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "display/device/tests/canvas.h"

namespace {

// One step of a transform case. 'T' uses v[0] and v[1] as the shift; 'S' uses the first two as a
// point and the next two as the scale arguments; 'M' uses all six as a matrix record.
struct Call {
    char op;
    int32_t v[6];
};
// dx and dy are the expected device position of x and y, not offsets from them.
struct MappedPoint {
    int x, y, dx, dy;
};
// The six values of m are compared in the order a, b, c, d, tx, ty, and what labels a failure with
// its case.
struct TransformCase {
    const char* what;
    std::vector<Call> calls;
    int kind;
    int32_t m[6];
    std::vector<MappedPoint> points;
};

// The included text lands inside the initialiser, so it may hold only case entries with their
// fields in the order of TransformCase.
const TransformCase kTransformCases[] = {
#include "display/device/tests/transform_cases.inc"
};

class DeviceGeometry : public DeviceCanvas {};

TEST_F(DeviceGeometry, TransformsGiveTheExactStateAndPointsOfTheTable) {
    for (const TransformCase& c : kTransformCases) {
        // Each case starts from identity; otherwise the transform of the case before would be
        // built upon.
        GfxDevice().identity(0);
        for (const Call& call : c.calls) {
            if (call.op == 'T') GfxDevice().translate(call.v[0], call.v[1]);
            if (call.op == 'S') GfxDevice().scale(DevPt(call.v[0], call.v[1]), call.v[2], call.v[3]);
            if (call.op == 'M') {
                DevMatrixRecord r{{call.v[0], call.v[1], call.v[2], call.v[3], call.v[4], call.v[5]}};
                GfxDevice().matrix(&r, 4);
            }
        }
        const DevTransform& t = Dev().g.t;
        EXPECT_EQ(t.kind, c.kind) << c.what;
        EXPECT_EQ(t.a, c.m[0]) << c.what;
        EXPECT_EQ(t.b, c.m[1]) << c.what;
        EXPECT_EQ(t.c, c.m[2]) << c.what;
        EXPECT_EQ(t.d, c.m[3]) << c.what;
        EXPECT_EQ(t.tx, c.m[4]) << c.what;
        EXPECT_EQ(t.ty, c.m[5]) << c.what;
        for (const MappedPoint& p : c.points) {
            // DevPointMap overwrites its arguments, so copies go in and the table's point stays
            // available for the failure text.
            int x = p.x, y = p.y;
            DevPointMap(&x, &y);
            EXPECT_EQ(x, p.dx) << c.what << " at " << p.x << "," << p.y;
            EXPECT_EQ(y, p.dy) << c.what << " at " << p.x << "," << p.y;
        }
    }
}

TEST_F(DeviceGeometry, FixedPointProductsAreHeldToTheirRangeInsteadOfWrapping) {
    EXPECT_EQ(FixMul(INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_EQ(FixMul(INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_EQ(FixMul(3 * kFixOne, -2 * kFixOne), -6 * kFixOne);
    EXPECT_EQ(FixMul(1, 0x8000), 1);   // half of the lowest bit rounds up
    // Half of the lowest bit below zero rounds up to 0, not away to -1: ties go towards the larger
    // value on both sides of zero.
    EXPECT_EQ(FixMul(-1, 0x8000), 0);
}

TEST_F(DeviceGeometry, AViewportMovesTheOriginToTheEdgeItNamesAndMirrorsThere) {
    GfxDevice().viewport(10, 20, 110, 70, 1);
    const DevGeometry& g = Dev().g;
    EXPECT_EQ(g.inner.left, 10);
    EXPECT_EQ(g.inner.top, 20);
    EXPECT_EQ(g.inner.right, 110);
    EXPECT_EQ(g.inner.bottom, 70);
    EXPECT_EQ(g.outer.right, 110);
    // The last argument of 1 puts the origin on the right edge and mirrors x only: 110 - 10 = 100,
    // while y is plainly shifted, 20 + 5 = 25.
    int x = 10, y = 5;
    DevPointMap(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(Dev().g.t.kind, kDevKindScale);
    // The viewport call also requests the clip, so its edges show up in the paint context without
    // a separate clip call.
    EXPECT_EQ(Paint().requested.left, 10);
    EXPECT_EQ(Paint().requested.bottom, 70);
}

TEST_F(DeviceGeometry, SeventeenSavesRestoreWhatTheFirstSixteenKept) {
    GfxDevice().identity(0);
    for (int i = 0; i < 17; ++i) {
        // Save number i keeps a shift of i, counted from 0, and the step after it adds one. The
        // first sixteen keep 0 to 15; the one that would have kept 16 finds no room.
        GfxDevice().save();
        GfxDevice().translate(1, 0);
    }
    EXPECT_EQ(Dev().g.t.tx, 17 * kFixOne);
    // The seventeenth level kept nothing: its restore leaves the state.
    GfxDevice().restore();
    EXPECT_EQ(Dev().g.t.tx, 17 * kFixOne);
    // The extra restore above has used up the level that kept nothing, so these sixteen match the
    // stored levels from 15 down to 0. A depth that did not count the seventeenth save would be
    // one level out here.
    for (int level = 15; level >= 0; --level) {
        GfxDevice().restore();
        EXPECT_EQ(Dev().g.t.tx, level * kFixOne) << "level " << level;
    }
    EXPECT_EQ(Dev().saveDepth, 0);
}

// ---- paths ----

struct RectFillSpy {
    // The hook is a plain function pointer without an object, so what it saw is kept in statics.
    // They outlive a test and need a reset before use.
    static inline int calls = 0;
    static inline RECT last{};
    static void Fill(int x, int y, int w, int h) {
        ++calls;
        last = RECT{x, y, x + w, y + h};
        // The call is passed on to the real fill so that pixels can be checked as well as
        // arguments.
        PaintRectFill(x, y, w, h);
    }
};

TEST_F(DeviceGeometry, ARectanglePathIsFilledByTheRectangleRoutine) {
    RectFillSpy::calls = 0;
    GfxAux().rectFill = RectFillSpy::Fill;
    SolidFill(kPaletteRed);
    GfxDevice().pathBegin();
    GfxDevice().moveTo(DevPt(20, 30));
    GfxDevice().lineTo(DevPt(60, 30));
    GfxDevice().lineTo(DevPt(60, 50));
    GfxDevice().lineTo(DevPt(20, 50));
    GfxDevice().lineTo(DevPt(20, 30));
    EXPECT_EQ(GfxDevice().pathEnd(0, 0), 0);
    EXPECT_EQ(RectFillSpy::calls, 1);
    EXPECT_EQ(RectFillSpy::last.left, 20);
    EXPECT_EQ(RectFillSpy::last.top, 30);
    // The path's corners count as inside, so the far edges are one past 60 and 50. That makes 41
    // by 21 pixels, and the whole-canvas count below shows that nothing fell outside them.
    EXPECT_EQ(RectFillSpy::last.right, 61);
    EXPECT_EQ(RectFillSpy::last.bottom, 51);
    EXPECT_EQ(InkIn(RECT{20, 30, 61, 51}), 41 * 21);
    EXPECT_EQ(Ink(), 41 * 21);

    // A slanted four-sided path is a polygon.
    GfxDevice().pathBegin();
    GfxDevice().moveTo(DevPt(100, 30));
    GfxDevice().lineTo(DevPt(140, 30));
    GfxDevice().lineTo(DevPt(150, 50));
    GfxDevice().lineTo(DevPt(100, 50));
    GfxDevice().pathEnd(0, 0);
    // The count still stands at 1 from the first path, so this shape did not go through the
    // rectangle routine although it has four sides too.
    EXPECT_EQ(RectFillSpy::calls, 1);
    EXPECT_GT(InkIn(RECT{100, 30, 151, 51}), 0);
}

TEST_F(DeviceGeometry, APathKeepsEveryDistinctPointHoweverLong) {
    GfxDevice().pathBegin();
    GfxDevice().moveTo(DevPt(0, 0));
    // The start point and 599 distinct points make 600; the second lineTo of each round must add
    // nothing. The last point, index 599, has x = 599 % 200 = 199.
    for (int i = 1; i < 600; ++i) {
        GfxDevice().lineTo(DevPt(i % 200, i / 200 * 10 + (i & 1)));
        GfxDevice().lineTo(DevPt(i % 200, i / 200 * 10 + (i & 1)));   // repeated points are not stored
    }
    EXPECT_EQ(DevPathCount(), 600);
    EXPECT_EQ(DevPathPoints()[599].x, 599 % 200);
    GfxDevice().pathEnd(0, 2);
}

TEST_F(DeviceGeometry, APathThatCannotGrowDrawsNothingAndSaysMemoryIsFull) {
    // The failing allocator is installed after SetUp has made the path buffer, so only growth
    // fails and the path can still begin.
    DevicePathReallocSet([](void*, size_t) -> void* { return nullptr; });
    SolidFill(kPaletteRed);
    GfxDevice().pathBegin();
    GfxDevice().moveTo(DevPt(10, 10));
    // Successive points differ in x, so none is dropped as a repeat and the path really has to
    // grow.
    for (int i = 0; i < 700; ++i) GfxDevice().lineTo(DevPt(10 + i % 200, 10 + (i % 3) * 40));
    EXPECT_TRUE(DevPathFailed());
    // The failure is remembered until the path ends, which then reports it and draws nothing, not
    // even the points that had fitted.
    EXPECT_EQ(GfxDevice().pathEnd(0, 4), kErrMemFull);
    EXPECT_EQ(Ink(), 0);
    // The next path starts afresh.
    DevicePathReallocSet(nullptr);
    GfxDevice().pathBegin();
    GfxDevice().moveTo(DevPt(10, 10));
    GfxDevice().lineTo(DevPt(30, 10));
    GfxDevice().lineTo(DevPt(30, 30));
    EXPECT_EQ(GfxDevice().pathEnd(0, 0), 0);
    EXPECT_GT(Ink(), 0);
}

// ---- curves, points and arrowheads ----

TEST_F(DeviceGeometry, ABezierWhollyLeftOfTheClipDrawsNothingButEndsAtItsEnd) {
    // All four control points have x of 40 or less, left of the clip at 50, so the curve cannot
    // reach the clip.
    GfxDevice().clipSet(50, 0, kW, kH);
    GfxDevice().moveTo(DevPt(10, 10));
    GfxDevice().bezier(DevPt(20, 80), DevPt(30, -20), DevPt(40, 30));
    EXPECT_EQ(Ink(), 0);
    GfxDevice().clipSet(0, 0, kW, kH);
    GfxDevice().lineTo(DevPt(40, 100));
    // The line starts where the curve ended: straight down x = 40.
    EXPECT_TRUE(Inked(40, 60));
    // An inked pixel here would mean that the curve was drawn after all, or that the line began at
    // the old point 10,10.
    EXPECT_EQ(InkIn(RECT{0, 0, 39, kH}), 0);
}

TEST_F(DeviceGeometry, ABezierInsideTheClipRunsFromTheCurrentPointToItsEnd) {
    GfxDevice().moveTo(DevPt(10, 100));
    GfxDevice().bezier(DevPt(60, 10), DevPt(120, 10), DevPt(170, 100));
    EXPECT_TRUE(Inked(10, 100));
    EXPECT_GT(InkIn(RECT{166, 96, 171, 101}), 0);   // a line leaves out its last pixel
    // Its highest point is three quarters of the way up the control polygon.
    int top = kH;
    for (int y = 0; y < kH && top == kH; ++y)
        if (InkIn(RECT{0, y, kW, y + 1}) > 0) top = y;
    // At its middle the curve has y = (100 + 3 * 10 + 3 * 10 + 100) / 8 = 32.5, so the topmost
    // inked row lies near 33.
    EXPECT_NEAR(top, 33, 1);
    EXPECT_EQ(Dev().g.t.kind, kDevKindUnit);   // the mapping comes back
}

TEST_F(DeviceGeometry, APointIsOnePixelAndOnlyInsideTheClip) {
    GfxDevice().clipSet(0, 0, 100, 100);
    GfxDevice().point(DevPt(20, 20));
    GfxDevice().point(DevPt(120, 20));
    EXPECT_EQ(Ink(), 1);
    EXPECT_TRUE(Inked(20, 20));
}

TEST_F(DeviceGeometry, AnArrowheadIsATriangleAroundItsHead) {
    // Tail to head along x: size 35 is 40 device units, the tip 32 beyond
    // the head, the base 32 behind it and 24 to each side.
    GfxDevice().arrowhead(35, DevPt(0, 50), DevPt(100, 50));
    // The points are read after the arrowhead call has returned, so ending a path must leave its
    // points in the buffer.
    ASSERT_EQ(DevPathCount(), 4);
    const POINT* p = DevPathPoints();
    EXPECT_EQ(p[0].x, 132);
    EXPECT_EQ(p[0].y, 50);
    EXPECT_EQ(p[1].x, 68);
    EXPECT_EQ(p[1].y, 74);
    EXPECT_EQ(p[2].x, 68);
    EXPECT_EQ(p[2].y, 26);
    EXPECT_TRUE(Inked(132, 50));
    EXPECT_EQ(Dev().saveDepth, 0);
}

TEST_F(DeviceGeometry, AnArrowheadWithoutLengthDrawsNothing) {
    SolidFill(kPaletteRed);
    // Tail and head coincide, so there is no direction to build a triangle from. The call still
    // answers 0 and must leave the save stack level.
    EXPECT_EQ(GfxDevice().arrowhead(35, DevPt(60, 60), DevPt(60, 60)), 0);
    EXPECT_EQ(Ink(), 0);
    EXPECT_EQ(Dev().saveDepth, 0);
}

// ---- text direction ----

TEST_F(DeviceGeometry, TextVectorsAreUnitVectorsAndAZeroVectorTakesTheAxis) {
    // The expected words are listed by vector: m0 and m2 are the x and y of the first, m1 and m3
    // those of the second. A unit length is 4096, so 3, 4 becomes 0.6 and 0.8 of it, rounded to
    // 2458 and 3277, and 5, 12 becomes 1575 and 3781.
    struct Case {
        const char* what;
        int h, x1, y1, x2, y2;
        int16_t m0, m2, m1, m3;
        int kind;
    } cases[] = {
        {"upright", 12, 256, 0, 0, 256, 4096, 0, 0, 4096, kDevKindTextOrigin},
        {"a 3-4-5 baseline", 12, 3, 4, -4, 3, 2458, 3277, -3277, 2458, kDevKindTextMatrix},
        {"tiny vectors grow exactly", 1, 5, 12, -12, 5, 1575, 3781, -3781, 1575, kDevKindTextMatrix},
        {"zero vectors and zero height", 0, 0, 0, 0, 0, 4096, 0, 0, 4096, kDevKindTextOrigin},
        {"zero baseline only", 0, 0, 0, 0, -7, 4096, 0, 0, -4096, kDevKindTextMatrix},
    };
    for (const Case& c : cases) {
        GfxDevice().textMatrix(c.h, c.x1, c.y1, c.x2, c.y2);
        const int16_t* m = Dev().g.textDir;
        EXPECT_EQ(m[0], c.m0) << c.what;
        EXPECT_EQ(m[2], c.m2) << c.what;
        EXPECT_EQ(m[1], c.m1) << c.what;
        EXPECT_EQ(m[3], c.m3) << c.what;
        EXPECT_EQ(Dev().g.textKind, c.kind) << c.what;
    }
}

// ---- selection ----

TEST_F(DeviceGeometry, RequestsSelectTheTablesAndInstallTheHooks) {
    uint8_t control[4 + sizeof(const char*)] = {3, 0, '-', 0};
    const char* name = "JOURNAL";
    // The name's address follows the four leading bytes directly; copying it bytewise avoids a
    // pointer store at an address that may not be aligned for one.
    std::memcpy(control + 4, &name, sizeof name);
    EXPECT_EQ(GfxDeviceRequest(control), 0);
    EXPECT_NE(GfxDevice().reset, GfxScreenTable().reset);
    EXPECT_EQ(Dev().printState, 2);
    uint8_t open[2] = {4, 0};
    EXPECT_EQ(GfxDeviceRequest(open), 0);
    EXPECT_EQ(GfxDevice().reset, GfxScreenTable().reset);
    EXPECT_EQ(Dev().printState, 0);
    ASSERT_NE(DeviceHooks().vectorLength, nullptr);
    GfxDevice().scale(DevPt(3, 4), 1, 1);
    // The scale of 3 and 4 turns the vector 1, 1 into 3, 4, whose length is 5. The hook therefore
    // has to follow the device's current transform.
    EXPECT_EQ(DeviceHooks().vectorLength(1, 1), 5);
    uint8_t other[2] = {9, 0};
    EXPECT_EQ(GfxDeviceRequest(other), 0);
}

TEST_F(DeviceGeometry, TheDeviceStateOfADrawingComesBackAfterAnotherDevice) {
    GfxDevice().translate(7, 9);
    // The push must come before the other device is selected, because the selection replaces the
    // DC, the page size and the cell size that the pop is to bring back.
    EXPECT_EQ(DeviceStatePush(), kErrOk);
    HDC other = CreateCompatibleDC(0);
    DeviceRecord alt;
    alt.dc = other;
    alt.width = 50;
    alt.height = 40;
    alt.cellWidth = 6;
    alt.cellHeight = 12;
    EXPECT_EQ(DeviceAltSelect(alt), kErrOk);
    EXPECT_EQ(Paint().dc, other);
    EXPECT_EQ(Dev().width, 50);
    EXPECT_EQ(DeviceCellHeight(), 12);
    EXPECT_EQ(DeviceStatePop(), kErrOk);
    EXPECT_EQ(Paint().dc, dc_);
    EXPECT_EQ(Dev().width, kW);
    EXPECT_EQ(Dev().g.t.tx, 7 * kFixOne);
    EXPECT_EQ(DeviceCellHeight(), 8);
    // The second DC is deleted only after the pop, when the paint context no longer draws on it.
    DeleteDC(other);
    DeviceRecord none;
    // A record left at its defaults is refused, and the refusal is reported as kErrMemFull.
    EXPECT_EQ(DeviceAltSelect(none), kErrMemFull);
}

}  // namespace
