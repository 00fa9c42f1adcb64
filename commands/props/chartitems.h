// The records of the chart dialogs' series lists (list kinds 2 and 8-11):
// the chart layer builds them, the series dialogs read and write their
// fields in place and hand whole records to the list box. Bytes at fixed
// offsets:
//
//   0   80 bytes  the text the list box shows
//   80  u16       kind, which is also the resource text naming the series
//                 in macro text: 7353 + n series n, 7376 the X range, 7352
//                 the item for all series
//   82  text      the first field: a range text or a legend text
//   291 u16       ranges: the series' style kind, which is its mixed type;
//                 labels: the placement; colours: the colour range changed
//   293 u16/text  ranges: 1 on the second Y axis; labels: changed;
//                 colours: the pattern range text
//   295 u16       ranges: changed
//   297 u16       ranges: flags (kChartItemThirdMixed ...)
//   502 u16       colours: the pattern range changed
//   595 u16       legends: 1 when field 82 names a cell
//   597 u16       legends: changed
#pragma once

#include <cstdint>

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
constexpr uint16_t kChartItemOffRangesChanged = 295;
constexpr uint16_t kChartItemOffFlags = 297;
constexpr uint16_t kChartItemOffPatternChanged = 502;
constexpr uint16_t kChartItemOffFromCell = 595;
constexpr uint16_t kChartItemOffLegendChanged = 597;
constexpr uint16_t kChartItemRangeBytes = 209;    // a range field (82, and 293 of the colour list)
constexpr uint16_t kChartItemLegendBytes = 513;   // the legend field
constexpr uint16_t kChartNameItemOffChart = 23;

constexpr uint16_t kChartItemSeries = 7353;       // + series
constexpr uint16_t kChartItemX = 7376;
constexpr uint16_t kChartItemAll = 7352;

// Item flags of the ranges list: a third mixed type (a bar) is offered,
// it is withdrawn again where it was offered, the second axis may be
// chosen.
constexpr uint16_t kChartItemThirdMixed = 0x0001;
constexpr uint16_t kChartItemThirdWithdrawn = 0x0002;
constexpr uint16_t kChartItemSecondAxis = 0x0004;

inline uint16_t ChartItemWord(const uint8_t* item, uint16_t offset) {
    return static_cast<uint16_t>(item[offset] | item[offset + 1] << 8);
}
inline void ChartItemWordSet(uint8_t* item, uint16_t offset, uint16_t value) {
    item[offset] = static_cast<uint8_t>(value & 0xFF);
    item[offset + 1] = static_cast<uint8_t>(value >> 8);
}
