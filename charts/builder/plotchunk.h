// The element chunks the series step begins, reached apart from the
// builder's series tables (whose slot count differs from the element
// tables': the X range has a slot but no chunks).
#pragma once

#include <cstdint>

struct PlotChunkRequest {
    uint32_t count = 1;
    uint32_t categories = 0;
    int buildKind = 0;
    int drawMode = 0;
    bool drawingCategory = false;
    bool oneStyle = false;
};
// Begins the chunk of an element; false when it has none (a 3-D part of a
// flat chart, or no memory: the writer then says so).
bool PlotChunkBegin(uint16_t code, int sizeClass, const PlotChunkRequest& rq);
// The element code of part p (0 marks, 1 data labels, 2 markers) of series s.
uint16_t PlotSeriesCode(int series, int part);
