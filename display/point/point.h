// The pointing state of the sheet display: while an entry or a prompt asks
// for a range, the cell pointer is the free corner and the anchor the fixed
// one. Point display is on while pointing; a range is anchored by the first
// '.', whose later presses turn the free corner round the range. The
// reference-kind byte (the flags byte of the pointed range: bit set =
// relative part) picks the '$' markers of the reference text, and F4 steps
// it. Everything lives in the live WindowDisplayState, so a window switch
// carries it along.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "frame/point/editpoint.h"

// ViewFlags bits owned here.
constexpr uint32_t kVfAnchoredShown = 0x0800;    // anchored; the pointer box shows the range
constexpr uint32_t kVfAnchoredPending = 0x1000;  // anchored; the box still shows one cell
constexpr uint32_t kVfAnchored = kVfAnchoredShown | kVfAnchoredPending;
constexpr uint32_t kVfRotatePhase = 0x10000;     // set: the next '.' moves the anchor's row

constexpr uint8_t kRefKindAllRelative = 0x3F;

// Point display on: arrows no longer stop at frozen titles, and the hidden
// columns of the panes' windows show with their former widths until
// pointing ends (PointViewReset hides them again).
void PointDisplayOn();
// A pane scrolled sideways while hidden columns show: those of its old
// window are hidden again and those of the new one shown.
void PointColumnsFollowWindow(int pane);
bool PointDisplayIsOn();
bool PointAnchored();
// Anchors the range at the cell pointer (the first '.').
void PointBegin();
void PointAnchorSet();
// Escape while anchored: the pointer goes back to the anchor, unanchored.
int PointAnchorDrop();
// Backspace while pointing: the range collapses to the cell pointer.
void PointAnchorCollapse();
// '.' while anchored: the free corner goes round the range.
void PointCornerRotate();
// Steps both corners' relative parts at once; answers the new bits 3 to 5.
uint8_t RefKindStep(uint8_t* flags);
uint8_t PointRefKindStep();
uint8_t PointRefKind();

CellAddr PointAnchorGet();
bool PointAnchorIfAnchored(CellAddr* anchor);

struct AnchorRectangle {
    uint16_t top = 0;
    uint8_t left = 0;
    uint16_t bottom = 0;
    uint8_t right = 0;
};
AnchorRectangle AnchorRect();

// The edit line's target cell: relative parts are written against it, and
// it is where the pointer returns when pointing ends (kAddrNone: none).
void PointTargetCellSet(CellAddr cell);
CellAddr PointTargetCell();

// The pointed range as reference text, NUL-terminated; answers the
// characters written. Both corners are written once a range is anchored.
size_t PointedRangeText(char* out, size_t size);
size_t RangeTextForPoint(char* out, size_t size, const RangeRecord& range, bool both);

// Starts pointing from a known range: 0 a single cell, 1 an anchored
// range, -1 when its cell cannot be reached (nothing changes then).
int PointStartFromRange(const RangeRecord& range);
// Starts the pointing of an entry or a prompt on a given range: the cell
// pointer's cell becomes the target (where the pointer returns when
// pointing ends), the range's first corner the anchor and its second the
// free corner, shown highlighted. Answers as PointStartFromRange.
int PointStartOnRange(const RangeRecord& range);
// Leaves point mode: unanchored, point display off, the pointer back on
// the target cell.
void PointViewReset();

// A movement key of pointing (the program's key code) moved the pointer;
// false for a key that is no movement.
bool PointKeyMove(uint32_t key);

// The display's side of the edit line's pointing, for the program to install.
EditPointServices DisplayPointServices();
