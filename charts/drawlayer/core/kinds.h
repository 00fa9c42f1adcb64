// What each kind of drawn object is to the drawing layer: its subtypes and
// record size, which attributes it has, its state bits and the order of a
// sheet's list (range frames first, then add-in objects, then everything
// else, back to front). The record itself is the display's (DrawObject in
// display/objects); this file only gives its fields their meaning.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "display/objects/objects.h"

// The drawing layer's own refusals: the sheet's drawn objects are hidden,
// and objects would nest deeper than 8 groups.
constexpr ErrCode kErrDrawingsHidden = 9604;
constexpr ErrCode kErrGroupTooDeep = 9606;

// Subtypes (`DrawObjKind`'s low 7 bits).
namespace DrawSubtype {
constexpr uint8_t kLine = 1;
constexpr uint8_t kPolyline = 2;
constexpr uint8_t kPolygon = 3;
constexpr uint8_t kArc = 4;
constexpr uint8_t kFreehand = 5;
constexpr uint8_t kRectangle = 6;
constexpr uint8_t kRoundRect = 7;
constexpr uint8_t kEllipse = 8;
constexpr uint8_t kChart = 9;
constexpr uint8_t kGroup = 10;
constexpr uint8_t kAddin = 11;
constexpr uint8_t kButton = 13;
constexpr uint8_t kTextBlock = 14;
constexpr uint8_t kWindow = 15;
constexpr uint8_t kRangeFrame = 16;
constexpr uint8_t kEmbedded = 17;
constexpr uint8_t kEmbeddedNamed = 18;
constexpr uint8_t kOle2 = 0x80;   // bit of kind 12's subtype byte
}  // namespace DrawSubtype

// State bits (+40).
namespace DrawState {
constexpr uint8_t kSelected = 0x01;
constexpr uint8_t kClickedAgain = 0x02;
constexpr uint8_t kDeleting = 0x04;
constexpr uint8_t kLocked = 0x08;
constexpr uint8_t kSkipActivation = 0x20;
constexpr uint8_t kRemembered = 0x40;
constexpr uint8_t kHandlesStale = 0x80;
}  // namespace DrawState

// Shape flags (+83) and curve indexes (+84).
constexpr uint8_t kShapeArrowFirst = 0x01;
constexpr uint8_t kShapeArrowLast = 0x02;
constexpr uint8_t kShapeClosed = 0x04;
constexpr uint8_t kShapeArc = 0x08;
constexpr uint8_t kCurveStraight = 0;
constexpr uint8_t kCurveRounded = 1;
constexpr uint8_t kCurveElliptic = 2;

// Record sizes by kind.
constexpr uint16_t kDrawHeadBytes = 81;
constexpr uint16_t kDrawShapeBaseBytes = 85;
constexpr uint16_t kDrawGroupBytes = 92;
constexpr uint16_t kDrawChartBytes = 97;
constexpr uint16_t kDrawAddinBytes = 124;
constexpr uint16_t kDrawTextBytes = 106;
constexpr uint16_t kDrawRangeFrameBytes = 90;
constexpr uint16_t kDrawPictureBytes = 109;

// Attributes by their order in the record (+43 + index).
enum class DrawAttr : uint8_t {
    kLineColour = 0,
    kLineStyle,
    kLineWidth,
    kFillColour,
    kFillBackground,
    kFillPattern,
    kFrameColour,
    kFrameStyle,
};
constexpr int kDrawAttrCount = 8;
uint8_t DrawObjAttrGet(const DrawObject* object, DrawAttr which);
void DrawObjAttrSet(DrawObject* object, DrawAttr which, uint8_t value);
// Journals the undo unit, then sets the attribute (nothing when it is
// already so).
ErrCode DrawObjAttrChange(DrawObject* object, DrawAttr which, uint8_t value);

// The size a record of that kind has: shapes 85 + 4 per point, the others
// fixed; 0 for a kind that has no size of its own.
uint16_t DrawKindRecordSize(uint8_t kind, uint16_t points);
// Whether the subtype belongs to the kind.
bool DrawKindHasSubtype(uint8_t kind, uint8_t subtype);
// Kinds whose contents begin with a box at +81 (4, 5, 9, 10, 11, 12).
bool DrawKindHasBox(uint8_t kind);
// Kinds drawn on the screen even while the sheet's drawings are hidden
// (add-in objects, range frames, window objects).
bool DrawObjShownWhenHidden(const DrawObject* object);
// Kinds the duplicate command leaves out (charts, window objects,
// pictures and embedded objects).
bool DrawObjNotDuplicated(const DrawObject* object);

// A new object of the kind with the defaults of a new object (line colour
// 255, line style 1, fill pattern 2 on background 15, no frame), the
// identity transform and stale anchors, not in any list; shapes get room
// for n points (zero). Null (9218 posted) when memory is exhausted.
DrawObject* DrawObjCreate(uint8_t kind, uint16_t points = 0);
// A rectangle, rounded rectangle or ellipse over the box: its four corner
// points, closed, curve index 0, 1 or 2.
DrawObject* DrawShapeCreateBox(uint8_t subtype, int x0, int y0, int x1, int y1);
// An arc through three points (closed-curve flag 8, curve index 2).
DrawObject* DrawShapeCreateArc(int x0, int y0, int x1, int y1, int x2, int y2);

// Walks of a sheet's list that descend into groups: calls visit for every
// object (members after their group) until it answers nonzero, which is
// then the answer; depth 0 is the top level.
int DrawObjWalk(DrawObject* first, int (*visit)(DrawObject* object, int depth, void* context), void* context);
