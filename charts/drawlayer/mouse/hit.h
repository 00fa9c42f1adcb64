// What lies under the mouse on the drawing layer: how far a point is from
// an object (a city-block measure, no square roots, so that a click 6
// pixels off a thin line still hits it), which handle of a selected object
// the pointer rests on, and the cursor that says what a press would do.
// Distances are in layer pixels; 32000 means "not on it".
#pragma once

#include <cstdint>

#include "display/objects/objects.h"
#include "platform/types.h"

constexpr int kLayerFar = 32000;

// The layer's cursors (ids in the resource library).
constexpr int kCursorShapeTool = 26;
constexpr int kCursorFreehandTool = 29;
constexpr int kCursorOverHandle = 32;
constexpr int kCursorChartTool = 33;
constexpr int kCursorOverObject = 37;
constexpr int kCursorExtendUnselected = 38;
constexpr int kCursorExtendSelected = 39;
constexpr int kCursorOverButton = 40;
constexpr int kCursorPlaceFirst = 56;
constexpr int kCursorPlaceLast = 61;
constexpr int kCursorTextBlock = 32513;   // IDC_IBEAM

// |dx| + |dy|.
int PointDistance(int px, int py, int x, int y);
// The distance from a point to the segment a-b, by halving it (16 times
// at most) towards the nearer end.
int PointOnSegment(int px, int py, int ax, int ay, int bx, int by);
// The distance from the point to the object; a value above limit is
// returned as it is, an object the point is not on gives 32000 or limit.
int ObjectDistance(int limit, int px, int py, const DrawObject* object);
// A region of the object's outline (a rectangle when it is axis-aligned),
// in layer coordinates; the caller deletes it. 0 when it has none.
HRGN ObjectOutlineRegion(const DrawObject* object);

// The handle of a selected object under the pointer, found by the cursor
// test: 1-8 clockwise from the top-left corner (0 none), and its object.
int LayerHandleIndex();
DrawObject* LayerHandleObject();
void LayerHandleClear();
// 32 when the pointer (layer coordinates) is within 5 pixels of one of
// the object's handles (a line's end points: less than 6).
int LayerHandleHit(DrawObject* object, int px, int py);
// The cursor over a handle of a selected object or over an object; 0 none.
int LayerHitCursor();
// The cursor for the object under the pointer in a click's mode (negative
// mode: extending the selection).
int LayerCursorFor(const DrawObject* object, int mode);
// For a move without buttons at a client point of the sheet area: sets
// the cursor and answers it (0 when the layer leaves the cursor alone).
int LayerSetCursor(int x, int y);
// The next frame of the object-placing tool's cursor: each of 56-61 for
// four requests in turn.
int ToolPlaceCursor();
void ToolPlaceCursorReset();
// The cursor handle of an id of the layer's (the library's, or the system
// I-beam).
HCURSOR LayerCursorHandle(int id);

// The current pointer in layer coordinates and its key state, as the last
// mouse message left them; LayerPointerRead stores a client point.
struct LayerPointer {
    int x = 0, y = 0;       // layer coordinates
    int clientX = 0, clientY = 0;
    uint16_t keys = 0;      // MK_ bits
    uint8_t events = 0;     // bit 0 button down, 1 second button, 2 double click
};
LayerPointer& LayerPointerCurrent();
uint8_t LayerPointerRead(int clientX, int clientY, uint16_t keys);
// The cell under a client point of the active pane, on the layer's sheet.
CellAddr LayerPointToCell(int clientX, int clientY);
