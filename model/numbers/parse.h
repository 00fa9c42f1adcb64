// Reading typed numbers, dates and times: international separators and
// negative style, thousands groups, exponents, percent signs, currency
// symbols, fractions, dates with numbers or month names and times in the
// 12-hour and international forms. Digits and the signs may also be typed
// in their multi-byte forms. The value is pushed on the value stack
// through the engine's decimal digit record; the format the entry was typed
// in and the currency recognised are kept for the caller.
#pragma once

#include <cstdint>

#include "base/addr.h"

constexpr int kNoCurrency = 100;

struct TextValueRequest {
    bool mixedFractions = true;
    bool simpleFractions = true;
    uint32_t entryFormat = 0;   // out
    int length = 0;
    const char* text = nullptr;
};

// Bytes used (0: no reading fits; nothing pushed).
int TextToValue(TextValueRequest* request);
int TextToNumber(const char* text, int length, uint32_t* entryFormat);
int TextParseNumber(int length, const char* text);
int NumParseWithCurrency(int length, bool simpleFractions, bool mixedFractions, const char* text);
int TextParseDate(int length, const char* text);
int TextParseTime(const char* text, int length);

// The longest symbol of an enabled currency placed at position (0 before
// the number, 1 after it) that begins the text, its first blank ending it:
// its length and *currency, or 0 with *currency untouched.
int CurrencyParseTry(const char* text, int length, int position, int* currency);

int NumParseCurrency();
uint32_t EntryFormatGet();

// The date context cell (kAddrNone: none). Its value is read through the
// value stack's cell reader.
void DateContextCellSet(CellAddr cell);
CellAddr DateContextCell();
// The current year (counted from 1900) used when none is typed; tests fix it.
void ParseDefaultYearSet(int year);   // -1: from the system date

bool InputStartsValue(char c);
bool InputStartsCurrencyOrMonth(const char* text);
bool IsLabelPrefix(char c);
