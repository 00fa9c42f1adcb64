// The chart window: the full-window view of the current chart that the
// view key, the chart menu and the macro layer open and close. Its build
// request is built by task 6; task 7 plays the finished list into it.
#pragma once

#include <cstdint>

#include "charts/builder/builder.h"
#include "core/errcode.h"

// What the window asks of the layers above: the input state reset before
// it opens, whether a chart object of the drawing layer is active, and
// whether chart redraws are held. A null entry is skipped.
struct ChartWindowHooks {
    void (*inputReset)() = nullptr;
    int (*layerChartActive)() = nullptr;
    int (*redrawHeld)() = nullptr;
};
void ChartWindowHooksSet(const ChartWindowHooks& hooks);

// Opens the window on the current chart (default ranges first when it has
// none); 0, the answer of a refusing listener of event 48, or an error.
ErrCode ChartWindowOpen();
// A new request for the current chart, built by task 6, played by task 7.
void ChartWindowStart();
void ChartWindowClose();
int ChartWindowMayOpen();
bool ChartWindowIsOpen();
bool ChartWindowIsActive();
// The graph view asks for a new build / for the list to be played again.
void ChartWindowRedraw();
void ChartWindowRepaint();
// The chart window's request; null while the window is closed.
ChartBuildRequest* ChartWindowRequest();

// Task 7: plays the window request's list into the window.
void ChartWindowPlayTask();
// Clears the chart window's picture.
void ChartDlClear();

// Forgets the window's state (tests).
void ChartWindowReset();
