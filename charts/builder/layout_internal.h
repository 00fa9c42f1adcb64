// What the layout's files share among themselves: element codes of the
// texts they place, the label text area and small readers of the build.
#pragma once

#include <cstdint>

#include "base/addr.h"

constexpr uint16_t kElemPlotRect = 0;
constexpr uint16_t kElemValueTable = 1;
constexpr uint16_t kElemFrame = 2;
constexpr uint16_t kElemFrameLower = 3;
constexpr uint16_t kElemXTicks = 5;
constexpr uint16_t kElemXIndicator = 189;
constexpr uint16_t kElemYIndicator = 190;
constexpr uint16_t kElemY2Indicator = 191;
constexpr uint16_t kElemXTitle = 192;
constexpr uint16_t kElemYTitle = 193;
constexpr uint16_t kElemY2Title = 194;
constexpr uint16_t kElemXLabels = 195;
constexpr uint16_t kElemTitleFrame = 243;
constexpr uint16_t kElemTitle1 = 244;
constexpr uint16_t kElemTitle2 = 245;
constexpr uint16_t kElemFootFrame = 246;
constexpr uint16_t kElemFoot1 = 247;
constexpr uint16_t kElemFoot2 = 248;

constexpr uint16_t kLineExtent = 61438;     // title, footnote and axis title lines
constexpr int kLayoutLabelArea = 514;

// The builder's label text area.
char* ChartLabelArea();
// A number formatted by a format word so that it fits extent units.
bool ChartLabelFormatWord(long double value, uint32_t word, int currency, uint16_t extent, char* text, int size,
                          uint8_t options = 0);
// Position and alignment code of the first text record of an element.
bool ChartTextRecord(uint16_t code, uint16_t* x, uint16_t* y, uint8_t* align);
// Series 0-22 with values, and the categories of the build.
int ChartLayoutSeriesWithValues();
int ChartLayoutCategories();
// The value table's rows and columns and its row height, once per build.
void ChartValueTableSetup();

// The element chunks the layout writes. elements.h and series.h cannot
// share a file (both name their slot counts alike), so the layout reaches
// the chunks through these.
struct LayoutEstimate {
    uint32_t count = 1;
    uint32_t seriesCount = 0;
    uint32_t categories = 0;
    int buildKind = 0;
    int drawMode = 0;
    bool categoryLabels = false;
    bool legendTexts = false;
};
uint8_t* LayoutElementBegin(uint16_t code, int sizeClass, const LayoutEstimate& estimate);
uint8_t* LayoutElementFind(uint16_t code);
void LayoutElementFree(uint16_t code);
