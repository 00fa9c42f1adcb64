// The build loop: a chart becomes a display list by running its build
// kind's steps in one of two orders, restarting with less room for titles
// and labels when the plot area would become too small. The chart window's
// builds run as task 6; task 7 plays the finished list into the window.
#pragma once

#include <cstdint>

#include "charts/builder/builder.h"

// Makes the request current, marks it pending and asks for task 6.
int ChartBuildStart(ChartBuildRequest* request);
// One build of the current request: 0 when no head block could be made.
int ChartBuildRun();
int ChartBuildSetup();
void ChartBuildLoop();
// Ends a failed build: error 9334 in the status line with the message
// flag, else a beep; the request keeps no list.
void ChartBuildFail(bool message);
void ChartBuildFailMessage();

// Task 6: builds the current request when it is pending.
void ChartBuildTask();

// Steps of the build loop's own.
int ChartStepInit();
int ChartStepFinish();
int ChartStepHlco();
int ChartStepEmpty();
int ChartStepNone();
int ChartStepKeepPlotArea();
