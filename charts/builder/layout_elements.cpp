// The layout's way to the element chunks.
#include "charts/builder/elements.h"
#include "charts/builder/layout_internal.h"

// Copies the layout's own estimate field by field into the element builder's input before
// beginning a chunk; finding and freeing pass straight through. These wrappers add no checks, so a
// null answer reaches the caller.
uint8_t* LayoutElementBegin(uint16_t code, int sizeClass, const LayoutEstimate& e) {
    ChartEstimateInput in;
    in.count = e.count;
    in.seriesCount = e.seriesCount;
    in.categories = e.categories;
    in.buildKind = e.buildKind;
    in.drawMode = e.drawMode;
    in.categoryLabels = e.categoryLabels;
    in.legendTexts = e.legendTexts;
    return ChartElementBegin(code, sizeClass, in);
}

uint8_t* LayoutElementFind(uint16_t code) { return ChartElementFind(code); }

void LayoutElementFree(uint16_t code) { ChartElementFree(code); }
