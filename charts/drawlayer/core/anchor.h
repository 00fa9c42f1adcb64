// Drawn objects live in layer pixels while the cells under them change
// size; the anchoring ties an object to one or two cells with offsets
// inside them. Horizontal offsets are kept in hundredths of the display's
// standard character width, vertical ones in points, so that they survive a
// change of zoom. Two geometries turn them into pixels: the screen's (the
// active pane's column widths and row heights, measured from the layer's
// first column and row) and the output's (printing and pictures: widths in
// characters scaled by the zoom, the formatting layer's row heights,
// measured from the region's origin cell).
//
// The conversions use their own rounding multiply-divide, which keeps the
// sign of a result too large for 16 bits.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "display/objects/objects.h"

// One corner of an anchoring: cell and offsets in their stored units.
struct DrawCorner {
    int row = 0;
    int column = 0;
    int dx = 0;   // hundredths of the character width
    int dy = 0;   // points
};
// The anchoring at +4 read into named fields, and written back.
struct DrawObjPosition {
    DrawCorner first, second;
    uint16_t width = 0, height = 0;
    uint8_t mode = 0;
    uint8_t sheet = 0;
};
constexpr uint8_t kAnchorModeMask = 0x03;
constexpr uint8_t kAnchorBoth = 1;
constexpr uint8_t kAnchorFirst = 2;
constexpr uint8_t kAnchorStale = 0x80;
DrawObjPosition DrawObjPositionGet(const DrawObject* object);
void DrawObjPositionPut(DrawObject* object, const DrawObjPosition& position);

// The region being drawn and the geometry in force. The region painter,
// the layer bracket and the print code set it; the routines below read it.
struct DrawRegion {
    bool output = false;        // output geometry (printing, pictures, metafiles)
    int originRow = 0;          // output geometry measures from this cell
    int originColumn = 0;
    int firstRow = 0, lastRow = 8191;        // visible rows (already widened by one)
    int firstColumn = 0, lastColumn = 255;   // visible columns
    int pixelX = 0, pixelY = 0;              // pixel origin of the region
    int sheet = 0;
    int zoom = 64;              // output geometry: ScaleByZoom's factor (64 = 1)
};
DrawRegion& DrawCurrentRegion();
// The pane the screen geometry measures in: the pane being painted while
// the paint hook runs, else (null) the display's current pane.
struct PaneGeometry;
void DrawScreenPaneSet(const PaneGeometry* pane);
const PaneGeometry& DrawScreenPane();

// What the output geometry takes from the formatting layer (installed by
// the program's wiring; empty slots give widths in characters x 8 and
// heights of 12 points).
struct DrawOutputGeometry {
    int (*scaleByZoom)(int value) = nullptr;           // value x zoom / 64
    int (*rowHeight)(int sheet, int row) = nullptr;    // the formatting layer's row height
    int (*columnWidthChars)(int sheet, int column) = nullptr;
    int (*sheetSelect)(int sheet) = nullptr;           // FmtSheetSelect's layer change
};
void DrawOutputGeometrySet(const DrawOutputGeometry& g);

// a x b / c, rounded to nearest with an exact half towards zero; 0x7FFF
// when c is 0, and 0x7FFF with the sign of the true result when it does
// not fit in 16 bits.
int DrawMulDivRound(int a, int b, int c);
// The formatting layer's: 0 when a or b is 0, an exact half away from
// zero, 0x7FFF with the result's sign on overflow or when c is 0.
int DrawFmtMulDivRound(int a, int b, int c);

// Pixel sizes in the geometry in force.
int DrawColumnWidth(int column);     // 0 for a hidden column
int DrawRowHeight(int row);
int DrawUnitH();                     // pixels of one character width (screen) or ScaleByZoom(1)
int DrawUnitV();                     // pixels per 100 points x 100 / 100 (screen); 100 in output
// Pixels between the left edge of column a and of column b (negative when
// b < a); rows likewise.
int DrawColumnSpan(int a, int b);
int DrawRowSpan(int a, int b);

// Layer point to one corner of the object's anchoring (corner 0 first, 1
// second), and the inverse.
void DrawPointToCell(int x, int y, DrawCorner* corner);
void DrawCellToPoint(const DrawCorner& corner, int* x, int* y);
// Sets the origin cell of output geometry and makes the sheet current in
// the formatting layer; the layer change the selection answered.
int DrawOriginSet(int row, int column, int sheet);

// Anchors an object over the range with an inset of margin pixels (mode 1).
void DrawObjAnchorToRange(const RangeRect& range, DrawObject* object, int margin);
// The cells an object covers.
void DrawObjCellExtent(RangeRect* out, DrawObject* object);
// Recomputes the anchors from the layer box and clears the stale bit.
void DrawObjReanchor(DrawObject* object);
// Builds the anchoring transform and gives it to the drawing device: how 0
// concatenates it and the object's own transform onto the device's
// current one, how 1 replaces the device's by it first.
void DrawObjAnchorTransform(DrawObject* object, int how);
// Changes the anchoring mode (choice 0 both corners, 1 the first only),
// keeping where the object stands.
void DrawObjSetAnchorMode(DrawObject* object, int choice);
// Moves the first corner (and the second when both) 12 pixels right and
// down, reflecting at the sheet's last column and row.
void DrawObjShiftAnchors(DrawObject* object, int both);

// Visibility in the current region.
bool DrawObjVisible(DrawObject* object);
int DrawCornerOutcode(const DrawCorner& corner);
bool DrawObjColumnsHidden(const DrawObject* object);
bool DrawObjHiddenInView(const SheetObjectHeader* layer, const DrawObject* object);
// While a move or resize of the selection is applied every object counts
// as visible.
void DrawApplyingMoveSet(bool on);

// Recomputes the layer box (+24) from the object's outline (a group's from
// its members').
void DrawObjLayerBox(SheetObjectHeader* layer, DrawObject* object);
// Sets the object's transform on the device and emits its outline as a
// path whose points the device collects.
void DrawObjOutline(DrawObject* object, int how);
// The box of the box kinds (x0, y0, x1, y1 = x + width, y + height); zero
// for other kinds.
void DrawObjBoxCorners(const DrawObject* object, int* x0, int* y0, int* x1, int* y1);

// Sets the device's transform to the identity and nothing else (its clip
// and save stack stay).
void DrawDeviceTransformReset();

// Members of a group are drawn and measured in their group's space: while
// entered, an object's anchoring is left out of its transform.
void DrawGroupDrawEnter();
void DrawGroupDrawLeave();
int DrawGroupDrawDepth();
