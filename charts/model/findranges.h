// Where the labels and the numbers of a block of cells are. A chart made
// without ranges looks around the cell pointer: the block of data that
// holds it, up to two title rows, a row of legend labels, columns of X
// labels, and the total row and column that a chart must leave out. A group
// range split over all series, and a chart made from several selected
// ranges, need the same knowledge: which cells are headers, where the data
// start, which line beside them names the series.
//
// Everything here only reads cells. The analysis around the pointer is kept
// in one block until it is reset; the selection analysis answers a plan
// that the assignment actions (assign.h) carry out.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// ---- Cell classes ---------------------------------------------------------------
// A nonblank cell whose value is text, or whose format is a date or a time.
bool ChartCellIsLabel(CellAddr a);
// A label whose prefix is the backslash (a repeated character, "\-").
bool ChartCellIsRepeat(CellAddr a);
// A nonblank cell whose value is text, a label, or a date-formatted value.
bool ChartHeaderCell(CellAddr a);
// A nonblank cell that is no header cell.
bool ChartDataCell(CellAddr a);

// ---- The data around the cell pointer ------------------------------------------
// The ranges of the analysis by number.
enum ChartSelWhich : int {
    kChartSelRegion = 0,
    kChartSelData = 1,
    kChartSelXLabels = 2,
    kChartSelLegend = 3,
    kChartSelTitle1 = 4,
    kChartSelTitle2 = 5,
};
constexpr int kChartSelRanges = 6;

struct ChartSelResult {
    RangeRecord ranges[kChartSelRanges];
    uint16_t xLabelsFound = 0;
    uint16_t legendRowFound = 0;
    uint16_t title1Found = 0;
    uint16_t title2Found = 0;
    uint16_t dataRows = 0;       // without a total row
    uint16_t dataColumns = 0;    // without a total column
    uint16_t regionColumns = 0;
    uint16_t regionRows = 0;
};

// 1 takes data series by rows (a chart menu choice); the analysis reads it.
uint8_t ChartRangeOrientation();
void ChartRangeOrientationSet(uint8_t o);

void ChartSelReset();
// Analyses the block around the cell pointer unless a result is kept.
void ChartSelRun();
// The same around a given cell (the pointer's sheet window is not needed).
void ChartSelRunAt(CellAddr pointer);
// Range n (0-5) of a kept result: 1 and *out, 0 when there is no valid
// result or n is out of range.
int ChartSelResultGet(int n, RangeRecord* out);
// Runs the analysis; which 0 answers the whole region, any other the data
// range; 0 when there is none.
int ChartSelRange(RangeRecord* out, int which);
int ChartSelHasXLabels();
int ChartSelHasLegendRow();
// The whole kept result (null when invalid), for the chart window's view.
const ChartSelResult* ChartSelResultBlock();

// The bounding box of the nonblank cells around a cell (tests and the
// analysis): 1 and the box, 0 when the cell and its neighbourhood are blank.
int ChartSelRegionAround(CellAddr pointer, RangeRecord* out);

// ---- Group ranges and selected ranges -------------------------------------------
// 0 series by columns, 1 by rows, 2 decided from the data.
constexpr uint16_t kChartGroupByColumns = 0;
constexpr uint16_t kChartGroupByRows = 1;
constexpr uint16_t kChartGroupAutomatic = 2;
uint16_t ChartGroupOrientation();
void ChartGroupOrientationSet(uint16_t o);

// Flags of a group split.
constexpr uint16_t kSplitByRows = 0x01;
constexpr uint16_t kSplitCornerLabel = 0x08;
constexpr uint16_t kSplitRangeB = 0x10;      // legend labels
constexpr uint16_t kSplitRangeA = 0x20;      // X labels, or an XY chart's X values
constexpr uint16_t kSplitLabelsMeet = 0x40;

struct ChartGroupSplitRecord {
    CellAddr start = kAddrNone;   // in: the block; out: start is the data corner
    CellAddr end = kAddrNone;
    CellAddr aStart = kAddrNone, aEnd = kAddrNone;
    CellAddr bStart = kAddrNone, bEnd = kAddrNone;
    CellAddr cornerStart = kAddrNone, cornerEnd = kAddrNone;
    uint16_t flags = 0;
    bool xValues = false;         // range A holds an XY chart's X values
};
// Splits one block (ordered corners) by the group orientation; an automatic
// orientation is decided and stored. chartType decides the XY rule.
void ChartGroupSplit(ChartGroupSplitRecord* rec, int chartType);

// The top-left cell of a block's data, and the diagonal corner of a cross
// table (the start when there is none).
CellAddr ChartDataCorner(CellAddr start, CellAddr end);
CellAddr ChartDiagonalCorner(CellAddr start, CellAddr end);

// What a chart made from selected ranges gets: its series lines, the X
// range and where each legend comes from.
constexpr int kChartSelectionMax = 50;
struct ChartSelectionPlan {
    uint16_t orientation = 0;            // 0 by columns, 1 by rows
    int series = 0;                      // 0-23
    RangeRecord data[23];
    bool hasX = false;
    RangeRecord x;
    CellAddr legendCell[23];             // kAddrNone: the default legend
};
// Plans the ranges of a chart from up to 50 ranges (more are ignored); 0
// when no range holds data.
int ChartSelectionPlanMake(const RangeRecord* ranges, int count, int chartType, ChartSelectionPlan* out);
