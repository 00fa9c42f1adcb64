// Least form until the legend is written.
#include "charts/builder/legend.h"

#include "charts/builder/builder.h"

int ChartStepLegend() { return kStepGoOn; }
void ChartLegendAtRight() {}
void ChartLegendSamplesMove(int, int) {}
