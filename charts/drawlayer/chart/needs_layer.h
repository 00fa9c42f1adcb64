// Stand-ins for the drawing layer's anchoring, selection and font marking
// until the layer's own land; each goes once they do.
#pragma once

#include <cstdint>

#include "base/addr.h"

struct DrawObject;
struct SheetObjectHeader;

// The layer box of a range on its sheet (pixels from the sheet's first
// cell at the active pane's zoom).
void NeedsRangeBox(const RangeRect& range, int margin, int* x, int* y, int* width, int* height);
// The cells under a layer box, written into the object's anchoring.
void NeedsAnchorFromBox(DrawObject* object, int sheet, int x, int y, int width, int height);
void NeedsDeselectAll(SheetObjectHeader* header);
// Marks the fonts of the text objects of the sheets used; 1 when one was.
int NeedsLayerFontsMarkUsed(int firstSheet, int lastSheet);
// The active pane's sheet and its visible area in layer pixels.
int NeedsActiveSheet();
void NeedsVisibleArea(int* left, int* top, int* right, int* bottom);
