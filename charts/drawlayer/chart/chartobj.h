// Chart objects on the drawing layer: a drawn object of kind 5 (subtype 9)
// that shows a graphic of the formatting module in its frame. Its chart is
// built here on the spot, through the same builder and display lists the
// chart window uses, into a list the object keeps; activating the object
// opens the chart's own layer for in-place editing, with the layer context
// the object saves between activations.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "charts/render/play.h"
#include "core/errcode.h"

struct DrawObject;
struct FmtGraphic;

constexpr uint16_t kChartObjectBytes = 97;
constexpr uint8_t kChartObjectSubtype = 9;

// What a chart object carries beside the object record (whose `graphic`
// and `layerContext` it fills): the graphic it shows, its display list,
// and its frame in layer pixels as it was last placed.
struct ChartObjectFields {
    FmtGraphic* graphic = nullptr;
    FARADDR list = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
// Null for an object that is not a chart object of the layer.
ChartObjectFields* ChartObjectFieldsOf(const DrawObject* object);
// Makes the fields and the object's saved layer context (9218 when it
// cannot be had).
ErrCode ChartObjectFieldsMake(DrawObject* object, FmtGraphic* graphic);
// The object goes: its list and its fields (deactivated first when it is
// the active one); the object frees its context itself.
void ChartObjectFieldsDrop(DrawObject* object);
void ChartObjectFieldsReset();
// Forgets them without freeing their lists (see GraphicFieldsForget).
void ChartObjectFieldsForget();

// Builds the display list of the chart the object shows into the object:
// nothing without a chart. The builder's current chart is restored after.
void ChartObjectBuild(FmtGraphic* graphic, DrawObject* object);
// Plays the object's list (built first when missing) over its frame on the
// current drawing device, the frame given in device pixels.
void ChartObjectPaint(DrawObject* object, int x, int y, int width, int height);
// The frame's position: the layer box (layer pixels) becomes the object's
// box and anchoring; the range form anchors it over the cells with a
// margin and reads the layer box back.
void ChartObjectFrameSet(DrawObject* object, int x, int y, int width, int height);
void ChartObjectFrameOverRange(DrawObject* object, const RangeRect& range, int margin);

// 0 or 1 activates (1 by a click), 2 deactivates; others return at once.
void ChartObjectActivate(DrawObject* object, int action);
DrawObject* ActiveChartObject();
// Deactivates the active chart object unless it is object (or object is a
// button).
void ActiveChartRelease(DrawObject* object);
// 1 while a chart object is open for editing (the chart window keeps shut).
int ChartObjectEditing();

// While a chart object is edited in place: its graphic's file (0 none) and
// long name (empty none).
int DrawEditedChartFile();
void DrawEditedChartName(char* out, int size);
// The active chart object's name for the dialog templates (null: none).
const char* ChartActiveName();

// The graphic-refresh suppression a build on the spot sets.
bool& GraphicRefreshSuppressed();
