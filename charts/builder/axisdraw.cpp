// Least form until the axis drawing is written.
#include "charts/builder/axisdraw.h"

#include "charts/builder/builder.h"

int ChartStepValueScales() { return kStepGoOn; }
int ChartAxisTickLabels() { return 0; }
int ChartAxisGrid() { return 0; }
long double ChartAxisRealLow(int) { return 0; }
long double ChartAxisRealHigh(int) { return 0; }
long double ChartValueInterpolate(long double value, long double low, long double factor, long double pos0) {
    return pos0 + (value - low) * factor;
}
void ChartAxisResultStore(int) {}
int ChartDlAreaBand3d(int, const uint16_t*, const uint16_t*, uint32_t) { return 0; }
int ChartDlAreaTop3d(int, const uint16_t*, uint32_t) { return 0; }
int ChartAreaBelow(int) { return -1; }
