// The layout steps: the chart's titles, footnote lines, axis titles, scale
// indicators and category labels are placed as text elements, each taking
// its room from the plot area; the plot frame, the value table, the
// category slots, the 3-D depth offsets and the placement of data labels.
#pragma once

#include <cstdint>

#include "charts/builder/builder.h"
#include "charts/render/dlist.h"

// Text kinds of ChartTextPlace.
enum : int {
    kTextTitle1 = 0, kTextTitle2 = 1, kTextFootnote2 = 2, kTextFootnote1 = 3, kTextAxisTitle = 4,
    kTextLegend = 5, kTextCategory = 6, kTextTick = 7, kTextDataLabel = 8, kTextIndicator = 9,
};

// Steps of the step table.
int ChartStepTitle();
int ChartStepTitleBlock();
int ChartStepFootnote();
int ChartStepFootnoteBlock();
int ChartStepXAxisTitles();
int ChartStepYAxisTitles();
int ChartStepY2AxisTitles();
int ChartStepXLabels();
int ChartStepPlotFrame();

// The layout word of a layout index (0-15) for the current orientation
// (ChartB().legendLayoutWord, when set, stands for word 7).
uint16_t ChartTextLayoutWord(int index);
// Places one text element; answers 0. number is the axis of kinds 4, 7
// and 9, the series of kinds 5 and 8, the category of kind 6. The text is
// measured in ChartB().textFont; its height and extent are left in
// ChartB().textHeight and textExtent.
int ChartTextPlace(uint16_t code, int kind, int index, uint16_t extent, int number);
// False when the text's group is hidden (colour byte 254) or the chart
// has no such text.
bool ChartTextPresent(int kind, int number);
// Takes the room of the text last measured from the side its layout word
// names, at most the room limits (indexes 12-14, or ChartB().tickLabelPass,
// follow the tick labels' own rules; layout word bit 9 takes
// ChartB().widestLabel as height and extent).
void ChartTextRoomTake(int index, uint16_t code);
// The room ChartTextRoomTake would take now for that text, and from which
// side (0 left, 1 top, 2 right, 3 bottom); 0 when it takes none.
uint32_t ChartTextRoomOf(int index, uint16_t code, int* side);
// The parts of a text's placement: direction (0 or 900), alignment code,
// anchor (vertical layout) and the font of a text kind.
uint16_t ChartTextDirection(int index);
uint8_t ChartTextAlignCode(int index);
uint16_t ChartTextAnchorX(int index);
uint16_t ChartTextAnchorY(int index);
uint16_t ChartTextFont(int kind, int number);
// Sets the x of the first text record of an element to the middle of
// [left, right] and its horizontal alignment to centre.
void ChartTextCentreInFrame(uint16_t code, uint16_t left, uint16_t right);
// Adds an offset to the x or y of the first text record of an element.
void ChartTextMoveX(uint16_t code, int offset);
void ChartTextMoveY(uint16_t code, int offset);

// The text of a chart text (kinds 0-5, 9: the cell of its range, else its
// literal), of category k's cell (kind 6) or of a series' next data-label
// cell (kind 8) into text (at most size bytes); false when there is
// nothing to show.
bool ChartLabelText(int kind, int number, char* text, int size, uint16_t extent);
// A number formatted with an axis's number format so that it fits extent;
// false when it counts as no label. Options: two blanks kept free beside
// the label; zero suppression (a zero such as "0.00" is no label).
constexpr uint8_t kLabelTwoSpaces = 0x01;
constexpr uint8_t kLabelZeroSuppress = 0x02;
bool ChartLabelFormat(long double value, int axis, uint16_t extent, char* text, int size, uint8_t options = 0);

// Recomputes the category slots and the first bar's extent for the current
// modes.
void ChartCategorySlots();
// Moves the category labels written by the label step to the category
// slots as they are now.
void ChartXLabelsFollowSlots();
// The 3-D depth offsets (computed with the value scales).
void ChartDepthOffsets();
// Writes the value table's grid.
int ChartValueTable();
// Writes the data label of a value of series s at (x, y) (vertical layout)
// for a value below the axis (belowAxis) or not.
int ChartDataLabelPut(int series, uint16_t x, uint16_t y, bool belowAxis, const char* text, int n);

// The plot rectangle of the layout record (left, top, right, bottom in the
// final orientation).
enum : int { kPlotRectLeft = 0, kPlotRectTop = 1, kPlotRectRight = 2, kPlotRectBottom = 3 };
uint16_t ChartPlotRectGet(int edge);
void ChartPlotRectSet(int edge, uint16_t value);

// Placement groups: 0 titles, 1 footnotes, 2 legend, 3 plot.
void ChartPlacementStore(int group, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
bool ChartPlacedByHand(int group);
// The stored rectangle of a group (left, top, right, bottom).
void ChartPlacementGet(int group, uint16_t* left, uint16_t* top, uint16_t* right, uint16_t* bottom);
// The drawing style of a part code's style bytes (the stored ones, else
// the defaults of a new chart).
void ChartPartDlStyle(int part, int index, ChartDlStyle* style);
// A frame box over a rectangle in the style of a part code.
int ChartFrameBox(int part, uint8_t flags, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
// Span helpers: shift [lo, hi] into [min, max]; widen it about its centre to
// at least width; centre a span of width on mid.
void ChartSpanClamp(uint16_t* lo, uint16_t* hi, uint16_t min, uint16_t max);
void ChartSpanWiden(uint16_t* lo, uint16_t* hi, uint16_t width);
void ChartSpanCentre(uint16_t* lo, uint16_t* hi, uint16_t mid, uint16_t width);
