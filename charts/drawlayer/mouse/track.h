// The one modal loop that follows the mouse while a shape is drawn, a
// rubber band pulled, objects moved or resized or a point picked: it reads
// the mouse and keys itself, draws an exclusive-or feedback through its
// caller's routine (once to draw, once more to erase), scrolls the pane at
// its edges, lets the arrow keys move the pointer by one pixel and ends on
// a release, a second press, a double click, Enter or Esc.
#pragma once

#include <cstdint>

#include "base/addr.h"

// How the loop ended.
constexpr int kTrackReleased = 11;
constexpr int kTrackPressed = 32;
constexpr int kTrackCancelled = 12;
constexpr int kTrackDoubleClick = 2059;
constexpr int kTrackWithShift = 0x100;
constexpr int kTrackWithCtrl = 0x200;

// Mode bits.
constexpr uint16_t kTrackLines = 1, kTrackSquare = 2, kTrackProportions = 3;
constexpr uint16_t kTrackAlongDirection = 0x04;
constexpr uint16_t kTrackKeepInside = 0x08;
constexpr uint16_t kTrackFeedbackFlag = 0x10;
constexpr uint16_t kTrackFromPoint = 0x20;
constexpr uint16_t kTrackSecondButton = 0x40;
constexpr uint16_t kTrackScroll = 0x80;
constexpr uint16_t kTrackBusy = 0x100;
constexpr uint16_t kTrackCellsMove = 0x200, kTrackCellsMove2 = 0x400, kTrackCellsCopy = 0x800;

// The caller's feedback, at a layer point with the key state and mode.
using TrackFeedback = void (*)(int x, int y, uint16_t keys, uint16_t mode);

int DrawTrack(int prompt, int16_t* x, int16_t* y, TrackFeedback feedback, int startButton, uint16_t* mode);
// Shift and bounds constraints of a point against TrackAnchor.
void TrackConstrain(int* x, int* y, uint16_t keys, uint16_t mode);
// Moves the rectangle (keeping its size) into 0 .. limitX, 0 .. limitY.
void TrackKeepInView(int* x1, int* y1, int* x2, int* y2);
// The mouse cursor to a layer point (clamped into the layer area) or to a
// client point of the sheet area.
void CursorToLayerPoint(int x, int y);
void CursorToClient(int x, int y);
// The layer box of a cell range widened by margin on every side.
void CellRangeToLayerBox(const RangeRect& range, int* x1, int* y1, int* x2, int* y2, int margin);

// What the loop keeps between calls.
struct TrackState {
    int lastPressX = 0, lastPressY = 0;     // client pixels
    int anchorX = 0, anchorY = 0;            // layer
    int sizeW = 0, sizeH = 0;
    int boundsX1 = 0, boundsY1 = 0, boundsX2 = 0, boundsY2 = 0;
    RangeRect cellRect{};
    uint8_t scratch[124] = {};
    uint16_t scratchSize = 0;
    bool freehand = false;
    bool polyline = false;
};
TrackState& TrackStateCurrent();
// The object bytes the cell-snapping modes move: the object's own size at
// most (a 90-byte range frame copies 90 bytes, never 124).
void TrackScratchTake(const uint8_t* bytes, uint16_t size);
