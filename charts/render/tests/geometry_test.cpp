// Integer geometry: the rounded arithmetic against exact values, arcs as
// curve pieces, the marker symbols and the frame styles as drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "charts/render/geometry.h"
#include "charts/render/tests/recorder.h"
#include "display/device/tests/canvas.h"

namespace {

using geotest::Call;
using geotest::Calls;
using geotest::Recorder;

// Halves go towards zero here: 7 x 3 / 2 is 10.5 and gives 10, and its negative twin gives -10.
// Results beyond 16 bits are held at 0x7FFF with their sign, so 100 x 1000 / 3 = 33,333 becomes
// 32,767. A zero divisor also gives 0x7FFF, even for a zero product.
TEST(IntegerGeometry, IntMulDivRoundRoundsHalvesTowardsZeroAndHoldsOverflowsWithTheirSign) {
    // Exact quotients: a x b / c as a fraction, then the rounding rule.
    struct Case {
        int a, b, c, want;
    } cases[] = {
        {7, 3, 2, 10},          // 10.5
        {-7, 3, 2, -10},        // -10.5
        {5, 1, 3, 2},           // 1.67
        {-5, 1, 3, -2},
        {4, 1, 3, 1},           // 1.33
        {1, 1, -3, 0},
        {2, 1, -3, -1},
        {100, 1000, 3, 0x7FFF},
        {-100, 1000, 3, -0x7FFF},   // a negative overflow stays negative
        {100, -1000, 3, -0x7FFF},
        {32767, 2, 2, 32767},
        {5, 5, 0, 0x7FFF},
        {0, 5, 0, 0x7FFF},
        {0, 5, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntMulDivRound(c.a, c.b, c.c), c.want) << c.a << " x " << c.b << " / " << c.c;
    }
}

// The 32-bit versions round halves away from zero, unlike IntMulDivRound: 10.5 gives 11 here and
// 10 there. A zero divisor gives 0 rather than the largest value, while 100,000 x 100,000 / 3 is
// held at INT32_MAX.
TEST(IntegerGeometry, LongRoundingAndAngleNormalisation) {
    struct Mul {
        int32_t a, b, c, want;
    } muls[] = {
        {7, 3, 2, 11},          // (21 + 1) / 2
        {-7, 3, 2, -11},
        {-7, -3, 2, 11},
        {-7, -3, -2, -11},
        {1, 1, 0, 0},
        {100000, 100000, 3, INT32_MAX},
        {16384, 900, 3600, 4096},
    };
    for (const Mul& m : muls) EXPECT_EQ(LongMulDivRound(m.a, m.b, m.c), m.want) << m.a << " " << m.b << " " << m.c;
    struct Div {
        int32_t a, b, want;
    } divs[] = {{7, 2, 4}, {-7, 2, -4}, {5, 3, 2}, {-5, 3, -2}, {5, -2, -3}, {1, 0, 0}};
    for (const Div& d : divs) EXPECT_EQ(LongDivRound(d.a, d.b), d.want) << d.a << " / " << d.b;
    // Angles are tenths of a degree. Whole turns other than zero come back as 3600, which keeps a
    // full turn distinct from 0; otherwise the remainder keeps its sign, as -3700 gives -100.
    struct Angle {
        int a, want;
    } angles[] = {{7200, 3600}, {-900, -900}, {0, 0}, {3600, 3600}, {-3600, 3600}, {3601, 1}, {-3700, -100}};
    for (const Angle& a : angles) EXPECT_EQ(AngleNormalize(a.a), a.want) << a.a;
    // Sine and cosine are scaled so that 1.0 is 16384. An exact 30 degrees would have the sine
    // 8192; the rounded 5,460 units give 8190.
    struct Trig {
        int tenths, sin, cos;
    } trig[] = {   // 30 degrees is 5,460 units of a turn after the rounding of the conversion
        {0, 0, 16384}, {900, 16384, 0}, {1800, 0, -16384}, {2700, -16384, 0}, {300, 8190, 14190},
                {450, 11585, 11585}, {3600, 0, 16384}};
    for (const Trig& t : trig) {
        int32_t u = AngleToTurnUnits(t.tenths);
        EXPECT_EQ(Sin16K(u), t.sin) << t.tenths;
        EXPECT_EQ(Cos16K(u), t.cos) << t.tenths;
    }
}

// The largest distance, in pixels, between the recorded curves of an arc
// and the ellipse (sampled along each curve).
double WorstDeviation(int rx, int ry, int cx, int cy) {
    double worst = 0;
    double px = 0, py = 0;
    // A curve call holds only its control points and its end, so its start is the end of the last
    // move, line or curve, kept in px and py.
    for (const Call& c : Calls()) {
        if (c.kind == 'm' || c.kind == 'l') {
            px = c.x, py = c.y;
            continue;
        }
        if (c.kind != 'z') continue;
        for (int i = 0; i <= 32; ++i) {
            double t = i / 32.0, u = 1 - t;
            double x = u * u * u * px + 3 * u * u * t * c.c1x + 3 * u * t * t * c.c2x + t * t * t * c.x;
            double y = u * u * u * py + 3 * u * u * t * c.c1y + 3 * u * t * t * c.c2y + t * t * t * c.y;
            // Dividing by the radii turns the ellipse into the unit circle, where r is 1 on the
            // curve. The excess times the smaller radius gives pixels: with radii 300 and 200, r =
            // 1.004 counts as 0.8.
            double nx = (x - cx) / rx, ny = (y - cy) / ry;
            double r = std::sqrt(nx * nx + ny * ny);
            worst = std::max(worst, std::abs(r - 1) * std::min(rx, ry));
        }
        px = c.x, py = c.y;
    }
    return worst;
}

// Angles run from +x towards +y, and one curve covers at most a quarter, with a new one begun
// where an axis is crossed. From 300 round to 200 that makes five: 300 to 900, three whole
// quarters, then 0 to 200.
TEST(IntegerGeometry, ArcsAreQuarterPiecesInTheirDirectionWithinAPixelOfTheEllipse) {
    struct Case {
        const char* what;
        int start, end, flags;
        int curves;
        int sx, sy, ex, ey;   // first point and the last curve's end, from the centre
        bool toCentre;
    } cases[] = {
        {"900 to 0 increasing: three quarters", 900, 0, 0, 3, 0, 200, 300, 0, false},
        {"0 to 900: one quarter", 0, 900, 0, 1, 300, 0, 0, 200, false},
        {"full ellipse, pie flag dropped", 0, 3600, kArcPie, 4, 300, 0, 300, 0, false},
        {"reverse full ellipse", 3600, 0, 0, 4, 300, 0, 300, 0, false},
        {"pie of 45 to 135 degrees", 450, 1350, kArcPie, 2, 212, 141, -212, 141, true},
        {"decreasing with continue: 900 to 0", 900, 0, kArcContinue, 1, 0, 200, 300, 0, false},
        {"same angle: no curve", 450, 450, 0, 0, 212, 141, 0, 0, false},
        {"end before start in one quarter goes round", 300, 200, 0, 5, 260, 100, 282, 68, false},
    };
    for (const Case& c : cases) {
        Recorder r;
        ArcDraw(300, 200, 1000, 1000, c.start, c.end, c.flags);
        EXPECT_EQ(Recorder::Count('z'), c.curves) << c.what;
        // Begin, first point and end are the least an arc records; the fatal check protects the
        // fixed indexes below.
        ASSERT_GE(Calls().size(), 3u) << c.what;
        EXPECT_EQ(Calls()[0].kind, 'b') << c.what;
        const Call& first = Calls()[1];
        EXPECT_EQ(first.kind, (c.flags & kArcContinue) ? 'l' : 'm') << c.what;
        EXPECT_NEAR(first.x - 1000, c.sx, 1) << c.what;
        EXPECT_NEAR(first.y - 1000, c.sy, 1) << c.what;
        if (c.curves > 0) {
            const Call* last = nullptr;
            for (const Call& k : Calls())
                if (k.kind == 'z') last = &k;
            EXPECT_NEAR(last->x - 1000, c.ex, 1) << c.what;
            EXPECT_NEAR(last->y - 1000, c.ey, 1) << c.what;
        }
        bool centre = false;
        // A pie shows itself by a line to the centre; the full ellipse with the pie flag must show
        // none.
        for (const Call& k : Calls()) centre |= k.kind == 'l' && k.x == 1000 && k.y == 1000;
        EXPECT_EQ(centre, c.toCentre) << c.what;
        EXPECT_EQ(Calls().back().kind, 'e') << c.what;
        EXPECT_LT(WorstDeviation(300, 200, 1000, 1000), 1.0) << c.what;
    }
    Recorder inPath;
    ArcDraw(50, 50, 0, 0, 0, 900, kArcInPath);
    EXPECT_EQ(Recorder::Count('b') + Recorder::Count('e'), 0);   // the caller's figure stays open
}

// A marker program is a list of 16-bit words ending in 0. The top six bits are the operation, 1 to
// 8; for operation 8 the low ten bits name another symbol, which has to exist.
TEST(IntegerGeometry, EveryMarkerProgramIsWellFormed) {
    for (int s = 1; s <= kMarkerSymbols; ++s) {
        const uint16_t* p = MarkerProgram(s);
        ASSERT_NE(p, nullptr) << s;
        int n = 0;
        for (; p[n] != 0; ++n) {
            // The limit makes a program without its closing 0 fail here instead of being read on
            // without end.
            ASSERT_LT(n, 40) << "symbol " << s << " has no end";
            int op = p[n] >> 10;
            EXPECT_GE(op, 1) << s;
            EXPECT_LE(op, 8) << s;
            if (op == 8) {
                int inner = p[n] & 0x3FF;
                EXPECT_NE(inner, s) << s;
                EXPECT_NE(MarkerProgram(inner), nullptr) << s;
            }
        }
        EXPECT_GT(n, 0) << s;
    }
    EXPECT_EQ(MarkerProgram(25), MarkerProgram(1));
    EXPECT_EQ(MarkerProgram(0), nullptr);
    EXPECT_EQ(MarkerProgram(26), nullptr);
}

TEST(IntegerGeometry, TheTriangleMarkerIsTheProgramItsWordsSay) {
    // With tx and ty at 0 the recorded points are plain offsets from the centre (100, 50):
    // half-width 4 and half-height 3 put the tip at 50 - 3 = 47 and the base at 53.
    Dev().g.t.kind = kDevKindUnit;
    Dev().g.t.tx = Dev().g.t.ty = 0;
    Recorder r;
    MarkerDraw(6, 4, 3, 100, 50);
    ASSERT_EQ(Calls().size(), 4u);
    const char kinds[] = {'m', 'l', 'l', 'c'};
    const int pts[3][2] = {{100, 47}, {104, 53}, {96, 53}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Calls()[i].kind, kinds[i]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Calls()[i].x, pts[i][0]);
        EXPECT_EQ(Calls()[i].y, pts[i][1]);
    }
}

class GeometryCanvas : public DeviceCanvas {};

TEST_F(GeometryCanvas, EachMarkerSymbolDrawsInsideItsBoxAndOthersDrawNothing) {
    GfxDevice().lineColour(kPaletteRed);
    SolidFill(kPaletteRed);
    // Twelve symbols to a row, 18 pixels apart, rows 30 apart: symbol 14 is centred at (30, 50).
    // The 15-pixel boxes therefore do not overlap, and the sum over them below counts no pixel
    // twice.
    for (int s = 1; s <= kMarkerSymbols; ++s) {
        int x = 12 + ((s - 1) % 12) * 18, y = 20 + ((s - 1) / 12) * 30;
        GfxDevice().lineColour(kPaletteRed);
        GfxDevice().fillBackground(kPaletteRed);
        MarkerDraw(s, 6, 6, x, y);
        EXPECT_GT(InkIn(RECT{x - 7, y - 7, x + 8, y + 8}), 0) << "symbol " << s;
    }
    int inked = Ink();
    int inBoxes = 0;
    for (int s = 1; s <= kMarkerSymbols; ++s) {
        int x = 12 + ((s - 1) % 12) * 18, y = 20 + ((s - 1) / 12) * 30;
        inBoxes += InkIn(RECT{x - 7, y - 7, x + 8, y + 8});
    }
    // Equal totals mean that no symbol left ink outside its box.
    EXPECT_EQ(inked, inBoxes);
    Shot("markers");
    int before = Ink();
    MarkerDraw(0, 6, 6, 100, 120);
    MarkerDraw(26, 6, 6, 100, 120);
    EXPECT_EQ(Ink(), before);
    // The hollow and the filled square differ inside.
    EXPECT_FALSE(Inked(12 + 3 * 18, 20));     // symbol 4, hollow
    EXPECT_TRUE(Inked(12 + 9 * 18, 20));      // symbol 10, filled
}

TEST_F(GeometryCanvas, FrameStylesDrawWithinTheirMarginsAndUnknownStylesDrawNothing) {
    const int boxW = 24, boxH = 16;
    for (int style = kFrameStyleFirst; style <= kFrameStyleLast; ++style) {
        Clear();
        SolidFill(kPaletteRed);
        int x = 100, y = 60;
        FrameStyleDraw(style, kPaletteRed, x, y, x + boxW, y + boxH);
        // The -1 shows up a margin that FrameStyleMargins leaves unwritten.
        int16_t m[4] = {-1, -1, -1, -1};
        FrameStyleMargins(style, m);
        for (int v : m) EXPECT_GE(v, 0) << style;
        // One pixel of play beyond each margin; the right and bottom sides add 2 because a RECT
        // excludes those edges. With zero margins, columns 99 to 125 count for the 24-pixel box at
        // 100.
        RECT reach{x - m[0] - 1, y - m[1] - 1, x + boxW + m[2] + 2, y + boxH + m[3] + 2};
        int ink = Ink();
        if (style == 0) {
            EXPECT_EQ(ink, 0);
        } else {
            EXPECT_GT(ink, 0) << "style " << style;
            EXPECT_EQ(InkIn(reach), ink) << "style " << style << " reaches past its margins";
            Shot("frame_" + std::to_string(style + 10));
        }
    }
    for (int style : {17, -7}) {
        Clear();
        FrameStyleDraw(style, kPaletteRed, 10, 10, 50, 50);
        EXPECT_EQ(Ink(), 0) << style;
        // Distinct start values: an unknown style has to leave the caller's margins as they were.
        int16_t m[4] = {9, 8, 7, 6};
        FrameStyleMargins(style, m);
        EXPECT_EQ(m[0], 9);
        EXPECT_EQ(m[3], 6);
    }
}

}  // namespace
