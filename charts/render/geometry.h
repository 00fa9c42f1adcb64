// The integer geometry that charts, drawn objects and placed graphics draw
// with, all through the current drawing device: rounded multiply-divide,
// angles in tenths of degrees, elliptical arcs as quarter pieces of cubic
// curves, the 24 marker symbols and the 23 decorative frame styles.
//
// Markers and frames are small programs of 16-bit words, interpreted here,
// so that a symbol or a frame is data rather than code. A marker word is
// an operation in bits 10-15 and a point in bits 0-9 (offsets from the
// centre: one unit, the half-size, 27 % and 73 % of it). A frame word is an
// operation in bits 8-15 and, in bits 0-3, the registers it works on (x1,
// y1, x2, y2 of the box in 16.16); its low byte is also its operand.
#pragma once

#include <cstdint>

// a x b / c rounded to the nearest integer, an exact half towards zero;
// 0x7FFF when c is 0, and +-0x7FFF (the sign of the true result) when the
// result does not fit in 16 bits.
int IntMulDivRound(int a, int b, int c);
// |a| x |b| + |c| / 2 divided by |c|, negative when an odd number of the
// three are; 0 when c is 0. Held to the 32-bit range.
int32_t LongMulDivRound(int32_t a, int32_t b, int32_t c);
// a / b rounded half away from zero; 0 when b is 0.
int32_t LongDivRound(int32_t a, int32_t b);
// The remainder by 3600 with the sign of a; a non-zero multiple of 3600 is
// 3600.
int AngleNormalize(int a);
// Tenths of degrees as 1/65,536 of a turn (a x 16,384 / 3,600 rounded, x 4).
int32_t AngleToTurnUnits(int tenths);
// Sine and cosine of an angle in 1/65,536 of a turn, scaled by 16,384.
int Sin16K(int32_t units);
int Cos16K(int32_t units);

// Arc flags.
constexpr int kArcInPath = 0x02;     // the caller has the figure open
constexpr int kArcPie = 0x40;        // close to the centre
constexpr int kArcContinue = 0x80;   // line to the start; decreasing angles

// An elliptical arc, pie or closed ellipse about (cx, cy) in device units
// (y down), from start to end in tenths of degrees. Without kArcInPath the
// figure is begun and ended here with flags & 0x3F as its fill mode.
void ArcDraw(int rx, int ry, int cx, int cy, int start, int end, int flags);
// The quarter pieces between two angles (in 1/65,536 of a turn) in the
// direction of increasing or decreasing angles; a full turn when the ends
// coincide and full is set.
void ArcPiecesCcw(int rx, int ry, int cx, int cy, int32_t from, int32_t to, bool full);
void ArcPiecesCw(int rx, int ry, int cx, int cy, int32_t from, int32_t to, bool full);
// One cubic curve from the current point (cx + dx0, cy + dy0) to
// (cx + dx1, cy + dy1) along the ellipse; both ends in one quarter.
void ArcPiece(int rx, int ry, int cx, int cy, int dx0, int dy0, int dx1, int dy1);

// Marker symbols 1-24 (25 draws symbol 1); other numbers draw nothing.
constexpr int kMarkerSymbols = 24;
void MarkerDraw(int symbol, int halfWidth, int halfHeight, int x, int y);
// The program of a symbol (null for none), for the tests' decoders.
const uint16_t* MarkerProgram(int symbol);

// Frame styles -6 .. 16 around a box (user units, mapped through the
// device); pattern is the colour register the programs may choose.
constexpr int kFrameStyleFirst = -6;
constexpr int kFrameStyleLast = 16;
void FrameStyleDraw(int style, int pattern, int x1, int y1, int x2, int y2);
// Left, top, right, bottom reach of a style outside its box, in device
// units; out is left as it was for a style outside -6 .. 16.
void FrameStyleMargins(int style, int16_t out[4]);
const uint16_t* FrameStyleProgram(int style);
void FrameNoOp(int a, int b, int c);
// The frame scale the printer or a graphic's device brackets a frame with
// (a device routine beside the slot table; none on the screen).
struct FrameScaleRoutines {
    void (*begin)() = nullptr;
    void (*end)() = nullptr;
};
FrameScaleRoutines& FrameScale();

// The device's marker and frame slots: words {x, y, half width, half
// height, symbol}; code: frame style in the low byte (signed), frame colour
// in the high byte.
int ChartMarkerSlot(const int16_t words[5]);
int ChartFrameSlot(int code, uint32_t corner1, uint32_t corner2);
// Installs both behind the drawing device's marker and frame slots.
void ChartDeviceRoutinesInstall();
