/*
 * Draws elliptical arcs, marker symbols and decorative frames on the current graphics device,
 * taking integer coordinates. ArcDraw turns tenths of degrees into 1/65,536 of a turn and has
 * Pieces split the sweep at the quarter points, one cubic curve per piece. Markers and frames are
 * tables of 16-bit words ended by a zero word; MarkerDraw and FrameStyleDraw convert the caller's
 * coordinates under the caller's mapping, switch to mapping 0, run the program and put the mapping
 * back. RunFrame keeps its registers in a FrameRun shared with nested pieces.
 * ChartDeviceRoutinesInstall has to run before the device can reach either through the two slot
 * functions.
 */
#include "charts/render/geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/muldiv.h"
#include "display/device/device.h"
#include "display/device/screen.h"
#include "display/paint/paintctx.h"

// ---- arithmetic ----

int IntMulDivRound(int a, int b, int c) {
    if (c == 0) return 0x7FFF;
    // The shared scaling already holds an overflow to 0x7FFF with the true
    // sign, so a coordinate that overflows never flips side.
    return MulDivRound(a, b, c);
}

// Works on 64-bit magnitudes and puts the sign back at the end. Two 32-bit magnitudes multiply to
// at most 2^62, which leaves room for the added half divisor. For example (-900, 16384, 3600)
// gives (14,745,600 + 1,800) / 3,600 = 4,096 and returns -4,096.
int32_t LongMulDivRound(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return 0;
    bool negative = ((a < 0) ^ (b < 0) ^ (c < 0)) && a != 0 && b != 0;
    uint64_t ua = static_cast<uint64_t>(std::llabs(int64_t{a}));
    uint64_t ub = static_cast<uint64_t>(std::llabs(int64_t{b}));
    uint64_t uc = static_cast<uint64_t>(std::llabs(int64_t{c}));
    uint64_t q = (ua * ub + uc / 2) / uc;
    // Clamping before the sign is applied makes -INT32_MAX the lowest result, so the negation
    // below cannot overflow.
    if (q > uint64_t{INT32_MAX}) q = INT32_MAX;
    return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

int32_t LongDivRound(int32_t a, int32_t b) {
    if (b == 0) return 0;
    // INT32_MIN has no 32-bit magnitude, hence the widening first. For 7 / 2 the sum is (7 + 1) /
    // 2 = 4, and -7 / 2 gives -4.
    int64_t n = std::llabs(int64_t{a}), d = std::llabs(int64_t{b});
    int64_t q = (n + d / 2) / d;
    if ((a < 0) != (b < 0)) q = -q;
    // INT32_MIN / -1 is the one quotient outside the range; it becomes INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Keeps 0 and 3600 apart, since ArcDraw and CaptureArc recognise a full turn by one end being 0
// and the other 3600. So 3700 gives 100, 7200 gives 3600 and -450 stays -450.
int AngleNormalize(int a) {
    if (a == 0) return 0;
    int r = a % 3600;
    return r == 0 ? 3600 : r;
}

// Right angles come out exact: 900 gives 4,096 x 4 = 16,384. A full 3600 gives 65,536 rather than
// 0, which the arc code relies on.
int32_t AngleToTurnUnits(int tenths) { return LongMulDivRound(tenths, 16384, 3600) * 4; }

int Sin16K(int32_t units) {
    // Reduced to the first quarter so that the quarter points are exact.
    int32_t u = units & 0xFFFF;
    // The mask above also folds negative angles into one turn: -16,384 becomes 49,152, which is
    // quarter 3 with remainder 0 and yields -16,384.
    int quarter = u >> 14;
    int32_t r = u & 0x3FFF;
    auto q = [](int32_t v) {
        return static_cast<int>(std::lround(std::sin(static_cast<double>(v) * M_PI / 32768.0) * 16384.0));
    };
    switch (quarter) {
        case 0: return q(r);
        case 1: return q(16384 - r);
        case 2: return -q(r);
        default: return -q(16384 - r);
    }
}

// The sum may pass 65,535, because Sin16K masks it.
int Cos16K(int32_t units) { return Sin16K(units + 16384); }

// ---- arcs ----

void ArcPiece(int rx, int ry, int cx, int cy, int dx0, int dy0, int dx1, int dy1) {
    // With a zero radius the scalings below would return their zero-divisor values instead of
    // coordinates.
    if (rx == 0 || ry == 0) return;
    // In the space where the ellipse is a circle of radius rx.
    int32_t ay = LongMulDivRound(dy0, rx, ry), by = LongMulDivRound(dy1, rx, ry);
    // A very flat ellipse can push the scaled offsets out of 16 bits; the piece is then left out
    // and the current point stays where it was.
    if (ay < -32768 || ay > 32767 || by < -32768 || by > 32767) return;
    double ax = dx0, bx = dx1;
    double q1 = ax * ax + double(ay) * ay;
    double q2 = q1 + ax * bx + double(ay) * by;
    double cross = ax * by - double(ay) * bx;
    auto round16 = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -32768.0, 32767.0))); };
    uint32_t end = DevPt(cx + dx1, cy + dy1);
    // The cross product is zero when both ends lie on one line through the centre, for instance
    // when a tiny piece rounds to a single point. The formula below would divide by zero, so a
    // straight line is drawn.
    if (cross == 0.0) {
        GfxDevice().lineTo(end);
        return;
    }
    // k is the length of the control arms relative to the radius, along the tangent at each end.
    // For a circle of radius 100 from (100, 0) to (0, 100), q1, q2 and cross are 10,000, so k =
    // 4/3 x 0.4142 = 0.5523 and the control points are (100, 55) and (55, 100). Drawing the other
    // way makes cross, and with it k, negative, which turns the arms round.
    double k = 4.0 / 3.0 * (std::sqrt(2.0 * q1 * q2) - q2) / cross;
    double c1x = ax - k * ay, c1y = ay + k * ax;
    double c2x = bx + k * by, c2y = by - k * bx;
    // Takes y back from the circle's space to the ellipse's; x was never scaled.
    int y1 = IntMulDivRound(round16(c1y), ry, rx), y2 = IntMulDivRound(round16(c2y), ry, rx);
    GfxDevice().bezier(DevPt(cx + round16(c1x), cy + y1), DevPt(cx + round16(c2x), cy + y2), end);
}

namespace {

// The offset from the centre at an angle. A positive sine gives a positive dy, so where y points
// down, increasing angles start at the right and go downwards.
void PointAt(int rx, int ry, int32_t units, int* dx, int* dy) {
    *dx = IntMulDivRound(rx, Cos16K(units), 0x4000);
    *dy = IntMulDivRound(ry, Sin16K(units), 0x4000);
}

// Rounds towards minus infinity for a positive b: -1 / 16,384 gives -1, where plain division gives
// 0. Clockwise sweeps need this because they can run below zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Keeps each piece within one quarter, as ArcPiece requires: from 8,192 up to 40,000 the pieces
// end at 16,384, 32,768 and 40,000. The angles are 64-bit and may lie outside one turn; they are
// masked when a point is computed. The caller has to place to on the side of from that dir points
// to.
void Pieces(int rx, int ry, int cx, int cy, int64_t from, int64_t to, int dir) {
    int64_t a = from;
    int dx0, dy0;
    PointAt(rx, ry, static_cast<int32_t>(a & 0xFFFF), &dx0, &dy0);
    // Going down, a - 1 is divided so that an angle already on a quarter point moves on: 16,384
    // gives floor(16,383 / 16,384) = 0, so the next stop is 0.
    while (a != to) {
        // The next quarter point in the drawing direction, or the end.
        int64_t b = dir > 0 ? std::min((FloorDiv(a, 16384) + 1) * 16384, to)
                            : std::max(FloorDiv(a - 1, 16384) * 16384, to);
        int dx1, dy1;
        PointAt(rx, ry, static_cast<int32_t>(b & 0xFFFF), &dx1, &dy1);
        ArcPiece(rx, ry, cx, cy, dx0, dy0, dx1, dy1);
        // The end is reused as the next start, so neighbouring curves meet in the same rounded
        // point.
        dx0 = dx1;
        dy0 = dy1;
        a = b;
    }
}

}  // namespace

// Raises the end by whole turns until it is not below the start, so 49,152 to 0 becomes 49,152 to
// 65,536, one quarter.
void ArcPiecesCcw(int rx, int ry, int cx, int cy, int32_t from, int32_t to, bool full) {
    int64_t end = to;
    while (end < from) end += 65536;
    // 65,536 to 0 arrives here and needs full to become a turn, while 0 to 65,536 already spans
    // one and passes by.
    if (end == from) {
        if (!full) return;
        end += 65536;
    }
    Pieces(rx, ry, cx, cy, from, end, 1);
}

// Lowers the end instead, so 0 to 49,152 becomes 0 to -16,384. Here it is 0 to 65,536 that
// coincides after the shift and depends on full.
void ArcPiecesCw(int rx, int ry, int cx, int cy, int32_t from, int32_t to, bool full) {
    int64_t end = to;
    while (end > from) end -= 65536;
    if (end == from) {
        if (!full) return;
        end -= 65536;
    }
    Pieces(rx, ry, cx, cy, from, end, -1);
}

// Places the current point at the start, sweeps to the end and, for a pie, closes through the
// centre. Equal angles such as 900 and 900 produce no sweep; a full turn takes the pair 0 and
// 3600, in either order.
void ArcDraw(int rx, int ry, int cx, int cy, int start, int end, int flags) {
    int s = AngleNormalize(start), e = AngleNormalize(end);
    bool full = (s == 0 && e == 3600) || (s == 3600 && e == 0);
    // A full ellipse has no radii to draw.
    if (full) flags &= ~kArcPie;
    int32_t su = AngleToTurnUnits(s), eu = AngleToTurnUnits(e);
    int dx, dy;
    PointAt(rx, ry, su, &dx, &dy);
    GfxDeviceVector& d = GfxDevice();
    if (!(flags & kArcInPath)) d.pathBegin();
    // Joining by a line instead of moving keeps the figure connected, so a second arc run
    // backwards can form a band with the first, as SectorSide does.
    if (flags & kArcContinue) d.lineTo(DevPt(cx + dx, cy + dy));
    else d.moveTo(DevPt(cx + dx, cy + dy));
    if (su != eu || full) {
        if (flags & kArcContinue) ArcPiecesCw(rx, ry, cx, cy, su, eu, full);
        else ArcPiecesCcw(rx, ry, cx, cy, su, eu, full);
    }
    if (flags & kArcPie) {
        d.lineTo(DevPt(cx, cy));
        d.pathClose();
    }
    if (!(flags & kArcInPath)) d.pathEnd(0, flags & 0x3F);
}

// ---- marker symbols ----

namespace {

// The bits add up, so a corner is two of them. y grows downwards: kD adds and kU subtracts.
enum : uint16_t {
    kPx1 = 0x001, kMx1 = 0x002, kPy1 = 0x004, kR = 0x008, kL = 0x010, kD = 0x020, kU = 0x040,
    kR27 = 0x080, kL27 = 0x100, kD73 = 0x200,
};
// Operations start at 1, so even Mv(0), a move to the centre, differs from the zero word that ends
// a program.
constexpr uint16_t Mv(uint16_t pt) { return static_cast<uint16_t>((1 << 10) | pt); }
constexpr uint16_t Ln(uint16_t pt) { return static_cast<uint16_t>((2 << 10) | pt); }
constexpr uint16_t kBegin = 3 << 10, kClose = 4 << 10, kEnd = 5 << 10, kOctagon = 6 << 10, kBlack = 7 << 10;
constexpr uint16_t Sym(uint16_t n) { return static_cast<uint16_t>((8 << 10) | n); }

// Macros, because each one stands for several entries of an array initialiser.
#define SQUARE Mv(kL | kU), Ln(kR | kU), Ln(kR | kD), Ln(kL | kD), Ln(kL | kU)
#define DIAMOND Mv(kU), Ln(kR), Ln(kD), Ln(kL), Ln(kU)
#define TRIANGLE Mv(kU), Ln(kR | kD), Ln(kL | kD), kClose
#define TRIANGLE_DOWN Mv(kD), Ln(kR | kU), Ln(kL | kU), kClose

// The first three symbols draw the shape as a path, change the line colour and trace the same
// outline again through symbols 4 to 6.
const uint16_t kS1[] = {kBegin, SQUARE, kEnd, kBlack, Sym(4), 0};
const uint16_t kS2[] = {kBegin, DIAMOND, kEnd, kBlack, Sym(5), 0};
const uint16_t kS3[] = {kBegin, TRIANGLE, kEnd, kBlack, Sym(6), 0};
const uint16_t kS4[] = {SQUARE, 0};
const uint16_t kS5[] = {DIAMOND, 0};
const uint16_t kS6[] = {TRIANGLE, 0};
const uint16_t kS7[] = {Mv(kL), Ln(kR), Mv(kU), Ln(kD), 0};
const uint16_t kS8[] = {Mv(kL | kU), Ln(kR | kD), Mv(kR | kU), Ln(kL | kD), 0};
const uint16_t kS9[] = {Sym(7), Sym(8), 0};
const uint16_t kS10[] = {kBegin, SQUARE, kEnd, 0};
const uint16_t kS11[] = {kBegin, DIAMOND, kEnd, 0};
const uint16_t kS12[] = {kBegin, TRIANGLE, kEnd, 0};
const uint16_t kS13[] = {kBegin, kOctagon, kEnd, 0};
const uint16_t kS14[] = {kOctagon, 0};
const uint16_t kS15[] = {Mv(kL | kD73), Ln(kR | kD73), 0};
const uint16_t kS16[] = {kBegin, Mv(kL27 | kU), Ln(kR27 | kU), Ln(kR27 | kD), Ln(kL27 | kD), kEnd, 0};
const uint16_t kS17[] = {kBegin, TRIANGLE_DOWN, kEnd, 0};
const uint16_t kS18[] = {TRIANGLE_DOWN, 0};
const uint16_t kS19[] = {kBegin, Mv(kL | kU), Ln(kR | kD), Ln(kR | kU), Ln(kL | kD), kEnd, 0};
const uint16_t kS20[] = {kBegin, Mv(kL | kU), Ln(kR | kU), Ln(kL | kD), Ln(kR | kD), kEnd, 0};
// A dot from (-1, 0) to (+1, +1) that ignores the half-sizes.
const uint16_t kS21[] = {kBegin, Mv(kMx1), Ln(kPx1), Ln(kPx1 | kPy1), Ln(kMx1 | kPy1), kEnd, 0};
const uint16_t kS22[] = {kBegin, kOctagon, kEnd, kBlack, kOctagon, 0};
const uint16_t kS23[] = {Sym(4), Sym(8), 0};
const uint16_t kS24[] = {Sym(4), Sym(7), 0};
// Entry n - 1 is symbol n. Programs refer to one another by number, so moving an entry also
// changes the symbols composed from it: symbol 1 relies on 4 being the square outline.
const uint16_t* const kSymbols[kMarkerSymbols] = {kS1,  kS2,  kS3,  kS4,  kS5,  kS6,  kS7,  kS8,
                                                  kS9,  kS10, kS11, kS12, kS13, kS14, kS15, kS16,
                                                  kS17, kS18, kS19, kS20, kS21, kS22, kS23, kS24};

// Adds the offsets of the set bits to the centre. The percentages are rounded: 27 % of a
// half-width of 10 is 2.7, so x moves by 3.
uint32_t MarkerPoint(uint16_t bits, int cx, int cy, int s, int t) {
    int x = cx, y = cy;
    if (bits & kPx1) x += 1;
    if (bits & kMx1) x -= 1;
    if (bits & kPy1) y += 1;
    if (bits & kR) x += s;
    if (bits & kL) x -= s;
    if (bits & kD) y += t;
    if (bits & kU) y -= t;
    if (bits & kR27) x += IntMulDivRound(s, 27, 100);
    if (bits & kL27) x -= IntMulDivRound(s, 27, 100);
    if (bits & kD73) y += IntMulDivRound(t, 73, 100);
    return DevPt(x, y);
}

// Runs words until the zero word. Composed symbols recurse with the same centre and sizes; the
// table nests one level deep, and the depth limit would end a chain of symbols that refer to each
// other.
void RunMarker(int symbol, int cx, int cy, int s, int t, int depth) {
    const uint16_t* p = MarkerProgram(symbol);
    if (p == nullptr || depth > 3) return;
    GfxDeviceVector& d = GfxDevice();
    for (; *p != 0; ++p) {
        uint16_t operand = *p & 0x3FF;
        switch (*p >> 10) {
            case 1: d.moveTo(MarkerPoint(operand, cx, cy, s, t)); break;
            case 2: d.lineTo(MarkerPoint(operand, cx, cy, s, t)); break;
            case 3: d.pathBegin(); break;
            case 4: d.pathClose(); break;
            case 5: d.pathEnd(0, 4); break;
            case 6: {
                // The diagonal corners lie at two thirds of the half-sizes: a half-size of 9 gives
                // (9, 0), (6, 6), (0, 9) and so on round.
                int a = IntMulDivRound(s, 2, 3), b = IntMulDivRound(t, 2, 3);
                const int pts[8][2] = {{s, 0}, {a, b}, {0, t}, {-a, b}, {-s, 0}, {-a, -b}, {0, -t}, {a, -b}};
                d.moveTo(DevPt(cx + pts[0][0], cy + pts[0][1]));
                for (int i = 1; i < 8; ++i) d.lineTo(DevPt(cx + pts[i][0], cy + pts[i][1]));
                d.pathClose();
                break;
            }
            // The colour stays set for the rest of the program, nested symbols included.
            case 7: d.lineColour(255); break;
            case 8: RunMarker(operand, cx, cy, s, t, depth + 1); break;
            default: break;
        }
    }
}

}  // namespace

const uint16_t* MarkerProgram(int symbol) {
    if (symbol == 25) symbol = 1;
    if (symbol < 1 || symbol > kMarkerSymbols) return nullptr;
    return kSymbols[symbol - 1];
}

void MarkerDraw(int symbol, int halfWidth, int halfHeight, int x, int y) {
    if (MarkerProgram(symbol) == nullptr) return;
    int saved = Dev().g.t.kind;
    // Centre and half-sizes are converted before the mapping changes, because the program emits
    // its points in device units.
    DevPointMap(&x, &y);
    int s = DeviceVectorLength(halfWidth, 0), t = DeviceVectorLength(0, halfHeight);
    GfxDevice().mapping(0);
    RunMarker(symbol, x, y, s, t, 0);
    GfxDevice().mapping(saved);
}

// ---- frame styles ----

namespace {

// Bit n names register r[n] of FrameRun.
enum : uint16_t { kX1 = 1, kY1 = 2, kX2 = 4, kY2 = 8 };
// The low byte is operand and register selection at once: a colour of 15 also selects x2 and y2.
// The programs stand this because later words name the registers they use.
constexpr uint16_t F(int op, int low) { return static_cast<uint16_t>((op << 8) | (low & 0xFF)); }
enum : int {
    kFMove = 1, kFLine, kFRect, kFBegin, kFClose, kFEnd, kFPatReg, kFPat, kFColReg, kFCol, kFColLast, kFAlt,
    kFSub, kFInc, kFDec, kFAddStep, kFSubStep, kFAddSp, kFSubSp, kFStep, kFMark, kFLoop,
};

// Shared pieces: 0 the outline of the box, 1 one spacing outwards, 2 the
// top and left edges, 3 the bottom and right edges, 4 a filled box.
const uint16_t kSub0[] = {F(kFMove, kX1 | kY1), F(kFLine, kX2 | kY1), F(kFLine, kX2 | kY2), F(kFLine, kX1 | kY2),
                          F(kFLine, kX1 | kY1), 0};
// The registers stay moved after the piece returns, which lets a style step outwards by calling it
// again.
const uint16_t kSub1[] = {F(kFSubSp, kX1), F(kFSubSp, kY1), F(kFAddSp, kX2), F(kFAddSp, kY2), 0};
const uint16_t kSub2[] = {F(kFMove, kX1 | kY2), F(kFLine, kX1 | kY1), F(kFLine, kX2 | kY1), 0};
const uint16_t kSub3[] = {F(kFMove, kX2 | kY1), F(kFLine, kX2 | kY2), F(kFLine, kX1 | kY2), 0};
const uint16_t kSub4[] = {F(kFMove, kX1 | kY1), F(kFRect, kX2 | kY2), 0};
const uint16_t kSubEmpty[] = {0};
const uint16_t* const kSubs[10] = {kSub0, kSub1, kSub2, kSub3, kSub4, kSubEmpty, kSubEmpty, kSubEmpty, kSubEmpty,
                                   kSubEmpty};

// Operand words whose low bits name no register.
constexpr uint16_t Sub(int n) { return F(kFSub, 0x50 + n); }   // 0x50: mod 10 gives n, no register bits

const uint16_t kStyleNone[] = {0};
const uint16_t kStyleSingle[] = {F(kFColReg, 0), Sub(0), 0};
const uint16_t kStyleDouble[] = {F(kFColReg, 0), Sub(0), Sub(1), Sub(1), Sub(0), 0};
const uint16_t kStyleThick[] = {F(kFColReg, 0), Sub(0), Sub(1), Sub(0), Sub(1), Sub(0), 0};
const uint16_t kStyleShadow[] = {F(kFColReg, 0), Sub(0),
                                 // two lines below and at the right, from two spacings in
                                 F(kFAddSp, kX1), F(kFAddSp, kX1), F(kFAddSp, kY1), F(kFAddSp, kY1),
                                 F(kFAddSp, kX2), F(kFAddSp, kY2), Sub(3), F(kFAddSp, kX2), F(kFAddSp, kY2), Sub(3),
                                 0};
// Dots along top and bottom between two solid sides. The step is 0x20 = 32 tenths of a spacing:
// for a box from 0 to 10 with spacing 1, dots fall at 0, 3.2, 6.4 and 9.6, drawn at 0, 3, 6 and
// 10. The loop leaves x1 past x2, so the left side has to be drawn before it.
const uint16_t kStyleDotted[] = {F(kFColReg, 0), F(kFStep, 0x20), F(kFMove, kX1 | kY1), F(kFLine, kX1 | kY2),
                                 F(kFMark, kX1), F(kFMove, kX1 | kY1), F(kFRect, kX1 | kY1), F(kFMove, kX1 | kY2),
                                 F(kFRect, kX1 | kY2), F(kFAddStep, kX1), F(kFLoop, kX2),
                                 F(kFMove, kX2 | kY1), F(kFLine, kX2 | kY2), 0};
// Raised and sunken bevels: light and dark edges, the alternate bit
// giving the shades of the caller's colour.
const uint16_t kStyleRaised[] = {F(kFCol, 15), Sub(2), F(kFCol, 159), Sub(3), Sub(1),
                                 F(kFCol, 15), Sub(2), F(kFCol, 159), Sub(3), 0};
const uint16_t kStyleSunken[] = {F(kFCol, 159), Sub(2), F(kFCol, 15), Sub(3), Sub(1),
                                 F(kFCol, 159), Sub(2), F(kFCol, 15), Sub(3), 0};
const uint16_t kStyleBand[] = {F(kFColReg, 0), Sub(0), Sub(1), Sub(0), Sub(1), Sub(0), Sub(1), Sub(0),
                               F(kFCol, 255), Sub(1), Sub(0), 0};
// kFAlt comes first, so Shade turns 95 into 159 for the inner outline. The outer one takes the
// caller's colour with 0x4000 added, unless that colour is 15 or 95.
const uint16_t kStyleGreyDouble[] = {F(kFAlt, 0), F(kFPat, 95), F(kFColLast, 0), Sub(0), Sub(1), Sub(1),
                                     F(kFColReg, 0), Sub(0), 0};
// After the outline come two filled strips. In spacings, the lower runs from (x1 + 2, y2 + 1) to
// (x2 + 2, y2 + 3) and the right one from (x2, y1 + 2) to (x2 + 2, y2 + 1); the subtractions
// between them bring the registers back.
const uint16_t kStyleShadowFilled[] = {F(kFColReg, 0), Sub(0), F(kFPat, 95), F(kFAddSp, kX1), F(kFAddSp, kX1),
                                       F(kFAddSp, kY2), F(kFMove, kX1 | kY2), F(kFAddSp, kX2), F(kFAddSp, kX2),
                                       F(kFAddSp, kY2), F(kFAddSp, kY2), F(kFRect, kX2 | kY2),
                                       F(kFAddSp, kY1), F(kFAddSp, kY1), F(kFSubSp, kX2), F(kFSubSp, kX2),
                                       F(kFSubSp, kY2), F(kFSubSp, kY2), F(kFMove, kX2 | kY1),
                                       F(kFAddSp, kX2), F(kFAddSp, kX2), F(kFRect, kX2 | kY2), 0};

// Styles -6 .. 0, then 1 .. 16.
const uint16_t* const kLowStyles[7] = {kStyleSunken, kStyleRaised, kStyleBand,  kStyleThick,
                                       kStyleDouble, kStyleSingle, kStyleNone};
// Styles 11 to 16 reuse programs of lower styles. kHighMargins is indexed the same way, so both
// tables have to change together.
const uint16_t* const kHighStyles[16] = {kStyleSingle,   kStyleDouble,       kStyleThick,  kStyleShadow,
                                         kStyleDotted,   kStyleRaised,       kStyleSunken, kStyleBand,
                                         kStyleGreyDouble, kStyleShadowFilled, kStyleSingle, kStyleDouble,
                                         kStyleThick,    kStyleShadow,       kStyleRaised, kStyleSunken};
// Reach outside the box in spacings (left, top, right, bottom).
const int8_t kLowMargins[7][4] = {{2, 2, 2, 2}, {2, 2, 2, 2}, {4, 4, 4, 4}, {3, 3, 3, 3},
                                  {3, 3, 3, 3}, {1, 1, 1, 1}, {0, 0, 0, 0}};
const int8_t kHighMargins[16][4] = {{1, 1, 1, 1}, {3, 3, 3, 3}, {3, 3, 3, 3}, {1, 1, 5, 5}, {1, 1, 1, 1},
                                    {2, 2, 2, 2}, {2, 2, 2, 2}, {4, 4, 4, 4}, {3, 3, 3, 3}, {1, 1, 5, 5},
                                    {1, 1, 1, 1}, {3, 3, 3, 3}, {3, 3, 3, 3}, {1, 1, 5, 5}, {2, 2, 2, 2},
                                    {2, 2, 2, 2}};

// Passed by reference into nested pieces, so register moves, the last colour and the remaining
// budget carry over from one to the next.
struct FrameRun {
    int64_t r[4];   // x1, y1, x2, y2 in 16.16
    int64_t step = 0x10000, spacing = 0x10000;
    int pattern = 0, last = 0;
    bool alternate = false;
    // Indexes into r: curX is 0 or 2 and curY is 1 or 3, together the current point; target is the
    // register that adding and subtracting words change.
    int curX = 0, curY = 1, target = 0;
    // Kept apart from the registers, because a program may shift them between kFMove and the
    // kFRect that uses this corner.
    int64_t moveX = 0, moveY = 0;
    int budget = 100000;   // words a program may run, loops included
};

// Rounds to the nearest whole number, a half upwards: 1.5 is 0x18000 and gives 2.
int Whole(int64_t v) { return static_cast<int>((v + 0x8000) >> 16); }

int Shade(const FrameRun& f, int v) {
    if (!f.alternate) return v;
    if (v == 15) return 95;
    if (v == 95) return 159;
    return v | 0x4000;
}

void RunFrame(FrameRun& f, const uint16_t* p, int depth) {
    GfxDeviceVector& d = GfxDevice();
    const uint16_t* mark = p;
    for (; *p != 0 && f.budget-- > 0; ++p) {
        uint16_t w = *p;
        int op = w >> 8, low = w & 0xFF;
        // Low bits select registers before the operation runs. x2 wins over x1, y2 over y1, and
        // the target is the highest bit set; without such a bit the earlier choice stands.
        if (w & kX1) f.curX = 0;
        if (w & kX2) f.curX = 2;
        if (w & kY1) f.curY = 1;
        if (w & kY2) f.curY = 3;
        for (int bit = 3; bit >= 0; --bit) {
            if (w & (1 << bit)) {
                f.target = bit;   // registers in bit order: x1, y1, x2, y2
                break;
            }
        }
        int64_t& t = f.r[f.target];
        uint32_t here = DevPt(Whole(f.r[f.curX]), Whole(f.r[f.curY]));
        switch (op) {
            case kFMove:
                f.moveX = f.r[f.curX];
                f.moveY = f.r[f.curY];
                d.moveTo(here);
                break;
            case kFLine: d.lineTo(here); break;
            case kFRect: d.rectangle(DevPt(Whole(f.moveX), Whole(f.moveY)), here, 1); break;
            case kFBegin: d.pathBegin(); break;
            case kFClose: d.pathClose(); break;
            case kFEnd: d.pathEnd(0, 4); break;
            case kFPatReg:
            case kFPat:
                f.last = Shade(f, op == kFPatReg ? f.pattern : low);
                d.fillBackground(f.last);
                break;
            case kFColReg:
            case kFCol:
                f.last = Shade(f, op == kFColReg ? f.pattern : low);
                d.lineColour(f.last);
                break;
            case kFColLast: d.lineColour(f.last); break;
            case kFAlt: f.alternate = !f.alternate; break;
            case kFSub:
                // The nested program shares f but has its own mark. The limit allows a style, a
                // piece and one piece below that.
                if (depth < 2) RunFrame(f, kSubs[low % 10], depth + 1);
                break;
            case kFInc: t += 0x10000; break;
            case kFDec: t -= 0x10000; break;
            case kFAddStep: t += f.step; break;
            case kFSubStep: t -= f.step; break;
            case kFAddSp: t += f.spacing; break;
            case kFSubSp: t -= f.spacing; break;
            // The operand is in tenths of a spacing; the minimum of one unit makes sure that a
            // loop adding the step advances.
            case kFStep: f.step = std::max<int64_t>(f.spacing * low / 10, 0x10000); break;
            case kFMark: mark = p; break;
            case kFLoop:
                // The for loop's increment steps past the mark word, so the body restarts just
                // after it. The test follows the body, which therefore runs at least once.
                if (((w & 4) && f.r[0] < f.r[2]) || ((w & 8) && f.r[1] < f.r[3])) p = mark;
                break;
            default: break;
        }
    }
}

FrameScaleRoutines g_frameScale;

}  // namespace

// Style -6 is entry 0 of the low table and 0 is entry 6; style 1 is entry 0 of the high table.
// Callers use the null result as their range check.
const uint16_t* FrameStyleProgram(int style) {
    if (style < kFrameStyleFirst || style > kFrameStyleLast) return nullptr;
    return style <= 0 ? kLowStyles[style + 6] : kHighStyles[style - 1];
}

FrameScaleRoutines& FrameScale() { return g_frameScale; }

void FrameNoOp(int, int, int) {}

void FrameStyleMargins(int style, int16_t out[4]) {
    if (FrameStyleProgram(style) == nullptr) return;
    const int8_t* m = style <= 0 ? kLowMargins[style + 6] : kHighMargins[style - 1];
    for (int i = 0; i < 4; ++i) out[i] = m[i];
}

void FrameStyleDraw(int style, int pattern, int x1, int y1, int x2, int y2) {
    const uint16_t* program = FrameStyleProgram(style);
    if (program == nullptr) return;
    int mode = Dev().g.t.kind;
    if (mode == 4 || mode == 6) return;
    DevPointMap(&x1, &y1);
    DevPointMap(&x2, &y2);
    FrameRun f;
    // The corners may arrive in either order, and the programs need x1 <= x2 and y1 <= y2 for
    // outwards to mean outwards.
    f.r[0] = int64_t{std::min(x1, x2)} << 16;
    f.r[1] = int64_t{std::min(y1, y2)} << 16;
    f.r[2] = int64_t{std::max(x1, x2)} << 16;
    f.r[3] = int64_t{std::max(y1, y2)} << 16;
    f.pattern = pattern;
    // One pixel on the screen; a printer's frame keeps its width in points.
    if (style > 0 && Paint().ppiY > 96) f.spacing = (int64_t{Paint().ppiY} << 16) / 96 & ~int64_t{0xFFFF};
    // The spacing is cut to whole units, so repeated steps keep an even distance: at 300 ppi, 300
    // / 96 = 3.125 becomes 3.
    f.step = f.spacing;
    // begin runs under the caller's mapping and end after that mapping is back. Without begin, end
    // is not called either.
    bool scaled = Dev().printState == 2 && g_frameScale.begin != nullptr;
    if (scaled) g_frameScale.begin();
    GfxDevice().mapping(0);
    RunFrame(f, program, 0);
    GfxDevice().mapping(mode);
    if (scaled && g_frameScale.end != nullptr) g_frameScale.end();
}

// ---- the device slots ----

int ChartMarkerSlot(const int16_t words[5]) {
    if (words == nullptr) return 0;
    MarkerDraw(words[4], words[2], words[3], words[0], words[1]);
    return 0;
}

int ChartFrameSlot(int code, uint32_t c1, uint32_t c2) {
    // The low byte is signed: code 0xFFFA gives style -6 and colour 255.
    int style = static_cast<int8_t>(code & 0xFF);
    int colour = (code >> 8) & 0xFF;
    FrameStyleDraw(style, colour, DevPtX(c1), DevPtY(c1), DevPtX(c2), DevPtY(c2));
    return 0;
}

void ChartDeviceRoutinesInstall() { DeviceChartRoutinesSet(ChartMarkerSlot, ChartFrameSlot); }
