// Chart text fonts and part styles. The texts of a chart have font numbers
// (entries of the current format layer's font table) and its lines, fills,
// frames, axes and grids have style bytes; both live in two blocks hanging
// off the record, made on first need with their creation journalled, so
// undo takes a block made by an undone change away again. A part code names
// a kind of chart part; part styles travel in 10-byte buffers holding the
// part's stored bytes from position 0 (for a line series: colour, width,
// style, and the marker at position 9).
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr uint32_t kChartStyleBufferBytes = 10;
// Part codes that own style or text bytes.
constexpr int kChartPartSeries = 0;
constexpr int kChartPartDataLabels = 1;
constexpr int kChartPartPieSlice = 6;
constexpr int kChartPartFrame = 10;
constexpr int kChartPartAxisLine = 35;
constexpr int kChartPartSeriesAlt = 28;

ErrCode ChartTextFontsEnsure(uint8_t* chart);
ErrCode ChartStyleBlockEnsure(uint8_t* chart);
// Font of text element 0-39; a data label of a series without an entry
// keeps nothing. The old number is journalled first.
ErrCode ChartTextFontSet(uint8_t* chart, int element, uint16_t font);
// The text group services: the menu choice cell applied to text group
// (index cell) g as its style, size or colour choice.
ErrCode ChartTextGroupStyle();
ErrCode ChartTextGroupSize();
ErrCode ChartTextGroupColour();
// The common step: record byte base + g := the value cell, then every
// text of the group gets its font changed by the rule (0 style, 1 size,
// 2 colour). A group outside 0-2 is refused.
constexpr int kChartRuleStyle = 0;
constexpr int kChartRuleSize = 1;
constexpr int kChartRuleColour = 2;
ErrCode ChartTextGroupApply(int base, int rule);
// The text element of a part (-1 when it has no text).
int ChartPartTextElement(int part, int index);
// The number of style bytes of a part (0 when it has none) and their offset.
int ChartPartStyleOffset(int part, int axis, int* offset);
// 1 when the part exists and its bytes were copied into the 10-byte buffer.
int ChartPartStyleGet(int part, int index, uint8_t* buffer10);
// As ChartPartStyleGet; -1 for the colour or pattern position of a series
// whose colour or pattern comes from a value range.
int ChartPartStyleQuery(int part, int index, int position, uint8_t* buffer10);
// Each stored byte b of the part at buffer position i becomes
// (b AND mask[i]) OR value[i].
ErrCode ChartPartStyleSet(int part, int index, const uint8_t* mask10, const uint8_t* value10);
// The same on the 49 bytes of the font description of a part's text; the
// title box (23) and the footnote box (25) change both of their lines.
constexpr uint32_t kChartFontDescBytes = 49;
ErrCode ChartPartFontSet(int part, int index, const uint8_t* mask49, const uint8_t* value49);
// 1 with the font number in out; 0 when the part has no text; -1 when the
// two lines of a title or footnote box differ in the attribute asked (0 face,
// 1 size, 2 bold and italic, 3 bold, 4 italic, 5 the third attribute bit,
// 6 byte 13, 7 colour, 8 byte 8).
int ChartPartFontQuery(int part, int index, int attribute, uint16_t* out);
// Removes a part from the chart: a series, its data labels, the category
// labels, titles, footnotes, the legend, axis titles, scale indicators or
// grid lines; any other part is left alone.
ErrCode ChartPartDelete(int part, int index);
