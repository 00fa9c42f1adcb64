// Chart range slots kept as hidden range names of the chart's file, and the
// watches that announce a chart when its cells change.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

// The hidden name of a slot of a chart, in a shared buffer.
const char* ChartRangeName(int slot, const uint8_t* chart);
const char* ChartSlotName(int slot);
// The name node of the slot in a file (0 when the name does not exist).
uint32_t ChartRangeNode(int slot, FileId file, const uint8_t* chart);
uint32_t ChartSlotNode(int slot);
uint32_t ChartSeriesSlotNode(int series, int attribute);
ErrCode ChartSlotClear(int slot);
int ChartSeriesHasRange(int series);
int ChartAnySeriesRange();
ErrCode ChartWatch(int slot, uint8_t* chart);
ErrCode ChartUnwatch(int slot, uint8_t* chart);
void ChartWatchAll(uint8_t* chart);
void ChartUnwatchAll(uint8_t* chart);
void ChartRefresh(uint8_t* chart);
using ChartRoutine = int (*)(uint8_t* chart, void* ctx);
int ChartForEach(ChartRoutine routine, void* ctx);
int ChartForEachInFile(FileId file, ChartRoutine routine, void* ctx);
void ChartRewatchAll(int full);
void ChartUnwatchEverything();
