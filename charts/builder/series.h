// The builder's view of a chart's series for one build. A chart has up to
// 23 series (slots 0-22) and an X range (slot 23); each has a value range
// and a label range, both hidden range names of the chart's file, read
// cell by cell through two tables of range iterators. The per-build state
// also keeps the build kind and the four mode words that decide how the
// series are read (XY positions, pies, bars), the per-series tables the
// plotting steps read, and the 297-byte layout record whose counts and data
// bounds the series pass fills.
#pragma once

#include <cstdint>

#include "model/cells/rangeiter.h"

// ---- The layout record ----------------------------------------------------------
constexpr uint32_t kChartLayoutBytes = 297;
constexpr uint32_t kLayoutOffIntervals = 0;       // 3 x u16: x, y, second y
constexpr uint32_t kLayoutOffSeriesValues = 6;    // 23 x u16: values of series s
constexpr uint32_t kLayoutOffXCount = 52;         // u16
constexpr uint32_t kLayoutOffSeriesWithValues = 54;
constexpr uint32_t kLayoutOffLongest = 57;        // u16: categories of the longest series
constexpr uint32_t kLayoutOffShown = 61;          // 23 x u16
constexpr uint32_t kLayoutOffDataLow = 109;       // 3 x real10
constexpr uint32_t kLayoutOffDataHigh = 139;
constexpr uint32_t kLayoutOffAxisLow = 169;
constexpr uint32_t kLayoutOffAxisHigh = 199;
constexpr uint32_t kLayoutOffMajorStep = 229;
constexpr uint32_t kLayoutOffMinorStep = 259;
constexpr uint32_t kLayoutOffPlotRect = 289;      // 4 x u16: left, top, right, bottom

constexpr int kChartSeriesSlots = 24;             // 23 series and the X range
constexpr int kChartSlotXRange = 23;
constexpr uint16_t kChartSeriesValueMax = 32767;  // a series stops after this many values

// ---- Build kinds (rows of the step table) and the build's options -------------------
constexpr uint16_t kBuildLine = 0;
constexpr uint16_t kBuildBar = 1;
constexpr uint16_t kBuildXY = 2;
constexpr uint16_t kBuildPie = 4;
constexpr uint16_t kBuildHlco = 5;
constexpr uint16_t kBuildMixed = 7;
constexpr uint16_t kBuildRadar = 8;
constexpr uint16_t kBuildReserved = 9;
constexpr uint16_t kBuildKind11 = 10;

// The build flags word: bit 0 horizontal (step order 1), bit 3 stacked.
constexpr uint16_t kBuildFlagHorizontal = 0x01;
constexpr uint16_t kBuildFlagStacked = 0x08;

// Mode words (set from the build kind, then changed by the steps).
constexpr uint16_t kDrawLine = 0;
constexpr uint16_t kDrawBars = 1;
constexpr uint16_t kDrawHlcoBoxes = 5;
constexpr uint16_t kPlaceBars = 1;
constexpr uint16_t kPlaceXY = 2;
constexpr uint16_t kPlaceCentred = 7;
constexpr uint16_t kFamilyPie = 4;
constexpr uint16_t kFamilyHlco = 5;
constexpr uint16_t kGroupSideBySide = 1;
constexpr uint16_t kGroupStacked = 3;

// Slot kinds (the series' format byte as the builder reads it).
constexpr uint8_t kSlotLineMarkers = 0;
constexpr uint8_t kSlotArea = 4;
constexpr uint8_t kSlotBar = 8;

// Kinds of the value ChartSeriesNextValue leaves on the value stack.
constexpr uint8_t kValueExhausted = 3;
constexpr uint8_t kValueNoRange = 4;
constexpr uint8_t kValueLabel = 5;      // a label or blank cell: 0
constexpr uint8_t kValueNumber = 6;
constexpr uint8_t kValueNothing = 11;   // nothing to show: 0

struct ChartBuildState {
    uint8_t* chart = nullptr;
    uint16_t kind = 0;
    uint16_t flags = 0;
    bool threeD = false;
    bool inDepth = false;          // 3-D with the series one behind the other
    bool valueTable = false;
    bool pieVariant = false;
    bool hlcoVariant = false;
    uint16_t drawMode = 0, placeMode = 0, familyMode = 0, groupMode = 0;
    uint8_t layout[kChartLayoutBytes] = {};

    // The two tables of range iterators: values and labels.
    RangeIter values[kChartSeriesSlots];
    RangeIter labels[kChartSeriesSlots];
    uint16_t busy = 0;             // set while an iterator starts
    FarAddr range[kChartSeriesSlots] = {};

    // Per-series tables.
    uint8_t plotKind[kChartSeriesSlots] = {};   // y axis: 1 or 2
    uint8_t slotKind[kChartSeriesSlots] = {};
    uint8_t order[kChartSeriesSlots] = {};
    uint8_t axisScale[3] = {};                  // 0 linear, 1 log, 2 percent
    uint8_t eitherManual[3] = {};               // 255 when either bound is manual
    uint8_t tickWord[3] = {};
    int16_t indicatorPower[3] = {};             // tick values are divided by 10^power
    uint8_t indicatorKind[3] = {0xFF, 0xFF, 0xFF};  // 0xFF: no indicator

    // The last value read.
    uint8_t valueKind = 0;
    uint8_t valueCell = 0;         // what the cell held (CellKindValue)
    int8_t valueSign = 0;
};

// Derives the build kind and options of a chart (chart types 0-11; -1 for
// a type byte beyond them, which aborts a build).
int ChartBuildKind(const uint8_t* chart, ChartBuildState* state);
// Begins a build of the chart: a cleared layout record, the kind and
// options, the mode words, the per-series tables and the drawing order;
// the state becomes the current build. False for a chart type that cannot
// be built.
bool ChartBuildBegin(ChartBuildState* state, uint8_t* chart);
ChartBuildState* ChartBuildCurrent();
void ChartBuildEnd();

// Where the hidden range names of a chart's range slots come from: the
// chart's file by default; a test may hand them in directly.
using ChartSlotNodeSource = FarAddr (*)(int slot, const uint8_t* chart);
void ChartSlotNodeSourceSet(ChartSlotNodeSource source);   // null: the default

// Series attribute codes: 3 colour choice, 10 pattern choice, 16 option,
// 43 drawing kind (y axis), 49 format, 55 data-label placement.
uint8_t ChartSeriesAttr(const uint8_t* chart, int series, int code);

// The node of a series' value range (kind 0) or label range (kind 1) when
// it is a usable range, else 0. Series 23 is the X range.
FarAddr ChartSeriesRange(int series, int kind);
int ChartSeriesRangeExists(int series);
// Cells of the value range (for pies the stored count).
uint32_t ChartSeriesCellCount(int series);
// Starts an iterator on a range that fetches every cell; 0 when the range
// cannot be walked.
int ChartSeriesIterStart(FarAddr range, RangeIter* slot);
// Reads the next value of a series for the current category onto the
// value stack (always a number) and answers its kind (also kept in the
// state with the cell's kind and the value's sign).
uint8_t ChartSeriesNextValue(int series);
// The text of the next cell of a series' label range for a width in
// characters: numbers by the cell's format, labels as they are, formulas
// shown as text by their formula (at most 21 characters). False and an
// empty text for a blank, ERR or NA cell, a past-the-end cell or a series
// without labels.
bool ChartSeriesNextLabel(int series, char* text, int size, int width);
// The text of one cell as a label shows it: labels as they are, numbers by
// the cell's own format within width characters (a number too wide for them
// counts as none with overflowIsNone), text formulas by their formula;
// false for a blank, error or NA cell.
bool ChartCellText(CellAddr at, char* text, int size, int width, bool overflowIsNone);

// Readers of the per-series tables.
uint8_t ChartSeriesPlotKind(int series);
uint8_t ChartSeriesSlotKind(int series);
// The style number the plotting steps and the legend use.
uint8_t ChartSeriesDrawStyle(int series);
// The number of y axes the series first..end-1 with values are drawn
// against (1 or 2).
int ChartSeriesMix(int first, int end);
// The tick word of an axis from its flag byte, and its grid: 2 for the
// major grid plus 1 for the minor grid.
int ChartAxisTickGrid(int axis);

// The cell range of chart text n (0-15) when it is a usable range, else 0.
FarAddr ChartTextRange(int text);
// The same for any range slot of the chart (0-181).
FarAddr ChartSlotRange(int slot);

// Whether a series takes a style of its own for every value: pie slices,
// the boxes of the high-low-close-open variant, and series whose colour or
// pattern comes from a value range (but not areas).
bool ChartSeriesRestyles(int series);
// The fill colour and pattern of the value the series read last: from the
// cells of its colour and pattern ranges at the value's place, else its
// own. A blank colour cell takes the next colour of a cycle; a label or
// error cell keeps the series' own.
struct ChartValueStyle {
    uint8_t colour = 0;
    uint8_t pattern = 0;
    bool exploded = false;
};
ChartValueStyle ChartSeriesValueStyle(int series, uint8_t ownColour, uint8_t ownPattern, uint8_t frameFill);

// Whether the colour or pattern value range of a pie's series marks the
// value read last as an exploded slice (a number of 100 or more there);
// reads the cells and changes nothing, the colour cycle included.
bool ChartSeriesValueExplodes(int series);

// Colours and patterns taken from a colour or pattern value range: the
// palette byte (or pattern byte) for a number; pies first take 100 off a
// number of 100 or more and mark the slice exploded. frameFill is the plot
// frame's fill colour, given for n = 0.
uint8_t ChartValueColour(long double number, bool pie, uint8_t frameFill, bool* exploded);
uint8_t ChartValuePattern(long double number, bool pie, bool* exploded);
