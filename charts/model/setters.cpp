// Least forms until the chart model lands: they change nothing and answer
// as if there were nothing to do.
#include "charts/model/setters.h"

ChartSetterCells& ChartCells() {
    static ChartSetterCells cells{};
    return cells;
}
void ChartChanged() {}
ErrCode ChartPropSet() { return kErrOk; }
ErrCode ChartPropSetTo(int, int) { return kErrOk; }
ErrCode ChartAxisFlagSet(int, uint8_t, int) { return kErrOk; }
int ChartAxisFlagTest(int, uint8_t) { return 0; }
int ChartAxisManualGet(int, uint8_t, uint8_t*) { return 0; }
int ChartOptionTest(uint8_t) { return 0; }
ErrCode ChartOptionSet(uint8_t, int) { return kErrOk; }
int ChartExplosionGet(uint16_t*) { return 0; }
ErrCode ChartExplosionSet(int) { return kErrOk; }
int ChartPlacementGet(int, uint8_t*) { return 0; }
ErrCode ChartPlacementSet(int, uint8_t, const uint8_t*) { return kErrOk; }
ErrCode ChartOrientationSet(int) { return kErrOk; }
int ChartOrientationGet() { return 0; }
ErrCode ChartWordSet(int, uint16_t) { return kErrOk; }
ErrCode ChartRealSet(int, const uint8_t*) { return kErrOk; }
ErrCode ChartAxisFormatApply(int) { return kErrOk; }
ErrCode ChartAxisFormatStore(int, uint32_t) { return kErrOk; }
ErrCode ChartKeyedValueSet(int, uint16_t) { return kErrOk; }
ErrCode ChartKeyedStyleEnsure(int, uint8_t*) { return kErrOk; }
ErrCode ChartSeriesAdd(uint8_t*, int) { return kErrOk; }
ErrCode ChartSeriesRemove(uint8_t*, int) { return kErrOk; }
void ChartSeriesColourSet(uint8_t*, int) {}
void ChartSeriesPatternSet(uint8_t*, int) {}
ErrCode ChartSeriesPropAll(int, int) { return kErrOk; }
ErrCode ChartTextSet(int, const char*) { return kErrOk; }
