// Drawing one drawn object through the current drawing device. The same
// code serves the screen, printers, pictures and metafiles: what differs is
// the device in the vector and whether the region is drawn for output
// (buttons and add-in objects are screen-only).
//
// A shape is emitted as one path: straight segments, or cubic segments
// whose control points are pulled towards the corners by the smoothing
// factor of its curve index (rounded corners, or the usual constant of an
// ellipse in four pieces). An open shape is filled as if closed but its
// closing edge is not stroked.
#pragma once

#include <cstdint>

#include "display/objects/objects.h"
#include "platform/types.h"

// Flags of the region painter.
constexpr int kDrawFlagPictures = 0x02;
constexpr int kDrawFlagRedraw = 0x10;
constexpr int kDrawFlagForce = 0x40;

void DrawObjDraw(DrawObject* object, int flags);
// 1 when the object lies wholly outside the paint rectangle.
int DrawObjOutsidePaint(DrawObject* object);
// The paint rectangle the screen's drawing is limited to (device pixels);
// none set: nothing is outside.
void DrawPaintRectSet(const RECT* rect);

void DrawShapePath(const DrawObject* object);
void DrawShapeArrows(const DrawObject* object);
// The smoothing factor of a curve index (of 10,000).
int DrawCurveFactor(uint8_t curve);

void DrawTextBlock(DrawObject* object, int mode);
void DrawButton(DrawObject* object);
void DrawWindowObject(DrawObject* object);
// Removes the soft line breaks (CR CR LF) of a stored text in place; hard
// breaks (CR LF) stay. A null text gives the empty text.
char* DrawTextStripCodes(char* text);
void DrawTextLayout(DrawObject* object);
RECT DrawTextEditRect(DrawObject* object);

// Draws a graphic's contents scaled into a box (origin and size in the
// current units).
void DrawGraphicInBox(void* graphic, POINT origin, SIZE size, int flags);

// What drawing a chart, a graphic, a picture or a button needs of the
// areas above (installed at start-up; empty slots draw nothing).
struct DrawHooks {
    // Plays the graphic's contents into the device's current 4095 x 4095
    // box (charts build their display list first).
    void (*graphicPlay)(void* graphic, int flags) = nullptr;
    // The graphic's type (0, 1 charts; 2-7 other graphics) and flag and
    // state bytes (+44, +45).
    int (*graphicType)(const void* graphic) = nullptr;
    uint8_t* (*graphicFlags)(void* graphic) = nullptr;
    uint8_t* (*graphicState)(void* graphic) = nullptr;
    // The graphic's 16-byte name field and the picture handle it shows.
    char* (*graphicName)(void* graphic) = nullptr;
    uint16_t* (*graphicHandle)(void* graphic) = nullptr;
    // Deletes a picture handle: which 117 a metafile, 118 and 119 a bitmap.
    void (*pictureDelete)(uint16_t handle, int which) = nullptr;
    // A picture's natural size in layer pixels (the tools' picture sizing).
    bool (*pictureSize)(uint16_t handle, int which, int* width, int* height) = nullptr;
    // A button's shared windows (none: only its outline is drawn).
    void (*buttonPaint)(DrawObject* button, const RECT& box) = nullptr;
    // A text block laid out by the layer's shared edit window.
    void (*textLayout)(DrawObject* textBlock) = nullptr;
    // The window object's window placed over the box.
    void (*windowPlace)(DrawObject* object, const RECT& box) = nullptr;
};
void DrawHooksSet(const DrawHooks& hooks);
DrawHooks& DrawHooksGet();

// Draws the objects of a list that are visible in the region, back to
// front, through the current device (the printer's, a picture's): the
// region gives the geometry, its origin cell and pixel origin.
struct DrawRegion;
void DrawObjectsInRegion(SheetObjectHeader* list, const DrawRegion& region, int flags);

// The paint hook of the sheet display: draws the drawn objects of the
// pane's sheet over the cells inside dirty.
struct PaneGeometry;
void DrawLayerPaneObjectsPaint(HDC dc, const PaneGeometry& pane, const RECT& dirty);
