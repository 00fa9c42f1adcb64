// Beginning the chunks of the series step through the element tables.
#include "charts/builder/plotchunk.h"

#include "charts/builder/elements.h"

bool PlotChunkBegin(uint16_t code, int sizeClass, const PlotChunkRequest& rq) {
    ChartEstimateInput in;
    in.count = rq.count;
    in.categories = rq.categories;
    in.buildKind = rq.buildKind;
    in.drawMode = rq.drawMode;
    in.drawingCategory = rq.drawingCategory;
    in.oneStyle = rq.oneStyle;
    return ChartElementBegin(code, sizeClass, in) != nullptr;
}

uint16_t PlotSeriesCode(int series, int part) { return ChartSeriesElementCode(series, part); }
