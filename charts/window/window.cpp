// Least form until the chart window is written.
#include "charts/window/window.h"

ErrCode ChartWindowOpen() { return 0; }
void ChartWindowStart() {}
void ChartWindowClose() {}
int ChartWindowMayOpen() { return 1; }
bool ChartWindowIsOpen() { return false; }
void ChartWindowRedraw() {}
void ChartWindowRepaint() {}
ChartBuildRequest* ChartWindowRequest() { return nullptr; }
void ChartWindowPlayTask() {}
void ChartDlClear() {}
