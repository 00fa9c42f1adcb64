// Least forms until the chart model lands: they change nothing and answer
// as if there were nothing to do.
#include "charts/model/rangenames.h"

const char* ChartRangeName(int, const uint8_t*) { return nullptr; }
const char* ChartSlotName(int) { return nullptr; }
uint32_t ChartRangeNode(int, FileId, const uint8_t*) { return 0; }
uint32_t ChartSlotNode(int) { return 0; }
uint32_t ChartSeriesSlotNode(int, int) { return 0; }
ErrCode ChartSlotClear(int) { return kErrOk; }
int ChartSeriesHasRange(int) { return 0; }
int ChartAnySeriesRange() { return 0; }
ErrCode ChartWatch(int, uint8_t*) { return kErrOk; }
ErrCode ChartUnwatch(int, uint8_t*) { return kErrOk; }
void ChartWatchAll(uint8_t*) {}
void ChartUnwatchAll(uint8_t*) {}
void ChartRefresh(uint8_t*) {}
int ChartForEach(ChartRoutine, void*) { return 0; }
int ChartForEachInFile(FileId, ChartRoutine, void*) { return 0; }
void ChartRewatchAll(int) {}
void ChartUnwatchEverything() {}
