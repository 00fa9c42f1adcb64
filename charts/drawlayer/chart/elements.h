// The elements of a chart picked in place: the shapes the renderer
// captured from the chart's picture are hit-tested, highlighted together
// with the other parts of their element (a legend sample with its series'
// bars and label), paired with their frames (a title with its frame box),
// moved or resized, and written back into the chart's settings: a pie
// slice's explosion, the position and size of the titles, notes, legend
// and plot. Their names serve the macros that select them.
#pragma once

#include <cstdint>

#include "charts/render/play.h"
#include "platform/types.h"

// The selected element: its shape, its partner (a frame that moves with
// it), and its type, kind and index (255, -1, -1 when none).
struct ChartElemSelection {
    uint8_t* shape = nullptr;
    uint8_t* partner = nullptr;
    uint8_t type = 255;
    int16_t kind = -1;
    int16_t index = -1;
    // The plot frame's distances to its partner's box while it moves.
    int16_t distances[4] = {};
};
ChartElemSelection& ChartElemSel();

// The picture whose shapes are worked on (the current picture object's).
void ChartElemPictureSet(ChartPicture* picture);
ChartPicture* ChartElemPicture();

uint8_t* ChartElemNext(uint8_t* shape);
// The selected shape, then its partner when it differs.
uint8_t* ChartElemNextSelected(uint8_t* shape);

// The distance from a chart-space point to a shape (best: so far).
int ChartElemHit(POINT point, const uint8_t* shape, int best);
// Selects the shape nearest the point (at most 32): the shape found, or
// with flags bit 5 only its cursor code (as an int cast).
uint8_t* ChartElemSelectAt(POINT point, int flags, int* cursor);
void ChartElemSelect(uint8_t* shape, int how);
void ChartElemDeselectAll();
uint8_t* ChartElemSelectFamily(uint8_t* shape, int mark);
uint8_t* ChartElemPartner(const uint8_t* shape);
int ChartElemCursor(const uint8_t* shape);
// A corner handle of a selected frame shape within 5 pixels of the device
// point: 32 (the handle is remembered), else 0.
int ChartElemHandleAt(uint8_t* shape, POINT device);
bool ChartElemMovable(const uint8_t* shape, int transformKind);

// Writes a move (kind 0) or resize (kind 1) of the selected element back
// into the current chart: dx, dy the move in chart space; for a resize the
// new box. Pie slices take a new explosion (never below 0), the title,
// note, legend and plot frames a new position (and size).
void ChartElemsApply(int kind, int dx, int dy, const int16_t* newBox);
void ChartElemDelete();

uint32_t ChartElemState(int flags);
// The selected element's properties for the format commands: id 400 its
// font (attribute item into *out), 401 its style (position item into the
// 10-byte block). 1 answered, 0 when the element has no such property.
int ChartElemPropertyGet(int id, int item, uint16_t* out, uint8_t* block10);
// Applies mask and value blocks (49 bytes for 400, 10 for 401); 0, an
// error, or 1 when the element takes no such property (nothing written).
int ChartElemPropertySet(int id, const uint8_t* mask, const uint8_t* value);
// The name of a shape's element ("" when it has none).
const char* ChartElemName(const uint8_t* shape);
// 1 when an element of that name was found (flags bit 0 only asks, bit 1
// selects it).
int ChartElemSelectByName(int flags, const char* item);
// Records the selection as a macro line (how 2 only).
void ChartElemRecordSelection(int how, const uint8_t* shape, const char* objectName);
// The selected element's kind (high word) and index (low word); -1 none.
int32_t ChartElemSelectedId();
