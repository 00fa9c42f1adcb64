// Chart objects on the drawing layer: a drawn object of kind 5 (subtype 9)
// that shows a graphic of the formatting module in its frame. Its chart is
// built here on the spot, through the same builder and display lists the
// chart window uses, into a list the object keeps; activating the object
// opens the chart's own layer for in-place editing, with the layer context
// the object saves between activations.
#pragma once

#include <cstdint>

#include "charts/render/play.h"
#include "core/errcode.h"

struct DrawObject;
struct FmtGraphic;

constexpr uint16_t kChartObjectBytes = 97;
constexpr uint8_t kChartObjectSubtype = 9;

// What a chart object carries beside the object record: the graphic it
// shows, the layer context saved for in-place editing, its display list,
// and its frame on the layer (pixels from the sheet's first cell: a sheet
// of 8,192 rows reaches past 16 bits).
struct ChartObjectFields {
    FmtGraphic* graphic = nullptr;
    void* context = nullptr;
    FARADDR list = 0;
    int x = 0, y = 0, width = 0, height = 0;
    uint8_t fillBack = 15, fillPattern = 2;   // pattern 0: the cells show through
};
// Null for an object that is not a chart object of the layer.
ChartObjectFields* ChartObjectFieldsOf(const DrawObject* object);
// Makes the fields (and the saved context: 9218 when it cannot be had).
ErrCode ChartObjectFieldsMake(DrawObject* object, FmtGraphic* graphic);
// The object goes: its list, its context and its fields (deactivated first
// when it is the active one).
void ChartObjectFieldsDrop(DrawObject* object);
void ChartObjectFieldsReset();

// Builds the display list of the chart the object shows into the object:
// nothing without a chart. The builder's current chart is restored after.
void ChartObjectBuild(FmtGraphic* graphic, DrawObject* object);
// Plays the object's list (built first when missing) over its frame on the
// current drawing device, the frame given in device pixels.
void ChartObjectPaint(DrawObject* object, int x, int y, int width, int height);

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
