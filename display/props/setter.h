// Setting properties by the codes FmtPropertyAccess reads, and the small
// readers and shared values the two sides use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"

class FmtOut;

// Texts of the formatting module: a name meaning "no name", a description
// meaning "none", the description the default style carries.
constexpr int kFmtTextNoDescription = 3379;
constexpr int kFmtTextUnnamed = 3380;
constexpr int kFmtTextDefaultDescription = 7514;

// Step flags a code collects; they run at the end in this order.
constexpr uint8_t kFmtStepRedraw = 0x01;
constexpr uint8_t kFmtStepMark = 0x02;
constexpr uint8_t kFmtStepRepaginate = 0x04;

// Sets a property from value (as the code reads it: a text, a word, a
// byte, a double, a range record). For the codes that take the value
// itself, value is the number cast to a pointer. 0, or 9218, 9250, 9251,
// 9323, 9324 (a value not accepted, a style number outside 1-16, a text
// longer than its field), 9617, 9621; a failing code changes nothing.
ErrCode FmtPropertySet(uint32_t request, const void* value);
// What the value of a code is, for callers that copy it from elsewhere (an
// add-in's memory): 0 the number itself, kFmtValueText a zero-terminated
// text, kFmtValueRange a 10-byte range record, else that many bytes.
constexpr size_t kFmtValueText = 0xFFFF;
constexpr size_t kFmtValueRange = 0xFFFE;
size_t FmtPropertyValueBytes(uint16_t code);
// The steps the last FmtPropertySet ran (tests and the repaint glue).
uint8_t FmtPropertyLastSteps();
// The mark step: the current format-layer sheet goes into the model's
// changed-sheet set (nothing without a current sheet).
void FmtSheetChangedMark();
// The repaginate step: the module recounts the pages, and a window that
// shows page breaks is redrawn.
void RepaginateFinish();

// A margin text checked before it is set (codes 321-324; others 0): 9231
// unparseable, 9251 negative, 9250 above 32000 thousandths of an inch.
ErrCode MarginTextCheck(uint32_t request, const char* text);
// "n-description" for every named style 1-16.
ErrCode StyleDescriptionList(std::vector<std::string>* list);
// The first style (0-15) whose description is the default style's text; 0
// when none.
int StyleDescriptionIndex();

// The height and the automatic flag the rows of sheets start..end and rows
// start..end share. The trackers go in as -2 (nothing seen yet) or as an
// earlier walk left them; each takes the first row's value and becomes -1
// at the first row that differs. The walk stops once both are -1.
struct FmtRowTrackers {
    int height = -2;      // the low byte of the height word
    int automatic = -2;   // bit 15 of the height word: set for a height given
};
void RowHeightsCommon(CellAddr end, CellAddr start, FmtRowTrackers* trackers);

// ---- shared with the reader ----
// A length in thousandths of an inch as text with its unit, and back.
void FmtMarginText(uint16_t thousandths, char* out, size_t size);
// 0 and the length, or 9231 when the text is no length.
ErrCode FmtMarginParse(const char* text, long* thousandths);
uint32_t FmtMarginOffset(int n);   // margin 1-4 in the page layout
bool FmtMetricMode();
void FmtMetricModeSet(bool on);
// The display flag byte (0) and the display option bytes 1-3 (codes
// 897-899); the byte itself for the routines that keep single bits of it
// (a number outside 0-3 reaches a spare byte).
uint8_t FmtDisplayOption(int n);
uint8_t& FmtDisplayOptionByte(int n);
const char* FmtCompanionPattern();
const char* FmtLibraryPattern(int n);   // 0 text 3435, 1 text 3434
ErrCode FmtPrinterCurrentName(FmtOut& out);
// The current printer's setting for a request word as text, empty when the
// printer has none.
ErrCode FmtPrinterSettingText(uint16_t request, FmtOut& out);
// The pixels of the active window a split by 627 (one above the other) or
// 628 (side by side) may reach; 0 without a window.
int FmtSplitAvailable(bool above);
// Forgets the printer chosen by name, the display options and the patterns
// (tests).
void FmtPropertiesReset();
