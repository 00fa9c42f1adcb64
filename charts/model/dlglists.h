// The series lists of the chart dialogs: one block-list record per series
// of the current chart, as the ranges (650), legend (652), data-label (653)
// and colour-value (659) dialogs show and edit them (the layout in
// commands/props/chartitems.h). The builders read ChartCurrent() and
// change nothing of the chart.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "commands/props/chartitems.h"
#include "core/memory/blklist.h"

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

// What the property layer reads of the current chart: scale value n
// (0-11) as 10 bytes, the chart's own when its axis has the flag set, else
// the computed one (false: no current chart); the list of a property list
// kind (2 names, 8 colour values, 9 legends, 10 data labels, 11 ranges);
// the chart's type (-1: none).
bool ChartScaleValue(int n, uint8_t flag, uint8_t* real10);
ErrCode ChartListOfKind(int kind, BlkList* list);
int ChartCurrentType();
