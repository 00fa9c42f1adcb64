// Least forms until the chart model lands: they change nothing and answer
// as if there were nothing to do.
#include "charts/model/journal.h"

ErrCode ChartJournalBytes(const void*, uint32_t) { return kErrOk; }
ErrCode ChartBlockAlloc(uint32_t, uint8_t**) { return kErrOk; }
ErrCode ChartJournalField(uint8_t*, uint32_t, uint32_t) { return kErrOk; }
ErrCode ChartJournalOps(const uint8_t*, uint32_t) { return kErrOk; }
ErrCode ChartUndoReplay(const uint8_t*, uint32_t) { return kErrOk; }
void ChartCurrentAfterUndo() {}
