// Number formats and value text: the top value of the value stack turned
// into text by a format word (fixed, scientific, currency, comma, percent,
// +/-, General, dates, times and the special codes). Every routine that
// formats a value pops it, also on failure. All decimal conversion goes
// through the numeric engine's decimal digit record, so numbers round as the
// engine rounds.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"

// Format codes (the low 7 bits of an attribute word).
constexpr uint8_t kFmtFixed = 0x00;
constexpr uint8_t kFmtScientific = 0x10;
constexpr uint8_t kFmtCurrency = 0x20;
constexpr uint8_t kFmtPercent = 0x30;
constexpr uint8_t kFmtComma = 0x40;
constexpr uint8_t kFmtPlusMinus = 0x70;
constexpr uint8_t kFmtGeneral = 0x71;
constexpr uint8_t kFmtDayMonthYear = 0x72;
constexpr uint8_t kFmtDayMonth = 0x73;
constexpr uint8_t kFmtMonthYear = 0x74;
constexpr uint8_t kFmtText = 0x75;
constexpr uint8_t kFmtHidden = 0x76;
constexpr uint8_t kFmtTime12Sec = 0x77;
constexpr uint8_t kFmtTime12 = 0x78;
constexpr uint8_t kFmtDateIntlLong = 0x79;
constexpr uint8_t kFmtDateIntlShort = 0x7A;
constexpr uint8_t kFmtTimeIntlLong = 0x7B;
constexpr uint8_t kFmtTimeIntlShort = 0x7C;
constexpr uint8_t kFmtLabel = 0x7D;
constexpr uint8_t kFmtAutomatic = 0x7E;
constexpr uint8_t kFmtDefault = 0x7F;

constexpr int kNumTextMax = 512;

// Text metrics of a caller that measures in its own units. Without routines
// every character is one unit wide.
struct NumTextMetrics {
    uint16_t unit = 1;
    int (*measure)(const char* text, int n) = nullptr;      // width of n characters
    int (*fitCount)(const char* text, int width) = nullptr; // characters that fit
};

// Four-digit years in date texts ("NFORMAT" "LONG_YEAR", or the edit line).
void NumFmtLongYearSet(bool on);
bool NumFmtLongYear();

// Formats the top number by a format word for a column of width characters;
// a text that does not fit becomes asterisks. *xOffset is the text's offset
// within the cell (in metrics units; null: not wanted).
int NumberFormatText(int* xOffset, int width, char* buffer, bool trim, int currency, uint32_t word,
                     const NumTextMetrics* metrics = nullptr);
// The pieces; each pops the top number and answers the length (0: empty).
int NumFmtFixed(int width, int decimals, char* buffer, int scale);
int NumFmtScientific(int decimals, char* buffer);
int NumFmtGeneral(int width, char* buffer);
// currency 1..44 (0 or above 44: the default currency), -1 none (the
// Comma layout without a symbol).
int NumFmtCurrency(int width, int decimals, char* buffer, int currency);
int NumFmtFixedText(char* buffer, int width, int decimals, int scale);
int NumFmtScientificText(char* buffer, int decimals);
int NumFmtGeneralText(char* buffer, int width);
int NumFmtCurrencyText(char* buffer, int width, int decimals, int currency);

// Date and time fields as text; answer the length.
int DateToText(int year, int month, int day, char* buffer);
int TimeToText(int hour, int minute, int second, char* buffer);
// The parts of a date in the order a flag word gives: bit 0 the year first,
// bit 2 the day before the month, the month, bit 3 the day after it, bit 1
// the year last; bit 4 the month's name. At most four parts: a word asking
// for more answers -1 and writes nothing (DateToText passes this on).
constexpr int kDateTextPartsMax = 4;
int DateTextByFlags(int year, int month, int day, uint16_t flags, char separator, char* buffer);
int TimeTextByPattern(int hour, int minute, int second, bool twelve, bool seconds, uint16_t patternId,
                      char* buffer);

// General text of the top value of any kind, without a width.
int ValueToGeneralText(char* buffer);

// Display text of the top value of a cell.
struct NumDisplayRequest {
    int length = 0;            // out
    int xOffset = 0;           // out
    const NumTextMetrics* metrics = nullptr;
    char* buffer = nullptr;    // at least kNumTextMax + 1 bytes
    int labelWidth = 0;        // characters a label may use
    int cellWidth = 0;         // characters
    int continuation = 0;      // characters of a label already shown on the left
    const char* zeroLabel = nullptr;
    bool zeroLabelOn = false;
    int currency = 0;
    uint32_t word = 0xFF;
    bool trim = false;
    int repeat = 1;            // out: repetitions of a repeating label
};
// Flags: bit 0 word bit 10, bit 1 the cell is unprotected, bit 2 negative
// with word bit 8.
int ValueToDisplayText(NumDisplayRequest* request);

// A 16-bit integer formatted by a format word.
int NumFmtValueText(char* buffer, uint32_t word, int width, int16_t value, int currency);

// Format abbreviation for the control panel. flags: bit 0 the cell is
// protected on a protected sheet, bit 1 the cell is unprotected.
int FormatDescription(int flags, uint32_t word, char* buffer);

// Text ids of the description pieces.
constexpr uint16_t kTextProtected = 1812;
constexpr uint16_t kTextFormatLetters = 1813;
constexpr uint16_t kTextSpecialLetters = 1814;
constexpr uint16_t kTextUnprotected = 1815;
constexpr uint16_t kTextNegativeFlag = 1816;
constexpr uint16_t kTextParenFlag = 1817;

// Layout of a cell's value for painting and printing.
struct NumCellLayout {
    uint32_t word = 0xFF;
    int currency = 0;
    int width = 9;             // characters
    const NumTextMetrics* metrics = nullptr;
    const char* zeroLabel = nullptr;
    bool zeroLabelOn = false;
    // out
    char text[kNumTextMax + 1] = {};
    int start = 0;
    int length = 0;
    int xOffset = 0;
    int repeat = 1;
};
int ValueToCellLayout(NumCellLayout* layout);
