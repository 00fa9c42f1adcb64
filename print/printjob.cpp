#include "print/printjob.h"

#include "print/scale.h"

// Least forms until the print job lands.
PrintJobState& PrintJob() {
    static PrintJobState state;
    return state;
}
int16_t PrintJobRun(int, int, int, int, int) { return kPrintJobCancelled; }
bool PrintJobRunning() { return PrintJob().running; }
int ScaleByZoom(int value) { return ScaleMulDiv(value, PrintJob().zoom, 64); }
bool PageInRange() {
    const PrintJobState& j = PrintJob();
    return j.firstOutput <= j.currentPage && j.currentPage <= j.lastRender;
}
void PrintUnitsSet() {}
int ColumnBandFind(int, int*, int*, int*) { return 0; }
int ColumnBandWidthMax(int, int*) { return 0; }
int PageBegin(int pageState, int, int, int) { return pageState; }
int PageEnd(int, int) { return -1; }
int HeaderFooterDraw(const char*, int y) { return y; }
