// Chart range slots kept as hidden range names of the chart's file, and the
// watches that announce a chart when its cells change.
//
// A chart stores none of its ranges: slot s of a chart is the hidden name
// 0x19, key, 'G', slot character(s) (key 2-255 of a named chart, 1 of a
// file's working chart), or 0x19, slot + 32, 'G', four hex digits of the
// chart id for a chart with key 0. The worksheet model keeps such names
// right when rows, columns and sheets move. Each defined slot that is not a
// working range has a watch on the range watch list of the recalculation;
// the chart keeps them in its record (words 334-339) as 6-byte entries
// {far address of the watch handle, u16 slot}.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

constexpr uint8_t kChartNameLead = 0x19;
constexpr uint8_t kChartNameLetter = 'G';
// Slots below this many are watched (0-180); 54-56 and 59 never are.
constexpr int kChartWatchedSlots = 181;
// The change code a watch reports is the slot plus this.
constexpr uint16_t kChartWatchCodeBase = 91;

// The hidden name of a slot of a chart, in a shared buffer.
const char* ChartRangeName(int slot, const uint8_t* chart);
const char* ChartSlotName(int slot);
// What a hidden name says: 1 and key, slot (0-181) and id (key 0) when it
// is a chart range name, else 0.
int ChartRangeNameDecode(const char* text, int* key, int* slot, int* id);
// The file a chart belongs to (record word 332).
FileId ChartFileOf(const uint8_t* chart);
// The name node of the slot in a file (0 when the name does not exist).
uint32_t ChartRangeNode(int slot, FileId file, const uint8_t* chart);
uint32_t ChartSlotNode(int slot);
uint32_t ChartSeriesSlotNode(int series, int attribute);
// Binds slot of chart to a range of the chart's file (the name is made or
// takes the new range) and watches it.
ErrCode ChartSlotDefine(int slot, uint8_t* chart, uint32_t start, uint32_t end);
ErrCode ChartSlotClear(int slot);
int ChartSeriesHasRange(int series);
int ChartAnySeriesRange();
ErrCode ChartWatch(int slot, uint8_t* chart);
ErrCode ChartUnwatch(int slot, uint8_t* chart);
// 1 when the slot of the chart has a watch.
int ChartWatched(int slot, const uint8_t* chart);
void ChartWatchAll(uint8_t* chart);
void ChartUnwatchAll(uint8_t* chart);
void ChartRefresh(uint8_t* chart);
using ChartRoutine = int (*)(uint8_t* chart, void* ctx);
int ChartForEach(ChartRoutine routine, void* ctx);
int ChartForEachInFile(FileId file, ChartRoutine routine, void* ctx);
void ChartRewatchAll(int full);
void ChartUnwatchEverything();
// The worksheet model is about to change or drop a hidden name: when it is
// a range name of an existing chart, that slot's watch goes. *slot is -1
// and *chart null when the name is no chart's.
ErrCode ChartRangeNameDropped(uint32_t node, int* slot, uint8_t** chart);
// A linked file came or went: the watches follow what the names now reach.
void ChartLinkChanged(FileId link, bool dead);
