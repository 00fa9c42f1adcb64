// The chart window: the full-window view of the current chart that the
// view key, the chart menu and the macro layer open and close. Its build
// request is built by task 6; task 7 plays the finished list into it.
#pragma once

#include <cstdint>

#include "charts/builder/builder.h"
#include "core/errcode.h"

ErrCode ChartWindowOpen();
void ChartWindowStart();
void ChartWindowClose();
int ChartWindowMayOpen();
bool ChartWindowIsOpen();
// The graph view asks for a new build / for the list to be played again.
void ChartWindowRedraw();
void ChartWindowRepaint();
// The chart window's request; null while the window is closed.
ChartBuildRequest* ChartWindowRequest();

// Task 7: plays the window request's list into the window.
void ChartWindowPlayTask();
// Clears the chart window's picture.
void ChartDlClear();
