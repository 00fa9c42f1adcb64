// Charts and drawings: what start-up and the frame glue's deferred chart
// tasks need. Until charts are built, the builder is never busy and has no
// steps to run.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Chart start-up: hooks, the default chart name, the [chart] defaults.
ErrCode ChartStart();
int ChartBuilderBusy();
// Rebuilds the current chart's display list.
void ChartDisplayRebuild(int a, int b);
int ChartCurrentItem();
void ChartListRelease(void* list);
// The builder: start on an argument, then steps until one answers 0.
void ChartBuilderStart(void* argument);
int ChartBuilderStep();
// Resets a chart record to the defaults (kind and name kept).
void ChartResetDefaults(uint8_t* record);
