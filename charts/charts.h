// Charts and drawings: what start-up and the frame glue need: the chart
// builder's entry points, the charts named in a file, and the styles of
// chart parts (none yet).
#pragma once

#include <cstdint>

#include "charts/model/record.h"
#include "core/errcode.h"

// Chart start-up: hooks, the default chart name, the [chart] defaults.
ErrCode ChartStart();
// Nonzero while a chart build runs.
int ChartBuilderBusy();
// The chart window builds the current chart again (task 6).
void ChartDisplayRebuild(int a, int b);
int ChartCurrentItem();
// Frees a display list given by its head block; anything else is ignored.
void ChartListRelease(void* list);
// The builder: start on an argument, then steps until one answers 0.
void ChartBuilderStart(void* argument);
int ChartBuilderStep();

// The name of a named chart (16 bytes, zero-padded); all zero for a chart
// the chart table does not hold.
void ChartNameOf(const uint8_t* record, char name[kChartNameBytes]);
// Calls fn for every chart named in the file until it answers 0; the
// number of charts visited.
int ChartNamedForEach(int file, int (*fn)(uint8_t* record, void* ctx), void* ctx);

// Chart parts: series 0-16 and the 6 further parts 17-22. The style index of
// a part in its file's style pool, 0 when the part has none.
constexpr int kChartStyledSeries = 17;
constexpr int kChartStyledParts = 6;
uint16_t ChartPartStyle(const uint8_t* record, int part);

// Item descriptors of the chart dialogs: the 16-byte descriptor of item a
// of a chart (0 when it has none) and its lookup (its result, 0 when not
// found).
constexpr int kChartItemDescriptorBytes = 16;
int ChartItemDescriptor(int a, const uint8_t* record, uint8_t descriptor[kChartItemDescriptorBytes]);
int ChartItemLookup(const uint8_t descriptor[kChartItemDescriptorBytes], int b, int32_t* out);

// The graphics of a file's sheets are brought up to date (charts and
// graphics placed on them).
void ChartFileGraphicsRefresh(int file);
uint32_t ChartGraphicsRefreshCount(int file);

// Two working blocks of the graphics device layer.
constexpr uint32_t kGfxDeviceBlockBytes = 64;
uint8_t* GfxDeviceBlock(int which);   // 0 or 1; null otherwise

// Forgets what the least forms above keep (tests).
void ChartsReset();
