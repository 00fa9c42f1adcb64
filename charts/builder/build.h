// The build loop: a chart becomes a display list by running its build
// kind's steps in one of two orders, restarting with less room for titles
// and labels when the plot area would become too small. The chart window's
// builds run as task 6; task 7 plays the finished list into the window.
//
// A build never jumps out of a step: a failed allocation leaves the list
// writer failed, the step answers kStepAbort (or the loop sees the failed
// writer after it), and the build ends with an empty picture.
#pragma once

#include <cstdint>

#include "charts/builder/builder.h"

// The event a listener may refuse a build with (before) and that tells it
// a build is complete (after); its argument is the build kind.
constexpr uint16_t kEventChartBuild = 520;

// The step table: 11 build kinds of 18 slots, run in one of two orders.
constexpr int kChartBuildKinds = 11;
constexpr int kChartStepSlots = 18;
using ChartStep = int (*)();
ChartStep ChartStepAt(int kind, int slot);
// The slot run at a position of an order (0 vertical, 1 horizontal).
int ChartStepOrderSlot(int order, int position);

// Makes the request current, marks it pending and asks for task 6.
int ChartBuildStart(ChartBuildRequest* request);
// One build of the current request: 0 when no head block could be made;
// 1 otherwise, also when a listener refused the build (the request then
// stays pending and its list untouched).
int ChartBuildRun();
// Binds the target, derives the kind and flags, replaces the request's
// list by an empty head block; 0 when that block cannot be made.
int ChartBuildSetup();
void ChartBuildLoop();
// Ends a failed build: error 9334 in the status line with the message
// flag, else a beep; the request keeps no list.
void ChartBuildFail(bool message);
void ChartBuildFailMessage();
// Frees the current request's display list; answers value.
int ChartRequestListFree(int value);
// Whether the last run of the current request was refused by a listener.
bool ChartBuildRefused();

// Task 6: builds the current request when it is pending. A refused build
// is not asked for again here: the next change or idle tick does it.
void ChartBuildTask();
// The idle tick: a pending build that a listener refused is tried again.
void ChartBuildIdle();
// Nonzero while task 6 runs a build.
int ChartBuildBusy();

// Steps of the build loop's own.
int ChartStepInit();
int ChartStepFinish();
int ChartStepHlco();
int ChartStepEmpty();
int ChartStepNone();
int ChartStepKeepPlotArea();
int ChartStepLegendLate();
int ChartStepXScale();
