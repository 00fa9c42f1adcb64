// Least form until series plotting is written.
#include "charts/builder/plot.h"

#include "charts/builder/builder.h"

int ChartStepSeries() { return kStepDone; }
int ChartStepMixed() { return kStepDone; }
void ChartZeroLines() {}
uint16_t ChartAxisBaseline(int) { return ChartB().plot.bottom; }
int ChartDlPutMarker(uint8_t, bool, uint8_t, uint16_t, uint16_t) { return 0; }
