// Charts entry points used by start-up and the frame glue.
#include "charts/charts.h"

ErrCode ChartStart() { return kErrOk; }
int ChartBuilderBusy() { return 0; }
void ChartDisplayRebuild(int, int) {}
int ChartCurrentItem() { return 0; }
void ChartListRelease(void*) {}
void ChartBuilderStart(void*) {}
int ChartBuilderStep() { return 0; }
void ChartResetDefaults(uint8_t*) {}
