// Charts and drawings: what start-up and the frame glue need. Until charts
// are built, the builder is never busy and has no steps to run, no chart is
// named in any file and chart parts carry no styles.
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

// ---- The chart record ---------------------------------------------------------
// 486 bytes, little-endian, packed, kept in pooled memory (owner tag 39) and
// read and written at these offsets.
constexpr uint32_t kChartRecordBytes = 486;
constexpr uint8_t kTagChart = 39;
constexpr uint32_t kChartOffSeriesAxis = 43;     // 6 bytes
constexpr uint32_t kChartOffPlacement = 71;      // 4 bytes
constexpr uint32_t kChartOffAxisFlags = 75;      // 3 bytes
constexpr uint32_t kChartOffNumberFormat = 263;  // 3 x u32
constexpr uint32_t kChartOffWords = 275;         // 9 x u16
constexpr uint32_t kChartOffId = 283;            // chart word 4
constexpr uint32_t kChartOffKind = 331;          // name key: 1 a file's working chart
constexpr uint32_t kChartOffFileId = 332;        // u16
constexpr uint32_t kChartKeptBytes = 8;          // 332-339: file id, watch count and list
constexpr uint8_t kChartKindWorking = 1;
constexpr uint8_t kChartDefaultNumberFormat = 0x71;
constexpr uint16_t kChartDefaultAxisWord = 14;
constexpr uint8_t kChartDefaultAxisFlags = 0x10;
constexpr int kChartNameBytes = 16;              // 15 characters and the zero

// The defaults of a new chart; the kind byte, bytes 332-339 and the chart id
// are kept.
void ChartRecordInit(uint8_t* record);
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
