// Least form until the pie and radar steps are written.
#include "charts/builder/pie.h"

#include "charts/builder/builder.h"

int ChartPieStep() { return kStepGoOn; }
int ChartRadarStep() { return kStepGoOn; }
void ChartSeriesOrder3d() {}
void ChartSeriesOverlap3d(int) {}
uint8_t ChartSeriesLabelPlace(int) { return 0; }
