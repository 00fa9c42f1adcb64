// The chart record: one 486-byte block per chart (a file's working chart or
// a named chart), little-endian and packed, read and written at the fixed
// offsets below. Property codes, undo records and file records all address
// it by byte offset, so the layout never changes. Pointer fields hold far
// addresses (MemFarOf) of pooled blocks; ChartPtrGet/ChartPtrSet read and
// write them.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// ---- Layout -------------------------------------------------------------------
constexpr uint32_t kChartRecordBytes = 486;
constexpr uint8_t kTagChart = 39;               // owner tag of every chart block

constexpr uint32_t kChartOffTextStyle = 0;      // 3 x u8, per text group
constexpr uint32_t kChartOffSeriesColour = 3;   // 6 x u8, series 0-5
constexpr uint32_t kChartOffSeriesPattern = 10; // 6 x u8
constexpr uint32_t kChartOffSeriesOption = 16;  // 6 x u8 (entry byte 21)
constexpr uint32_t kChartOffTextSize = 22;      // 3 x u8, per text group
constexpr uint32_t kChartOffGridChoice = 25;
constexpr uint32_t kChartOffColourMode = 26;
constexpr uint32_t kChartOffType = 27;
constexpr uint32_t kChartOffManualScale = 28;   // 3 x u8, X Y 2Y
constexpr uint32_t kChartOffAxisOption31 = 31;  // 3 x u8
constexpr uint32_t kChartOffIndicatorOption = 34;  // 3 x u8
constexpr uint32_t kChartOffScaleType = 37;     // 3 x u8: 0 linear, 1 log, 2 percent
constexpr uint32_t kChartOffAxisOption40 = 40;  // 3 x u8
constexpr uint32_t kChartOffSeriesAxis = 43;    // 6 x u8 (entry byte 8)
constexpr uint32_t kChartOffSeriesFormat = 49;  // 6 x u8 (entry byte 9)
constexpr uint32_t kChartOffLabelPlacement = 55;  // 6 x u8 (entry byte 10)
constexpr uint32_t kChartOffSecondAxisMode = 61;
constexpr uint32_t kChartOffOrientation = 62;   // bit 0 horizontal
constexpr uint32_t kChartOffGroupRange = 63;
constexpr uint32_t kChartOffPercent = 64;
constexpr uint32_t kChartOffStacked = 65;
constexpr uint32_t kChartOffFrameFlags = 66;
constexpr uint32_t kChartOffOptionBits = 67;
constexpr uint32_t kChartOffTextColour = 68;    // 3 x u8, per text group
constexpr uint32_t kChartOffPlacement = 71;     // 4 x u8: titles, footnotes, legend, plot
constexpr uint32_t kChartOffAxisFlags = 75;     // 3 x u8
constexpr uint32_t kChartOffDefaultFormat = 78;
constexpr uint32_t kChartOffManualLow = 79;     // 3 x real10
constexpr uint32_t kChartOffManualHigh = 109;
constexpr uint32_t kChartOffManualMajor = 139;
constexpr uint32_t kChartOffManualMinor = 169;
constexpr uint32_t kChartOffTexts = 199;        // 16 x far address
constexpr uint32_t kChartOffNumberFormat = 263; // 3 x u32
constexpr uint32_t kChartOffWords = 275;        // 9 x u16
constexpr uint32_t kChartOffId = 283;           // chart word 4
constexpr uint32_t kChartOffExtension = 293;    // 6 bytes
constexpr uint32_t kChartOffPlacementParams = 299;  // 4 x 8 bytes
constexpr uint32_t kChartOffKind = 331;         // name key: 1 a file's working chart
constexpr uint32_t kChartOffFileId = 332;       // u16
constexpr uint32_t kChartOffWatchCount = 334;   // u16
constexpr uint32_t kChartOffWatchList = 336;    // far address of ChartRangeWatch[]
constexpr uint32_t kChartOffSeriesCount = 340;  // u16, 0-23
constexpr uint32_t kChartOffSeriesList = 342;   // far address of ChartSeriesEntry[]
constexpr uint32_t kChartOffTextFonts = 346;    // far address, 34-byte block
constexpr uint32_t kChartOffStyleBlock = 350;   // far address, 98-byte block
constexpr uint32_t kChartOffKeyedValuesCount = 354;
constexpr uint32_t kChartOffKeyedValues = 356;  // {u16 key, u16 value}[]
constexpr uint32_t kChartOffKeyedStylesCount = 360;
constexpr uint32_t kChartOffKeyedStyles = 362;  // {u16 key, 6 style bytes}[]
constexpr uint32_t kChartOffComputedScale = 366;  // 12 x real10, written by the builder
constexpr uint32_t kChartKeptBytes = 8;         // 332-339: file id, watch count and list

constexpr uint32_t kChartRealBytes = 10;
constexpr int kChartTexts = 16;
constexpr int kChartWords = 9;
constexpr int kChartAxes = 3;                   // X, Y, 2Y
constexpr int kChartRecordSeries = 6;           // series kept in record bytes
constexpr int kChartMaxSeries = 23;             // series 0-22
constexpr int kChartNameBytes = 16;             // 15 characters and the zero

constexpr uint8_t kChartKindWorking = 1;
constexpr uint8_t kChartDefaultNumberFormat = 0x71;
constexpr uint16_t kChartDefaultAxisWord = 14;
constexpr uint8_t kChartDefaultAxisFlags = 0x10;

// Axis flag bits (bytes 75-77).
constexpr uint8_t kChartAxisManualLow = 0x01;
constexpr uint8_t kChartAxisManualHigh = 0x02;
constexpr uint8_t kChartAxisManualMajor = 0x04;
constexpr uint8_t kChartAxisManualMinor = 0x08;
constexpr uint8_t kChartAxisTickMask = 0x30;
constexpr uint8_t kChartAxisMajorGrid = 0x40;
constexpr uint8_t kChartAxisMinorGrid = 0x80;

// Frame flag bits (byte 66).
constexpr uint8_t kChartFrame3D = 0x01;
constexpr uint8_t kChartFrameDepth = 0x02;
constexpr uint8_t kChartFrameValueTable = 0x04;

// Chart types (byte 27).
enum ChartType : uint8_t {
    kChartLine = 0,
    kChartBar = 1,
    kChartXY = 2,
    kChartStackedBar = 3,
    kChartPie = 4,
    kChartHLCO = 5,
    kChartBarVariant = 6,
    kChartMixed = 7,
    kChartRadar = 8,
    kChartReserved = 9,
    kChartHLCOVariant = 10,
};
constexpr int kChartTypes = 11;

// ---- Series entries -------------------------------------------------------------
constexpr uint32_t kChartSeriesEntryBytes = 24;
constexpr uint32_t kSeriesOffLegend = 0;        // far address (series 6-22)
constexpr uint32_t kSeriesOffIndex = 4;         // u16
constexpr uint32_t kSeriesOffFont = 6;          // u16, data-label font
constexpr uint32_t kSeriesOffAxis = 8;
constexpr uint32_t kSeriesOffFormat = 9;        // 4 area, 8 bar-like
constexpr uint32_t kSeriesOffLabelPlacement = 10;
constexpr uint32_t kSeriesOffLine = 11;         // colour, width, style
constexpr uint32_t kSeriesOffMarker = 14;
constexpr uint32_t kSeriesOffFill = 15;         // 6 bytes
constexpr uint32_t kSeriesOffOption = 21;
constexpr uint32_t kSeriesOffColourChoice = 22;
constexpr uint32_t kSeriesOffPatternChoice = 23;
constexpr uint8_t kSeriesFormatArea = 4;
constexpr uint8_t kSeriesFormatBar = 8;

// ---- Blocks hanging off the record ----------------------------------------------------
constexpr uint32_t kChartTextFontsBytes = 34;   // 17 x u16, elements 0-16
constexpr int kChartTextFontWords = 17;
constexpr uint32_t kChartStyleBlockBytes = 98;
constexpr uint32_t kChartRangeWatchBytes = 6;   // watcher far address, u16 slot
constexpr uint32_t kChartKeyedValueBytes = 4;
constexpr uint32_t kChartKeyedStyleBytes = 8;

// ---- Text elements and groups -------------------------------------------------------
constexpr int kChartTextElements = 40;          // 0-16 in the font block, 17-39 series labels
constexpr int kChartTextGroups = 3;
// Points of text size choices 1-9, and the defaults of choice 0 per group.
extern const uint8_t kChartTextSizePoints[9];
extern const uint8_t kChartTextGroupDefaultPoints[kChartTextGroups];
// Palette bytes of text colour choices 1-8.
extern const uint8_t kChartTextColourPalette[8];
// The 24-entry series palette and the 8 series patterns.
extern const uint8_t kChartSeriesPalette[24];
extern const uint8_t kChartSeriesPatterns[8];
// The text group of a text element (0-2), -1 outside 0-39.
int ChartTextElementGroup(int element);

// ---- Range slots (hidden range names of the chart's file) ------------------------------
constexpr int kChartRangeSlots = 182;           // 0-181
constexpr int kChartSlotX = 31;
constexpr int kChartSlotTextCells = 38;         // 38-53: cells of texts 0-15
constexpr int ChartSlotOf(int series, int attribute) {
    constexpr int kBase[6] = {25, 32, 3, 10, 38, 16};
    if (series <= 5) {
        return kBase[attribute] + series;
    }
    if (series >= 23 && attribute == 0) {
        return kChartSlotX;
    }
    return 36 + 5 * series + attribute;
}

// ---- Field access ------------------------------------------------------------------
uint8_t* ChartPtrGet(const uint8_t* record, uint32_t offset);   // null for a null field
void ChartPtrSet(uint8_t* record, uint32_t offset, const void* block);  // pooled block or null
uint16_t ChartWordGet(const uint8_t* record, int n);              // chart word n (0-8)
// Texts 0-15 as pooled strings (null when unset).
const char* ChartTextGet(const uint8_t* record, int n);

// ---- The current chart -------------------------------------------------------------
// The chart every setter acts on; callers save and restore it around work on
// another chart.
uint8_t* ChartCurrent();
void ChartCurrentSet(uint8_t* record);
uint8_t** ChartCurrentAddr();   // for host services that hand out its address

// ---- Read-only helpers -------------------------------------------------------------
// The defaults of a new chart; the kind byte, bytes 332-339 and the chart id
// are kept.
void ChartRecordInit(uint8_t* record);
uint8_t ChartType(const uint8_t* record);
int ChartSeriesCount(const uint8_t* record);
// The series entry whose index word equals index, or null; list order.
uint8_t* ChartSeriesFind(const uint8_t* record, int index);
// 1 for the bar-like types 1, 3, 6 and for series 0-2 of type 7 (on the
// current chart, or on the record given).
int ChartSeriesBarLike(int series);
int ChartSeriesBarLikeIn(const uint8_t* record, int series);
// 2 filled part, 1 area series, 0 line series.
int ChartSeriesStyleKind(const uint8_t* record, int format, int series);
// The font number of a text element (0 when the block or entry is missing).
uint16_t ChartTextFontGet(const uint8_t* record, int element);
// The first keyed value / keyed style entry of a key on the current chart.
uint16_t ChartKeyedValueGet(int key);
uint8_t* ChartKeyedStyleFind(int key);
