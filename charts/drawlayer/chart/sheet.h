// The sheet a chart frame goes on: the active pane's sheet, its visible
// area in layer pixels (which count from the pane's first visible cell),
// and a deselection of a sheet's objects before a frame is placed
// selected (the layer's own when it is the active sheet).
#pragma once

struct SheetObjectHeader;

int ChartLayerActiveSheet();
void ChartLayerVisibleArea(int* left, int* top, int* right, int* bottom);
void ChartLayerDeselectAll(SheetObjectHeader* header);
