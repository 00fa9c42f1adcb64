// The series lists of the chart dialogs: one block-list element per series
// of the current chart, as the ranges (650), legend (652), data-label (653)
// and colour-value (659) dialogs show and edit them. An element is bytes
// at fixed offsets, since the dialog commands read and write its fields in
// place and hand whole elements to the list box:
//
//   0   80 bytes  the text the list box shows
//   80  u16       kind: 7353 + n series n, 7376 the X range, 7352 "all"
//   82  text      the first field: a range text or a legend text
//   291 u16       ranges: the series' style kind; labels: the placement
//   293 u16/text  ranges: 1 on the second Y axis; colours: pattern range
//   297 u16       ranges: 4 (+1 where a bar may be mixed in), 2 where
//                 neither the second axis nor a bar may be chosen
//   595 u16       legends: 1 when field 82 names a cell
//
// The builders read ChartCurrent() and change nothing of the chart.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/memory/blklist.h"

constexpr uint16_t kChartListRangesBytes = 299;
constexpr uint16_t kChartListLegendsBytes = 599;
constexpr uint16_t kChartListLabelsBytes = 295;
constexpr uint16_t kChartListColoursBytes = 504;
// The chart name list: 23 bytes of name text, then the chart's far address
// in a field of its own (the name may use all 23 bytes).
constexpr uint16_t kChartListNamesBytes = 27;

constexpr uint16_t kChartItemOffText = 0;
constexpr uint16_t kChartItemTextBytes = 80;
constexpr uint16_t kChartItemOffKind = 80;
constexpr uint16_t kChartItemOffField = 82;
constexpr uint16_t kChartItemOffWord291 = 291;
constexpr uint16_t kChartItemOffWord293 = 293;
constexpr uint16_t kChartItemOffFlags = 297;
constexpr uint16_t kChartItemOffFromCell = 595;
constexpr uint16_t kChartItemRangeBytes = 209;    // a range field (82, and 293 of the colour list)
constexpr uint16_t kChartItemLegendBytes = 513;   // the legend field
constexpr uint16_t kChartNameItemOffChart = 23;

constexpr uint16_t kChartItemSeries = 7353;       // + series
constexpr uint16_t kChartItemX = 7376;
constexpr uint16_t kChartItemAll = 7352;

// Item flags of the ranges list.
constexpr uint16_t kChartItemThirdMixed = 0x0001;
constexpr uint16_t kChartItemThirdWithdrawn = 0x0002;
constexpr uint16_t kChartItemSecondAxis = 0x0004;

// Each empties the list and builds it; 9218 when an element cannot be had.
ErrCode ChartListRanges(BlkList* list);
ErrCode ChartListLegends(BlkList* list);
ErrCode ChartListDataLabels(BlkList* list);
ErrCode ChartListColourValues(BlkList* list);
// The named charts of the current file, with their records.
ErrCode ChartListNames(BlkList* list);
// Appends an item showing a resource text.
ErrCode ChartListFixed(uint16_t textId, BlkList* list);

// The text of series n's item (80 bytes with its zero) on the current
// chart; ranges says it is for the ranges list.
void ChartListItemText(int series, bool ranges, char text[kChartItemTextBytes]);

// The data-label list's selected item holds a range of several columns:
// column k (over all its sheets) becomes the label range of series k when
// that series is listed, each from its first to its last row, with the
// selected item's placement; the items after the last one filled, up to
// the closing item, are cleared. A text that is no range changes nothing
// (its error is answered).
ErrCode ChartListLabelRangeApply(BlkList* list, uint16_t selected);
// The legend item at index took a new text: the closing item spreads the
// cells of its range over the series items after it, one cell each; an
// item taken from a cell, or a literal, gets its shown text again.
ErrCode ChartListLegendApply(BlkList* list, uint16_t index);
// The ranges item at index took a new range: its shown text again.
void ChartListRangeApply(BlkList* list, uint16_t index);
// The index of the named-chart item whose record is ChartCurrent(); 0 when
// none is.
uint16_t ChartListIndexOfCurrent(BlkList* list);

// Element access.
uint8_t* ChartListItem(BlkList* list, uint16_t index);
uint16_t ChartItemWord(const uint8_t* item, uint16_t offset);
void ChartItemWordSet(uint8_t* item, uint16_t offset, uint16_t value);

// What the property layer reads of the current chart: scale value n
// (0-11) as 10 bytes, the chart's own when its axis has the flag set, else
// the computed one (false: no current chart); the list of a property list
// kind (2 names, 8 colour values, 9 legends, 10 data labels, 11 ranges);
// the chart's type (-1: none).
bool ChartScaleValue(int n, uint8_t flag, uint8_t* real10);
ErrCode ChartListOfKind(int kind, BlkList* list);
int ChartCurrentType();
