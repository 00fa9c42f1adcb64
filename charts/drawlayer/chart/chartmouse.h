// The mouse on chart frames: the chart tool's press frames the prepared
// graphic (the file's current chart when none was prepared) by dragging a
// rubber box; a selected frame becomes the active chart object; while it
// is open for editing, a press inside it picks the chart's element or
// added object under the pointer and a drag moves it, written back into
// the chart.
#pragma once

#include "display/objects/objects.h"

struct FmtGraphic;

// The graphic the next chart-tool press places (null: the current chart).
void ChartFramePrepare(FmtGraphic* graphic);
void ChartFrameToolPress();
// The layer's activation of the one selected object: a chart frame is
// activated (by a click: opened for editing), any other deactivates it.
void ChartFrameActivate(DrawObject* object, int byClick);
// 1 when the active chart object took the press.
int ChartFramePress();
// The rubber-box drag of a new frame (the layer's tracking loop).
int ChartFrameTrackRubber(int pressX, int pressY, struct RECT16* out);
