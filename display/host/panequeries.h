// The answers the formatting module gives the navigation code when cells
// are drawn in their real sizes: how far one pane's width or height of
// columns or rows reaches, and where the pointer stands in the pane.
#pragma once

#include "display/paint/geometry.h"

using PaneSizeFn = int (*)(const PaneGeometry& g, int index);

// Steps from start by step (+1 or -1) over columns or rows, adding their
// sizes, until the sizes passed exceed limit; at least one step is made.
// The index reached, held to low..high.
int PaneStepExtent(const PaneGeometry& g, PaneSizeFn size, int limit, int start, int step, int low, int high);

// The hooks of the page moves; each answers 0 and does nothing when flag is
// set, else fills its outputs from the active pane and answers 1.
// The left column one pane width away in the direction.
int PagePixelColumns(int flag, int direction, int* out);
// The top row (the current one when the step would pass the last row) and
// the pointer row one pane height away.
int PagePixelRows(int flag, int direction, int* outTop, int* outPointerRow);
// 1 in *out when the pointer is at the pane's left column and top row, once
// the pane is scrolled to show it.
int PointerAtTopLeft(int flag, int* out);

// The pointer's place in character cells, for the module's classic prompts
// placed beside it: the lines above the pointer row, less one, at least 1;
// and the characters left of the pointer column, less 4, held to
// 1 .. screen width - 9. Both first scroll the pane to show the pointer.
int PointerRowLines(int flag, int* out);
int PointerColumnChars(int flag, int* out);
// How far the pane's top-left cell lies from its pointer (left column -
// pointer column, top row - pointer row) once the pane of the current
// window is scrolled to show it; 0 while the module is not registered with
// the host, when flag is set or without a current window.
int PointerOffsetInPane(int pane, int flag, int* outColumn, int* outRow);
