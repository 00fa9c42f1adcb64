// Least form until the build loop is written.
#include "charts/builder/build.h"

int ChartBuildStart(ChartBuildRequest* request) {
    ChartB().request = request;
    if (request != nullptr) request->flags |= kRequestPending;
    return 0;
}
int ChartBuildRun() { return 0; }
int ChartBuildSetup() { return 0; }
void ChartBuildLoop() {}
void ChartBuildFail(bool) {}
void ChartBuildFailMessage() { ChartBuildFail(true); }
void ChartBuildTask() {}
int ChartStepInit() { return kStepGoOn; }
int ChartStepFinish() { return kStepDone; }
int ChartStepHlco() { return kStepDone; }
int ChartStepEmpty() { return kStepGoOn; }
int ChartStepNone() { return kStepGoOn; }
int ChartStepKeepPlotArea() { return kStepGoOn; }
