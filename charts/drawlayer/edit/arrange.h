// Moving, resizing and arranging the selected drawn objects of the current
// layer. Every geometric change is one 2 x 2 matrix with a fixed point
// (`PendingTransform`), built from the tracked point for the current
// `TransformMode` and composed into each object's own transform, so a move,
// a resize, a quarter turn and a flip all go down the same path. The other
// commands work on the list itself: bring to front, send to back, group,
// ungroup, lock, duplicate, clear. Each command journals before it changes
// anything, so one undo takes the whole command back.
#pragma once

#include <cstdint>

#include "charts/drawlayer/core/kinds.h"
#include "core/errcode.h"
#include "display/objects/objects.h"
#include "platform/types.h"

namespace TransformMode {
constexpr uint8_t kMove = 0;
constexpr uint8_t kResize = 1;
constexpr uint8_t kRotate = 4;
constexpr uint8_t kQuarterTurn = 5;
constexpr uint8_t kFlipX = 6;   // negate x
constexpr uint8_t kFlipY = 7;   // negate y
}  // namespace TransformMode

// Grouping refuses to nest deeper than this many groups.
constexpr int kDrawGroupDepthMax = 8;

// A transform being built: the matrix a b / c d and the translation e f,
// all 16.16 fixed point, with the device's class word.
struct PendingTransform {
    int32_t a = 0x10000;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0x10000;
    int32_t e = 0;
    int32_t f = 0;
    uint16_t classWord = 0x0500;
};

// What a move or resize tracks (shared with the tracking loop): the point
// the transform measures from, the size it scales against (each at least
// 1), the selection's bounds and the press point relative to the layer.
struct ArrangeTrack {
    int16_t anchorX = 0, anchorY = 0;
    int16_t sizeX = 1, sizeY = 1;
    int16_t leastX = 32000, leastY = 32000, greatestX = -32000, greatestY = -32000;
    int16_t gripX = 0, gripY = 0;
    int16_t fixedX = 0, fixedY = 0;
    uint8_t handle = 0;   // the resize handle 1-8, 0 for none
};

uint8_t TransformModeGet();
void TransformModeSet(uint8_t mode);
PendingTransform& PendingTransformGet();
ArrangeTrack& ArrangeTrackGet();

// One entry per resize handle 1-8: the side moved in x and in y (1 least,
// 2 greatest), the middle flags (bit 0 horizontally in the middle, bit 1
// vertically), the fixed side in x and in y, the tracking constraint bits.
struct ResizeHandleEntry {
    uint8_t movedX, movedY, middle, fixedX, fixedY, constraint;
};
const ResizeHandleEntry* ResizeHandle(int handle);   // null outside 1-8

// ---- the transform itself (pure) ----
// The identity, class 0x0500.
PendingTransform TransformIdentity();
// `later` applied after `first`: first's matrix and translation mapped
// through later.
PendingTransform TransformCompose(const PendingTransform& first, const PendingTransform& later);
// A point through the transform, rounded to whole pixels.
void TransformPoint(const PendingTransform& t, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
// Builds `PendingTransform` for the current mode from the tracked point.
void TransformFromPoint(int x, int y);
// A layer point through the pending step (from the anchor, through the
// pending transform): where a point of the selection goes.
void PendingTransformPoint(int x, int y, int* outX, int* outY);

// ---- the selection ----
// 1 when no selected object takes the current mode; else the bounds.
int SelectionBounds();
// 1 when empty; else anchor, fixed point and size from the bounds' centre.
int SelectionCenter(int16_t* x, int16_t* y);
bool ObjTakesTransform(const DrawObject* obj);
void ObjApplyTransform(DrawObject* obj);
void SelectionApplyTransform();

// ---- the commands ----
// Layer commands 300-307 with their flag (front/back, flips, rotations,
// group/ungroup, lock/unlock, duplicate, clear); other codes do nothing.
ErrCode LayerArrangeCommand(int code, int flag);
// Modes 4-7; nothing while a chart's own layer is being edited.
ErrCode LayerTransformCommand(uint8_t mode);
ErrCode LayerOrder(bool toFront);
ErrCode LayerGroup();
ErrCode LayerUngroup();
ErrCode LayerLock(uint8_t bits);   // 8 lock, 0 unlock
ErrCode LayerDuplicate();
ErrCode LayerClearSelected();

// ---- the mouse ----
// The tracking loop a drag runs (the mouse side's): from the point given,
// with the tracking mode; answers how it ended (12 cancelled) and leaves
// the last point. The sheet area the pointer is read in.
using ArrangeTrackFn = int (*)(int16_t* x, int16_t* y, uint16_t mode);
void ArrangeTrackFnSet(ArrangeTrackFn fn);
void ArrangeAreaFnSet(HWND (*area)());
// After a press on a selected object with no tool pending (handle 1-8 the
// handle pressed, 0 none) at a layer point, the press message's own:
// waits for a move of more than 4 pixels (any on a handle), tracks, then
// moves or resizes the selection. Every point is the one its message
// carried, never where the pointer is by the time the message is read, so
// that a gesture queued whole moves as it was made.
void LayerStartDrag(int handle, int pressX, int pressY);
// The anchor and sizes of a move from a grip point or of a resize by a
// handle; false when nothing selected takes it.
bool LayerMovePrepare(int gripX, int gripY);
bool LayerResizePrepare(int handle);
// A finished move or resize to the point.
void LayerMoveSelectionTo(int x, int y);
void LayerResizeSelectionTo(int handle, int x, int y);

// An add-in object moved by whole cells; its owner told of a move (mode 0)
// or a resize (mode 1).
void AddinObjectMoveByCells(DrawObject* obj, int rows, int columns);
void AddinObjectNotify(DrawObject* obj);
