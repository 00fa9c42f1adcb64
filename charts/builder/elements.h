// Chart elements: every visible part of a chart has a 16-bit element code,
// is drawn into a chunk of its own and is linked from its entry in the
// display list's head block. The code says which part of the chart record
// styles it; the entry a code takes follows the series drawing order, so
// that series play in the order the chart asks. An add-in can ask, element
// by element, that a chunk be hidden or wrapped (event 536 and the marks).
#pragma once

#include <cstdint>

#include "charts/model/record.h"
#include "core/errcode.h"

constexpr uint16_t kElementCodes = 251;   // codes with a head entry of their own
constexpr uint16_t kEventChartElement = 536;

// The part code and index of the chart record that a code draws.
struct ChartPartRef {
    uint16_t part = 0;
    uint16_t index = 0;
};
ChartPartRef ChartElementIdentify(uint16_t code);
// Series element codes: part 0 marks (93 + 2s), 1 data labels, 2 markers,
// anything else the second marks code (92 + 2s).
uint16_t ChartSeriesElementCode(int series, int part);
int ChartSeriesOfCode(uint16_t code);

// The list being built and what placing and sizing its chunks need.
struct ChartElementList {
    uint8_t* head = nullptr;                      // head block data
    uint8_t order[kChartMaxSeries] = {};          // drawing order of each series slot
    uint8_t slotKind[kChartMaxSeries] = {};       // series slot kinds (4: drawn in three parts)
    bool valueTable = false;
    bool threeD = false;
};
ChartElementList& ChartElements();
// Identity order, kinds 0, flat, no value table; head kept.
void ChartElementsReset();

// The head entry of a code, or kElementCodes for a code without one.
uint16_t ChartElementEntry(uint16_t code);

// What the size estimate of a chunk reads.
struct ChartEstimateInput {
    uint32_t count = 1;          // items: values, labels, intervals ... by class
    uint32_t minorCount = 0;     // minor ticks per interval (classes 36, 42)
    uint32_t seriesCount = 0;
    uint32_t categories = 0;
    int buildKind = 0;
    int drawMode = 0;            // ChartDrawMode
    bool drawingCategory = false;
    bool oneStyle = false;       // one style for all the series' values
    bool pie = false;
    bool categoryLabels = false;
    bool legendTexts = false;
};
uint32_t ChartElementEstimate(int sizeClass, const ChartEstimateInput& in);

// Begins the chunk of an element: the event, the old chunk freed for the
// classes that redraw whole, the refiling of drawn-in-parts series, a block
// of estimate + 10 bytes, the element-code record, the head entry pointed
// at it and the link back. Answers the write position after the element
// record (the writer is set there), or null: nothing to draw (a 3-D part
// of a flat chart), or the allocation failed (the writer says which).
uint8_t* ChartElementBegin(uint16_t code, int sizeClass, const ChartEstimateInput& in);
// The chunk data past the element-code record, or null.
uint8_t* ChartElementFind(uint16_t code);
void ChartElementFree(uint16_t code);
void ChartElementReset(uint16_t code);
// Frees every chunk of the list and its head block.
void ChartDlFreeAll(uint8_t* head);
bool ChartSeriesHasChunk(int series);

// Element marks: an add-in sets the mark flag (host service 334); the next
// begin answers event 536 into one of two sets of 256 bits.
void ChartElementMarkOn();
bool ChartElementMarksMade();
bool ChartElementMarked(int set, uint16_t code);
// Hides the elements of the first set and wraps those of the second, then
// clears what it handled.
void ChartElementsWrap();
