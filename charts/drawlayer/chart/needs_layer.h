// Stand-ins for the drawing layer's anchoring, selection and font marking
// until the layer's own land; each goes once they do.
#pragma once

#include <cstdint>

#include "base/addr.h"

struct DrawObject;
struct SheetObjectHeader;

void NeedsDeselectAll(SheetObjectHeader* header);
// Marks the fonts of the text objects of the sheets used; 1 when one was.
int NeedsLayerFontsMarkUsed(int firstSheet, int lastSheet);
// The active pane's sheet and its visible area in layer pixels (which
// count from the pane's first visible cell).
int NeedsActiveSheet();
void NeedsVisibleArea(int* left, int* top, int* right, int* bottom);
