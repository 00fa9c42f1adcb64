// Playing a display list onto the current drawing device, and capturing
// its shapes. The renderer never knows which device it draws on: the
// screen, a printer or a recording device are all the same slot table. It
// maps the list's 0..65535 space (y up) to a 4,096-unit square (y down) and
// leaves the rest to the device transform its caller has set.
//
// In capture mode nothing is drawn: each shape becomes a pooled
// ChartElementShape record (bytes at fixed offsets) that knows its element
// and its box, for finding the element under the mouse and drawing a
// selected one again.
#pragma once

#include <cstdint>

#include "platform/types.h"

// What the renderer reads of a chart picture (the drawing layer owns it).
struct ChartPicture {
    uint16_t markerRefX = 4096, markerRefY = 4096;   // marker size = scale(3) x 4096 / ref
    uint16_t aspectMul = 1, aspectDiv = 1;           // x radius of circular arcs
    FARADDR list = 0;                                // head data of the list; 0: no picture
    uint8_t* shapes = nullptr;                       // first captured shape
    uint16_t captureLock = 0;
};

constexpr int kPlayOutlineFrames = 0x002;   // frames and walls as outlines only
constexpr int kPlayCapture = 0x200;

void ChartDlPlay(ChartPicture& picture, int flags);
// Marker sizes are scaled to the device by this routine (size 3 in, device
// units out); the identity until the format layer's scale is installed.
void ChartDlMarkerScaleSet(int (*scale)(int));

// ---- captured shapes ----
enum : uint8_t {
    kShapeLine = 1, kShapeRect, kShapePolygon, kShapeOpenArc, kShapeSector, kShapeText, kShapeMarker,
};
// Byte offsets of a shape record.
constexpr int kShapeOffNext = 0;      // far pointer of the next shape
constexpr int kShapeOffBounds = 4;    // four i16: least x, least y, greatest x, greatest y
constexpr int kShapeOffSize = 12;
constexpr int kShapeOffHandle = 14;
constexpr int kShapeOffType = 15;
constexpr int kShapeOffState = 16;
constexpr int kShapeOffPart = 17;
constexpr int kShapeOffIndex = 19;
constexpr int kShapeOffFlags = 21;
constexpr int kShapeOffData = 22;
constexpr uint8_t kShapeFilled = 0x04;
constexpr uint8_t kShapeFramed = 0x08;
constexpr uint8_t kTagChartShape = 40;
// The most points one captured polygon holds; a longer polygon record is
// captured as several overlapping runs.
constexpr uint32_t kShapeMaxPoints = 16000;

// The shape after s (null at the end).
uint8_t* ChartShapeNext(const uint8_t* s);
void ChartShapesFree(ChartPicture& picture);
// Draws one captured shape again as an outline or filled path; answers the
// device's end-of-drawing result.
int ChartShapeDraw(const uint8_t* shape, int first);
